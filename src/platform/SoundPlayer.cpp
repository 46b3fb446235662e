#include "platform/SoundPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/InstallFolder.h"

namespace hoardlin {

struct QtSoundPlayer::Private {
    QPointer<QSoundEffect> effect;
};

QtSoundPlayer::QtSoundPlayer()
    : d(new Private)
{
}

QtSoundPlayer::~QtSoundPlayer()
{
    // QSoundEffect may crash when destroyed while playing: stop it first.
    if (d->effect) {
        d->effect->stop();
        delete d->effect.data();
    }
    delete d;
}

void QtSoundPlayer::play(const QString &path)
{
    if (!QCoreApplication::instance() || !QFileInfo(path).isFile())
        return;
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!d->effect) {
        // Owned by the application, and stopped as soon as the application
        // begins to go, before its children are destroyed.
        QCoreApplication *app = QCoreApplication::instance();
        d->effect = new QSoundEffect(app);
        QObject::connect(app, &QObject::destroyed, d->effect, [e = d->effect] { e->stop(); });
    }
    const QUrl url = QUrl::fromLocalFile(path);
    d->effect->stop();
    if (d->effect->source() != url)
        d->effect->setSource(url);
    d->effect->play();
}

namespace {
SoundPlayer *&current()
{
    static SoundPlayer *player = nullptr;
    return player;
}
} // namespace

SoundPlayer &soundPlayer()
{
    static QtSoundPlayer qtPlayer;
    SoundPlayer *p = current();
    return p ? *p : qtPlayer;
}

void setSoundPlayer(SoundPlayer *player)
{
    current() = player;
}

QString buttonSoundPath()
{
    return installFolder() + QStringLiteral("/button.wav");
}

} // namespace hoardlin
