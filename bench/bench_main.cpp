#include <QApplication>
#include <QTemporaryDir>

#include "Bench.h"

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
