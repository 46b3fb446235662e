#pragma once

#include <QList>
#include <QObject>

#include "collection/PageSpec.h"

class QWidget;

namespace hoardlin {

class PlatformPage;

// The seven pages of one platform window and what they share (the feedback
// timer, the hidden lists). The window puts each page into its tab strip and
// runs load() from its own load.
class WindowPages : public QObject {
    Q_OBJECT
public:
    WindowPages(WindowKind kind, QWidget *window);

    WindowKind kind() const { return m_kind; }
    const QList<PlatformPage *> &pages() const { return m_pages; }
    PlatformPage *page(const QString &code) const;

    // The pages' part of the window load: views, lists, counts, colouring,
    // the catalogue rows appended, the notes read.
    void load();

private:
    WindowKind m_kind;
    QList<PlatformPage *> m_pages;
};

} // namespace hoardlin
