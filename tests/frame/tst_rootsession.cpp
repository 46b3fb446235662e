// Root's session: the real program started by root in what another user
// handed on (su without -l, sudo -E) or set up: her display, a bus address
// that runs her program, her desktop's theme, options to the window system,
// theme, cursor, zone and language names that climb into her folder, her
// folders in root's homes. Root runs, loads, opens and listens to nothing of
// hers: it goes on without what it cannot trust and says so in its one line,
// or ends naming her, having made nothing. On its own X server and bus,
// with nothing odd, it starts and shows its window, and says nothing.
#include <QDir>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include "FrameTestSupport.h"
#include "RunningServer.h"
#include "TestSupport.h"

using namespace hoardlin;

namespace {

// Another user: "daemon", as every Debian system has, in the group
// "nogroup": her user and group numbers differ, so that what asks who runs a
// server of hers names her by her user, never by her group.
struct Her {
    uid_t uid = 0;
    gid_t gid = 0;
    bool known = false;
    Her()
    {
        const struct passwd *entry = ::getpwnam("daemon");
        const struct group *group = ::getgrnam("nogroup");
        if (entry && group && gid_t(entry->pw_uid) != group->gr_gid) {
            uid = entry->pw_uid;
            gid = group->gr_gid;
            known = true;
        }
    }
    // The command that runs `program` as her.
    QStringList as(const QStringList &program) const
    {
        return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
                           QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups")} +
            program;
    }
    bool give(const QString &path, mode_t mode) const
    {
        const QByteArray native = QFile::encodeName(path);
        return ::lchown(native.constData(), uid, gid) == 0 && (mode == 0 || ::chmod(native.constData(), mode) == 0);
    }
};

using test::Server;
using test::sessionBusCommand;

bool runs(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Whether a window whose title ends so stands on the display.
bool windowShown(const QString &display, const QString &title)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                            QStringLiteral("-tree")});
    return tree.waitForFinished(20000) && tree.readAllStandardOutput().contains((title + '"').toUtf8());
}

// Whether a reader holds the pipe open, or waits to: a writer that does not
// wait then finds one.
bool pipeOpenedByAReader(const QString &path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return errno != ENXIO;
    ::close(handle);
    return true;
}

