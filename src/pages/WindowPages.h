#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "collection/PageSpec.h"

class QWidget;

namespace hoardlin {

class FeedbackTimer;
class PlatformPage;
class TypedTextKeeper;

// The seven pages of one platform window and what they share (the feedback
// timer, the hidden lists). The window puts each page into its tab strip and
// runs load() from its own load.
class WindowPages : public QObject {
    Q_OBJECT
public:
    WindowPages(WindowKind kind, QWidget *window);

    WindowKind kind() const { return m_kind; }
    // In tab order.
    const QList<PlatformPage *> &pages() const { return m_pages; }
    PlatformPage *page(const QString &code) const;
    // In the window's own order (load and feedback bars).
    QList<PlatformPage *> pagesInWindowOrder() const;

    // The pages' part of the window load: views, lists, counts, colouring,
    // the catalogue rows appended, the notes read (once the load has
    // returned).
    void load();
    // Reads every page's notes file into its notes box now.
    void readNotes();

    // The pages that hold text typed and not saved, which a new load would
    // replace: one line a page, in tab order, as the user knows it ("SNES:
    // Your Games and Systems / Accessories").
    QStringList unsavedTexts() const;
    // Saves every view and notes box that holds such text, as their Save
    // Changes do (with their own questions).
    void saveUnsavedTexts();
    // The keepers of the text typed into every page (see TypedTextKeeper).
    QList<TypedTextKeeper *> keepers() const;

    // The window's feedback after an add or a save.
    FeedbackTimer *feedbackTimer() const { return m_feedback; }
    // "Amiibo3ds.txt" as the handheld load reads it, in file order (empty on
    // the consoles window).
    const QStringList &amiibo3dsList() const { return m_amiibo3ds; }

private:
    WindowKind m_kind;
    QList<PlatformPage *> m_pages;
    FeedbackTimer *m_feedback = nullptr;
    QStringList m_amiibo3ds;
};

} // namespace hoardlin
