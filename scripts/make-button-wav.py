#!/usr/bin/env python3
"""Writes assets/button.wav: the short two-tone blip played after an add or a
save. Standard library only; run once when the sound is to change."""
import math
import struct
import wave
from pathlib import Path

RATE = 22050
TONES = [(880.0, 0.045), (1320.0, 0.065)]  # frequency in Hz, length in s


def samples():
    for freq, length in TONES:
        count = int(RATE * length)
        for i in range(count):
            # A quick fade in and out keeps the blip free of clicks.
            envelope = min(1.0, i / 200.0, (count - i) / 400.0)
            square = 1.0 if math.sin(2 * math.pi * freq * i / RATE) >= 0 else -1.0
            yield int(9000 * envelope * square)


def main():
    out = Path(__file__).resolve().parent.parent / "assets" / "button.wav"
    with wave.open(str(out), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(b"".join(struct.pack("<h", s) for s in samples()))
    print(out)


if __name__ == "__main__":
    main()
