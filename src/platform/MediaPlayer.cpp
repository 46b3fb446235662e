#include "platform/MediaPlayer.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QMediaPlayer>
#include <QPluginLoader>
#include <QUrl>

namespace hoardlin {
namespace {

// QMediaPlayer reports a missing or unreadable file through its error signal
// only; nothing is shown, so a missing track simply stays silent.
class QtMediaPlayer : public MediaPlayer {
public:
    QtMediaPlayer() { m_output.setVolume(0.5f); }
    ~QtMediaPlayer() override { m_player.stop(); }

    void setSource(const QString &path) override
    {
        m_path = path;
        m_player.stop();
        if (path.isEmpty()) {
            m_player.setSource(QUrl());
            return;
        }
        // The sound goes out from the first track on: a back end that finds
        // no audio device says so only once there is something to play, not
        // at every start.
        if (!m_player.audioOutput())
            m_player.setAudioOutput(&m_output);
        m_player.setSource(QUrl::fromLocalFile(path));
        m_player.play();
    }
    QString source() const override { return m_path; }
    int volume() const override { return m_volume; }
    void setVolume(int volume) override
    {
        m_volume = volume;
        m_output.setVolume(float(qBound(0, volume, 100)) / 100.0f);
    }
    bool isMuted() const override { return m_output.isMuted(); }
    void setMuted(bool muted) override { m_output.setMuted(muted); }
    bool isLooping() const override { return m_player.loops() == QMediaPlayer::Infinite; }
    void setLooping(bool loop) override { m_player.setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
    QString m_path;
    int m_volume = 50;
};

MediaPlayerMaker &currentMaker()
{
    static MediaPlayerMaker maker;
    return maker;
}

// Whether one of Qt's media plugins answers to the name, as QT_MEDIA_BACKEND
// names them: Qt looks for them in the multimedia/ folder of each plugin
// folder and matches the name against each plugin's keys (read here without
// loading the plugin).
bool hasMediaBackend(const QString &name)
{
    const QStringList folders = QCoreApplication::libraryPaths();
    for (const QString &folder : folders) {
        const QDir media(folder + QStringLiteral("/multimedia"));
        const QStringList files = media.entryList(QDir::Files);
        for (const QString &file : files) {
            if (!QLibrary::isLibrary(file))
                continue;
            const QJsonObject meta = QPluginLoader(media.filePath(file)).metaData();
            if (meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray().contains(name))
                return true;
        }
    }
    return false;
}

} // namespace

QString mediaBackendChoice()
{
    if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        return qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (hasMediaBackend(QStringLiteral("gstreamer")))
        return QStringLiteral("gstreamer");
    return {};
}

QList<EnvironmentVariable> mediaBackendVariables()
{
    QList<EnvironmentVariable> variables;
    const QString backend = mediaBackendChoice();
    if (!backend.isEmpty() && qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        variables.append(EnvironmentVariable{"QT_MEDIA_BACKEND", backend.toUtf8()});
    // Qt 6.8's FFmpeg back end reads these as lists of device names ("," is
    // none); unset, it tries every device it knows.
    for (const char *devices : {"QT_FFMPEG_DECODING_HW_DEVICE_TYPES", "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES"}) {
        if (!qEnvironmentVariableIsSet(devices))
            variables.append(EnvironmentVariable{devices, ","});
    }
    return variables;
}

std::unique_ptr<MediaPlayer> makeMediaPlayer()
{
    if (currentMaker())
        return currentMaker()();
    return std::make_unique<QtMediaPlayer>();
}

void setMediaPlayerMaker(MediaPlayerMaker maker)
{
    currentMaker() = std::move(maker);
}

} // namespace hoardlin
