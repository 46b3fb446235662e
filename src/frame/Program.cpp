#include "frame/Program.h"

#include <QApplication>
#include <QLoggingCategory>

#include <optional>

#include "frame/CommandLine.h"
#include "frame/EndingSignals.h"
#include "frame/Frame.h"
#include "frame/RootsStart.h"
#include "frame/Startup.h"
#include "pages/ProgramIcon.h"
#include "pages/WindowHost.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/MediaPlayer.h"
#include "platform/QtDialogsBesideGtk.h"
#include "platform/ScreenReaderKeys.h"
#include "platform/ScreenReaderPlaces.h"
#include "platform/ToolkitEnvironment.h"

namespace hoardlin {

int runTheProgram(int argc, char *argv[])
{
    // The environment, the command line, root's folders and display, the
    // locale: settled before anything else reads them (see RootsStart.h).
    if (const std::optional<int> ended = settleTheStart(argc, argv))
        return *ended;
    // What the toolkit reads as it starts, set before the application
    // object starts the first thread, and never changed after; the programs
    // this one starts are given the environment as it was.
    setTheToolkitsEnvironment();
    // A platform theme that loads GTK does so here: GTK's accessibility
    // bridge is kept out of the process, Qt's stands for every window.
    // Given only what the start read and judged of the command line.
    ApplicationArguments &arguments = applicationArguments();
    QApplication app(arguments.count, arguments.list);
    useQtsDialogsWhereGtkIsLoaded();
    // What the window system connected to, before any window shows.
    if (const std::optional<int> refused = settleTheConnections())
        return *refused;
    nameTheApplication();
    // A screen reader's places in the screen's pixels, from the moment
    // accessibility turns on.
    takeOverTheBridgesPlaces();
    // Each key asked of a listening screen reader before any window, the
    // start's own questions among them, acts on it.
    askScreenReaderAboutKeys();
    // Qt's FFmpeg back end (Debian 13) tells at every start its version and
    // the video decoders it found, which the music does not use; its warnings
    // stay, and QT_LOGGING_RULES still turns everything on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.ffmpeg.info=false"));
    // Message boxes and dialogs carry the program's icon as its windows do;
    // the menu entry names the icon where the window system asks for it.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("hoardlin"));
    // The program ends when the user closes a platform window, not when the
    // last visible window goes (a window reloaded by a restore closes first).
    QApplication::setQuitOnLastWindowClosed(false);

    // One running copy per data folder, held until the program ends.
    InstanceLock lock(dataFolder());
    Frame frame;
    setWindowHost(&frame);
    QObject::connect(&frame, &Frame::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A signal that ends the program keeps what was typed first.
    keepTypingOnEndingSignals(frame);
    if (!startProgram(lock, frame)) {
        setWindowHost(nullptr);
        return 1;
    }
    const int result = app.exec();
    setWindowHost(nullptr);
    return result;
}

} // namespace hoardlin
