#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

#include "platform/KeyPresses.h"

namespace hoardlin {

namespace {

// A key held down answers nothing: the repeats of Return, Enter and Space
// stop wherever they reach the box (its buttons, its text, the box itself),
// so a key that was down before the box came (the one whose press opened
// it, say) cannot answer it; its release presses no button its press did
// not reach.
class HeldKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
            && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return isKeyRepeat(key);
        default:
            return false;
        }
    }
};

void ignoreHeldKeys(QMessageBox *box)
{
    auto *guard = new HeldKeyGuard(box);
    box->installEventFilter(guard);
    for (QWidget *child : box->findChildren<QWidget *>())
        child->installEventFilter(guard);
}

// The height `line` takes wrapped at `width`, as the box wraps it at worst
// (at word boundaries, a word wider than the box anywhere).
int wrappedHeight(const QString &line, const QFont &font, int width)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        height += row.height();
    }
    layout.endLayout();
    return qCeil(height);
}

// A line of the text shows whole, wrapped at the box's width, where the
// screen holds it wrapped (`height` pixels); a longer one is cut to what
// the screen holds, ending in "…".
QString cutToRoom(const QString &line, const QFont &font, int width, int height)
{
    const QString ellipsis(QChar(0x2026));
    // No character is narrower than a pixel: what lies beyond this many
    // could not show anyway (and a line of megabytes is not laid out).
    const QFontMetrics metrics(font);
    const qsizetype most = qsizetype(height / qMax(1, metrics.lineSpacing()) + 1) * (width + 1);
    if (line.size() <= most && wrappedHeight(line, font, width) <= height)
        return line;
    const auto cutAt = [&line](qsizetype length) {
        if (length > 0 && length < line.size() && line.at(length - 1).isHighSurrogate())
            --length;
        return line.left(length);
    };
    qsizetype fits = 0;
    qsizetype tooLong = qMin(line.size(), most);
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (wrappedHeight(cutAt(middle) + ellipsis, font, width) <= height)
            fits = middle;
        else
            tooLong = middle;
    }
    return cutAt(fits) + ellipsis;
}

// The width the text takes in a box `width` wide: what stands beside it in
// its row (the icon, the margins) takes the rest.
int textWidthIn(QGridLayout *grid, QLabel *label, int width)
{
    const int at = grid->indexOf(label);
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    const QMargins margins = grid->contentsMargins();
    int beside = margins.left() + margins.right();
    for (int i = 0; i < grid->count(); ++i) {
        int itemRow = 0, itemColumn = 0, itemRows = 1, itemColumns = 1;
        grid->getItemPosition(i, &itemRow, &itemColumn, &itemRows, &itemColumns);
        if (i != at && itemRow <= row && row < itemRow + itemRows)
            beside += grid->itemAt(i)->sizeHint().width() + qMax(0, grid->horizontalSpacing());
    }
    return qMax(1, width - beside);
}

// A text taller than the screen's available area holds scrolls inside
// the box, so that the box, its buttons and its title bar stay on the
// screen at any text size; each of its lines shows whole where the box
// holds it wrapped, else cut to that room.
void fitTextOnScreen(QMessageBox *box)
{
    const QWidget *over = box->parentWidget();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!screen || !label || !grid)
        return;
    const QRect room = screen->availableGeometry();
    // The width the box wraps its text at.
    const int width = qMin(room.width() / 2, 500);
    label->setWordWrap(true);
    const QFontMetrics metrics(box->font());
    // A title bar, the buttons, the margins.
    const int around = 5 * metrics.height() + 80;
    const int height = qMax(metrics.height() * 3, room.height() - around);
    // Beside its icon, the box leaves its text less than its own width.
    const int textWidth = textWidthIn(grid, label, width);
    QStringList lines = box->text().split(QLatin1Char('\n'));
    bool cut = false;
    for (QString &line : lines) {
        const bool returned = line.endsWith(QLatin1Char('\r'));
        const QString whole = returned ? line.chopped(1) : line;
        const QString shown = cutToRoom(whole, label->font(), textWidth, height);
        // Told by what it holds, not by its length: a line cut by one
        // character and given its "…" is as long as it was.
        if (shown != whole) {
            line = returned ? shown + QLatin1Char('\r') : shown;
            cut = true;
        }
    }
    if (cut)
        box->setText(lines.join(QLatin1Char('\n')));
    if (label->heightForWidth(textWidth) <= room.height() - around)
        return;
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("MessageTextArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete grid->replaceWidget(label, area);
    area->setWidget(label);
    const int scrollBar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    area->setFixedSize(width + scrollBar, height);
}

} // namespace

MessageAnswer QtMessageBoxService::show(const QString &text, int style, const QString &title)
{
    // The box stands over the active window, but never over a splash, which
    // goes on its own time and would take the box with it.
    QWidget *over = QApplication::activeWindow();
    if (over && over->windowType() == Qt::SplashScreen)
        over = nullptr;
    const int buttons = style & ~kSecondButtonDefault;
    const bool secondIsDefault = style & kSecondButtonDefault;
    // Made on the heap and watched: a window closed from code while the box
    // waits takes its boxes with it, and the answer is then Cancel.
    const QPointer<QMessageBox> box = new QMessageBox(
        buttons == kStyleInformation ? QMessageBox::Information : QMessageBox::Warning, title, text, QMessageBox::Ok, over);
    MessageAnswer answer = MessageAnswer::Cancel;
    if (buttons == kStyleExclamationYesNoCancel || buttons == kStyleExclamationYesKeepBothNoCancel) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QAbstractButton *both = nullptr;
        if (buttons == kStyleExclamationYesKeepBothNoCancel) {
            both = box->addButton(QStringLiteral("Keep &Both"), QMessageBox::AcceptRole);
            both->setObjectName(QStringLiteral("KeepBothButton"));
        }
        box->setDefaultButton(QMessageBox::Cancel);
        fitTextOnScreen(box);
        ignoreHeldKeys(box);
        const int pressed = box->exec();
        if (box && both && box->clickedButton() == both)
            answer = MessageAnswer::KeepBoth;
        else if (box && pressed == QMessageBox::Yes)
            answer = MessageAnswer::Yes;
        else if (box && pressed == QMessageBox::No)
            answer = MessageAnswer::No;
    } else {
        const bool withCancel = buttons == kStyleExclamationOkCancel;
        if (withCancel)
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(withCancel && secondIsDefault ? QMessageBox::Cancel : QMessageBox::Ok);
        fitTextOnScreen(box);
        ignoreHeldKeys(box);
        if (box->exec() == QMessageBox::Ok && box)
            answer = MessageAnswer::Ok;
    }
    delete box.data();
    return answer;
}

MessageAnswer ScriptedMessageBoxService::show(const QString &text, int style, const QString &title)
{
    shown.append({text, style, title});
    if (answers.isEmpty())
        return MessageAnswer::Ok;
    return answers.takeFirst();
}

namespace {
MessageBoxService *&current()
{
    static MessageBoxService *service = nullptr;
    return service;
}
} // namespace

MessageBoxService &messageBox()
{
    static QtMessageBoxService qtService;
    MessageBoxService *s = current();
    return s ? *s : qtService;
}

void setMessageBox(MessageBoxService *service)
{
    current() = service;
}

} // namespace hoardlin
