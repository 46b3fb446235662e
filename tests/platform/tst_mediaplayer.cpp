#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

#include "TestSupport.h"
#include "platform/MediaPlayer.h"

using namespace hoardlin;

// The music goes through whatever media back end this machine's Qt has: the
// program's choice must leave one that loads, with or without an audio
// device.
class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void aBackendTheUserSetIsKept();
    void aPlayerLoadsATrack();
};

namespace {

// A tenth of a second of silence: 16-bit mono PCM at 8 kHz.
QByteArray shortWav()
{
    const quint32 samples = 800;
    const quint32 dataSize = samples * 2;
    QByteArray wav;
    const auto u32 = [&wav](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        wav.append(reinterpret_cast<const char *>(&little), 4);
    };
    const auto u16 = [&wav](quint16 value) {
        const quint16 little = qToLittleEndian(value);
        wav.append(reinterpret_cast<const char *>(&little), 2);
    };
    wav.append("RIFF");
    u32(36 + dataSize);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // channels
    u32(8000); // samples a second
    u32(8000 * 2); // bytes a second
    u16(2); // bytes a frame
    u16(16); // bits a sample
    wav.append("data");
    u32(dataSize);
    wav.append(QByteArray(dataSize, '\0'));
    return wav;
}

} // namespace

void TestMediaPlayer::aBackendTheUserSetIsKept()
{
    const QByteArray before = qgetenv("QT_MEDIA_BACKEND");
    const auto restore = qScopeGuard([&before] {
        if (before.isNull())
            qunsetenv("QT_MEDIA_BACKEND");
        else
            qputenv("QT_MEDIA_BACKEND", before);
    });
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    chooseMediaBackend();
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
}

void TestMediaPlayer::aPlayerLoadsATrack()
{
    // As the program starts: the back end is chosen before the first player.
    chooseMediaBackend();
    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("short.wav"));
    QVERIFY(test::writeBytes(track, shortWav()));

    QAudioOutput output;
    QMediaPlayer player;
    player.setAudioOutput(&output);
    QVERIFY2(player.isAvailable(), qPrintable(QStringLiteral("no media back end (QT_MEDIA_BACKEND=%1)")
                                                  .arg(QString::fromLocal8Bit(qgetenv("QT_MEDIA_BACKEND")))));
    player.setSource(QUrl::fromLocalFile(track));
    QTRY_VERIFY_WITH_TIMEOUT(player.mediaStatus() == QMediaPlayer::LoadedMedia ||
                                 player.error() != QMediaPlayer::NoError,
                             20000);
    QCOMPARE(player.error(), QMediaPlayer::NoError);
    QCOMPARE(player.mediaStatus(), QMediaPlayer::LoadedMedia);
    player.stop();
}

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
