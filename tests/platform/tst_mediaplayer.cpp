#include <QAudioOutput>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "platform/MediaPlayer.h"
#include "platform/ToolkitEnvironment.h"

using namespace hoardlin;

// The music goes through whatever media back end this machine's Qt has: the
// program's choice must leave one that loads, with or without an audio
// device, and reach no program that this one starts.
class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void theChoiceFollowsThePlugins_data();
    void theChoiceFollowsThePlugins();
    void theChoiceStaysInTheProgram_data();
    void theChoiceStaysInTheProgram();
    void aPlayerLoadsATrack();
};

namespace {


} // namespace

namespace {


// Where this machine's Qt keeps a media plugin ("ffmpeg", "gstreamer").
QString installedMediaPlugin(const QString &backend)
{
    return QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/lib%1mediaplugin.so").arg(backend);
}

// What the program's choice must not pass on, and what a user may set.
bool isMediaVariable(const QByteArray &line)
{
    return line.startsWith("QT_MEDIA_BACKEND=") || line.startsWith("QT_FFMPEG_");
}

const char kChildRun[] = "HOARDLIN_TEST_MEDIA_CHOICE_CHILD";

// Qt's media plugins this process has loaded.
QStringList loadedMediaPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QSet<QString> loaded;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QFileInfo(QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1))).fileName();
        if (line.contains("/multimedia/") && file.endsWith(QLatin1String("mediaplugin.so")))
            loaded.insert(file);
    }
    return loaded.values();
}

// The media variables a user may set, as this process has them now:
// "<variable>=<value>", or "<variable> not set".
QStringList mediaVariablesNow()
{
    QStringList now;
    for (const char *name :
         {"QT_MEDIA_BACKEND", "QT_FFMPEG_DECODING_HW_DEVICE_TYPES", "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES"}) {
        now << (qEnvironmentVariableIsSet(name) ? QString::fromLatin1(name) + '=' + qEnvironmentVariable(name)
                                                : QString::fromLatin1(name) + QStringLiteral(" not set"));
    }
    return now;
}

// The program's start, in a process of its own (Qt starts its media back
// end once a process): the toolkit's environment set before any thread, a
// first player, which starts the back end, a second player, and a program
// started after that as the program starts one. Prints "env
// <variable>=<value>" for each media variable the started program has,
// "chosen <file>" and "loaded <file>" for each media plugin loaded by the
// first player and then by the second, and "seen <variable>=<value>" (or
// "seen <variable> not set") for each state of a media variable that a
// second thread saw while the back end started.
int childRun(int argc, char *argv[])
{
    setTheToolkitsEnvironment();
    QGuiApplication app(argc, argv);
    QSet<QString> seen;
    std::atomic<bool> watching = true;
    std::atomic<int> rounds = 0;
    std::thread watcher([&] {
        while (watching) {
            for (const QString &state : mediaVariablesNow())
                seen.insert(state);
            ++rounds;
        }
    });
    while (rounds < 2)
        std::this_thread::yield();
    {
        QMediaPlayer first;
    }
    watching = false;
    watcher.join();
    const QStringList chosen = loadedMediaPlugins();
    QMediaPlayer player;
    QProcess env;
    env.setProcessEnvironment(childrensEnvironment());
    env.start(QStringLiteral("env"), {});
    if (!env.waitForFinished(20000))
        return 2;
    QTextStream out(stdout);
    for (const QByteArray &line : env.readAllStandardOutput().split('\n')) {
        if (isMediaVariable(line))
            out << "env " << QString::fromUtf8(line) << '\n';
    }
    for (const QString &file : chosen)
        out << "chosen " << file << '\n';
    for (const QString &file : loadedMediaPlugins())
        out << "loaded " << file << '\n';
    for (const QString &state : seen)
        out << "seen " << state << '\n';
    return 0;
}

} // namespace

void TestMediaPlayer::theChoiceFollowsThePlugins_data()
{
    // What Qt's plugin folder holds: copies of this machine's plugins, or a
    // file named as one that is no plugin.
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<QByteArray>("userSet"); // QT_MEDIA_BACKEND
    QTest::addColumn<QString>("chosen");     // empty: Qt's own choice
    QTest::newRow("no media plugin") << QStringList() << QByteArray() << QString();
    QTest::newRow("a file named as the GStreamer plugin") << QStringList{"not gstreamer"} << QByteArray() << QString();
    QTest::newRow("the FFmpeg plugin alone") << QStringList{"ffmpeg"} << QByteArray() << QString();
    QTest::newRow("the GStreamer plugin alone") << QStringList{"gstreamer"} << QByteArray() << "gstreamer";
    QTest::newRow("both") << QStringList{"ffmpeg", "gstreamer"} << QByteArray() << "gstreamer";
    QTest::newRow("both, and the user's choice") << QStringList{"ffmpeg", "gstreamer"} << QByteArray("ffmpeg")
                                                 << "ffmpeg";
}

