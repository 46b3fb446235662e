/*
 * Builds one page per spec of the window's kind, in the specs' order, and finds a page by its
 * spec's code.
 */
#include "collection/WindowPages.h"

#include "collection/PlatformPage.h"

namespace hoardlin {

WindowPages::WindowPages(WindowKind kind, QWidget *window)
    : QObject(window)
    , m_kind(kind)
{
    for (const PageSpec *spec : pagesOf(kind))
        m_pages.append(new PlatformPage(*spec, window));
}

PlatformPage *WindowPages::page(const QString &code) const
{
    for (PlatformPage *p : m_pages) {
        if (p->spec().code == code)
            return p;
    }
    // Reached only when no page's spec has this code; if several do, the first in order is
    // returned.
    return nullptr;
}

void WindowPages::load()
{
}

} // namespace hoardlin
