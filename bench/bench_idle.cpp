// The program left alone: its real windows, started as the program starts
// them, with a screen reader's accessibility bus on (here: accessibility
// active, its events counted where the bus would take them). Once the
// splash has handed over to the console window, nothing touches the
// windows for some seconds, first on the console window's home tab (its
// clock showing), then on the NES page's "Fun Facts" tab (its launch
// counter showing). For each stretch it prints, per second: processor time,
// wake-ups (a thread going to sleep and being woken again: its voluntary
// context switches) of the user-interface thread and of all threads,
// timer events and what received them, local-time look-ups (each a look
// of the C library at the zone file, /etc/localtime, unless TZ is set) and
// accessibility events, with those from controls that are not showing.
// Run by itself: `bash scripts/bench.sh idle`.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QNetworkReply>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "Bench.h"
#include "ScreenReaderListening.h"
#include "frame/AboutWindow.h"
#include "frame/Frame.h"
#include "frame/PlatformWindow.h"
#include "pages/PlatformPage.h"
#include "pages/WindowHost.h"
#include "pages/WindowPages.h"
#include "platform/DataFolder.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

using namespace hoardlin;

namespace {

// Local-time look-ups, counted where Qt asks the C library for them: these
// calls stand in front of the library's own (found through dlsym), which
// look at the zone file each time.
long g_zoneLookups = 0;

template <typename Fn>
Fn nextDefinition(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {
void tzset() noexcept
{
    static const auto real = nextDefinition<void (*)()>("tzset");
    ++g_zoneLookups;
    real();
}

time_t mktime(struct tm *tm) noexcept
{
    static const auto real = nextDefinition<time_t (*)(struct tm *)>("mktime");
    ++g_zoneLookups;
    return real(tm);
}

struct tm *localtime(const time_t *t) noexcept
{
    static const auto real = nextDefinition<struct tm *(*)(const time_t *)>("localtime");
    ++g_zoneLookups;
    return real(t);
}
}

namespace {

// Every timer event of the process's objects, by receiver.
class TimerCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            ++count;
            ++receivers[watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                        : watched->objectName()];
        }
        return false;
    }
    long count = 0;
    QHash<QString, long> receivers;
};

struct Usage {
    double cpuSeconds = 0;
    long wakeUps = 0;   // all threads
    long uiWakeUps = 0; // the user-interface thread (this one)
};

Usage usageNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    Usage now;
    now.cpuSeconds =
        double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    now.wakeUps = u.ru_nvcsw;
    rusage thread{};
    getrusage(RUSAGE_THREAD, &thread);
    now.uiWakeUps = thread.ru_nvcsw;
    return now;
}

// Each living thread's wake-ups so far, by thread id, with its name.
struct ThreadWakeUps {
    QString name;
    long count = 0;
};
QHash<QString, ThreadWakeUps> threadWakeUps()
{
    QHash<QString, ThreadWakeUps> byId;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        ThreadWakeUps thread;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                thread.name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                thread.count = line.mid(24).trimmed().toLong();
        }
        byId.insert(task, thread);
    }
    return byId;
}

// The few that received most, "name ×count".
QString busiest(const QHash<QString, long> &counts)
{
    QList<QPair<long, QString>> sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (qsizetype i = 0; i < qMin<qsizetype>(4, sorted.size()); ++i)
        out << QStringLiteral("%1 x%2").arg(sorted[i].second).arg(sorted[i].first);
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
}

// Runs the event loop until `start` has it quit, or `ms` on; no timer of its
// own is left behind.
void runEventLoop(int ms, const std::function<void(QEventLoop &)> &start = {})
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    if (start)
        start(loop);
    loop.exec();
}

