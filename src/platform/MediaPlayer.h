#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

namespace hoardlin {

// The music player of a home tab: plays one file at a time. Setting an empty
// source stops playback and unloads the track. Volume is on a 0..100 scale.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void setSource(const QString &path) = 0;
    virtual QString source() const = 0;
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isLooping() const = 0;
    virtual void setLooping(bool loop) = 0;
};

// The back end Qt is to play music through: the one QT_MEDIA_BACKEND names
// where the user set it; else "gstreamer" where one of Qt's plugin folders
// (QCoreApplication::libraryPaths()) holds Qt's GStreamer media plugin, as
// Qt 6.4's FFmpeg one fails where there is no audio device; else empty, for
// Qt's own choice (Qt 6.8 on Debian 13 has the FFmpeg one alone).
QString mediaBackendChoice();

// A variable of the environment, as set for the toolkit.
struct EnvironmentVariable {
    QByteArray name;
    QByteArray value;
};

// What Qt's media back end is to read as it starts, which it does once, at
// the first player: QT_MEDIA_BACKEND as mediaBackendChoice() says, where
// the user set none; and, where the user set no devices, the FFmpeg back
// end kept from probing for video decoding hardware, which music does not
// use (and whose libraries print at every start what they do not find).
// Set once, before the application object (see ToolkitEnvironment.h).
QList<EnvironmentVariable> mediaBackendVariables();

// Makes the player for a window; the Qt one (QMediaPlayer + QAudioOutput)
// unless a test set another maker.
using MediaPlayerMaker = std::function<std::unique_ptr<MediaPlayer>()>;
std::unique_ptr<MediaPlayer> makeMediaPlayer();
void setMediaPlayerMaker(MediaPlayerMaker maker);

// A double for tests: plays nothing, keeps the settings and every source set.
class RecordingMediaPlayer : public MediaPlayer {
public:
    void setSource(const QString &path) override
    {
        m_source = path;
        sources.append(path);
    }
    QString source() const override { return m_source; }
    int volume() const override { return m_volume; }
    void setVolume(int volume) override
    {
        m_volume = volume;
        volumesSet.append(volume);
    }
    bool isMuted() const override { return m_muted; }
    void setMuted(bool muted) override { m_muted = muted; }
    bool isLooping() const override { return m_loop; }
    void setLooping(bool loop) override { m_loop = loop; }

    QList<QString> sources;
    QList<int> volumesSet;

private:
    QString m_source;
    int m_volume = 50;
    bool m_muted = false;
    bool m_loop = false;
};

} // namespace hoardlin
