#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace hoardlin {

bool DesktopUrlOpener::open(const QUrl &url)
{
    // Only web addresses are ever handed over.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(url);
}

namespace {
UrlOpener *&current()
{
    static UrlOpener *opener = nullptr;
    return opener;
}
} // namespace

UrlOpener &urlOpener()
{
    static DesktopUrlOpener desktop;
    UrlOpener *o = current();
    return o ? *o : desktop;
}

void setUrlOpener(UrlOpener *opener)
{
    current() = opener;
}

} // namespace hoardlin