// Runs the event loop for `seconds` with nothing touching the windows and
// prints what the process did meanwhile.
void idleFor(const char *what, int seconds, TimerCounter &timers)
{
    timers.count = 0;
    timers.receivers.clear();
    g_zoneLookups = 0;
    test::ScreenReaderListening::updates().clear();
    const Usage before = usageNow();
    const QHash<QString, ThreadWakeUps> threadsBefore = threadWakeUps();
    QElapsedTimer wall;
    wall.start();

    runEventLoop(seconds * 1000);

    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const Usage after = usageNow();
    // By thread name, the threads living at the end (one that began
    // meanwhile counts whole).
    QHash<QString, long> threads;
    const QHash<QString, ThreadWakeUps> threadsAfter = threadWakeUps();
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it)
        threads[it->name] += it->count - threadsBefore.value(it.key()).count;
    const QList<test::AccessibilityUpdate> &updates = test::ScreenReaderListening::updates();
    QHash<QString, long> hiddenSenders;
    long fromHidden = 0;
    for (const test::AccessibilityUpdate &u : updates) {
        if (!u.showing) {
            ++fromHidden;
            ++hiddenSenders[u.name.isEmpty() ? QStringLiteral("(unnamed)") : u.name];
        }
    }
    std::printf("idle %d s, %s\n", seconds, what);
    std::printf("  %-56s %10.2f %%\n", "processor time, of one core",
                100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed);
    std::printf("  %-56s %10.1f /s\n", "wake-ups of the user-interface thread",
                double(after.uiWakeUps - before.uiWakeUps) / elapsed);
    std::printf("  %-56s %10.1f /s\n", "wake-ups of all threads", double(after.wakeUps - before.wakeUps) / elapsed);
    std::printf("    by thread: %s\n", qPrintable(busiest(threads)));
    std::printf("  %-56s %10.1f /s\n", "timer events", double(timers.count) / elapsed);
    std::printf("    received by: %s\n", qPrintable(busiest(timers.receivers)));
    std::printf("  %-56s %10.1f /s\n", "local-time look-ups (/etc/localtime)", double(g_zoneLookups) / elapsed);
    std::printf("  %-56s %10.1f /s\n", "accessibility events", double(updates.size()) / elapsed);
    std::printf("  %-56s %10.1f /s\n", "  of them from controls not showing", double(fromHidden) / elapsed);
    if (fromHidden)
        std::printf("    sent by: %s\n", qPrintable(busiest(hiddenSenders)));
    std::fflush(stdout);
}

} // namespace

void benchIdle()
{
    // Ten seconds a stretch, or as many as HOARDLIN_IDLE_SECONDS says.
    const int idleSeconds = qEnvironmentVariableIsSet("HOARDLIN_IDLE_SECONDS")
        ? qMax(1, qEnvironmentVariableIntValue("HOARDLIN_IDLE_SECONDS"))
        : 10;
    QString error;
    if (!ensureDataFiles(requiredDataFiles(), &error)) {
        std::printf("idle: %s\n", qPrintable(error));
        return;
    }
    ScriptedMessageBoxService boxes;
    RecordingSoundPlayer sound;
    RecordingUrlOpener opener;
    setMessageBox(&boxes);
    setSoundPlayer(&sound);
    setUrlOpener(&opener);
    setMediaPlayerMaker([] { return std::make_unique<RecordingMediaPlayer>(); });

    test::ScreenReaderListening screenReader;
    if (!screenReader.active())
        std::printf("idle: accessibility could not be turned on; no accessibility events are counted\n");
    TimerCounter timers;
    qApp->installEventFilter(&timers);
    {
        Frame frame;
        setWindowHost(&frame);
        frame.start();
        // The splash fills its bar and hands over to the console window.
        runEventLoop(10000, [&frame](QEventLoop &loop) {
            QObject::connect(frame.splash(), &QObject::destroyed, &loop, &QEventLoop::quit);
        });
        // The help window fetches its two web pages at start: the stretches
        // begin once both fetches have ended (or 30 s on), and a moment
        // after, so that they find the program at rest.
        runEventLoop(30000, [&frame](QEventLoop &loop) {
            const auto quitOnceFetched = [&frame, &loop] {
                const QList<QNetworkReply *> replies = frame.about()->findChildren<QNetworkReply *>();
                if (std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }))
                    loop.quit();
            };
            for (QNetworkReply *reply : frame.about()->findChildren<QNetworkReply *>())
                QObject::connect(reply, &QNetworkReply::finished, &loop, quitOnceFetched, Qt::QueuedConnection);
            QMetaObject::invokeMethod(&loop, quitOnceFetched, Qt::QueuedConnection);
        });
        runEventLoop(1000);

        PlatformWindow *consoles = frame.hoardlin();
        if (!consoles || !consoles->isVisible() || frame.splash()) {
            std::printf("idle: the console window did not come up\n");
        } else {
            idleFor("console window, home tab (its clock showing)", idleSeconds, timers);
            PlatformPage *nes = consoles->windowPages()->page(QStringLiteral("NES"));
            consoles->tabs()->setCurrentWidget(nes);
            QWidget *funFacts = nes->funFactsTab();
            qobject_cast<QTabWidget *>(funFacts->parentWidget()->parentWidget())->setCurrentWidget(funFacts);
            // Past the page's first painting (its pictures are scaled on
            // helper threads).
            runEventLoop(1000);
            idleFor("console window, NES page's Fun Facts tab (its counter showing)", idleSeconds, timers);
        }
        setWindowHost(nullptr);
    }
    qApp->removeEventFilter(&timers);
    setMessageBox(nullptr);
    setSoundPlayer(nullptr);
    setUrlOpener(nullptr);
    setMediaPlayerMaker({});
}
