#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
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

int main(int argc, char *argv[])
{
    // What root makes, the libraries beneath it included, no one else may
    // change, whatever umask it was started with.
    if (::geteuid() == 0)
        ::umask(022);
    hoardlin::settleHomeVariable();
    // Root goes on only where every folder it would use is root's alone,
    // decided before anything (a library among them) has read the
    // environment, made or loaded a file.
    if (const QString refused = hoardlin::whyRootMayNotGoOn(); !refused.isEmpty()) {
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
