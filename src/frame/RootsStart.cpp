#include "frame/RootsStart.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QWidget>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Folder.h"
#include "disk/RootsAlone.h"
#include "disk/TestSeams.h"
#include "disk/Users.h"
#include "frame/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/RootsEnvironment.h"
#include "platform/RootsSession.h"

extern char **environ;

namespace hoardlin {
namespace {

// What beforeAnyLibrary put in each place of the environment it hid: one
// variable, set to nothing, that no library reads.
char g_hiddenPlace[] = "HOARDLIN_ENVIRONMENT_UNTIL_MAIN=";

// The environment root was handed, as beforeAnyLibrary found it: its
// list (where its places now all hold g_hiddenPlace), its variables kept
// aside, and how many; nothing for another user.
char **g_rootsHandedEnvironment = nullptr;
char **g_rootsVariables = nullptr;
size_t g_rootsVariableCount = 0;

// What root's command line named its display by, for steps 5 and 10.
DisplayOptions g_displayOptions;

// The application object's arguments (step 9), built in step 8: the
// program's name and Qt's options as judged, nothing else. The object keeps
// the count and the list for as long as it lives.
QList<QByteArray> g_applicationWords;
QList<char *> g_applicationList;
ApplicationArguments g_applicationArguments;

void settleApplicationArguments(const QList<QByteArray> &options)
{
    g_applicationWords = QList<QByteArray>{kProgramCommand.toLocal8Bit()} + options;
    g_applicationList.clear();
    for (QByteArray &word : g_applicationWords)
        g_applicationList << word.data();
    g_applicationList << nullptr;
    g_applicationArguments = {int(g_applicationWords.size()), g_applicationList.data()};
}

void tell(const QString &text)
{
    std::fputs(qPrintable(terminalMessage(text) + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

// What root's start tells where the window system's connection, or the look
// at it, is not done in time (step 9), written out beforehand: the signal
// that ends the wait may come at any instant, and may only write it.
QByteArray g_didNotAnswer;

// Where root's start is refused once it has settled its environment: the
// runtime folder it made for Qt taken away again (empty, as nothing has
// used it yet but for Qt's look at what stands in it). Safe in a signal
// handler.
const char *g_runtimeFolderMade = nullptr;
void takeAwayWhatTheStartMade()
{
    if (g_runtimeFolderMade)
        (void)removeEmptyFolder(g_runtimeFolderMade);
}

void whenTheDisplayDidNotAnswer(int)
{
    takeAwayWhatTheStartMade();
    const ssize_t written = ::write(STDERR_FILENO, g_didNotAnswer.constData(), size_t(g_didNotAnswer.size()));
    (void)written;
    ::_exit(1);
}

// Root's display's server has so many times as long as for the start's
// first word to let the window system connect and be looked at.
constexpr int kConnectionTimes = 6;

void awaitTheConnection()
{
    const int seconds = rootsDisplaySeconds() * kConnectionTimes;
    g_didNotAnswer = (terminalMessage(rootsDisplayDidNotAnswer(g_displayOptions, seconds)) + QLatin1Char('\n'))
                         .toLocal8Bit();
    struct sigaction action {};
    action.sa_handler = whenTheDisplayDidNotAnswer;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(unsigned(seconds));
}

void connectionAwaited()
{
    ::alarm(0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
}

// Step 11: right before the first window is mapped (a widget is told it is
// shown just before the window system is), the X server's clients looked
// at again; another user's ends the program there.
class BeforeTheFirstWindow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        qApp->removeEventFilter(this);
        if (const QString refused = whyRootsDisplaysClientsAreNotItsOwn(g_displayOptions); !refused.isEmpty()) {
            takeAwayWhatTheStartMade();
            tell(refused);
            ::_exit(1);
        }
        return false;
    }
};

// Where the windows would need a display (the platform Qt would start,
// -platform else QT_QPA_PLATFORM, is unnamed, xcb or wayland) and nothing
// names one: what to tell, in the program's own words; else nothing.
QString whyNoDisplayIsNamed(const CommandLineRequest &request)
{
    const QByteArray platform = !request.platform.isEmpty() ? request.platform : qgetenv("QT_QPA_PLATFORM");
    const QByteArray first = platform.split(';').constFirst().split(':').constFirst();
    const bool wayland = first.startsWith("wayland");
    if (!first.isEmpty() && first != "xcb" && !wayland)
        return {};
    if (!request.display.isEmpty() || !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty() ||
        (wayland && !qgetenv("XDG_RUNTIME_DIR").isEmpty()))
        return {};
    return QStringLiteral("there is no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY is set. "
                          "Start the program in a desktop session.");
}

} // namespace

// Step 0. Runs as the executable's preinit function: after the dynamic loader has
// loaded and linked every library, before the start-up code of any of
// them (the C library's own included: it takes the environment it was
// handed only then) and before the program's own.
//
// What it cannot keep out, as it runs too late for them: the dynamic loader
// has already read LD_PRELOAD, LD_LIBRARY_PATH, LD_AUDIT, GLIBC_TUNABLES and
// the rest of LD_* and acted on them (a preloaded library is in the
// process: its own start-up code runs after this one, as root, whatever
// the program does); a sanitizer build's runtime has read its options
// (ASAN_OPTIONS...). Only whoever starts root's program can keep those out.
//
// What it keeps out: every library's start-up code that reads the
// environment (Qt's media library on Debian 13 logs as it loads, and so
// reads the logging settings of whoever HOME names) finds none of it, only
// its own defaults, until main() has looked at it.
//
// Why that is safe: the list of the environment stays where the system put
// it, as long as it was, ended by its null, with the auxiliary vector just
// past it, where some code finds it by walking past the end of the
// environment; only each of its places holds, until main(), one variable
// no one reads (HOARDLIN_ENVIRONMENT_UNTIL_MAIN, set to nothing) in place
// of the variable handed. The variables themselves are kept aside, in
// their order, for takeBackEnvironment(). A library that sets a variable
// meanwhile gets a list of its own, which main() drops. Where no room can
// be had to keep them aside (the system refuses a page), nothing is hidden.
//
// And what root makes from here on, the libraries' files included, no one
// else may change, whatever umask it was started with.
void beforeAnyLibrary(int, char **, char **handed)
{
    if (::geteuid() != 0)
        return;
    ::umask(022);
    if (!handed || !handed[0])
        return;
    size_t count = 0;
    while (handed[count])
        ++count;
    // No allocator yet: a page of its own, from the system.
    void *room = ::mmap(nullptr, count * sizeof(char *), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        return;
    g_rootsVariables = static_cast<char **>(room);
    g_rootsVariableCount = count;
    g_rootsHandedEnvironment = handed;
    for (size_t i = 0; i < count; ++i) {
        g_rootsVariables[i] = handed[i];
        handed[i] = g_hiddenPlace;
    }
}

void takeBackEnvironment()
{
    if (!g_rootsHandedEnvironment)
        return;
    // The list as it was handed, the one the C library took, its own again.
    for (size_t i = 0; i < g_rootsVariableCount; ++i)
        g_rootsHandedEnvironment[i] = g_rootsVariables[i];
    ::munmap(g_rootsVariables, g_rootsVariableCount * sizeof(char *));
    g_rootsVariables = nullptr;
    // Where a library set a variable meanwhile, the C library made a list
    // of its own: dropped, the handed one taken as it stands (at once,
    // however long it is; the C library copies it where it is next set).
    environ = g_rootsHandedEnvironment;
    g_rootsHandedEnvironment = nullptr;
}

QString whyRootMayNotGoOn()
{
    const NamedHomes named = namedHomes();
    const QList<QByteArray> homes{named.home, named.data, named.state, named.cache, named.config};
    QList<QByteArray> programs;
    for (const QByteArray &home : {named.data, named.state})
        if (!home.isEmpty())
            programs << home + "/DediredoHoardlin";
    // And what the libraries beneath read in root's homes (fonts' and Qt's
    // settings, caches, plugins, icons, cursor and toolkit themes), looked
    // into as deep as the look goes.
    QList<QByteArray> readByLibraries;
    for (const QByteArray &home : {named.data, named.cache, named.config})
        if (!home.isEmpty())
            readByLibraries << home;
    if (!named.home.isEmpty())
        readByLibraries << named.home + "/.icons" << named.home + "/.themes";
    const QList<NotRootsAlone> found = notRootsAlone(homes + programs, programs + readByLibraries);
    if (found.isEmpty())
        return {};
    return rootsRefusal(found, {named.home, QList<QByteArray>{named.data, named.state} + programs,
                                homeOfRunningUser()});
}

void settleLocaleVariables()
{
    // The C library takes the character set from the first of these that is
    // set and not empty.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        if (value == "C" || value == "POSIX")
            qputenv(name, "C.UTF-8");
        return;
    }
    qputenv("LANG", "C.UTF-8");
}

std::optional<int> settleTheStart(int argc, char **argv)
{
    // 1. The environment as it was handed.
    takeBackEnvironment();
    // 2. HOME, for everyone.
    settleHomeVariable();
    // 3. The command line: a mistake in it is told alone.
    const bool root = ::geteuid() == 0;
    const CommandLineRequest request = readCommandLine(commandLineArguments(argc, argv), root);
    if (request.kind == CommandLineRequest::UsageError)
        return answerInTheTerminal(request);
    // 4. Root goes on only where every folder it would use is root's alone,
    // decided before anything (a library among them) has read the
    // environment, made or loaded a file.
    if (const QString refused = whyRootMayNotGoOn(); !refused.isEmpty()) {
        tell(refused);
        return 1;
    }
    // 5. Nor where the display its windows would be shown on is not root's
    // alone (the buses are settled with the environment, in step 6).
    g_displayOptions = DisplayOptions{request.display, request.platform};
    QByteArray handedDisplay;
    if (const QString refused = whyRootsDisplayIsNotItsOwn(g_displayOptions, &handedDisplay); !refused.isEmpty()) {
        tell(refused);
        return 1;
    }
    // 6. Then root's libraries read only what the program has looked at.
    const QString setAside = keepRootsEnvironment();
    g_runtimeFolderMade = runtimeFolderMadeByTheStart();
    // 7. The locale, for everyone.
    settleLocaleVariables();
    // 8. An answer in the terminal ends the start; a start that goes on
    // says what it set aside.
    if (const std::optional<int> answered = answerInTheTerminal(request)) {
        takeAwayWhatTheStartMade();
        return answered;
    }
    if (const QString none = whyNoDisplayIsNamed(request); !none.isEmpty()) {
        takeAwayWhatTheStartMade();
        tell(none);
        return 1;
    }
    QList<QByteArray> forQt;
    for (const QString &word : request.forQt)
        forQt << word.toLocal8Bit();
    // Root's -platform and display, as step 5 judged them.
    if (root && !g_displayOptions.platform.isEmpty())
        forQt << "-platform" << g_displayOptions.platform;
    if (root && !handedDisplay.isEmpty())
        forQt << "-display" << handedDisplay;
    settleApplicationArguments(forQt);
    if (!setAside.isEmpty())
        tell(setAside);
    if (const StepCall held = testSeams().betweenLookAndConnection)
        held();
    // (The offscreen platform connects to nothing.)
    const QByteArray platform =
        !g_displayOptions.platform.isEmpty() ? g_displayOptions.platform : qgetenv("QT_QPA_PLATFORM");
    if (root && platform != "offscreen")
        awaitTheConnection();
    return std::nullopt;
}

ApplicationArguments &applicationArguments()
{
    return g_applicationArguments;
}

std::optional<int> settleTheConnections()
{
    const QString refused = whyRootsConnectionsAreNotItsOwn(g_displayOptions);
    if (::geteuid() == 0)
        connectionAwaited();
    if (!refused.isEmpty()) {
        takeAwayWhatTheStartMade();
        tell(refused);
        return 1;
    }
    if (::geteuid() == 0 && QGuiApplication::platformName() == QLatin1String("xcb"))
        qApp->installEventFilter(new BeforeTheFirstWindow(qApp));
    turnOnRootsAccessibility();
    return std::nullopt;
}

} // namespace hoardlin
