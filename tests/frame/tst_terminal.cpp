// The program in a terminal: its options answer and end with no window and
// no display, and a start with no locale gets UTF-8 without a word from Qt.
#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <clocale>
#include <langinfo.h>

#include "FrameTestSupport.h"
#include "PictureFiles.h"
#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "frame/CommandLine.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "frame/RootsStart.h"

using namespace hoardlin;

class TestTerminal : public QObject {
    Q_OBJECT
private slots:
    void aStartWithNoLocaleGetsUtf8_data();
    void aStartWithNoLocaleGetsUtf8();
    void optionsAnswerWithoutADisplay_data();
    void optionsAnswerWithoutADisplay();
    void mistakesAreUsageErrors_data();
    void mistakesAreUsageErrors();
    void helpAllListsQtsOptions();
    void anEmptyEnvironmentGetsTheProgramsOwnWords_data();
    void anEmptyEnvironmentGetsTheProgramsOwnWords();
    void qtIsGivenOnlyWhatWasRead_data();
    void qtIsGivenOnlyWhatWasRead();
    void boxArtNamesTellWhereEachPictureIsLookedFor();
};

namespace {

struct Answer {
    int status = -1;
    QString out;
    QString err;
};

// The real program, run to its end in a terminal with no display, no Qt
// platform and no locale of its own; or, with `display`, where windows can
// be shown (offscreen).
Answer runInATerminal(const QStringList &arguments, bool display = false)
{
    QProcessEnvironment environment = test::programEnvironment();
    if (!display)
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("LANG"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(test::realProgram(), arguments);
    Answer answer;
    // It ends within moments; the bound is only for a program that never
    // would, and leaves room for a busy machine and a sanitized build.
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        answer.err = QStringLiteral("(did not end)");
        return answer;
    }
    answer.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    answer.out = QString::fromUtf8(program.readAllStandardOutput());
    answer.err = QString::fromUtf8(program.readAllStandardError());
    return answer;
}

const QByteArray kUnset; // a null value: the variable is not set

} // namespace

void TestTerminal::aStartWithNoLocaleGetsUtf8_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcCtype");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("lcAllAfter");
    QTest::addColumn<QByteArray>("lcCtypeAfter");
    QTest::addColumn<QByteArray>("langAfter");
    QTest::addColumn<bool>("readsUtf8"); // the C library reads UTF-8 afterwards (not asked of named locales)
    QTest::newRow("nothing set") << kUnset << kUnset << kUnset << kUnset << kUnset << QByteArray("C.UTF-8") << true;
    QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << QByteArray("")
                               << QByteArray("") << QByteArray("C.UTF-8") << true;
    QTest::newRow("LANG=C") << kUnset << kUnset << QByteArray("C") << kUnset << kUnset << QByteArray("C.UTF-8")
                            << true;
    QTest::newRow("LANG=POSIX") << kUnset << kUnset << QByteArray("POSIX") << kUnset << kUnset
                                << QByteArray("C.UTF-8") << true;
    QTest::newRow("LC_ALL=C over a UTF-8 LANG") << QByteArray("C") << kUnset << QByteArray("C.UTF-8")
                                                << QByteArray("C.UTF-8") << kUnset << QByteArray("C.UTF-8") << true;
    QTest::newRow("LC_CTYPE=C, no LANG") << kUnset << QByteArray("C") << kUnset << kUnset << QByteArray("C.UTF-8")
                                         << kUnset << true;
    // The user's own choices stay, UTF-8 or not (Qt then picks its UTF-8
    // form itself).
    QTest::newRow("a UTF-8 LC_CTYPE over LANG=C") << kUnset << QByteArray("C.UTF-8") << QByteArray("C") << kUnset
                                                  << QByteArray("C.UTF-8") << QByteArray("C") << true;
    QTest::newRow("a UTF-8 LANG") << kUnset << kUnset << QByteArray("de_DE.UTF-8") << kUnset << kUnset
                                  << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("a named Latin-1 locale") << kUnset << kUnset << QByteArray("de_DE.ISO-8859-1") << kUnset << kUnset
                                            << QByteArray("de_DE.ISO-8859-1") << false;
}

