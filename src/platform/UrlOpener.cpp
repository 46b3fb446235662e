#include "platform/UrlOpener.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/ToolkitEnvironment.h"

namespace hoardlin {

bool DesktopUrlOpener::open(const QUrl &url)
{
    // Only web addresses are ever handed over.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // The desktop's opener, as the toolkit's own way to open an address
    // starts it, but given the program's environment as it was started
    // (see ToolkitEnvironment.h).
    QString opener;
    for (const char *name : {"xdg-open", "x-www-browser"}) {
        opener = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!opener.isEmpty())
            break;
    }
    if (opener.isEmpty())
        return false;
    QProcess browser;
    browser.setProgram(opener);
    browser.setArguments({url.toString(QUrl::FullyEncoded)});
    browser.setProcessEnvironment(childrensEnvironment());
    browser.setStandardInputFile(QProcess::nullDevice());
    return browser.startDetached();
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
