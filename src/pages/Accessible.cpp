#include "pages/Accessible.h"
#include "pages/ViewColouring.h"
#include "pages/WidgetLife.h"
#include "platform/ScreenReaderPlaces.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <type_traits>


namespace hoardlin {
namespace {

// The reading a widget was given, one more than its ReadAs value (0: none).
const char *const kReadAs = "hoardlinReadAs";

// A label or a picture: named by its accessible name, with no text and no
// editing of its own.
class ShownOnlyInterface : public QAccessibleWidget {
public:
    ShownOnlyInterface(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        if (t == QAccessible::Value)
            return QString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        return s;
    }
};

class LinkInterface : public QAccessibleWidget {
public:
    explicit LinkInterface(QLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return spokenText(static_cast<QLabel *>(widget())->text());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            QMetaObject::invokeMethod(widget(), "clicked");
        else
            QAccessibleWidget::doAction(action);
    }
};

class ComboInterface : public QAccessibleWidget {
public:
    explicit ComboInterface(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        s.expanded = listOpen();
        return s;
    }

    // Its children: its list while the list is open (first, as the
    // toolkit has it), and its field. A closed list is not offered: a
    // screen reader that reads the focused combo would ask for every one of
    // its hundreds of rows, each over its bus, and speak the combo seconds
    // late and the next control not at all.
    int childCount() const override
    {
        if (isBeingTakenApart(combo()))
            return 0;
        return (listOpen() ? 1 : 0) + (combo()->lineEdit() ? 1 : 0);
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const bool open = listOpen();
        if (open && index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == (open ? 1 : 0) && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || isBeingTakenApart(combo()))
            return -1;
        const bool open = listOpen();
        if (open && child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return open ? 1 : 0;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    bool listOpen() const
    {
        const QAbstractItemView *list = isBeingTakenApart(combo()) ? nullptr : combo()->view();
        return list && list->isVisible();
    }
};

// A text view (the lists, the notes, the help texts, About) read as the
// toolkit reads one, but for where its characters stand: the toolkit works
// that out from the document's own layout, in which a plain text view's
// lines all stand at its top and its scroll bar counts lines, not pixels.
// Here each character stands where the view draws its caret before it (its
// cursor rectangle), wherever the view is scrolled, and a range where its
// rows stand (RangePlaces).
template <class View>
class TextViewInterface : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface,
                          public RangePlaces {
public:
    explicit TextViewInterface(View *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface && !view()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        s.readOnly = view()->isReadOnly();
        s.editable = !view()->isReadOnly();
        return s;
    }

    // The selection: the caret's, the one there is.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = view()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = view()->textCursor();
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(bounded(startOffset), QTextCursor::MoveAnchor);
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(bounded(position));
        view()->setTextCursor(cursor);
    }

    QString text(int startOffset, int endOffset) const override
    {
        QTextCursor cursor = at(startOffset);
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    // Lines, words and sentences as the view lays them out, as the toolkit
    // tells them.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset > characterCount())
            return QString();
        QPair<int, int> boundaries = QAccessible::qAccessibleTextBoundaryHelper(at(offset), boundaryType);
        if (boundaries.first <= 0)
            return QString();
        boundaries = QAccessible::qAccessibleTextBoundaryHelper(at(boundaries.first - 1), boundaryType);
        *startOffset = boundaries.first;
        *endOffset = boundaries.second;
        return text(boundaries.first, boundaries.second);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset > characterCount())
            return QString();
        QPair<int, int> boundaries = QAccessible::qAccessibleTextBoundaryHelper(at(offset), boundaryType);
        if (boundaries.second >= characterCount())
            return QString();
        boundaries = QAccessible::qAccessibleTextBoundaryHelper(at(boundaries.second), boundaryType);
        *startOffset = boundaries.first;
        *endOffset = boundaries.second;
        return text(boundaries.first, boundaries.second);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        const int count = characterCount();
        if (offset < 0 || offset > count || (offset == count && boundaryType == QAccessible::CharBoundary))
            return QString();
        const QPair<int, int> boundaries = QAccessible::qAccessibleTextBoundaryHelper(at(offset), boundaryType);
        *startOffset = boundaries.first;
        *endOffset = boundaries.second;
        return text(boundaries.first, boundaries.second);
    }