void TestTerminal::aStartWithNoLocaleGetsUtf8()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcCtype);
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, lcAllAfter);
    QFETCH(QByteArray, lcCtypeAfter);
    QFETCH(QByteArray, langAfter);
    QFETCH(bool, readsUtf8);
    const QByteArray localeBefore = std::setlocale(LC_ALL, nullptr);
    const auto restoreLocale = qScopeGuard([&localeBefore] { std::setlocale(LC_ALL, localeBefore.constData()); });
    const test::EnvironmentSetting all("LC_ALL", lcAll, !lcAll.isNull());
    const test::EnvironmentSetting ctype("LC_CTYPE", lcCtype, !lcCtype.isNull());
    const test::EnvironmentSetting language("LANG", lang, !lang.isNull());

    settleLocaleVariables();
    // A null value for a variable that is not set, an empty one for one set
    // to nothing.
    const auto after = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? qgetenv(name).append("=") : QByteArray("(not set)");
    };
    const auto wanted = [](const QByteArray &value) { return value.isNull() ? "(not set)" : value + "="; };
    QCOMPARE(after("LC_ALL"), wanted(lcAllAfter));
    QCOMPARE(after("LC_CTYPE"), wanted(lcCtypeAfter));
    QCOMPARE(after("LANG"), wanted(langAfter));
    if (readsUtf8) {
        QVERIFY(std::setlocale(LC_CTYPE, ""));
        QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
    }
}

void TestTerminal::optionsAnswerWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a line the answer holds; empty: nothing printed
    QTest::addColumn<QString>("err");
    const QString version = QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
    const QString usage = QStringLiteral("  --box-art-names <code>");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
    // Started by its full path, the program names itself as it is typed.
    QTest::newRow("--help's usage line") << QStringList{"--help"} << 0 << "Usage: hoardlin [options]\n" << QString();
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << kAppTitle + ' ' + version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << kAppTitle + ' ' + version << QString();
    QTest::newRow("box art names") << QStringList{"--box-art-names", "NES"} << 0
                                   << "• Custom | Company | Release Date\tno.png\t" << QString();
    QTest::newRow("box art names in other case, with =") << QStringList{"--box-art-names=wIIu"} << 0
                                                        << "# The box art of Wiiu: " << QString();
    QTest::newRow("amiibo box art") << QStringList{"--box-art-names", "amiibo"} << 0
                                    << "# The box art of Amiibo: " << QString();
    QTest::newRow("an unknown platform")
        << QStringList{"--box-art-names", "PS2"} << 1 << QString()
        << "hoardlin: there is no platform \"PS2\". The platform codes are " + boxArtCodes().join(", ") + '.';
    // Qt's own options, with their values, stand beside the program's.
    QTest::newRow("-platform beside") << QStringList{"-platform", "offscreen", "--box-art-names", "NES"} << 0
                                      << "• Custom | Company | Release Date\tno.png\t" << QString();
    // (Those root's start takes too: the rest is a usage error for root.)
    QTest::newRow("Qt's options with one dash and two")
        << QStringList{"--style", "Fusion", "-style=Windows", "--platform", "offscreen", "-display", ":9", "--version"}
        << 0 << kAppTitle + ' ' + version << QString();
    QTest::newRow("--help after Qt's options") << QStringList{"-style", "Fusion", "--help"} << 0 << usage
                                               << QString();
}

void TestTerminal::optionsAnswerWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    test::TempDataHome home;
    const Answer answer = runInATerminal(arguments);
    QVERIFY2(answer.status == status, qPrintable(QStringLiteral("status %1: %2").arg(answer.status).arg(answer.err)));
    if (out.isEmpty())
        QCOMPARE(answer.out, QString());
    else
        QVERIFY2(answer.out.startsWith(out) || answer.out.contains('\n' + out), qPrintable(answer.out));
    // Qt's warning about the locale would come first, before any message.
    if (err.isEmpty())
        QCOMPARE(answer.err, QString());
    else
        QCOMPARE(answer.err, err + '\n');
    // No window was started: the start of one makes the data folder.
    QVERIFY(!QFileInfo::exists(home.dataFolder()));
}

