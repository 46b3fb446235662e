/*
 * Builds one platform window's pages from its page specs and ties them to one shared feedback
 * timer, whose bars follow the window's own order rather than tab order. load() takes every page
 * through each step in window order, finishing a step on all pages before starting the next. It
 * then queues the notes read to run after load has returned. The unsaved-text queries and saves
 * walk the pages in tab order and ask each page about its view and notes.
 */
#include "pages/WindowPages.h"

#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "pages/CatalogueCombo.h"
#include "collection/CollectionFile.h"
#include "pages/FeedbackTimer.h"
#include "pages/PageTexts.h"
#include "pages/PlatformPage.h"
#include "platform/DataFolder.h"

namespace hoardlin {

// The pages get the window as their parent, and the timer gets this object.
WindowPages::WindowPages(WindowKind kind, QWidget *window)
    : QObject(window)
    , m_kind(kind)
    , m_feedback(new FeedbackTimer(this))
{
    for (const PageSpec *spec : pagesOf(kind)) {
        auto *page = new PlatformPage(*spec, window);
        page->setFeedbackTimer(m_feedback);
        m_pages.append(page);
    }

    // The bars are gathered in window order, which may differ from the tab order m_pages keeps.
    QList<QProgressBar *> bars;
    for (PlatformPage *page : pagesInWindowOrder())
        bars << page->feedbackBar();
    m_feedback->setBars(bars);
    const QString save = kSaveCaption;
    for (PlatformPage *page : std::as_const(m_pages)) {
        // Each page hands over its add button and both save buttons with their captions; only the
        // notes button also gets kSilver.
        m_feedback->addRestore(page->addButton(), kAddCaption);
        m_feedback->addRestore(page->saveListButton(), save);
        m_feedback->addRestore(page->saveNotesButton(), save, kSilver);
    }
}

// This is a linear search by spec code: the first match wins, and an unknown code gives nullptr.
PlatformPage *WindowPages::page(const QString &code) const
{
    for (PlatformPage *p : m_pages) {
        if (p->spec().code == code)
            return p;
    }
    return nullptr;
}

QList<PlatformPage *> WindowPages::pagesInWindowOrder() const
{
    QList<PlatformPage *> result;
    // The qualified name calls the free function with the same name, not this member.
    for (const PageSpec *spec : hoardlin::pagesInWindowOrder(m_kind))
        result << page(spec->code);
    return result;
}

void WindowPages::load()
{
    // For example, every view is loaded before any page reports an unread list.
    const QList<PlatformPage *> ordered = pagesInWindowOrder();
    for (PlatformPage *p : ordered)
        p->loadViewFromFile();

    // This runs over m_pages, so in tab order, and casts each page's combo to CatalogueCombo to
    // reach appendExtraRows.
    const auto appendExtraRows = [this] {
        for (PlatformPage *p : std::as_const(m_pages))
            static_cast<CatalogueCombo *>(p->catalogueCombo())->appendExtraRows();
    };
    // The consoles window appends its extra rows before it reads the lists,
    // the handhelds window after everything else.
    if (m_kind == WindowKind::Consoles)
        appendExtraRows();

    for (PlatformPage *p : ordered)
        p->tellIfListUnread();
    if (m_kind == WindowKind::Handhelds) {
        // In the file's order; nothing where it is not there or cannot be read.
        m_amiibo3ds.clear();
        // Because the list was cleared first, a failed read leaves it empty instead of keeping an
        // earlier load's lines.
        if (std::optional<QStringList> lines = ReadAmiibo3dsLines())
            m_amiibo3ds = std::move(*lines);
    }
    for (PlatformPage *p : ordered)
        p->showLoadCount();
    for (PlatformPage *p : ordered)
        p->colourView();

    if (m_kind == WindowKind::Handhelds)
        appendExtraRows();

    // The notes come in once the load has returned.
    QMetaObject::invokeMethod(this, &WindowPages::readNotes, Qt::QueuedConnection);
}

// Pages with nothing unsaved are left out, so an empty list means a reload loses nothing; a
// caption " SNES " with tabs A and B gives "SNES: A and B".
QStringList WindowPages::unsavedTexts() const
{
    QStringList lines;
    for (const PlatformPage *p : m_pages) {
        const QStringList tabs = p->tabsHoldingUnsavedText();
        if (!tabs.isEmpty())
            lines << p->spec().tabCaption.trimmed() + QStringLiteral(": ") + tabs.join(QStringLiteral(" and "));
    }
    return lines;
}

// On each page the view is saved before the notes, and a page holding both gets both saves.
void WindowPages::saveUnsavedTexts()
{
    for (PlatformPage *p : std::as_const(m_pages)) {
        if (p->viewHoldsUnsavedText())
            p->saveChanges();
        if (p->notesHoldUnsavedText())
            p->saveNotes();
    }
}

QList<TypedTextKeeper *> WindowPages::keepers() const
{
    QList<TypedTextKeeper *> all;
    for (const PlatformPage *p : m_pages)
        all << p->keepers();
    return all;
}

// load queues this call, but it may also be called directly.
void WindowPages::readNotes()
{
    for (PlatformPage *p : pagesInWindowOrder())
        p->readNotes();
}

} // namespace hoardlin
