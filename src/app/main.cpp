#include <QApplication>

#include "collection/PageSpec.h"
#include "pages/ProgramIcon.h"
#include "pages/WindowHost.h"
#include "frame/Frame.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

int main(int argc, char *argv[])
{
    // Music plays through GStreamer; the FFmpeg back end fails without an
    // audio device.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");

    QApplication app(argc, argv);
    QApplication::setApplicationName(hoardlin::kAppTitle);
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(hoardlin::kVersionMajor)
                                            .arg(hoardlin::kVersionMinor)
                                            .arg(hoardlin::kVersionRevision));
    // Message boxes and dialogs carry the program's icon as its windows do;
    // the menu entry names the icon where the window system asks for it.
    QApplication::setWindowIcon(hoardlin::programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("hoardlin"));
    // The program ends when the user closes a platform window, not when the
    // last visible window goes (a window reloaded by a restore closes first).
    QApplication::setQuitOnLastWindowClosed(false);

    QString error;
    if (!hoardlin::ensureDataFiles(hoardlin::requiredDataFiles(), &error)) {
        hoardlin::messageBox().show(error, hoardlin::kStyleExclamation, hoardlin::kAppTitle);
        return 1;
    }

    hoardlin::Frame frame;
    hoardlin::setWindowHost(&frame);
    QObject::connect(&frame, &hoardlin::Frame::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    frame.start();
    const int result = app.exec();
    hoardlin::setWindowHost(nullptr);
    return result;
}