void TestTerminal::mistakesAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // what the one line says between the program's name and the hint
    QTest::addColumn<bool>("display");
    const QList<QPair<QStringList, QString>> mistakes = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"--verison"}, "Unknown option 'verison'."},
        {{"-?"}, "Unknown option '?'."},
        {{"somefile.txt"}, "Unexpected argument 'somefile.txt'."},
        {{"-platform", "offscreen", "NES.txt"}, "Unexpected argument 'NES.txt'."},
        {{"--box-art-names"}, "Missing value after '--box-art-names'."},
        {{"--version", "--fly"}, "Unknown option 'fly'."},
        {{"--help", "-platform"}, "Missing value after '-platform'."},
        // A value Qt's own readers would take for an option.
        {{"-name", "-platformpluginpath", "-name", "x"},
         "The value after '-name' may not begin with \"-\" ('-platformpluginpath')."},
        {{"-platform", "offscreen", "-title", "-platformpluginpath", "-title", "x"},
         "The value after '-title' may not begin with \"-\" ('-platformpluginpath')."},
    };
    for (const bool display : {false, true}) {
        for (const auto &[arguments, error] : mistakes) {
            QTest::addRow("%s, %s", qPrintable(arguments.join(' ')), display ? "with a display" : "no display")
                << arguments << error << display;
        }
    }
}

void TestTerminal::mistakesAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(bool, display);
    test::TempDataHome home;
    const Answer answer = runInATerminal(arguments, display);
    // One line, status 2, with no word from Qt and no window: a start of one
    // makes the data folder.
    QVERIFY2(answer.status == 2, qPrintable(QStringLiteral("status %1: %2").arg(answer.status).arg(answer.err)));
    QCOMPARE(answer.out, QString());
    // Named as it is typed, wherever it was started from.
    QVERIFY(test::realProgram().startsWith(QLatin1Char('/')));
    QCOMPARE(answer.err, QStringLiteral("hoardlin: %1 \"hoardlin --help\" lists the options.\n").arg(error));
    QVERIFY(!QFileInfo::exists(home.dataFolder()));
}

void TestTerminal::helpAllListsQtsOptions()
{
    const Answer answer = runInATerminal({QStringLiteral("--help-all")});
    QCOMPARE(answer.status, 0);
    QCOMPARE(answer.err, QString());
    QVERIFY2(answer.out.contains(QStringLiteral("\n  --box-art-names <code>")), qPrintable(answer.out));
    // What it promises, it lists: every option Qt takes for the windows is
    // then taken beside --version.
    const qsizetype qt = answer.out.indexOf(QStringLiteral("\nQt's own options, which the windows take:\n"));
    QVERIFY2(qt > 0, qPrintable(answer.out));
    QList<QStringList> listed; // each option with a value for it where it takes one
    for (const QString &line : answer.out.mid(qt).split('\n')) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (!line.startsWith(QStringLiteral("  -")) || words.isEmpty())
            continue;
        QStringList option{words.first()};
        if (words.size() > 1 && words.at(1).startsWith('<'))
            option << (option.first() == QLatin1String("-platform") ? QStringLiteral("offscreen") : QStringLiteral("x"));
        listed << option;
    }
    for (const QString &name : {QStringLiteral("-platform"), QStringLiteral("-style"), QStringLiteral("-display"),
                                QStringLiteral("-geometry"), QStringLiteral("-reverse")}) {
        QVERIFY2(std::any_of(listed.cbegin(), listed.cend(), [&name](const QStringList &o) { return o.first() == name; }),
                 qPrintable(name));
    }
    // Started by root, it takes what the list says root's start takes, and
    // no other: the rest is a usage error, in its one line.
    const bool root = ::geteuid() == 0;
    for (const QStringList &option : listed) {
        const Answer version = runInATerminal(option + QStringList{QStringLiteral("--version")});
        const QString line = answer.out.mid(qt).section(QLatin1Char('\n') + QStringLiteral("  ") + option.first() +
                                                            QLatin1Char(' '),
                                                        1, 1)
                                 .section(QLatin1Char('\n'), 0, 0);
        if (root && line.endsWith(QStringLiteral("; not taken from root"))) {
            QCOMPARE(version.status, 2);
            QCOMPARE(version.err, QStringLiteral("hoardlin: Started by root, the program does not take '%1'. "
                                                 "\"hoardlin --help-all\" says which of Qt's options it takes.\n")
                                      .arg(option.first()));
            continue;
        }
        QVERIFY2(version.status == 0 && version.out.startsWith(kAppTitle),
                 qPrintable(option.join(' ') + QStringLiteral(": ") + version.err));
    }
}

