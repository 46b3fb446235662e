#include "pages/ListInView.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QThread>

#include "collection/CollectionFile.h"
#include "pages/CollectionView.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

// How long a write waits for another program before the window says so.
constexpr std::chrono::milliseconds kWaitShownAfter{100};

// What a write of the list waits for, told in a small notice at the foot of
// the window (objectName "waitNotice") once the wait passes kWaitShownAfter,
// until the add or the save is over. While the write waits, the window is
// drawn, and nothing the user does is taken, nor any other event: nothing
// else runs in the middle of a write.
class WaitNotice {
public:
    explicit WaitNotice(QWidget *widget)
        : m_window(widget ? widget->window() : nullptr)
    {
    }
    ~WaitNotice() { delete m_notice; }
    WaitNotice(const WaitNotice &) = delete;
    WaitNotice &operator=(const WaitNotice &) = delete;

    WaitingCall call()
    {
        return [this](const QString &waitingFor, std::chrono::milliseconds waited) { wait(waitingFor, waited); };
    }

private:
    void wait(const QString &waitingFor, std::chrono::milliseconds waited)
    {
        if (waited >= kWaitShownAfter && m_window)
            show(waitingFor);
        // The windows are drawn straight from here, a few times a second: a
        // request to draw is otherwise a timer's, and no timer runs.
        if (waited >= m_drawnAt + kDrawEvery) {
            m_drawnAt = waited;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible())
                    window->repaint();
            }
            if (m_notice)
                m_notice->repaint();
        }
        QThread::msleep(10);
    }

    static constexpr std::chrono::milliseconds kDrawEvery{50};
    std::chrono::milliseconds m_drawnAt{0};

    void show(const QString &waitingFor)
    {
        if (!m_notice) {
            // At the foot of the window, above what it shows there.
            m_notice = new QLabel(m_window);
            m_notice->setObjectName(QStringLiteral("waitNotice"));
            m_notice->setFrameShape(QFrame::StyledPanel);
            m_notice->setAutoFillBackground(true);
            m_notice->setMargin(6);
        }
        if (m_notice->text() == waitingFor && m_notice->isVisible())
            return;
        m_notice->setText(waitingFor);
        m_notice->adjustSize();
        m_notice->move(8, std::max(0, m_window->height() - m_notice->height() - 8));
        m_notice->raise();
        m_notice->show();
    }

    QPointer<QWidget> m_window;
    QPointer<QLabel> m_notice;
};

// Where a list with a second name could not be held for the program alone
// while it was to be written in place (`change.unleased`): asks whether to
// write it in place all the same. True: write it so.
bool writeWithoutLeaseAsked(const QString &fileName, const ShownList::Change &change)
{
    if (change.outcome != SaveOutcome::Failed || change.unleased == 0)
        return false;
    const QString question =
        QStringLiteral("%1 has a second name, so it is written in place, and %2, so it was not written.\n\n"
                       "It can be written in place all the same: it is looked at right before it is cut, and where "
                       "another program changed it meanwhile, its old text is put back and nothing is written. A "
                       "program that writes it in that very instant may still lose what it wrote.\n\n"
                       "Press OK to write it in place all the same, or Cancel to leave it as it is.")
            .arg(fileName, whyNotHeldAlone(change.unleased));
    return messageBox().show(question, kStyleExclamationOkCancelDefaultCancel, kAppTitle) == MessageAnswer::Ok;
}

// What a write's tries kept beside the list that the words of its end do
// not name (an earlier try's, taken back before a later one went through):
// named after them, or, where nothing else is told, in a box of its own.
void nameWhatWasKept(const QString &fileName, ShownList::Change &change)
{
    QStringList unnamed;
    for (const QString &kept : std::as_const(change.keptBeside)) {
        if (!change.error.contains(kept) && !unnamed.contains(kept))
            unnamed.append(kept);
    }
    if (unnamed.isEmpty())
        return;
    const QString last = unnamed.takeLast();
    const QString names = unnamed.isEmpty() ? last
                                            : QStringLiteral("%1 and %2").arg(unnamed.join(QStringLiteral(", ")), last);
    const QString note =
        QStringLiteral("While %1 was written, another program changed it, and what it wrote in that moment is kept "
                       "beside it, as %2. The next start offers it back where it holds lines that %1 does not.")
            .arg(fileName, names);
    // A declined change's words are shown by tellKeptOnDecline, these with
    // them.
    change.error += (change.error.isEmpty() ? QString() : QStringLiteral("\n\n")) + note;
}

// A change the user declined says nothing, unless lines another program
// dropped were kept aside (see ShownList::Change::keptIn): then its words,
// which name them, are shown. A change that failed or was written is told
// by its window, these words with it.
void tellKeptOnDecline(const ShownList::Change &change)
{
    if (change.outcome == SaveOutcome::Declined && !change.error.isEmpty())
        messageBox().show(change.error, kStyleExclamation, kAppTitle);
}

} // namespace

ShownList::Change AddToListInView(const ListInView &place, const QString &line, const ShownList::ViewNow &view,
                                  const QString &newEntry)
{
    const QStringList entries = SplitCollectionLines(asStored(line) + QLatin1String("\r\n"));
    bool showFile = false;
    WaitNotice notice(place.window);
    ShownList::WriteHow how;
    how.whileWaiting = notice.call();
    const auto add = [&] {
        return place.list.add(
            entries, view,
            [&](TypedText why, const Asked &asked) {
                return askBeforeAddOverTypedText(
                    place.fileName, newEntry, why, asked, [&] { showFile = true; }, place.setAside);
            },
            how);
    };
    ShownList::Change change = add();
    if (!showFile && writeWithoutLeaseAsked(place.fileName, change)) {
        how.withoutLease = true;
        change = add();
    }
    nameWhatWasKept(place.fileName, change);
    if (showFile)
        place.showFile();
    tellKeptOnDecline(change);
    return change;
}

ShownList::Change SaveListInView(const ListInView &place, const ShownList::ViewNow &view)
{
    bool showFile = false;
    WaitNotice notice(place.window);
    ShownList::WriteHow how;
    how.whileWaiting = notice.call();
    const auto save = [&] {
        return place.list.save(
            view,
            [&](SaveOver why, const Asked &asked) {
                return askBeforeSaveOver(place.fileName, why, asked, [&] { showFile = true; }, place.setAside);
            },
            how);
    };
    ShownList::Change change = save();
    if (!showFile && writeWithoutLeaseAsked(place.fileName, change)) {
        how.withoutLease = true;
        change = save();
    }
    nameWhatWasKept(place.fileName, change);
    if (showFile)
        place.showFile();
    tellKeptOnDecline(change);
    return change;
}

} // namespace hoardlin