void TestMediaPlayer::theChoiceFollowsThePlugins()
{
    QFETCH(QStringList, plugins);
    QFETCH(QByteArray, userSet);
    QFETCH(QString, chosen);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("multimedia")));
    for (const QString &plugin : plugins) {
        if (plugin == QLatin1String("not gstreamer")) {
            QVERIFY(test::writeBytes(folder.path() + "/multimedia/libgstreamermediaplugin.so", "no plugin"));
            continue;
        }
        const QString installed = installedMediaPlugin(plugin);
        if (!QFileInfo::exists(installed))
            QSKIP(qPrintable(QStringLiteral("this machine's Qt has no %1 media plugin").arg(plugin)));
        QVERIFY(QFile::copy(installed, folder.path() + "/multimedia/" + QFileInfo(installed).fileName()));
    }
    const QStringList before = QCoreApplication::libraryPaths();
    const auto restore = qScopeGuard([&before] { QCoreApplication::setLibraryPaths(before); });
    QCoreApplication::setLibraryPaths({folder.path()});
    const test::EnvironmentSetting backend("QT_MEDIA_BACKEND", userSet, !userSet.isEmpty());
    QCOMPARE(mediaBackendChoice(), chosen);
}

void TestMediaPlayer::theChoiceStaysInTheProgram_data()
{
    // What the user set, if anything, which a started program inherits as
    // it is, and which stays as it is all the while the back end loads; the
    // program's own choice a started program never sees.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("nothing set") << QByteArray() << QByteArray();
    QTest::newRow("a back end set") << QByteArray("QT_MEDIA_BACKEND") << QByteArray("ffmpeg");
    QTest::newRow("decoding devices set") << QByteArray("QT_FFMPEG_DECODING_HW_DEVICE_TYPES") << QByteArray("vaapi");
    QTest::newRow("encoding devices set") << QByteArray("QT_FFMPEG_ENCODING_HW_DEVICE_TYPES") << QByteArray("vaapi,cuda");
    QTest::newRow("no decoding devices") << QByteArray("QT_FFMPEG_DECODING_HW_DEVICE_TYPES") << QByteArray("");
}

void TestMediaPlayer::theChoiceStaysInTheProgram()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    if (name == "QT_MEDIA_BACKEND" && !QFileInfo::exists(installedMediaPlugin(QString::fromUtf8(value))))
        QSKIP("this machine's Qt has no such media plugin");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : environment.keys()) {
        if (isMediaVariable(variable.toUtf8() + '='))
            environment.remove(variable);
    }
    if (!name.isEmpty())
        environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    environment.insert(QString::fromLatin1(kChildRun), QStringLiteral("1"));
    QString chosen = name == "QT_MEDIA_BACKEND" ? QString::fromUtf8(value) : QString();
    if (chosen.isEmpty()) {
        const test::EnvironmentSetting unset("QT_MEDIA_BACKEND", {}, false);
        chosen = mediaBackendChoice();
    }

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    QStringList inherited;
    QStringList loadedByTheChoice;
    QStringList loaded;
    QStringList seen;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("seen "))
            seen << QString::fromUtf8(line.mid(5));
        else if (line.startsWith("env "))
            inherited << QString::fromUtf8(line.mid(4));
        else if (line.startsWith("chosen "))
            loadedByTheChoice << QString::fromUtf8(line.mid(7));
        else if (line.startsWith("loaded "))
            loaded << QString::fromUtf8(line.mid(7));
    }
    QCOMPARE(inherited, name.isEmpty() ? QStringList() : QStringList{QString::fromUtf8(name + '=' + value)});
    if (!name.isEmpty()) {
        const QString users = QString::fromUtf8(name);
        const QStringList seenOfTheUsers =
            seen.filter(QRegularExpression(QStringLiteral("^%1[= ]").arg(QRegularExpression::escape(users))));
        QCOMPARE(seenOfTheUsers, QStringList{users + '=' + QString::fromUtf8(value)});
    }
    // Nothing changes the environment while another thread runs: each
    // variable stood as one.
    QVERIFY2(seen.size() == 3, qPrintable(seen.join(QLatin1String(", "))));
    // The back end starts with the choice, while the choice is there to be
    // read, and the player made after it plays through that one.
    QVERIFY2(loaded.size() == 1, qPrintable(loaded.join(' ') + '\n' + QString::fromUtf8(errors)));
    QCOMPARE(loadedByTheChoice, loaded);
    if (chosen.isEmpty())
        QVERIFY2(loaded[0] != QLatin1String("libgstreamermediaplugin.so"), qPrintable(loaded[0]));
    else
        QCOMPARE(loaded[0], QStringLiteral("lib%1mediaplugin.so").arg(chosen));
}

void TestMediaPlayer::aPlayerLoadsATrack()
{
    // The back end as the program starts it (see main()).
    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("short.wav"));
    QVERIFY(test::writeBytes(track, test::shortWav()));

    QAudioOutput output;
    QMediaPlayer player;
    player.setAudioOutput(&output);
    QVERIFY2(player.isAvailable(),
             qPrintable(QStringLiteral("no media back end (the choice: \"%1\")").arg(mediaBackendChoice())));
    player.setSource(QUrl::fromLocalFile(track));
    QTRY_VERIFY_WITH_TIMEOUT(player.mediaStatus() == QMediaPlayer::LoadedMedia ||
                                 player.error() != QMediaPlayer::NoError,
                             20000);
    QCOMPARE(player.error(), QMediaPlayer::NoError);
    QCOMPARE(player.mediaStatus(), QMediaPlayer::LoadedMedia);
    player.stop();
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildRun))
        return childRun(argc, argv);
    // As the program starts: the back end's choice before the application
    // object.
    setTheToolkitsEnvironment();
    QGuiApplication app(argc, argv);
    TestMediaPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mediaplayer.moc"