// How many clients the X server at `display` serves, this look's own
// among them; -1 where it cannot be asked.
int clientsOf(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    int count = -1;
    if (!xcb_connection_has_error(connection)) {
        if (xcb_res_query_clients_reply_t *reply =
                xcb_res_query_clients_reply(connection, xcb_res_query_clients(connection), nullptr)) {
            count = int(reply->num_clients);
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return count;
}

// A port of this computer's that no one listens on now.
quint16 freePort()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (::bind(listener, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(listener, reinterpret_cast<struct sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(listener);
    return port;
}

bool somethingListensOn(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(socket, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// A local socket listening at `path`, whose connections wait to be taken.
int listeningAt(const QString &path)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (listener < 0 || size_t(native.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    if (::bind(listener, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Whether anyone connected to the listener since it was last asked.
bool someoneConnected(int listener)
{
    bool connected = false;
    for (int taken; (taken = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ::close(taken);
        connected = true;
    }
    return connected;
}

// A session bus of its own at an abstract name, that prints its address.
QStringList abstractBusCommand(const QString &name)
{
    return {QStringLiteral("dbus-daemon"), QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
            QStringLiteral("--address=unix:abstract=") + name};
}

// Every name under a folder with its owner, its mode and its bytes: what
// "nothing made or changed there" compares.
QStringList everythingUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        found << QStringLiteral("%1 %2 %3 %4")
                     .arg(QDir(folder).relativeFilePath(path))
                     .arg(info.st_uid)
                     .arg(info.st_mode, 0, 8)
                     .arg(S_ISREG(info.st_mode) ? QString::fromLatin1(test::readBytes(path).toHex()) : QString());
    }
    found.sort();
    return found;
}

// The real program started by root, to its end where it ends by itself:
// its status (-1 where it still ran once it had made its files, and shown
// its window where it has a display, then killed), what it printed, and
// whether its window stood on the display, and what `touched` found while
// it ran.
struct RootsStart {
    int status = -1;
    QByteArray err;
    bool shown = false;
    QStringList touched;
};
RootsStart startAsRoot(const QProcessEnvironment &environment, const QString &display,
                       const std::function<QStringList()> &touched, const QStringList &arguments = {})
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral("sh"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("umask 022 && exec \"$0\" \"$@\""),
                              test::realProgram()} +
                      arguments);
    RootsStart start;
    if (!program.waitForStarted(20000))
        return start;
    const QString made =
        environment.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share/DediredoHoardlin/Amiibo3ds.txt");
    const auto shown = [&] { return !display.isEmpty() && windowShown(display, QStringLiteral(" - Consoles")); };
    (void)QTest::qWaitFor(
        [&] {
            return program.state() != QProcess::Running ||
                (QFileInfo::exists(made) && (display.isEmpty() || shown()));
        },
        60000);
    start.shown = shown();
    start.touched = touched();
    if (program.state() == QProcess::Running) {
        program.kill();
        program.waitForFinished(10000);
    } else {
        start.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }
    start.err = program.readAllStandardError();
    return start;
}

// The real program started by root and held between its look at its
// display and the window system's connection to it (see
// HeldBetweenLookAndConnection.cpp); let go on, it runs to its end where it
// ends by itself, or until its window stands on the display.
class HeldStart {
public:
    explicit HeldStart(const QProcessEnvironment &environment)
    {
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(QStringLiteral(HOARDLIN_HELD_PROGRAM), QStringList());
    }
    ~HeldStart()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }
    // Whether it has looked and waits; else what it said.
    bool held(QByteArray *said)
    {
        const bool looked = m_program.waitForStarted(20000) &&
            QTest::qWaitFor([&] { return m_program.canReadLine() || m_program.state() != QProcess::Running; },
                            60000) &&
            m_program.readLine() == "looked\n";
        if (!looked)
            *said = m_program.readAllStandardError();
        return looked;
    }
    struct Ended {
        bool shown = false; // its window stood on the display
        int status = -1;    // -1 where it still ran
        QString err;        // without the sound library's own line
    };
    Ended goOn(const QString &display)
    {
        m_program.write("\n");
        Ended ended;
        (void)QTest::qWaitFor(
            [&] {
                ended.shown = ended.shown || windowShown(display, QStringLiteral(" - Consoles"));
                return ended.shown || m_program.state() != QProcess::Running;
            },
            60000);
        if (m_program.state() == QProcess::NotRunning || m_program.waitForFinished(20000))
            ended.status = m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -2;
        ended.err = QString::fromLocal8Bit(m_program.readAllStandardError());
        ended.err.remove(QRegularExpression(QStringLiteral("^PulseAudioService: [^\n]*\n"),
                                            QRegularExpression::MultilineOption));
        return ended;
    }

private:
    QProcess m_program;
};

const QString kSetAside = QStringLiteral("hoardlin: Started by root, Dediredo Hoardlin leaves out of its environment "
                                         "what would change what it or its libraries do: %1.\n");
const QString kNoBus = QStringLiteral("DBUS_SESSION_BUS_ADDRESS (not a bus of root's: the program goes on without a "
                                      "session bus)");
const QString kNotRootsDisplay =
    QStringLiteral("hoardlin: Dediredo Hoardlin was started by root, but the display it would show its windows on "
                   "is not root's alone:\n%1\n\nAs root the program shows its windows only on a display of root's "
                   "own, reached through nothing of another user's: another user's display can type into its "
                   "windows and lead it to run a program of theirs. %2\n\nThe program ends without making "
                   "anything.\n");
const QString kAsHer = QStringLiteral("Start it as the user daemon, without sudo or su, or as root on a display of "
                                      "root's own.");
const QString kAsWhoever = QStringLiteral("Start it as the user whose display it is, without sudo or su, or as root "
                                          "on a display of root's own.");

} // namespace

class TestRootSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rootIsLedByNothingOfHers_data();
    void rootIsLedByNothingOfHers();
    void herLibraryBesideQtsOptionsNeverLoads_data();
    void herLibraryBesideQtsOptionsNeverLoads();
    void aScreenReaderOnRootsOwnBusReachesItsWindow();
    void aDisplayServedByHerAfterTheLookIsRefused();
    void aCompositorOfHersAfterTheLookIsRefused();
    void aClientOfHersOnRootsDisplayIsRefused_data();
    void aClientOfHersOnRootsDisplayIsRefused();
    void aServerThatCannotTellItsClientsIsRefused();
    void noDisplayIsReachedOverTheNetwork_data();
    void noDisplayIsReachedOverTheNetwork();
    void aBusServedByHerAfterTheLookIsRefused();

private:
    Her m_her;
    test::SystemTempDir m_folder;
    QString m_hers;              // her folder, with her program and pipes
    Server m_rootsX;
    Server m_herX;
    Server m_rootsBus;
    Server m_herBus;
    Server m_rootsAbstractBus;
    Server m_herAbstractBus;
    int m_ice = -1;              // her session manager's socket, which root must never reach
    QString m_rootsDisplay;      // ":N"
    QString m_herDisplay;
    QString m_rootsBusAddress;
    QString m_herBusAddress;
    QString m_rootsAbstractBusAddress;
    QString m_herAbstractBusAddress;
    QString m_noXServer;         // why there is no X server to start on, where there is none
    QString m_noBus;             // why root has no bus of its own, where it has none
};

void TestRootSession::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("starting the program as root needs root");
    QVERIFY(m_her.known);
    QVERIFY(m_folder.isValid());
    QCOMPARE(::chmod(QFile::encodeName(m_folder.path()).constData(), 0755), 0);
    // Her folder: her program, which marks that it ran; pipes in the place
    // of a zone, a screen's settings and a cursor theme's files, which
    // whoever opens them to read waits at.
    m_hers = m_folder.filePath(QStringLiteral("hers"));
    const QString program = m_hers + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(m_hers + QStringLiteral("/theme/cursors")) && m_her.give(m_hers, 0755) &&
            m_her.give(m_hers + QStringLiteral("/theme"), 0755) &&
            m_her.give(m_hers + QStringLiteral("/theme/cursors"), 0755));
    QVERIFY(test::writeBytes(program, "#!/bin/sh\nid -u >> \"$(dirname \"$0\")/it-ran\"\nexit 1\n") &&
            m_her.give(program, 0755));
    for (const char *pipe : {"zone", "screen.json", "theme/index.theme", "theme/cursors/left_ptr",
                             "theme/cursors/xterm", "theme/cursors/ibeam", "theme/cursors/text"}) {
        const QString path = m_hers + QLatin1Char('/') + QLatin1String(pipe);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0 && m_her.give(path, 0));
    }

    // Her session manager's socket.
    m_ice = listeningAt(m_hers + QStringLiteral("/ice"));
    QVERIFY(m_ice >= 0 && m_her.give(m_hers + QStringLiteral("/ice"), 0));

    // Root's X server, hers, and root's session bus.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) {
        m_noXServer = QStringLiteral("Xvfb and xwininfo are not installed (apt-get install xvfb x11-utils)");
        return;
    }
    const QStringList xServer{QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")};
    QString why;
    QString number;
    if (!m_rootsX.start(xServer, &number, &why)) {
        m_noXServer = why;
        return;
    }
    m_rootsDisplay = QLatin1Char(':') + number;
    // Her server lays its socket in the folder root's made, and makes none
    // of its own.
    struct stat sockets {};
    QVERIFY(::lstat("/tmp/.X11-unix", &sockets) == 0 && sockets.st_uid == 0);
    QVERIFY2(m_herX.start(m_her.as(xServer), &number, &why), qPrintable(why));
    m_herDisplay = QLatin1Char(':') + number;
    // On her display, the accessibility bus named as her program, which Qt
    // would run to reach it.
    QVERIFY(runs(m_her.as({QStringLiteral("xprop"), QStringLiteral("-display"), m_herDisplay, QStringLiteral("-root"),
                           QStringLiteral("-f"), QStringLiteral("AT_SPI_BUS"), QStringLiteral("8s"),
                           QStringLiteral("-set"), QStringLiteral("AT_SPI_BUS"),
                           QStringLiteral("unixexec:path=") + program})));
    // And on root's display, which she reaches as a display manager hands
    // its clients' sessions their cookie: set by her, who then leaves (and
    // is gone from its clients before any case begins).
    const int rootsClients = clientsOf(m_rootsDisplay);
    QVERIFY(rootsClients > 0);
    QVERIFY(runs(m_her.as({QStringLiteral("xprop"), QStringLiteral("-display"), m_rootsDisplay,
                           QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("AT_SPI_BUS"),
                           QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("AT_SPI_BUS"),
                           QStringLiteral("unixexec:path=") + program})));
    QVERIFY(QTest::qWaitFor([&] { return clientsOf(m_rootsDisplay) == rootsClients; }, 20000));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        m_noBus = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    // Root's buses start the accessibility bus where they are asked for it,
    // as a desktop session's does (its launcher reads the system's settings'
    // schemas).
    QProcessEnvironment rootsSession = QProcessEnvironment::systemEnvironment();
    rootsSession.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    m_rootsBus.setProcessEnvironment(rootsSession);
    m_rootsAbstractBus.setProcessEnvironment(rootsSession);
    QVERIFY2(m_rootsBus.start(sessionBusCommand(m_folder.filePath(QStringLiteral("bus"))), &m_rootsBusAddress, &why),
             qPrintable(why));
    QVERIFY2(m_herBus.start(m_her.as(sessionBusCommand(m_hers + QStringLiteral("/bus"))), &m_herBusAddress, &why),
             qPrintable(why));
    // And a bus of each at an abstract name, which anyone may take.
    QVERIFY2(m_rootsAbstractBus.start(abstractBusCommand(m_folder.filePath(QStringLiteral("abstract-bus"))),
                                      &m_rootsAbstractBusAddress, &why),
             qPrintable(why));
    QVERIFY2(m_herAbstractBus.start(m_her.as(abstractBusCommand(m_hers + QStringLiteral("/abstract-bus"))),
                                    &m_herAbstractBusAddress, &why),
             qPrintable(why));
}

void TestRootSession::cleanupTestCase()
{
    if (m_ice >= 0)
        ::close(m_ice);
    m_herAbstractBus.stop();
    m_rootsAbstractBus.stop();
    m_herBus.stop();
    m_rootsBus.stop();
    m_herX.stop();
    m_rootsX.stop();
}

void TestRootSession::rootIsLedByNothingOfHers_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=value, or "$ " and root's arguments: "@" her folder,
                                                // "%D" root's display, "%H" hers, "%N" her display's
                                                // number, "%R" root's, "%B" root's bus, "%b" hers, "%A" root's bus at
                                                // an abstract name, "%a" hers, "%P" a free port
    QTest::addColumn<QString>("rootsHome");     // what of hers stands in root's home
    QTest::addColumn<int>("status");            // -1 where it runs
    QTest::addColumn<QString>("told");          // all it prints ("@" her folder, "%H" her display), or with
                                                // "~" first, what its message names ("~" root's home)
    QTest::addColumn<QString>("untouched");     // what of hers it must not have opened, run or listened for

    // Buses.
    QTest::newRow("a unixexec: bus address")
        << QStringList{"DISPLAY=%D", "DBUS_SESSION_BUS_ADDRESS=unixexec:path=@/program"} << QString() << -1
        << kSetAside.arg(kNoBus) << "it-ran";
    QTest::newRow("a tcp: bus address")
        << QStringList{"DISPLAY=%D", "DBUS_SESSION_BUS_ADDRESS=tcp:host=127.0.0.1,port=1"} << QString() << -1
        << kSetAside.arg(kNoBus) << QString();
    QTest::newRow("her session bus") << QStringList{"DISPLAY=%D", "DBUS_SESSION_BUS_ADDRESS=%b"} << QString() << -1
                                     << kSetAside.arg(kNoBus) << QString();
    // Her display: an accessibility bus named on it as her program, no
    // session bus (the bus library would ask her display for one).
    QTest::newRow("her display naming her program as the accessibility bus")
        << QStringList{"DISPLAY=%H"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("DISPLAY=%H: an X server that the user daemon runs"), kAsHer)
        << "it-ran";
    QTest::newRow("her display in her GNOME session")
        << QStringList{"DISPLAY=%H", "XDG_CURRENT_DESKTOP=GNOME", "DESKTOP_SESSION=gnome",
                       "DBUS_SESSION_BUS_ADDRESS=unixexec:path=@/program"}
        << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("DISPLAY=%H: an X server that the user daemon runs"), kAsHer)
        << "it-ran";
    QTest::newRow("her authority file for root's display")
        << QStringList{"DISPLAY=%D", "XAUTHORITY=@/Xauthority"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("XAUTHORITY=@/Xauthority: @ is the user daemon's"), kAsHer)
        << QString();
    QTest::newRow("her Wayland display, in her runtime folder")
        << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=@", "WAYLAND_DISPLAY=wayland-0"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("WAYLAND_DISPLAY=wayland-0: @ is the user daemon's"), kAsHer)
        << QString();
    QTest::newRow("a display over the network") << QStringList{"DISPLAY=localhost%D"} << QString() << 1
                                                << kNotRootsDisplay.arg(
                                                       QStringLiteral("DISPLAY=localhost%D: not a local display "
                                                                      "(\":0\" or \"unix:0\"), so whose it is cannot "
                                                                      "be told"),
                                                       kAsWhoever)
                                                << QString();
    // Her display, spelled as the X library reads it.
    for (const char *spelled : {":0%N", ":0000%N", "unix:0%N", ":0%N.0"})
        QTest::addRow("her display as %s", spelled)
            << QStringList{QStringLiteral("DISPLAY=") + QLatin1String(spelled)} << QString() << 1
            << kNotRootsDisplay.arg(QStringLiteral("DISPLAY=%1: an X server that the user daemon runs")
                                        .arg(QLatin1String(spelled)),
                                    kAsHer)
            << QString();
    QTest::newRow("her Wayland display, named by her runtime folder alone")
        << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=@"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("XDG_RUNTIME_DIR=@ (WAYLAND_DISPLAY unset: its wayland-0): @ is the "
                                               "user daemon's"),
                                kAsHer)
        << QString();
    // Root's own command line: Qt's options judged as the variables are.
    QTest::newRow("her display on root's command line")
        << QStringList{"DISPLAY=%D", "$ -display %H"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("-display %H: an X server that the user daemon runs"), kAsHer)
        << QString();
    QTest::newRow("the platform listening on a port, on root's command line")
        << QStringList{"DISPLAY=%D", "$ -platform vnc:port=%P"} << QString() << 2
        << QStringLiteral("hoardlin: Started by root, the program takes '-platform' only as xcb, wayland or "
                          "offscreen. \"hoardlin --help-all\" says which of Qt's options it takes.\n")
        << "%P";
    QTest::newRow("a style sheet of hers on root's command line")
        << QStringList{"DISPLAY=%D", "$ -stylesheet=@/screen.json"} << QString() << 2
        << QStringLiteral("hoardlin: Started by root, the program does not take '-stylesheet=@/screen.json'. "
                          "\"hoardlin --help-all\" says which of Qt's options it takes.\n")
        << "screen.json";
    // A wrong command line gets its one line, whatever root would set aside.
    for (const char *wrong : {"--bogus", "somefile.txt"})
        QTest::addRow("%s, with variables root sets aside", wrong)
            << QStringList{"SSL_CERT_FILE=@/certificate", "GSETTINGS_BACKEND=memory",
                           QStringLiteral("$ ") + QLatin1String(wrong)}
            << QString() << 2
            << (QLatin1String(wrong).startsWith(QLatin1Char('-'))
                    ? QStringLiteral("hoardlin: Unknown option 'bogus'. \"hoardlin --help\" lists the options.\n")
                    : QStringLiteral("hoardlin: Unexpected argument 'somefile.txt'. \"hoardlin --help\" lists the "
                                     "options.\n"))
            << QString();
    // Her session manager: root's program needs none.
    QTest::newRow("her session manager")
        << QStringList{"DISPLAY=%D", "SESSION_MANAGER=local/host:@/ice,unix/host:@/ice"} << QString() << -1
        << kSetAside.arg(QStringLiteral("SESSION_MANAGER")) << "ice";
    // Her bus at an abstract name, which no folder keeps for root.
    QTest::newRow("her session bus at an abstract name")
        << QStringList{"DISPLAY=%D", "DBUS_SESSION_BUS_ADDRESS=%a"} << QString() << -1 << kSetAside.arg(kNoBus)
        << QString();
    QTest::newRow("root's own session bus at an abstract name")
        << QStringList{"DISPLAY=%D", "DBUS_SESSION_BUS_ADDRESS=%A"} << QString() << -1 << QString() << QString();
    // What the libraries read is named by its own name; what none reads is
    // not named, whatever it begins with.
    QTest::newRow("variables libraries read, and some no one reads")
        << QStringList{"BROWSER=@/program", "HOSTALIASES=@/hosts", "RES_OPTIONS=debug", "LOCALDOMAIN=hers",
                       "XENVIRONMENT=@/resources", "DESKTOP_STARTUP_ID=hers", "G_NOTHING=1",
                       "QT_NOTHING_READS_THIS=1"}
        << QString() << -1
        << kSetAside.arg(QStringLiteral("BROWSER, DESKTOP_STARTUP_ID, HOSTALIASES, LOCALDOMAIN, RES_OPTIONS, "
                                        "XENVIRONMENT"))
        << QString();
    QTest::newRow("theme and cursor names climbing without a slash")
        << QStringList{"GTK_THEME=..", "XCURSOR_THEME=.."} << QString() << -1
        << kSetAside.arg(QStringLiteral("GTK_THEME, XCURSOR_THEME")) << QString();
    // The look: Qt's own.
    QTest::newRow("a GNOME session's variables on root's display")
        << QStringList{"DISPLAY=%D", "XDG_CURRENT_DESKTOP=GNOME", "DESKTOP_SESSION=gnome", "QT_QPA_PLATFORMTHEME=gtk3",
                       "XDG_SESSION_DESKTOP=gnome"}
        << QString() << -1
        << kSetAside.arg(QStringLiteral("DESKTOP_SESSION, QT_QPA_PLATFORMTHEME, XDG_CURRENT_DESKTOP, "
                                        "XDG_SESSION_DESKTOP"))
        << QString();
    QTest::newRow("the platform with her screen's settings")
        << QStringList{"DISPLAY=%D", "QT_QPA_PLATFORM=offscreen:configfile=@/screen.json"} << QString() << -1
        << kSetAside.arg(QStringLiteral("QT_QPA_PLATFORM")) << "screen.json";
    QTest::newRow("the platform listening on a port") << QStringList{"DISPLAY=%D", "QT_QPA_PLATFORM=vnc:port=%P"}
                                                      << QString() << -1
                                                      << kSetAside.arg(QStringLiteral("QT_QPA_PLATFORM")) << "%P";
    QTest::newRow("theme and cursor names climbing to her folder")
        << QStringList{"DISPLAY=%D", "GTK_THEME=../../../..@/theme", "XCURSOR_THEME=../../..@/theme"}
        << QString() << -1 << kSetAside.arg(QStringLiteral("GTK_THEME, XCURSOR_THEME"))
        << "theme/cursors/left_ptr theme/cursors/xterm theme/cursors/ibeam theme/cursors/text theme/index.theme";
    // The zone (read by the time its window shows) and the language.
    QTest::newRow("a zone climbing to her folder") << QStringList{"DISPLAY=%D", "TZ=:../../..@/zone"} << QString()
                                                   << -1 << kSetAside.arg(QStringLiteral("TZ")) << "zone";
    QTest::newRow("a zone climbing to her folder, without a colon")
        << QStringList{"DISPLAY=%D", "TZ=../../..@/zone"} << QString() << -1 << kSetAside.arg(QStringLiteral("TZ"))
        << "zone";
    QTest::newRow("a language climbing out of the system's") << QStringList{"LANGUAGE=..", "LC_MESSAGES=.."}
                                                             << QString() << -1
                                                             << kSetAside.arg(QStringLiteral("LANGUAGE, LC_MESSAGES"))
                                                             << QString();
    // Her folders in root's homes, which the libraries read.
    QTest::newRow("her toolkit settings in root's config") << QStringList() << ".config/gtk-3.0" << 1
                                                           << "~\n~/.config/gtk-3.0 (the user daemon's)" << QString();
    QTest::newRow("her cursor theme in root's ~/.icons") << QStringList() << ".icons/default" << 1
                                                         << "~\n~/.icons/default (the user daemon's)" << QString();
    QTest::newRow("her fonts' settings in root's config, two folders down")
        << QStringList() << ".config/fontconfig/conf.d" << 1 << "~\n~/.config/fontconfig/conf.d (the user daemon's)"
        << QString();
    // Root's own, with nothing odd: it starts, shows its window, says nothing.
    // (Her accessibility bus on root's display, her program, is never run:
    // root's comes from root's own bus alone.)
    QTest::newRow("root's own display and bus") << QStringList{"DISPLAY=%D", "DBUS_SESSION_BUS_ADDRESS=%B"}
                                                << QString() << -1 << QString() << "it-ran";
    QTest::newRow("root's own display, no bus named") << QStringList{"DISPLAY=%D"} << QString() << -1 << QString()
                                                      << "it-ran";
    QTest::newRow("root's own display, named by its socket's path")
        << QStringList{"DISPLAY=/tmp/.X11-unix/X%R", "DBUS_SESSION_BUS_ADDRESS=%B"} << QString() << -1 << QString()
        << "it-ran";
    QTest::newRow("her display, named by its socket's path")
        << QStringList{"DISPLAY=/tmp/.X11-unix/X%N"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("DISPLAY=/tmp/.X11-unix/X%N: an X server that the user daemon runs"),
                                kAsHer)
        << QString();
    // A protocol named: the network, whatever the host.
    QTest::newRow("root's display with the network's protocol")
        << QStringList{"DISPLAY=tcp/%D"} << QString() << 1
        << kNotRootsDisplay.arg(QStringLiteral("DISPLAY=tcp/%D: not a local display (\":0\" or \"unix:0\"), so "
                                               "whose it is cannot be told"),
                                kAsWhoever)
        << QString();
}

