#!/usr/bin/env python3
"""Draws the "no.png" pictures of the box-art folders (standard library only).

A white card the size of the page's picture box, with a grey frame and a grey
cross: what a pick shows for a row without a picture of its own.

    python3 scripts/make-no-png.py            # writes assets/Box-Art/<code>/no.png
"""
import os
import struct
import zlib

# Picture box sizes in pixels, by platform folder.
SIZES = {
    "NES": (74, 99),
    "SNES": (92, 72),
}
WHITE = (255, 255, 255)
GREY = (192, 192, 192)


def card(width, height):
    pixels = [[WHITE] * width for _ in range(height)]
    for x in range(width):
        pixels[0][x] = pixels[height - 1][x] = GREY
    for y in range(height):
        pixels[y][0] = pixels[y][width - 1] = GREY
    steps = max(width, height)
    for i in range(steps):
        x = round(i * (width - 1) / (steps - 1))
        y = round(i * (height - 1) / (steps - 1))
        pixels[y][x] = GREY
        pixels[y][width - 1 - x] = GREY
    return pixels


def png(pixels):
    height, width = len(pixels), len(pixels[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Box-Art")
    for code, (width, height) in SIZES.items():
        folder = os.path.join(root, code)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "no.png"), "wb") as out:
            out.write(png(card(width, height)))


if __name__ == "__main__":
    main()
