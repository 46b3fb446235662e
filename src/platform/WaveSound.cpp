#include "platform/WaveSound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace hoardlin {

void QtWaveSoundService::play(const QString &path)
{
    // QSoundEffect 6.4 crashes on destruction after play() without an audio
    // device, so there is no effect at all then; with one, the effect is
    // stopped before the application takes it down.
    if (QMediaDevices::audioOutputs().isEmpty() || !QCoreApplication::instance())
        return;
    static QPointer<QSoundEffect> effect;
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, effect.data(),
                         &QSoundEffect::stop);
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (effect->source() != url)
        effect->setSource(url);
    effect->play();
}

namespace {
WaveSoundService *&current()
{
    static WaveSoundService *service = nullptr;
    return service;
}
} // namespace

WaveSoundService &waveSound()
{
    static QtWaveSoundService qtService;
    WaveSoundService *s = current();
    return s ? *s : qtService;
}

void setWaveSound(WaveSoundService *service)
{
    current() = service;
}

} // namespace hoardlin
