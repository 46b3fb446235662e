#pragma once

#include <QString>
#include <QStringList>

namespace hoardlin {

// Plays a short sound file without waiting for it to finish.
class WaveSoundService {
public:
    virtual ~WaveSoundService() = default;
    virtual void play(const QString &path) = 0;
};

// The real one, on QSoundEffect. Silent when there is no audio device or the
// file cannot be played.
class QtWaveSoundService : public WaveSoundService {
public:
    void play(const QString &path) override;
};

// A double for tests: keeps the paths asked for.
class RecordingWaveSoundService : public WaveSoundService {
public:
    void play(const QString &path) override { played.append(path); }
    QStringList played;
};

// The sound the program uses; the Qt one unless a test set another. The
// service is not owned.
WaveSoundService &waveSound();
void setWaveSound(WaveSoundService *service);

} // namespace hoardlin
