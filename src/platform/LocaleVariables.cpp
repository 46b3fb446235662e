#include "platform/LocaleVariables.h"

#include <QByteArray>
#include <QtGlobal>

namespace hoardlin {

void settleLocaleVariables()
{
    // The C library takes the character set from the first of these that is
    // set and not empty.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        if (value == "C" || value == "POSIX")
            qputenv(name, "C.UTF-8");
        return;
    }
    qputenv("LANG", "C.UTF-8");
}

} // namespace hoardlin
