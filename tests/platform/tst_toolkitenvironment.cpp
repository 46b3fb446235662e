#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/QtDialogsBesideGtk.h"
#include "platform/ToolkitEnvironment.h"
#include "platform/UrlOpener.h"

using namespace hoardlin;

// What the toolkit reads as it starts is set once, before the application
// object and its threads, and never changed after; a program the program
// starts (the web browser, through the desktop's opener) is given the
// environment as the user gave it, none of the toolkit's variables among
// it. The dialogs turn Qt's own only where GTK came into the process.
class TestToolkitEnvironment : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); }

    void childrenHaveTheEnvironmentAsGiven_data();
    void childrenHaveTheEnvironmentAsGiven();
    void dialogsAreQtsOwnWhereGtkIsLoaded_data();
    void dialogsAreQtsOwnWhereGtkIsLoaded();
};

namespace {

const char kChildRun[] = "HOARDLIN_TEST_TOOLKIT_ENVIRONMENT_CHILD";
// Where the stand-in for the desktop's opener writes what it was given.
const char kOpenedWith[] = "HOARDLIN_TEST_OPENED_WITH";

// The variables the toolkit is given, as a process has them: "NAME=value"
// for each that is set.
QStringList toolkitsVariables(const QStringList &environment)
{
    QStringList variables;
    for (const QString &line : environment) {
        if (line.startsWith(QLatin1String("NO_AT_BRIDGE=")) || line.startsWith(QLatin1String("QT_MEDIA_BACKEND="))
            || line.startsWith(QLatin1String("QT_FFMPEG_")))
            variables << line;
    }
    variables.sort();
    return variables;
}

// The program's start, in a process of its own: the toolkit's environment,
// the application object, the dialogs' choice and a player (both start
// threads), then a web address opened. Prints "toolkit NAME=value" for
// each of the toolkit's variables the process has, and "changed" where
// the process environment changed after the application object was made.
int childRun(int argc, char *argv[])
{
    setTheToolkitsEnvironment();
    const QStringList settled = QProcessEnvironment::systemEnvironment().toStringList();
    QGuiApplication app(argc, argv);
    useQtsDialogsWhereGtkIsLoaded();
    {
        QMediaPlayer player;
    }
    if (!DesktopUrlOpener().open(QUrl(QStringLiteral("https://example.org/games"))))
        return 2;
    const QString opened = qEnvironmentVariable(kOpenedWith);
    if (!QTest::qWaitFor([&opened] { return QFile::exists(opened); }, 20000))
        return 3;
    QTextStream out(stdout);
    const QStringList now = QProcessEnvironment::systemEnvironment().toStringList();
    for (const QString &variable : toolkitsVariables(now))
        out << "toolkit " << variable << '\n';
    if (QSet<QString>(now.cbegin(), now.cend()) != QSet<QString>(settled.cbegin(), settled.cend()))
        out << "changed\n";
    return 0;
}

} // namespace

void TestToolkitEnvironment::childrenHaveTheEnvironmentAsGiven_data()
{
    // What the user set of the toolkit's variables, if anything.
    QTest::addColumn<QStringList>("users");
    QTest::newRow("nothing set") << QStringList();
    QTest::newRow("GTK's bridge asked for") << QStringList{QStringLiteral("NO_AT_BRIDGE=0")};
    QTest::newRow("GTK's bridge kept out") << QStringList{QStringLiteral("NO_AT_BRIDGE=1")};
    QTest::newRow("set empty") << QStringList{QStringLiteral("NO_AT_BRIDGE=")};
    QTest::newRow("a media back end") << QStringList{QStringLiteral("QT_MEDIA_BACKEND=ffmpeg")};
    QTest::newRow("decoding devices")
        << QStringList{QStringLiteral("QT_FFMPEG_DECODING_HW_DEVICE_TYPES=vaapi"), QStringLiteral("NO_AT_BRIDGE=0")};
}

// The program's own environment holds GTK's bridge kept out and the media
// back end's variables (the user's where set) from before the application
// object, unchanged after it; the browser's is the program's as started:
// the user's variables, and nothing of the toolkit's besides.
void TestToolkitEnvironment::childrenHaveTheEnvironmentAsGiven()
{
    QFETCH(QStringList, users);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The desktop's opener, first on the path: writes its environment.
    const QString opener = dir.filePath(QStringLiteral("xdg-open"));
    QVERIFY(test::writeBytes(opener, QByteArrayLiteral("#!/bin/sh\nenv > \"$") + kOpenedWith + ".part\" && mv \"$"
                                         + kOpenedWith + ".part\" \"$" + kOpenedWith + "\"\n"));
    QVERIFY(::chmod(QFile::encodeName(opener).constData(), 0700) == 0);
    const QString opened = dir.filePath(QStringLiteral("opened-with"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &line : toolkitsVariables(environment.toStringList()))
        environment.remove(line.section(QLatin1Char('='), 0, 0));
    for (const QString &line : std::as_const(users))
        environment.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    environment.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QString::fromLatin1(kOpenedWith), opened);
    environment.insert(QString::fromLatin1(kChildRun), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QString::number(child.exitCode()) + QLatin1Char(' ') + QString::fromLocal8Bit(errors)));

    QStringList own;
    bool changed = false;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("toolkit "))
            own << QString::fromUtf8(line.mid(8));
        changed = changed || line == "changed";
    }
    QVERIFY2(!changed, "the environment changed after the application object was made");
    const auto usersOr = [&users](const QString &name, const QString &otherwise) {
        for (const QString &line : users) {
            if (line.section(QLatin1Char('='), 0, 0) == name)
                return line;
        }
        return otherwise;
    };
    QCOMPARE(own.filter(QStringLiteral("NO_AT_BRIDGE=")), QStringList{QStringLiteral("NO_AT_BRIDGE=1")});
    const QString decoding = QStringLiteral("QT_FFMPEG_DECODING_HW_DEVICE_TYPES");
    QCOMPARE(own.filter(decoding + QLatin1Char('=')), QStringList{usersOr(decoding, decoding + QStringLiteral("=,"))});

    QFile file(opened);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList browsers;
    for (const QByteArray &line : file.readAll().split('\n'))
        browsers << QString::fromLocal8Bit(line);
    QStringList expected = users;
    expected.sort();
    QCOMPARE(toolkitsVariables(browsers), expected);
    QVERIFY(browsers.contains(QString::fromLatin1(kOpenedWith) + QLatin1Char('=') + opened));
}

void TestToolkitEnvironment::dialogsAreQtsOwnWhereGtkIsLoaded_data()
{
    // In this order: GTK once loaded stays in the process.
    QTest::addColumn<bool>("gtk");
    QTest::newRow("no GTK") << false;
    QTest::newRow("GTK loaded") << true;
}

void TestToolkitEnvironment::dialogsAreQtsOwnWhereGtkIsLoaded()
{
    QFETCH(bool, gtk);
    // As a platform theme loads it: a library its plugin needs, loaded with
    // it (never in the global scope).
    QLibrary library(QStringLiteral("gtk-3"), 0);
    if (gtk && !library.load())
        QSKIP("GTK 3 is not installed (libgtk-3-0)");
    useQtsDialogsWhereGtkIsLoaded();
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs), gtk);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildRun))
        return childRun(argc, argv);
    QGuiApplication app(argc, argv);
    TestToolkitEnvironment test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolkitenvironment.moc"
