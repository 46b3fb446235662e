#pragma once

#include <QList>
#include <QUrl>

namespace hoardlin {

// Opens a web address in the system's browser and returns at once. Whether the
// browser then shows the page cannot be known; callers ignore the answer.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

// The real one: the desktop's opener (xdg-open, else x-www-browser) started
// with the address as its one argument (no shell, no command line), given
// childrensEnvironment().
class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

// A double for tests: records every address handed to it.
class RecordingUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// The opener in use; the desktop one unless a test set another (not owned).
UrlOpener &urlOpener();
void setUrlOpener(UrlOpener *opener);

} // namespace hoardlin