void TestRootSession::rootIsLedByNothingOfHers()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, rootsHome);
    QFETCH(int, status);
    QFETCH(QString, told);
    QFETCH(QString, untouched);
    const bool needsX = variables.join(QLatin1Char(' ')).contains(QRegularExpression(QStringLiteral("%[DHNRBbAa]")));
    if (needsX && !m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    if (variables.join(QLatin1Char(' ')).contains(QRegularExpression(QStringLiteral("%[BbAa]"))) && !m_noBus.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no bus of root's own: ") + m_noBus));
    const quint16 port = freePort();
    const auto filled = [&](QString text) {
        return text.replace(QStringLiteral("%D"), m_rootsDisplay)
            .replace(QStringLiteral("%H"), m_herDisplay)
            .replace(QStringLiteral("%N"), m_herDisplay.mid(1))
            .replace(QStringLiteral("%R"), m_rootsDisplay.mid(1))
            .replace(QStringLiteral("%B"), m_rootsBusAddress)
            .replace(QStringLiteral("%b"), m_herBusAddress)
            .replace(QStringLiteral("%A"), m_rootsAbstractBusAddress)
            .replace(QStringLiteral("%a"), m_herAbstractBusAddress)
            .replace(QStringLiteral("%P"), QString::number(port))
            .replace(QLatin1Char('@'), m_hers);
    };
    // Her authority file, with a cookie of hers.
    const QString authority = m_hers + QStringLiteral("/Xauthority");
    QVERIFY(test::writeBytes(authority, QByteArray(16, 'x')) && m_her.give(authority, 0600));
    test::SystemTempDir roots;
    QVERIFY(roots.isValid());
    if (!rootsHome.isEmpty()) {
        QVERIFY(QDir(roots.path()).mkpath(rootsHome));
        QVERIFY(m_her.give(roots.filePath(rootsHome), 0755));
        QVERIFY(test::writeBytes(roots.filePath(rootsHome) + QStringLiteral("/settings.ini"),
                                 "[Settings]\ngtk-modules=hers\n"));
        QVERIFY(m_her.give(roots.filePath(rootsHome) + QStringLiteral("/settings.ini"), 0644));
    }
    QProcessEnvironment environment = test::programEnvironment();
    for (const char *variable : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), roots.path());
    if (needsX)
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QStringList arguments;
    for (const QString &variable : variables) {
        if (variable.startsWith(QLatin1String("$ "))) {
            arguments << filled(variable.mid(2)).split(QLatin1Char(' '));
            continue;
        }
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(equals), filled(variable.mid(equals + 1)));
    }
    (void)someoneConnected(m_ice);
    // Each case on its own: no mark of an earlier one's.
    QFile::remove(m_hers + QStringLiteral("/it-ran"));
    const QStringList before = everythingUnder(m_hers);
    const QString shownOn = environment.value(QStringLiteral("DISPLAY")) == m_rootsDisplay ? m_rootsDisplay : QString();

    // Nothing of hers run, opened or listened for while it runs.
    const auto touched = [&] {
        QStringList found;
        for (const QString &kept : untouched.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (kept == QLatin1String("%P") ? somethingListensOn(port)
                : kept == QLatin1String("it-ran") ? QFileInfo::exists(m_hers + QStringLiteral("/it-ran"))
                : kept == QLatin1String("ice")    ? someoneConnected(m_ice)
                                                  : pipeOpenedByAReader(m_hers + QLatin1Char('/') + kept))
                found << filled(kept);
        }
        return found;
    };
    const RootsStart start = startAsRoot(environment, status == -1 ? shownOn : QString(), touched, arguments);
    // What it prints, without the sound library's own line where it finds
    // no sound server.
    QString err = QString::fromLocal8Bit(start.err);
    err.remove(QRegularExpression(QStringLiteral("^PulseAudioService: [^\n]*\n"),
                                  QRegularExpression::MultilineOption));
    QCOMPARE(start.touched, QStringList());
    QVERIFY2(!QFileInfo::exists(m_hers + QStringLiteral("/it-ran")), "her program ran");
    QVERIFY2(start.status == status, qPrintable(QStringLiteral("status %1: %2").arg(start.status).arg(err)));
    if (told.startsWith(QLatin1Char('~')))
        QVERIFY2(err.contains(QString(told.mid(1)).replace(QLatin1Char('~'), roots.path())), qPrintable(err));
    else
        QCOMPARE(err, filled(told));
    if (status == -1 && !shownOn.isEmpty())
        QVERIFY(start.shown);
    if (status != -1)
        QCOMPARE(everythingUnder(roots.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
    QCOMPARE(everythingUnder(m_hers), before);
}

void TestRootSession::herLibraryBesideQtsOptionsNeverLoads_data()
{
    // Root starts the program in her folder, which holds folders named as
    // Qt's options, each with a library of hers that Qt would take for a
    // platform theme plugin (and load, as it does for a user who names such
    // a folder with -platformpluginpath). A word the program reads as a value that Qt
    // would read as an option naming such a folder is told in its one line,
    // and nothing of hers loads.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    const auto dashed = [](const char *option, const char *value) {
        return QStringLiteral("hoardlin: The value after '%1' may not begin with \"-\" ('%2'). \"hoardlin --help\" "
                              "lists the options.\n")
            .arg(QLatin1String(option), QLatin1String(value));
    };
    QTest::newRow("-name -platformpluginpath -name x")
        << QStringList{"-name", "-platformpluginpath", "-name", "x"} << dashed("-name", "-platformpluginpath");
    QTest::newRow("-style -platformpluginpath -style fusion")
        << QStringList{"-style", "-platformpluginpath", "-style", "fusion"} << dashed("-style", "-platformpluginpath");
    QTest::newRow("-platform offscreen -title -platformpluginpath -title x")
        << QStringList{"-platform", "offscreen", "-title", "-platformpluginpath", "-title", "x"}
        << dashed("-title", "-platformpluginpath");
    QTest::newRow("-platformpluginpath itself, after a plain option")
        << QStringList{"-platform", "xcb", "-platformpluginpath", "x"}
        << QStringLiteral("hoardlin: Started by root, the program does not take '-platformpluginpath'. \"hoardlin "
                          "--help-all\" says which of Qt's options it takes.\n");
    QTest::newRow("-name with a value of its own")
        << QStringList{"-name", "games"}
        << QStringLiteral("hoardlin: Started by root, the program does not take '-name'. \"hoardlin --help-all\" says "
                          "which of Qt's options it takes.\n");
}