    int characterCount() const override { return qMax(0, view()->document()->characterCount() - 1); }

    // Where the character at `offset` stands: from the caret's place before
    // it to the caret's place after it (or, at a line's end, as wide as the
    // character is drawn).
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return QRect();
        return placeInView(offset).translated(view()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inView = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(inView))
            return -1;
        // The caret's place nearest the point, and the characters either
        // side of it.
        const int nearest = view()->cursorForPosition(inView).position();
        for (const int offset : {nearest, nearest - 1}) {
            if (offset >= 0 && offset < characterCount() && placeInView(offset).contains(inView))
                return offset;
        }
        return -1;
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The scroll bars count pixels or lines, as the view has it: moved
        // a step at a time until the text's start is in view.
        Q_UNUSED(endIndex);
        QScrollBar *bar = view()->verticalScrollBar();
        const QRect shown = view()->viewport()->rect();
        for (int steps = 0; steps < 100000; ++steps) {
            const QRect place = placeInView(bounded(startIndex));
            if (place.top() < shown.top() && bar->value() > bar->minimum())
                bar->setValue(bar->value() - 1);
            else if (place.bottom() > shown.bottom() && bar->value() < bar->maximum())
                bar->setValue(bar->value() + 1);
            else
                break;
        }
    }

    // A range within one row is as wide as its characters; one over
    // several rows stands across the rows, as the layout's lines do: from
    // its first character's row to its last's, found without a look at the
    // rows between, however many there are.
    QRect rangeRect(int start, int end) const override
    {
        start = bounded(start);
        end = bounded(end);
        if (end <= start)
            return QRect();
        const QRect first = placeInView(start);
        const QRect last = placeInView(end - 1);
        QRect place = first | last;
        if (first.top() != last.top()) {
            const QTextBlock block = view()->document()->findBlock(start);
            const QTextLayout *layout = block.layout();
            const int left = placeInView(block.position()).left();
            const qreal shown = view()->document()->documentLayout()->documentSize().width();
            const qreal width = layout && layout->lineCount() > 0 ? qMin(layout->lineAt(0).width(), shown) : shown;
            place |= QRect(left, first.top(), qMax(1, qCeil(width)), last.bottom() - first.top() + 1);
        }
        return place.translated(view()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    // The character's font and colours as the view draws it, for the run
    // of characters that share them: the document's own, and over them the
    // styles the view's colouring lays over its lines (the condition
    // words). The font is the one drawn (the family a name such as "Tahoma"
    // finds on this machine), its weight a number, as accessibility tells
    // weights.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset >= characterCount())
            return QString();
        const QTextBlock block = view()->document()->findBlock(offset);
        // A line not yet in sight is styled as it would be there.
        if (ViewColouring *colouring = ViewColouring::of(view()->document()))
            colouring->styleBeforeLayout(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (offset < fragment.position() || offset >= fragment.position() + fragment.length())
                continue;
            int start = fragment.position();
            int end = fragment.position() + fragment.length();
            QTextCharFormat format = fragment.charFormat();
            // The styles laid over the line, as offsets in it.
            const int inLine = offset - block.position();
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                const int from = block.position() + range.start;
                const int to = from + range.length;
                if (inLine >= range.start && inLine < range.start + range.length) {
                    format.merge(range.format);
                    start = qMax(start, from);
                    end = qMin(end, to);
                } else if (to <= offset) {
                    start = qMax(start, to);
                } else if (from > offset) {
                    end = qMin(end, from);
                }
            }
            *startOffset = start;
            *endOffset = end;
            const QFont font = format.font().resolve(view()->font());
            const QFontInfo drawn(font);
            const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush)
                ? format.foreground().color()
                : view()->palette().color(QPalette::Text);
            return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;font-style:%4;color:rgb(%5,%6,%7);")
                .arg(drawn.family())
                .arg(drawn.pointSizeF())
                .arg(int(font.weight()))
                .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue());
        }
        *startOffset = offset;
        *endOffset = offset + 1;
        return QString();
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (view()->isReadOnly())
            return;
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(bounded(startOffset));
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

private:
    View *view() const { return static_cast<View *>(widget()); }
    int bounded(int offset) const { return qBound(0, offset, characterCount()); }
    QTextCursor at(int offset) const
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(offset));
        return cursor;
    }

    // The character's place in the view's viewport, in the toolkit's units.
    QRect placeInView(int offset) const
    {
        QTextCursor cursor = at(offset);
        const QRect before = view()->cursorRect(cursor).translated(0, rowsBeyond(cursor.block()));
        QTextCursor next = cursor;
        int width = 0;
        if (next.movePosition(QTextCursor::NextCharacter) && next.block() == cursor.block()) {
            const QRect after = view()->cursorRect(next);
            if (after.top() == before.top())
                width = after.left() - before.left();
        }
        int left = before.left();
        if (width < 0) {
            left += width;
            width = -width;
        }
        if (width == 0) {
            const QString character = text(offset, next.position() > offset ? next.position() : offset + 1);
            width = view()->fontMetrics().horizontalAdvance(
                character.isEmpty() || character == QLatin1String("\n") ? QStringLiteral(" ") : character);
        }
        return QRect(left, before.top(), qMax(1, width), before.height());
    }

    // How far a line stands from where the view's cursor places put it. A
    // plain text view counts its lines' places from the first it shows,
    // and stops counting a view's height above it and two below (the line
    // it stopped at stands for all beyond): beyond, the rows are counted as
    // the view counts them for its scroll bar, each as tall as its first
    // shown row. A rich text view places every line itself.
    int rowsBeyond(const QTextBlock &block) const
    {
        if constexpr (!std::is_same_v<View, QPlainTextEdit>) {
            Q_UNUSED(block);
            return 0;
        } else {
            const int told = view()->cursorRect(at(block.position())).top();
            const int height = view()->viewport()->height();
            if (told >= -height && told <= 2 * height)
                return 0;
            const QTextBlock top = view()->cursorForPosition(QPoint(0, 0)).block();
            const QTextLayout *shown = top.layout();
            if (!top.isValid() || !shown || shown->lineCount() == 0)
                return 0;
            const int topRow = view()->cursorRect(at(top.position())).top();
            const qreal row = shown->lineAt(0).height();
            return topRow + qRound((block.firstLineNumber() - top.firstLineNumber()) * row) - told;
        }
    }
};

