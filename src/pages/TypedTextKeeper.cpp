/*
 * Writes a view's unsaved typing to a kept file a set delay after a change, and removes that file
 * when the view settles or the user drops the text. The document's change signal starts a
 * single-shot timer only when it is idle, so keep runs at most once per kDelayMs during steady
 * typing. keep skips the write when the shown text equals what was last kept, and reports a failed
 * keep in a message box at most once per run. setAside writes, then forgets the name so the file
 * outlives this keeper.
 */
#include "pages/TypedTextKeeper.h"

#include <QTextDocument>

#include "collection/KeptTexts.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

// A keep that fails is told once a run: the user learns that a crash would
// take their typing, and is not held up at every pause in it.
bool &failureTold()
{
    static bool told = false;
    return told;
}

} // namespace

TypedTextKeeper::TypedTextKeeper(QTextDocument *document, QString view, std::function<bool()> unsaved,
                                 std::function<QString()> text, std::function<std::optional<FileStamp>()> shown,
                                 QObject *parent)
    : QObject(parent)
    , m_view(std::move(view))
    , m_unsaved(std::move(unsaved))
    , m_text(std::move(text))
    , m_shown(std::move(shown))
    , m_document(document)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { keep(); });
    // Counted from the first change: steady typing is kept every few
    // seconds all the same.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!m_timer.isActive())
            m_timer.start();
    });
}

void TypedTextKeeper::settle()
{
    m_timer.stop();
    drop();
}

void TypedTextKeeper::drop()
{
    m_timer.stop();
    if (m_name.isEmpty())
        return;
    DropKeptText(m_name);
    m_name.clear();
    m_kept = {};
}

void TypedTextKeeper::keepNow(bool quietly)
{
    // Only a pending keep runs: an idle timer means no change is waiting to be kept.
    if (m_timer.isActive()) {
        m_timer.stop();
        keep(quietly);
    }
}

bool TypedTextKeeper::setAside(QString *reason)
{
    m_timer.stop();
    if (!m_unsaved())
        return true;
    // Writes only when nothing is kept yet or the text changed since. Clearing the name afterwards
    // makes a later drop or settle leave the file in place.
    if ((m_name.isEmpty() || !(shownTextOf(m_document) == m_kept)) &&
        !KeepTypedText(m_view, m_text(), m_shown(), &m_name, reason))
        return false;
    m_name.clear();
    m_kept = {};
    return true;
}

void TypedTextKeeper::adopt(const QString &name)
{
    m_name = name;
    m_kept = {};
    // The first keep under the adopted name comes within kDelayMs rather than waiting for a
    // change.
    m_timer.start();
}

void TypedTextKeeper::keep(bool quietly)
{
    // With nothing unsaved left, the kept file is removed instead of written.
    if (!m_unsaved()) {
        drop();
        return;
    }
    const ShownText shown = shownTextOf(m_document);
    if (!m_name.isEmpty() && shown == m_kept)
        return;
    QString reason;
    if (KeepTypedText(m_view, m_text(), m_shown(), &m_name, &reason)) {
        m_kept = shown;
        return;
    }
    // A quiet failure leaves failureTold unset, so a later failure is still told.
    if (quietly || failureTold())
        return;
    failureTold() = true;
    messageBox().show(QStringLiteral("What you type is kept until you save it, so that a crash or a power cut "
                                     "does not take it; but it could not be kept:\n%1\n\nYour typing stays in the "
                                     "window; save it as you go. You are not told again until the next start.")
                          .arg(reason),
                      kStyleExclamation, kAppTitle);
}

} // namespace hoardlin