void TestRootSession::herLibraryBesideQtsOptionsNeverLoads()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    // Her library loads where it is loaded, and says so.
    test::SystemTempDir tried;
    QVERIFY(tried.isValid());
    const QString trial = tried.filePath(QStringLiteral("libhers.so"));
    QVERIFY(QFile::copy(QStringLiteral(HOARDLIN_HER_PLUGIN), trial));
    QPluginLoader loader(trial);
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QCOMPARE(test::readBytes(tried.filePath(QStringLiteral("loaded"))), QByteArray("loaded as uid 0\n"));

    const QString folder = m_hers + QStringLiteral("/started-in");
    QVERIFY(QDir().mkpath(folder) && m_her.give(folder, 0755));
    QStringList markers;
    for (const char *name : {"-name", "-style", "-title", "x", "fusion"}) {
        const QString plugins = folder + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(QDir().mkpath(plugins) && m_her.give(plugins, 0755));
        const QString library = plugins + QStringLiteral("/libhers.so");
        QFile::remove(library);
        QVERIFY(QFile::copy(QStringLiteral(HOARDLIN_HER_PLUGIN), library) && m_her.give(library, 0755));
        markers << plugins + QStringLiteral("/loaded");
        QFile::remove(markers.constLast());
    }
    test::SystemTempDir roots;
    QVERIFY(roots.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), roots.path());
    environment.insert(QStringLiteral("DISPLAY"), m_rootsDisplay);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.start(test::realProgram(), arguments);
    QVERIFY(program.waitForStarted(20000));
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    for (const QString &marker : std::as_const(markers))
        QVERIFY2(!QFileInfo::exists(marker), qPrintable(marker + QStringLiteral(": ") + test::readBytes(marker)));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), told);
    QCOMPARE(everythingUnder(roots.path()), QStringList());
}