// Where a check box's caption stands (see captionBeside): the picture it
// is drawn in, and its row there.
const char *const kCaptionIn = "hoardlinCaptionIn";
const char *const kCaptionPlace = "hoardlinCaptionPlace";

// A check box read as the toolkit reads one, but for its place, which
// holds its caption drawn beside it.
class CaptionedBoxInterface : public QAccessibleWidget {
public:
    explicit CaptionedBoxInterface(QCheckBox *box)
        : QAccessibleWidget(box, QAccessible::CheckBox)
    {
    }

    QRect rect() const override
    {
        QRect place = QAccessibleWidget::rect();
        const auto *caption = qobject_cast<const QWidget *>(box()->property(kCaptionIn).value<QObject *>());
        if (caption && caption->isVisible()) {
            const QRect row = box()->property(kCaptionPlace).toRect();
            place |= QRect(caption->mapToGlobal(row.topLeft()), row.size());
        }
        return place;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = box()->checkState() == Qt::Checked;
        s.checkStateMixed = box()->checkState() == Qt::PartiallyChecked;
        s.pressed = box()->isDown();
        return s;
    }

    QStringList actionNames() const override { return QStringList{toggleAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == toggleAction() || action == pressAction())
            box()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QCheckBox *box() const { return static_cast<QCheckBox *>(widget()); }
};

// A click on a caption drawn beside its box (see captionBeside) clicks the
// box: pressed and let go in the caption's row.
class CaptionClicks : public QObject {
public:
    CaptionClicks(QCheckBox *box, QWidget *caption, const QRect &place)
        : QObject(caption)
        , m_box(box)
        , m_place(place)
    {
        caption->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (isBeingTakenApart(watched) || !m_box)
            return false;
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool inRow = mouse->button() == Qt::LeftButton && m_place.contains(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = inRow;
            return inRow;
        }
        const bool click = m_pressed && inRow;
        m_pressed = false;
        if (click && m_box->isEnabled())
            m_box->click();
        return click;
    }

private:
    QPointer<QCheckBox> m_box;
    QRect m_place;
    bool m_pressed = false;
};

// The one factory through which every reading of readAs() is made, and
// every text view's.
QAccessibleInterface *readingOf(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const int given = widget->property(kReadAs).toInt();
    if (auto *box = qobject_cast<QCheckBox *>(widget); box && box->property(kCaptionIn).isValid())
        return new CaptionedBoxInterface(box);
    if (given <= 0) {
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            return new TextViewInterface<QPlainTextEdit>(plain);
        if (auto *rich = qobject_cast<QTextEdit *>(widget))
            return new TextViewInterface<QTextEdit>(rich);
        return nullptr;
    }
    switch (ReadAs(given - 1)) {
    case ReadAs::Window:
        return new QAccessibleWidget(widget, QAccessible::Window);
    case ReadAs::Label:
        return new ShownOnlyInterface(widget, QAccessible::StaticText);
    case ReadAs::Picture:
        return new ShownOnlyInterface(widget, QAccessible::Graphic);
    case ReadAs::Link:
        if (auto *label = qobject_cast<QLabel *>(widget))
            return new LinkInterface(label);
        return nullptr;
    case ReadAs::Combo:
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return new ComboInterface(combo);
        return nullptr;
    }
    return nullptr;
}

// Once a program, before the first reading is asked for.
void installReadings()
{
    static const bool installed = [] {
        QAccessible::installFactory(readingOf);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void readAs(QWidget *widget, ReadAs kind, const QString &name)
{
    installReadings();
    widget->setProperty(kReadAs, int(kind) + 1);
    if (!name.isEmpty())
        widget->setAccessibleName(name);
}

void captionBeside(QCheckBox *box, QWidget *caption, const QRect &place)
{
    installReadings();
    box->setProperty(kCaptionIn, QVariant::fromValue<QObject *>(caption));
    box->setProperty(kCaptionPlace, place);
    new CaptionClicks(box, caption, place);
}

void nameTabsForScreenReaders(QTabWidget *tabs)
{
    static const QRegularExpression placingBlanks(QStringLiteral(" {2,}"));
    for (int i = 0; i < tabs->count(); ++i)
        tabs->tabBar()->setAccessibleTabName(i, tabs->tabText(i).trimmed().replace(placingBlanks, QStringLiteral(", ")));
}

QString spokenText(const QString &shown)
{
    static const QRegularExpression bullet(QStringLiteral("^[\\s\u2022]+"));
    QStringList lines;
    for (QString line : shown.split(QLatin1Char('\n'))) {
        line = line.remove(bullet).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString rowTitle(const QString &row)
{
    QString title = row;
    if (title.startsWith(QChar(0x2022)))
        title.remove(0, 1);
    const qsizetype bar = title.indexOf(QLatin1String(" | "));
    if (bar >= 0)
        title.truncate(bar);
    return title.trimmed();
}

namespace {

// Lets a field take a focus given by the keyboard as if given otherwise,
// which selects nothing; the toolkit tells the focus once the field has
// taken it, and the text is selected after that.
class SelectAfterFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || isBeingTakenApart(watched))
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!field)
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &plain);
        QMetaObject::invokeMethod(
            field,
            [field = QPointer<QLineEdit>(field)] {
                if (field && field->hasFocus() && !field->hasSelectedText())
                    field->selectAll();
            },
            Qt::QueuedConnection);
        return true;
    }
};

} // namespace

void tellFocusBeforeSelection(QLineEdit *field)
{
    field->installEventFilter(new SelectAfterFocus(field));
}

} // namespace hoardlin