void TestTerminal::anEmptyEnvironmentGetsTheProgramsOwnWords_data()
{
    QTest::addColumn<bool>("asAnotherUser"); // as root: started as the user daemon
    QTest::newRow("as whoever runs the tests") << false;
    QTest::newRow("as another user, where root runs them") << true;
}

void TestTerminal::anEmptyEnvironmentGetsTheProgramsOwnWords()
{
    // Nothing at all in the environment, and so no display: the program's
    // own line and status, not the window system's abort.
    QFETCH(bool, asAnotherUser);
    QStringList command{QStringLiteral("env"), QStringLiteral("-i"), test::realProgram()};
    if (asAnotherUser) {
        if (::geteuid() != 0)
            QSKIP("starting the program as another user needs root");
        for (QString above = QFileInfo(test::realProgram()).path(); above != QStringLiteral("/");
             above = QFileInfo(above).path()) {
            if ((QFileInfo(above).permissions() & QFileDevice::ExeOther) == 0)
                QSKIP(qPrintable(above + QStringLiteral(" is out of other users' reach")));
        }
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=daemon"),
                              QStringLiteral("--regid=daemon"), QStringLiteral("--clear-groups")} +
            command;
    }
    QProcess program;
    program.setWorkingDirectory(QStringLiteral("/"));
    program.start(command.first(), command.mid(1));
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("hoardlin: there is no display to show the windows on: neither DISPLAY nor "
                            "WAYLAND_DISPLAY is set. Start the program in a desktop session.\n"));
    QCOMPARE(program.exitCode(), 1);
}

void TestTerminal::qtIsGivenOnlyWhatWasRead_data()
{
    // What the application object is given of a command line, read once by
    // the program's rule: Qt's options by their one-dash names, each value
    // after its option; for root only the style (-display and -platform go
    // to root's start, which hands them on as it judged them). Or the one
    // line of a usage error.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<QStringList>("forQt");
    QTest::addColumn<QString>("error"); // between the program's name and the hint
    const auto row = [](const char *name, const QStringList &arguments, bool asRoot, const QStringList &forQt,
                        const QString &error = {}) {
        QTest::newRow(name) << arguments << asRoot << forQt << error;
    };
    row("Qt's options with one dash and two", {"--style", "Fusion", "-style=Windows", "--display", ":9", "-reverse"},
        false, {"-style", "Fusion", "-style", "Windows", "-display", ":9", "-reverse"});
    row("a title, and the geometry", {"-title", "Games", "-geometry", "640x480+0+0"}, false,
        {"-title", "Games", "-geometry", "640x480+0+0"});
    row("an option Qt's readers would take, unknown to the program", {"-qmljsdebugger=port:1"}, false, {},
        "Unknown option 'qmljsdebugger'.");
    row("-testability", {"-testability"}, false, {}, "Unknown option 'testability'.");
    row("a value that Qt would read as an option", {"-name", "-platformpluginpath", "-name", "x"}, false, {},
        "The value after '-name' may not begin with \"-\" ('-platformpluginpath').");
    row("the same with =", {"-style=-platformpluginpath"}, false, {},
        "The value after '-style' may not begin with \"-\" ('-platformpluginpath').");
    row("-title before a plugin folder, under offscreen",
        {"-platform", "offscreen", "-title", "-platformpluginpath", "-title", "x"}, false, {},
        "The value after '-title' may not begin with \"-\" ('-platformpluginpath').");
    row("root: display and platform go to the start, the style to Qt",
        {"-display", ":9", "-platform", "xcb", "--style", "fusion"}, true, {"-style", "fusion"});
    for (const char *option : {"-name", "-title", "-geometry", "-qwindowtitle", "-platformpluginpath", "-plugin"})
        QTest::addRow("root: %s", option) << QStringList{QLatin1String(option), QStringLiteral("x")} << true
                                          << QStringList()
                                          << QStringLiteral("Started by root, the program does not take '%1'.")
                                                 .arg(QLatin1String(option));
    QTest::newRow("root: -reverse") << QStringList{"-reverse"} << true << QStringList()
                                    << QStringLiteral("Started by root, the program does not take '-reverse'.");
    // The platform from root only by its plain name, never with options
    // (a screen's settings, a listener).
    for (const char *platform : {"xcb:nograb", "offscreen:configfile=/tmp/screen.json", "wayland:x", "xcb:",
                                 "Offscreen", "vnc"})
        QTest::addRow("root: -platform %s", platform)
            << QStringList{QStringLiteral("-platform"), QLatin1String(platform)} << true << QStringList()
            << QStringLiteral("Started by root, the program takes '-platform' only as xcb, wayland or offscreen.");
}

