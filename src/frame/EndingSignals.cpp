#include "frame/EndingSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "frame/Frame.h"
#include "pages/TypedTextKeeper.h"

namespace hoardlin {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends: the handler writes, the event loop reads.
int g_pipe[2] = {-1, -1};

void onEndingSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe holds a signal already; this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

// Keeps what waits to be kept, then ends by the signal as if no handler had
// been set: whoever sent it sees the program ended by it.
void keepAndEnd(Frame &frame, int signal)
{
    for (TypedTextKeeper *keeper : frame.keepers())
        keeper->keepNow(true);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Should the signal not end the program, it ends all the same.
    ::_exit(128 + signal);
}

} // namespace

void keepTypingOnEndingSignals(Frame &frame)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
        unsigned char number = 0;
        if (::read(g_pipe[0], &number, 1) == 1)
            keepAndEnd(frame, number);
    });
    for (const int signal : kEndingSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = onEndingSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
}

} // namespace hoardlin
