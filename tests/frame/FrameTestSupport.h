#pragma once

#include <unistd.h>

#include <memory>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "pages/WindowHost.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/InstallFolder.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/UrlOpener.h"

namespace hoardlin::test {

// Puts the frame's outside world under the test's control: players that play
// nothing, a recording URL opener, a clock that stands still, answered message
// boxes, and an installation folder with the given pictures under "Images".
class FrameWorld {
public:
    FrameWorld()
        : clock(QDateTime(QDate(2017, 3, 5), QTime(13, 30, 15)))
    {
        setMediaPlayerMaker([] { return std::make_unique<RecordingMediaPlayer>(); });
        setUrlOpener(&opener);
        setClock(&clock);
        setMessageBox(&messages);
        QDir(install.path()).mkpath(QStringLiteral("Images"));
        setInstallFolder(install.path());
    }
    ~FrameWorld()
    {
        setMediaPlayerMaker({});
        setUrlOpener(nullptr);
        setClock(nullptr);
        setMessageBox(nullptr);
    }

    // A picture of the given size in the installation folder's "Images".
    void addPicture(const QString &name, int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 200));
        image.save(install.path() + QStringLiteral("/Images/") + name, "PNG");
    }

    QTemporaryDir install;
    RecordingUrlOpener opener;
    FixedClock clock;
    ScriptedMessageBoxService messages;
};

// The program's windows, not yet started, over a data folder of their own
// that holds every file a first start makes, in the world above; the frame
// is the window host while it lives.
class FrameOnFreshData {
public:
    FrameOnFreshData()
    {
        ready = ensureDataFiles(requiredDataFiles(), &error);
        frame = std::make_unique<Frame>();
        setWindowHost(frame.get());
    }
    ~FrameOnFreshData()
    {
        setWindowHost(nullptr);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FrameOnFreshData(const FrameOnFreshData &) = delete;
    FrameOnFreshData &operator=(const FrameOnFreshData &) = delete;

    // Starts the program and runs the splash to its end, which shows the
    // console window.
    void startPastSplash()
    {
        frame->start();
        for (int i = 0; i < 10; ++i)
            frame->splash()->Timer1Tick();
    }

    TempDataHome home;
    FrameWorld world;
    bool ready = false;
    QString error;
    std::unique_ptr<Frame> frame;
};

// Brings every tab a widget sits on to the front.
inline void bringForward(QWidget *widget)
{
    for (QWidget *w = widget; w->parentWidget(); w = w->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
}

// The program the build made, beside the tests.
inline QString realProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/hoardlin");
}

// What a start of the real program gets to run in: the test's own folders
// and offscreen windows, a UTF-8 locale, and nothing else of the terminal or
// desktop the tests run from (its display, its language), so that what the
// program prints is its own wherever the tests run. Root's start keeps
// only the variables it needs and tells those it leaves out: it is given
// none of those.
inline QProcessEnvironment programEnvironment()
{
    const QProcessEnvironment test = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const char *kept : {"PATH", "HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                             "QT_LOGGING_RULES", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString name = QString::fromLatin1(kept);
        if (::geteuid() == 0 && name == QLatin1String("QT_LOGGING_RULES"))
            continue;
        if (test.contains(name))
            environment.insert(name, test.value(name));
    }
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

inline RecordingMediaPlayer *recording(MediaPlayer *player)
{
    return dynamic_cast<RecordingMediaPlayer *>(player);
}

} // namespace hoardlin::test