void TestTerminal::qtIsGivenOnlyWhatWasRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, asRoot);
    QFETCH(QStringList, forQt);
    QFETCH(QString, error);
    const CommandLineRequest request = readCommandLine(QStringList{QStringLiteral("/her/hoardlin")} + arguments, asRoot);
    if (error.isEmpty()) {
        QCOMPARE(request.kind == CommandLineRequest::UsageError ? request.value : QString(), QString());
        QCOMPARE(request.forQt, forQt);
        return;
    }
    QCOMPARE(request.kind, CommandLineRequest::UsageError);
    QVERIFY2(request.value.startsWith(QStringLiteral("hoardlin: ") + error + QLatin1Char(' ')), qPrintable(request.value));
}

void TestTerminal::boxArtNamesTellWhereEachPictureIsLookedFor()
{
    // The user's own pictures, one under the exact name, one in other case;
    // no system folder; the installation folder beside the program, which
    // holds only the "no.png" card.
    test::TempDataHome home;
    QTemporaryDir system;
    const test::EnvironmentSetting dataDirs("XDG_DATA_DIRS", QFile::encodeName(system.path()));
    const QString own = home.path() + QStringLiteral("/hoardlin/Box-Art/NES/");
    QVERIFY(test::writePicture(own + QStringLiteral("10-Yard Fight.png"), QSize(4, 4), Qt::red));
    QVERIFY(test::writePicture(own + QStringLiteral("1942.PNG"), QSize(4, 4), Qt::red));
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/Box-Art/NES/");
    QVERIFY(QFileInfo(installed + QStringLiteral("no.png")).isFile());

    const Answer answer = runInATerminal({QStringLiteral("--box-art-names"), QStringLiteral("nes")});
    QVERIFY2(answer.status == 0, qPrintable(answer.err));
    QCOMPARE(answer.err, QString());
    QStringList lines = answer.out.split('\n');
    QCOMPARE(lines.takeLast(), QString());
    const QStringList header = lines.mid(0, 5);
    QCOMPARE(header,
             (QStringList{"# The box art of NES: a row's picture is the file named below in \"Box-Art/NES/\" of the first "
                          "of these folders that has it (upper and lower case alike):",
                          "#   " + home.path() + "/hoardlin", "#   " + system.path() + "/hoardlin",
                          "#   " + QCoreApplication::applicationDirPath(),
                          "# Row, file name and where it is found now, separated by tabs:"}));
    // Every row in combo order, the appended ones last.
    const Catalogue *nes = catalogueFor(QStringLiteral("NES"));
    const QStringList rows = nes->storedRows + nes->extraRows;
    lines = lines.mid(5);
    QCOMPARE(lines.size(), rows.size());
    QStringList found;
    for (int position = 0; position < rows.size(); ++position) {
        const QStringList fields = lines.at(position).split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(0), rows.at(position));
        const QString file = nes->boxArtFile(position).value();
        QCOMPARE(fields.at(1), file);
        if (file == QLatin1String("no.png"))
            QCOMPARE(fields.at(2), installed + file);
        else if (fields.at(2) != QLatin1String("not found"))
            found << fields.at(0) + " -> " + fields.at(2);
    }
    QCOMPARE(found, (QStringList{"• 1942 | Capcom | Nov. 1986 -> " + own + "1942.PNG",
                                 "• 10 Yard Fight | Dediredo | Oct. 1985 -> " + own + "10-Yard Fight.png"}));
}

QTEST_GUILESS_MAIN(TestTerminal)
#include "tst_terminal.moc"
