#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Clock.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

namespace hoardlin::bench {

// The program's doubles for as long as it lives: scripted message boxes, a
// silent sound player and media player, a url opener that opens nothing and
// a clock standing at 5 March 2017, 13:30:15. Each is put back to the
// program's own when it goes.
class ProgramDoubles {
public:
    ProgramDoubles();
    ~ProgramDoubles();
    ProgramDoubles(const ProgramDoubles &) = delete;
    ProgramDoubles &operator=(const ProgramDoubles &) = delete;

    ScriptedMessageBoxService boxes;
    RecordingSoundPlayer sound;
    RecordingUrlOpener opener;
    FixedClock clock;
};

// Realistic collection rows: about 60 characters with " | " and condition
// words, in no particular order.
QStringList realisticRows(int count);

// Runs fn `repeat` times and prints the mean in milliseconds per operation.
template <typename Fn>
void report(const char *name, int repeat, Fn fn);

// An operation timed against a floor.
struct Timed {
    const char *name;
    std::function<void()> run;
};

// Times the floor and the operations in `rounds` interleaved rounds (after
// one round not counted): in each, the floor, then the first operation, the
// floor again, then the next, and so on; each operation's time is set
// against the floor's right before it. Prints the median time of the floor
// and of each operation, and each operation's median ratio to the floor
// with the quartiles of those ratios (their spread).
void reportInterleaved(int rounds, const std::function<void()> &floor, const QList<Timed> &operations);

} // namespace hoardlin::bench

void benchFoundation();
void benchPages();
void benchWebPage();
void benchIdle();
void benchScreenReader();
void benchRootsStart();

#include <QElapsedTimer>
#include <cstdio>

template <typename Fn>
void hoardlin::bench::report(const char *name, int repeat, Fn fn)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i)
        fn();
    const double ms = double(timer.nsecsElapsed()) / 1e6 / repeat;
    std::printf("%-58s %10.2f ms/op\n", name, ms);
    std::fflush(stdout);
}