namespace {

// What a bus answers, as dbus-send prints it; empty where it does not.
QByteArray asked(const QString &bus, const QStringList &call)
{
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
               QStringList{QStringLiteral("--bus=") + bus, QStringLiteral("--print-reply")} + call);
    if (!send.waitForFinished(20000) || send.exitStatus() != QProcess::NormalExit || send.exitCode() != 0)
        return {};
    return send.readAllStandardOutput();
}

} // namespace

void TestRootSession::aScreenReaderOnRootsOwnBusReachesItsWindow()
{
    // Root's own session bus says accessibility is on: the program, on
    // root's own display, is among the applications the accessibility
    // registry (what a screen reader asks) knows, by its name.
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    if (!m_noBus.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no bus of root's own: ") + m_noBus));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!QFileInfo(launcher).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        QSKIP("the accessibility bus launcher (at-spi2-core) or dbus-send is not installed");
    test::SystemTempDir session;
    test::SystemTempDir roots;
    QVERIFY(session.isValid() && roots.isValid());
    Server bus;
    QString address;
    QString why;
    QVERIFY2(bus.start(sessionBusCommand(session.filePath(QStringLiteral("bus"))), &address, &why),
             qPrintable(why));
    QProcess accessibility;
    QProcessEnvironment launched = QProcessEnvironment::systemEnvironment();
    launched.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    launched.insert(QStringLiteral("DISPLAY"), m_rootsDisplay);
    launched.insert(QStringLiteral("HOME"), session.path());
    launched.insert(QStringLiteral("XDG_RUNTIME_DIR"), session.path());
    // Its settings' schemas are the system's.
    launched.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    accessibility.setProcessEnvironment(launched);
    accessibility.start(launcher, {QStringLiteral("--launch-immediately")});
    // Asked to end, the launcher ends the accessibility bus it started too.
    const auto stop = qScopeGuard([&accessibility] {
        accessibility.terminate();
        if (!accessibility.waitForFinished(10000)) {
            accessibility.kill();
            accessibility.waitForFinished(10000);
        }
    });
    const QStringList bus11y{QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus")};
    QString a11y;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QByteArray reply =
                         asked(address, bus11y + QStringList{QStringLiteral("org.a11y.Bus.GetAddress")});
                     a11y = QString::fromUtf8(reply.mid(reply.indexOf('"') + 1)).section(QLatin1Char('"'), 0, 0);
                     return !a11y.isEmpty();
                 },
                 30000),
             accessibility.readAllStandardError().constData());
    QVERIFY(!asked(address, bus11y + QStringList{QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                                 QStringLiteral("string:org.a11y.Status"),
                                                 QStringLiteral("string:IsEnabled"),
                                                 QStringLiteral("variant:boolean:true")})
                 .isEmpty());

    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), roots.path());
    environment.insert(QStringLiteral("DISPLAY"), m_rootsDisplay);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // The applications the registry knows, by name, once the window shows.
    const auto names = [&] {
        QStringList found;
        (void)QTest::qWaitFor(
            [&] {
                found.clear();
                const QByteArray children =
                    asked(a11y, {QStringLiteral("--dest=org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/accessible/root"),
                                 QStringLiteral("org.a11y.atspi.Accessible.GetChildren")});
                static const QRegularExpression application(QStringLiteral("string \"(:[0-9.]+)\""));
                for (const QRegularExpressionMatch &match : application.globalMatch(QString::fromUtf8(children))) {
                    const QByteArray name = asked(
                        a11y, {QStringLiteral("--dest=") + match.captured(1),
                               QStringLiteral("/org/a11y/atspi/accessible/root"),
                               QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                               QStringLiteral("string:org.a11y.atspi.Accessible"), QStringLiteral("string:Name")});
                    found << QString::fromUtf8(name.mid(name.indexOf('"') + 1)).section(QLatin1Char('"'), 0, 0);
                }
                return found.contains(QStringLiteral("Dediredo Hoardlin"));
            },
            30000);
        return found;
    };
    const RootsStart start = startAsRoot(environment, m_rootsDisplay, names);
    QVERIFY2(start.status == -1 && start.shown, start.err.constData());
    QVERIFY2(start.touched.contains(QStringLiteral("Dediredo Hoardlin")), qPrintable(start.touched.join(", ")));
}

