#include <QApplication>
#include <QLoggingCategory>

#include <optional>

#include "pages/ProgramIcon.h"
#include "pages/WindowHost.h"
#include "frame/CommandLine.h"
#include "frame/EndingSignals.h"
#include "frame/Frame.h"
#include "frame/RootsStart.h"
#include "frame/Startup.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/MediaPlayer.h"

// Root's start begins here, before the start-up code of the libraries the
// program is linked with: only an executable's preinit functions run that
// early (see frame/RootsStart.h for what it does, what it cannot keep out,
// and the steps that follow in main()).
namespace {
[[gnu::section(".preinit_array"), gnu::used]] void (*g_beforeAnyLibrary)(int, char **, char **) =
    hoardlin::beforeAnyLibrary;
} // namespace

int main(int argc, char *argv[])
{
    // The environment, root's folders and session, the locale: settled
    // before anything else reads them (see frame/RootsStart.h).
    if (const std::optional<int> refused = hoardlin::settleTheStart())
        return *refused;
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
