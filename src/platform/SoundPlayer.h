#pragma once

#include <QList>
#include <QString>

namespace hoardlin {

// Plays a short sound file and returns at once; the sound plays on. A file
// that is missing or cannot be played is silent, and so is everything when
// the machine has no audio output.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &path) = 0;
};

// The real one, on QSoundEffect.
class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void play(const QString &path) override;

private:
    struct Private;
    Private *d;
};

// A double for tests: records every path it is asked to play.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const QString &path) override { played.append(path); }
    QList<QString> played;
};

// The player the program uses; the Qt one unless a test set another. The
// player is not owned.
SoundPlayer &soundPlayer();
void setSoundPlayer(SoundPlayer *player);

// The installation folder's "button.wav", the sound that ends a feedback run.
QString buttonSoundPath();

} // namespace hoardlin
