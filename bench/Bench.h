#pragma once

#include <QString>
#include <QStringList>

namespace hoardlin::bench {

// Realistic collection rows: about 60 characters with " | " and condition
// words, in no particular order.
QStringList realisticRows(int count);

// Runs fn `repeat` times and prints the mean in milliseconds per operation.
template <typename Fn>
void report(const char *name, int repeat, Fn fn);

} // namespace hoardlin::bench

void benchFoundation();
void benchPages();
void benchWebPage();
void benchIdle();
void benchScreenReader();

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
