#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "pages/ProgramIcon.h"
#include "pages/WindowHost.h"
#include "frame/CommandLine.h"
#include "frame/EndingSignals.h"
#include "frame/Frame.h"
#include "frame/Startup.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/LocaleVariables.h"
#include "platform/MediaPlayer.h"
#include "platform/RootsEnvironment.h"
#include "platform/RootsSession.h"

namespace {

// The environment root was started with, set aside until main() looks at it:
// the list of its variables, and the first of them, where the list now ends.
char **g_rootsHandedEnvironment = nullptr;
char *g_rootsFirstVariable = nullptr;

// Runs before the start-up code of every library the program is linked
// with, the C library's own included: an executable's preinit functions come
// first. Some of those libraries read the environment as they load, before
// main() (Qt's media library on Debian 13 logs as it loads, and so reads the
// logging settings of whoever HOME names), so for root they see none, only
// root's own defaults: the list the C library is about to take as the
// environment ends at its start until main() takes it back. What root makes
// from here on, the libraries' files included, no one else may change,
// whatever umask it was started with.
void beforeAnyLibrary(int, char **, char **handed)
{
    if (::geteuid() != 0)
        return;
    ::umask(022);
    if (!handed || !handed[0])
        return;
    g_rootsHandedEnvironment = handed;
    g_rootsFirstVariable = handed[0];
    handed[0] = nullptr;
}

[[gnu::section(".preinit_array"), gnu::used]] void (*g_beforeAnyLibrary)(int, char **, char **) = beforeAnyLibrary;

// Root's environment back as it was handed (the strings themselves, in
// their order, and nothing a library set before main()), for main() to look
// at before anything else reads it.
void takeBackRootsEnvironment()
{
    if (!g_rootsHandedEnvironment)
        return;
    g_rootsHandedEnvironment[0] = g_rootsFirstVariable;
    ::clearenv();
    for (char **entry = g_rootsHandedEnvironment; *entry; ++entry)
        ::putenv(*entry);
}

} // namespace

int main(int argc, char *argv[])
{
    takeBackRootsEnvironment();
    hoardlin::settleHomeVariable();
    // Root goes on only where every folder it would use is root's alone,
    // decided before anything (a library among them) has read the
    // environment, made or loaded a file.
    if (const QString refused = hoardlin::whyRootMayNotGoOn(); !refused.isEmpty()) {
        std::fputs(qPrintable(hoardlin::terminalMessage(refused) + QLatin1Char('\n')), stderr);
        return 1;
    }
    // Nor where the display its windows would be shown on is not root's
    // alone.
    if (const QString refused = hoardlin::whyRootsDisplayIsNotItsOwn(); !refused.isEmpty()) {
        std::fputs(qPrintable(hoardlin::terminalMessage(refused) + QLatin1Char('\n')), stderr);
        return 1;
    }
    // Then root's libraries read only what the program has looked at.
    if (const QString setAside = hoardlin::keepRootsEnvironment(); !setAside.isEmpty())
        std::fputs(qPrintable(hoardlin::terminalMessage(setAside) + QLatin1Char('\n')), stderr);
    hoardlin::settleLocaleVariables();
    // --help, --version and --box-art-names answer in the terminal and end,
    // as does a command line with a mistake in it, before anything needs a
    // display.
    if (const std::optional<int> answered = hoardlin::answerInTheTerminal(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    hoardlin::nameTheApplication();
    // Qt's FFmpeg back end (Debian 13) tells at every start its version and
    // the video decoders it found, which the music does not use; its warnings
    // stay, and QT_LOGGING_RULES still turns everything on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.ffmpeg.info=false"));
    // Before the first player, once the plugin folders are known; the back
    // end starts here.
    hoardlin::chooseMediaBackend();
    // Message boxes and dialogs carry the program's icon as its windows do;
    // the menu entry names the icon where the window system asks for it.
    QApplication::setWindowIcon(hoardlin::programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("hoardlin"));
    // The program ends when the user closes a platform window, not when the
    // last visible window goes (a window reloaded by a restore closes first).
    QApplication::setQuitOnLastWindowClosed(false);

    // One running copy per data folder, held until the program ends.
    hoardlin::InstanceLock lock(hoardlin::dataFolder());
    hoardlin::Frame frame;
    hoardlin::setWindowHost(&frame);
    QObject::connect(&frame, &hoardlin::Frame::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A signal that ends the program keeps what was typed first.
    hoardlin::keepTypingOnEndingSignals(frame);
    if (!hoardlin::startProgram(lock, frame)) {
        hoardlin::setWindowHost(nullptr);
        return 1;
    }
    const int result = app.exec();
    hoardlin::setWindowHost(nullptr);
    return result;
}
