#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "TestSupport.h"
#include "disk/TestSeams.h"

namespace hoardlin::test {

// Another program that rewrites the list by rename, acting at the instants
// a write reaches (see SetBeforeSwapCallForTesting): at the first try, a
// line of its own goes in after the write's last look (so the write's new
// version is swapped back), and it reads the write's new version in the
// moment that stands in the list's place; at the second, its next version,
// built on that moment's (and with its own line again where
// `keepsItsLine`), takes the list's name. Or, acting at every try
// (actAtEveryTry), it renames its next version over the list at each one:
// built on the write's new version it read last (before it read one, on the
// list as it stands), with a line of its own that no version held before
// ("theirs 1", "theirs 2", …). The test's cleanup takes the seams back.
struct BuildsOnTheMoment {
    static inline QString list;
    static inline bool keepsItsLine = false;
    static inline bool everyTry = false;
    static inline int swaps = 0;
    static inline QByteArray moment;
    static inline const QByteArray kOwn = "theirs\r\n";
    static inline const QByteArray kNext = "theirs, next\r\n";
    // Acts on the list at `path` from the next write on.
    static void actOn(const QString &path, bool keepsItsOwnLine)
    {
        list = path;
        keepsItsLine = keepsItsOwnLine;
        everyTry = false;
        swaps = 0;
        moment.clear();
        SetBeforeSwapCallForTesting(&beforeSwap);
        SetAfterSwapCallForTesting(&afterSwap);
    }
    static void actAtEveryTry(const QString &path)
    {
        actOn(path, false);
        everyTry = true;
    }
    // Its line of the try `n`, as it writes it.
    static QByteArray ownLine(int n) { return "theirs " + QByteArray::number(n) + "\r\n"; }
    static void renameOver(const QByteArray &bytes)
    {
        const QString fresh = list + QStringLiteral(".next");
        if (!writeBytes(fresh, bytes) || !QFile::remove(list) || !QFile::rename(fresh, list))
            qFatal("the other program could not write its next version");
    }
    static void beforeSwap()
    {
        ++swaps;
        if (everyTry) {
            renameOver((moment.isEmpty() ? readBytes(list) : moment) + ownLine(swaps));
            return;
        }
        QFile file(list);
        if (swaps == 1 && (!file.open(QIODevice::Append) || file.write(kOwn) != kOwn.size()))
            qFatal("the other program could not append");
        file.close();
        if (swaps == 2)
            renameOver(moment + (keepsItsLine ? kOwn : QByteArray()) + kNext);
    }
    static void afterSwap()
    {
        if (swaps == 1 || everyTry)
            moment = readBytes(list);
    }
};

} // namespace hoardlin::test
