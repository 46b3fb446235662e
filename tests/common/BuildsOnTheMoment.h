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
// `keepsItsLine`), takes the list's name. The test's cleanup takes the
// seams back.
struct BuildsOnTheMoment {
    static inline QString list;
    static inline bool keepsItsLine = false;
    static inline int swaps = 0;
    static inline QByteArray moment;
    static inline const QByteArray kOwn = "theirs\r\n";
    static inline const QByteArray kNext = "theirs, next\r\n";
    // Acts on the list at `path` from the next write on.
    static void actOn(const QString &path, bool keepsItsOwnLine)
    {
        list = path;
        keepsItsLine = keepsItsOwnLine;
        swaps = 0;
        moment.clear();
        SetBeforeSwapCallForTesting(&beforeSwap);
        SetAfterSwapCallForTesting(&afterSwap);
    }
    static void beforeSwap()
    {
        ++swaps;
        QFile file(list);
        if (swaps == 1 && (!file.open(QIODevice::Append) || file.write(kOwn) != kOwn.size()))
            qFatal("the other program could not append");
        file.close();
        if (swaps == 2) {
            const QString fresh = list + QStringLiteral(".next");
            if (!writeBytes(fresh, moment + (keepsItsLine ? kOwn : QByteArray()) + kNext) ||
                !QFile::remove(list) || !QFile::rename(fresh, list))
                qFatal("the other program could not write its next version");
        }
    }
    static void afterSwap()
    {
        if (swaps == 1)
            moment = readBytes(list);
    }
};

} // namespace hoardlin::test
