/*
 * Runs the benchmarks named on the command line, or all of them, under one QApplication with
 * XDG_DATA_HOME set to a temporary folder. It also holds what they share: scrambled collection
 * rows, the interleaved floor timing with its medians and quartiles, and ProgramDoubles, which
 * installs its doubles when made and removes them when it goes.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "Bench.h"

#include <algorithm>
#include <cstdio>

namespace hoardlin::bench {

QStringList realisticRows(int count)
{
    static const char *const conditions[] = {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *",
                                             "* Sealed *"};
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A scrambled number keeps the rows out of order.
        const int n = int((quint64(i) * 7919u) % quint64(count));
        rows << QStringLiteral("\u2022 Adventure of Game %1 | Some Company | March 1991 | %2")
                    .arg(n)
                    .arg(QLatin1String(conditions[i % 5]));
    }
    return rows;
}

namespace {

// The value at fraction `at` (0 to 1) of sorted values, between the two
// nearest.
double quantile(QList<double> values, double at)
{
    std::sort(values.begin(), values.end());
    // Linear interpolation between neighbours: for four values at 0.25, place is 0.75, so the
    // result is values[0] plus three quarters of the step to values[1]; the min keeps above in
    // range when at is 1.
    const double place = at * double(values.size() - 1);
    const qsizetype below = qsizetype(place);
    const qsizetype above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (place - double(below));
}

double timedMs(const std::function<void()> &fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

void reportInterleaved(int rounds, const std::function<void()> &floor, const QList<Timed> &operations)
{
    QList<double> floors;
    QList<QList<double>> times(operations.size());
    QList<QList<double>> ratios(operations.size());
    // Round -1 is the warm-up: timed like the others but dropped by the continue.
    for (int round = -1; round < rounds; ++round) {
        for (qsizetype i = 0; i < operations.size(); ++i) {
            const double floorMs = timedMs(floor);
            const double ms = timedMs(operations[i].run);
            if (round < 0)
                continue;
            floors << floorMs;
            times[i] << ms;
            ratios[i] << ms / floorMs;
        }
    }
    // The floor runs once per operation per round, so its count is rounds times the operations: 21
    // rounds of two give 42.
    const QByteArray floorName = QStringLiteral("floor, interleaved (median of %1)").arg(floors.size()).toUtf8();
    std::printf("%-58s %10.2f ms/op\n", floorName.constData(), quantile(floors, 0.5));
    for (qsizetype i = 0; i < operations.size(); ++i) {
        const QByteArray timeName =
            QStringLiteral("%1, interleaved (median of %2)").arg(QLatin1String(operations[i].name)).arg(rounds).toUtf8();
        std::printf("%-58s %10.2f ms/op\n", timeName.constData(), quantile(times[i], 0.5));
        const QByteArray ratioName =
            QStringLiteral("%1 / floor, median of %2 rounds").arg(QLatin1String(operations[i].name)).arg(rounds).toUtf8();
        // The spread is the distance between the first and third quartiles of the ratios.
        std::printf("%-58s %10.2fx  (quartiles %.2f-%.2f, spread %.2f)\n", ratioName.constData(),
                    quantile(ratios[i], 0.5), quantile(ratios[i], 0.25), quantile(ratios[i], 0.75),
                    quantile(ratios[i], 0.75) - quantile(ratios[i], 0.25));
    }
    std::fflush(stdout);
}

ProgramDoubles::ProgramDoubles() : clock(QDateTime(QDate(2017, 3, 5), QTime(13, 30, 15)))
{
    setMessageBox(&boxes);
    setSoundPlayer(&sound);
    setUrlOpener(&opener);
    setClock(&clock);
    setMediaPlayerMaker([] { return std::make_unique<RecordingMediaPlayer>(); });
}

ProgramDoubles::~ProgramDoubles()
{
    // Runs before the members are destroyed, so nothing stays set to a double once it is gone.
    setMediaPlayerMaker({});
    setClock(nullptr);
    setUrlOpener(nullptr);
    setSoundPlayer(nullptr);
    setMessageBox(nullptr);
}

} // namespace hoardlin::bench

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // The benchmarks named on the command line, or all of them.
    const QStringList named = QCoreApplication::arguments().mid(1);
    // Benchmarks always run in the order below, whatever the order of the names given.
    const auto wanted = [&named](const char *name) { return named.isEmpty() || named.contains(QLatin1String(name)); };
    if (wanted("foundation"))
        benchFoundation();
    if (wanted("pages"))
        benchPages();
    if (wanted("webpage"))
        benchWebPage();
    if (wanted("idle"))
        benchIdle();
    if (wanted("screenreader"))
        benchScreenReader();
    if (wanted("rootsstart"))
        benchRootsStart();
    return 0;
}