void TestRootSession::aDisplayServedByHerAfterTheLookIsRefused()
{
    // Root starts on a display of root's own; between root's look at it and
    // the window system's connection, root's server ends and she serves the
    // same display. The connection made is hers: root ends naming her, and
    // shows nothing on her display.
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    int number = 200;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    const QStringList server{QStringLiteral("Xvfb"), display, QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                             QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1024x24")};
    QProcess roots;
    roots.start(server.first(), server.mid(1));
    QVERIFY(roots.waitForStarted(20000) && QTest::qWaitFor([&] { return roots.canReadLine(); }, 20000));
    test::SystemTempDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0%1").arg(number));
    HeldStart program(environment);
    QByteArray said;
    QVERIFY2(program.held(&said), said.constData());

    // Ended as asked, root's server takes its socket and lock away.
    roots.terminate();
    QVERIFY(roots.waitForFinished(20000));
    Server hers;
    QString served;
    QString why;
    QVERIFY2(hers.start(m_her.as(server), &served, &why), qPrintable(why));
    QCOMPARE(served, QString::number(number));
    const HeldStart::Ended ended = program.goOn(display);
    QVERIFY(!ended.shown);
    QCOMPARE(ended.status, 1);
    QCOMPARE(ended.err, kNotRootsDisplay.arg(QStringLiteral("DISPLAY=:0%1: an X server that the user daemon runs").arg(number),
                                             kAsHer));
    QCOMPARE(everythingUnder(home.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
}

void TestRootSession::aCompositorOfHersAfterTheLookIsRefused()
{
    // Root starts under Wayland on its own compositor; between root's look
    // at its socket and the window system's connection, root's compositor
    // ends and a compositor of hers comes to stand at the same name (her
    // socket moved there, as no other way lets her into root's folder).
    // The connection made is not to root's: root ends, having shown and
    // made nothing.
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to watch: ") + m_noXServer));
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty() ||
        !QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so")))
        QSKIP("weston or Qt's Wayland plugin (qt6-wayland) is not installed");
    const QString shared = m_folder.filePath(QStringLiteral("wayland-runtime"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
    const QString hersRuntime = m_hers + QStringLiteral("/wayland-runtime");
    QVERIFY(QDir().mkpath(hersRuntime) && m_her.give(hersRuntime, 0700));
    const QString name = QStringLiteral("wayland-hoardlin-%1").arg(::getpid());
    const QString socket = shared + QLatin1Char('/') + name;
    const QStringList compositor{weston, QStringLiteral("--backend=headless-backend.so"),
                                 QStringLiteral("--socket=") + name, QStringLiteral("--idle-time=0"),
                                 QStringLiteral("--no-config")};
    QProcessEnvironment compositorEnvironment = QProcessEnvironment::systemEnvironment();
    compositorEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
    compositorEnvironment.insert(QStringLiteral("HOME"), shared);
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        compositorEnvironment.remove(QString::fromLatin1(variable));
    const auto stopped = [](QProcess &process) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    };
    QProcess roots;
    roots.setProcessEnvironment(compositorEnvironment);
    roots.start(compositor.first(), compositor.mid(1));
    const auto stopRoots = qScopeGuard([&] { stopped(roots); });
    QVERIFY(roots.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) || roots.state() != QProcess::Running, 20000);
    if (roots.state() != QProcess::Running)
        QSKIP("weston does not run here");

    test::SystemTempDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), name);
    environment.insert(QStringLiteral("HOME"), home.path());
    HeldStart program(environment);
    QByteArray said;
    QVERIFY2(program.held(&said), said.constData());

    // Ended as asked, root's compositor takes its socket away; hers takes
    // the name.
    stopped(roots);
    QVERIFY(!QFileInfo::exists(socket));
    QProcess hers;
    QProcessEnvironment hersEnvironment = compositorEnvironment;
    hersEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), hersRuntime);
    hersEnvironment.insert(QStringLiteral("HOME"), hersRuntime);
    hers.setProcessEnvironment(hersEnvironment);
    hers.start(QStringLiteral("setpriv"), m_her.as(compositor).mid(1));
    const auto stopHers = qScopeGuard([&] { stopped(hers); });
    QVERIFY(hers.waitForStarted(20000));
    const QString hersSocket = hersRuntime + QLatin1Char('/') + name;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(hersSocket) || hers.state() != QProcess::Running, 20000);
    QVERIFY(hers.state() == QProcess::Running);
    QVERIFY(QFile::rename(hersSocket, socket));
    const HeldStart::Ended ended = program.goOn(m_rootsDisplay);
    QVERIFY(!ended.shown);
    QCOMPARE(ended.status, 1);
    // (Her socket bound elsewhere, the connection's other end is named by a
    // path that no longer leads to it: whose it is goes untold, and the
    // start ends all the same.)
    QCOMPARE(ended.err, kNotRootsDisplay.arg(QStringLiteral("WAYLAND_DISPLAY=%1: a compositor whose connection could "
                                                            "not be found to ask who runs it")
                                                 .arg(name),
                                             kAsWhoever));
    QCOMPARE(everythingUnder(home.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
}

void TestRootSession::aClientOfHersOnRootsDisplayIsRefused_data()
{
    QTest::addColumn<bool>("runtimeUnset"); // XDG_RUNTIME_DIR unset, as sudo hands it on
    QTest::newRow("a runtime folder named") << false;
    QTest::newRow("no runtime folder named") << true;
}

void TestRootSession::aClientOfHersOnRootsDisplayIsRefused()
{
    // Root's own X server, with a client of hers connected to it (as a
    // display manager's server serves the session it handed its cookie):
    // root's program ends naming her, shows nothing and makes nothing, a
    // runtime folder included where none was named (refused once the
    // window system is connected, after Qt has looked for one), and says
    // nothing but its one line.
    QFETCH(bool, runtimeUnset);
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    const int rootsClients = clientsOf(m_rootsDisplay);
    QProcess client;
    const QStringList spy = m_her.as({QStringLiteral("xprop"), QStringLiteral("-display"), m_rootsDisplay,
                                      QStringLiteral("-root"), QStringLiteral("-spy"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    client.start(spy.first(), spy.mid(1));
    // Gone from root's display's clients before the next case begins.
    const auto stop = qScopeGuard([&] {
        client.kill();
        client.waitForFinished(10000);
        (void)QTest::qWaitFor([&] { return clientsOf(m_rootsDisplay) <= rootsClients; }, 20000);
    });
    // Connected once it has told the property's first value.
    QVERIFY(client.waitForStarted(20000) &&
            QTest::qWaitFor([&] { return client.canReadLine() || client.state() != QProcess::Running; }, 20000));
    QVERIFY(client.state() == QProcess::Running);
    test::SystemTempDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("DISPLAY"), m_rootsDisplay);
    // The temporary folder, where Qt would make its own runtime folder.
    test::SystemTempDir temporary;
    QVERIFY(temporary.isValid());
    if (runtimeUnset) {
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    }
    const RootsStart start = startAsRoot(environment, m_rootsDisplay, [] { return QStringList(); });
    QVERIFY(!start.shown);
    QCOMPARE(start.status, 1);
    QCOMPARE(everythingUnder(temporary.path()), QStringList());
    QString err = QString::fromLocal8Bit(start.err);
    QCOMPARE(err, kNotRootsDisplay.arg(QStringLiteral("DISPLAY=%1: an X server that root runs, with a client that the "
                                                      "user daemon runs")
                                           .arg(m_rootsDisplay),
                                       kAsHer));
    QCOMPARE(everythingUnder(home.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
}

void TestRootSession::aServerThatCannotTellItsClientsIsRefused()
{
    // Root's own X server, without the extension that tells whose its
    // clients are: whose they are cannot be told, and root's start ends
    // saying so.
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    Server roots;
    QString number;
    QString why;
    QVERIFY2(roots.start({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                          QStringLiteral("-extension"),
                          QStringLiteral("X-Resource"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24")},
                         &number, &why),
             qPrintable(why));
    const QString display = QLatin1Char(':') + number;
    test::SystemTempDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("DISPLAY"), display);
    const RootsStart start = startAsRoot(environment, display, [] { return QStringList(); });
    QVERIFY(!start.shown);
    QCOMPARE(start.status, 1);
    QCOMPARE(QString::fromLocal8Bit(start.err),
             kNotRootsDisplay.arg(QStringLiteral("DISPLAY=%1: an X server that cannot tell whose its clients are (it "
                                                 "has no X-Resource extension)")
                                      .arg(display),
                                  kAsWhoever));
    QCOMPARE(everythingUnder(home.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
}

void TestRootSession::noDisplayIsReachedOverTheNetwork_data()
{
    QTest::addColumn<bool>("silent"); // a listener of root's at the local socket that never answers
    QTest::newRow("nothing at the local socket, her listener at the display's port") << false;
    QTest::newRow("a listener at the local socket that never answers") << true;
}

void TestRootSession::noDisplayIsReachedOverTheNetwork()
{
    // A display no one serves here: the X library would go on to the
    // network, to 127.0.0.1 at 6000 and the display's number, where she
    // listens. Root's start refuses before any connection, and reaches
    // none of hers; a local socket that never answers gets the refusal too,
    // by itself, within moments.
    QFETCH(bool, silent);
    int number = 300;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) || somethingListensOn(quint16(6000 + number)))
        ++number;
    // Her listener at the display's port.
    const int hers = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(6000 + number));
    QVERIFY(hers >= 0 && ::bind(hers, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(hers, 8) == 0);
    const auto closeHers = qScopeGuard([hers] { ::close(hers); });
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    const int rootsSilent = silent ? listeningAt(socket) : -1;
    const auto closeSilent = qScopeGuard([&] {
        if (rootsSilent >= 0) {
            ::close(rootsSilent);
            QFile::remove(socket);
        }
    });
    QVERIFY(!silent || rootsSilent >= 0);
    test::SystemTempDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(number));
    const RootsStart start = startAsRoot(environment, QString(), [] { return QStringList(); });
    QCOMPARE(start.status, 1);
    QVERIFY2(!someoneConnected(hers), "her listener was reached");
    const QString line = silent ? QStringLiteral("DISPLAY=:%1: an X server that did not answer within 5 seconds")
                                      .arg(number)
                                : QStringLiteral("DISPLAY=:%1: no X server listens there on this computer (at "
                                                 "/tmp/.X11-unix/X%1), and root's program reaches a display only "
                                                 "there, never over the network")
                                      .arg(number);
    QCOMPARE(QString::fromLocal8Bit(start.err), kNotRootsDisplay.arg(line, kAsWhoever));
    QCOMPARE(everythingUnder(home.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
}

void TestRootSession::aBusServedByHerAfterTheLookIsRefused()
{
    // Root starts with its own bus at an abstract name, which no folder
    // keeps for it; between the look and the connection its bus goes and
    // she takes the name, with a bus that lets anyone in. The bus the
    // program reaches is hers: root ends naming her, and shows nothing.
    if (!m_noXServer.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server to start on: ") + m_noXServer));
    if (!m_noBus.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no bus of root's own: ") + m_noBus));
    const QString name = m_folder.filePath(QStringLiteral("taken-bus"));
    Server roots;
    QProcessEnvironment rootsSession = QProcessEnvironment::systemEnvironment();
    rootsSession.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    roots.setProcessEnvironment(rootsSession);
    QString address;
    QString why;
    QVERIFY2(roots.start(abstractBusCommand(name), &address, &why), qPrintable(why));
    // Named without its guid, as an address may be (with one, the bus
    // library itself would refuse a bus of another guid).
    address = address.section(QStringLiteral(",guid="), 0, 0);
    // Her bus: anyone may connect, without a name.
    const QString config = m_hers + QStringLiteral("/open-bus.conf");
    QVERIFY(test::writeBytes(config, QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                                    "Configuration 1.0//EN\" \"http://www.freedesktop.org/standards/"
                                                    "dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                                                    "<listen>unix:abstract=%1</listen><auth>EXTERNAL</auth>"
                                                    "<auth>ANONYMOUS</auth><allow_anonymous/><policy "
                                                    "context=\"default\"><allow user=\"*\"/><allow "
                                                    "send_destination=\"*\" eavesdrop=\"true\"/><allow "
                                                    "eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                                    "</busconfig>\n")
                                         .arg(name)
                                         .toUtf8()) &&
            m_her.give(config, 0644));
    test::SystemTempDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("DISPLAY"), m_rootsDisplay);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    HeldStart program(environment);
    QByteArray said;
    QVERIFY2(program.held(&said), said.constData());

    roots.stop();
    Server hers;
    QString hersAddress;
    QVERIFY2(hers.start(m_her.as({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + config,
                                  QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                  QStringLiteral("--print-address=1")}),
                        &hersAddress, &why),
             qPrintable(why));
    const HeldStart::Ended ended = program.goOn(m_rootsDisplay);
    QVERIFY(!ended.shown);
    QCOMPARE(ended.status, 1);
    QCOMPARE(ended.err, QStringLiteral("hoardlin: Dediredo Hoardlin was started by root, but the session bus it reached is "
                                 "not root's alone:\nDBUS_SESSION_BUS_ADDRESS=%1: a bus that the user daemon runs\n\n"
                                 "As root the program listens only to a session bus of root's own: another user's "
                                 "bus can lead it to run a program of theirs. Start it as the user daemon, without "
                                 "sudo or su, or as root with a bus of root's own, or none.\n\nThe program ends "
                                 "without making anything.\n")
                      .arg(address));
    QCOMPARE(everythingUnder(home.path()).filter(QStringLiteral("DediredoHoardlin")), QStringList());
}

QTEST_MAIN(TestRootSession)
#include "tst_rootsession.moc"
