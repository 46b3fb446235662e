#include "frame/RootsStart.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

void tell(const QString &text)
{
    std::fputs(qPrintable(terminalMessage(text) + QLatin1Char('\n')), stderr);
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
        return answerInTheTerminal(request, argc, argv);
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
    if (const QString refused = whyRootsDisplayIsNotItsOwn(g_displayOptions); !refused.isEmpty()) {
        tell(refused);
        return 1;
    }
    // 6. Then root's libraries read only what the program has looked at.
    const QString setAside = keepRootsEnvironment();
    // 7. The locale, for everyone.
    settleLocaleVariables();
    // 8. An answer in the terminal ends the start; a start that goes on
    // says what it set aside.
    if (const std::optional<int> answered = answerInTheTerminal(request, argc, argv))
        return answered;
    if (!setAside.isEmpty())
        tell(setAside);
    if (const StepCall held = testSeams().betweenLookAndConnection)
        held();
    return std::nullopt;
}

std::optional<int> settleTheConnections()
{
    if (const QString refused = whyRootsConnectionsAreNotItsOwn(g_displayOptions); !refused.isEmpty()) {
        tell(refused);
        return 1;
    }
    return std::nullopt;
}

} // namespace hoardlin
