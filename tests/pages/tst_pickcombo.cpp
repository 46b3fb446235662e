// The combos pick a row only when the user picks one: through real mouse,
// wheel, key and focus events.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include "ScreenReaderListening.h"
#include "pages/CatalogueCombo.h"

using namespace hoardlin;

// Each slot builds its own window around a fresh CatalogueCombo, so the slots share no state and
// can run in any order.
class TestPickCombo : public QObject {
    Q_OBJECT
private slots:
    // The rows only choose a branch of the single test body and give the row it must report; the
    // body reads nothing else from them.
    void picksOnlyOnARealPick_data();
    void picksOnlyOnARealPick();
    void aReaderMeetsTheRowsOnlyInTheOpenList();
};

namespace {

// Sends one downward wheel notch (an angle delta of -120, no pixel delta, no buttons or modifiers)
// at the widget's centre. It goes straight to the widget through sendEvent, so it arrives whether
// or not the widget has focus.
void turnWheel(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

// "how" picks the branch that drives the combo; "picked" is the row that the single activated
// signal must carry, or -1 when no signal may fire at all.
void TestPickCombo::picksOnlyOnARealPick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("picked"); // the row picked, or -1
    QTest::newRow("wheel over the unfocused combo") << "wheel unfocused" << -1;
    QTest::newRow("a row typed, the field left") << "type and leave" << -1;
    QTest::newRow("a row typed, then Enter") << "type and enter" << -1;
    QTest::newRow("a row clicked in the list") << "list mouse" << 3;
    QTest::newRow("a row chosen in the list by keys") << "list keys" << 1;
    QTest::newRow("arrow key in the focused combo") << "arrow" << 1;
    QTest::newRow("wheel over the focused combo") << "wheel focused" << 1;
}

void TestPickCombo::picksOnlyOnARealPick()
{
    QFETCH(QString, how);
    QFETCH(int, picked);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new CatalogueCombo(QStringLiteral("NES"), QStringLiteral("\u2022 "));
    // A second focusable widget, so that leaving the combo is a real focus change and not just
    // focus falling to nothing.
    auto *other = new QLineEdit;
    layout->addWidget(combo);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Focus changes and key clicks only take effect in the active window, so nothing below is
    // meaningful until it is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Row 2 is used as typed text below, and the list and key rows reach row 3, so the combo must
    // hold enough rows.
    QVERIFY(combo->count() > 5);
    const QString row = combo->itemText(2);
    // Only emissions of activated count as a pick; programmatic index changes made below do not
    // emit it.
    QSignalSpy picks(combo, &QComboBox::activated);

    // With no pick, the field is expected to keep the placeholder that the combo was built with,
    // unless a branch types over it.
    QString textAfter = QStringLiteral("\u2022 ");
    if (how == QLatin1String("wheel unfocused")) {
        // The wheel is turned over both the field and the combo while the line edit holds focus;
        // focus must stay there and no row may be picked.
        other->setFocus();
        turnWheel(combo->lineEdit());
        turnWheel(combo);
        QVERIFY(other->hasFocus());
    } else if (how.startsWith(QLatin1String("type"))) {
        combo->setFocus();
        combo->lineEdit()->selectAll();
        // Typing a row's exact text still must not count as a pick, either on leaving the field or
        // on pressing Enter.
        combo->lineEdit()->insert(row);
        if (how.endsWith(QLatin1String("enter")))
            QTest::keyClick(combo, Qt::Key_Return);
        other->setFocus();
        QTRY_VERIFY(!combo->hasFocus());
        // The typed text stays in the field even though no row was picked.
        textAfter = row;
    } else if (how.startsWith(QLatin1String("list"))) {
        combo->setFocus();
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        if (how.endsWith(QLatin1String("mouse"))) {
            // The row is scrolled into view first, because visualRect of a row outside the
            // viewport would not lie under a clickable point.
            const QModelIndex index = combo->model()->index(picked, 0);
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        } else {
            // Starting at row 0, one Down and then Return lands on row 1, the row this case
            // expects.
            list->setCurrentIndex(combo->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        }
        // The popup closing shows that the list took the choice before the spy is checked.
        QTRY_VERIFY(!list->isVisible());
    } else if (how == QLatin1String("arrow")) {
        // The index is set without a signal, so Down moves from row 0 to row 1, and that move is
        // the one pick counted.
        combo->setCurrentIndex(0);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
    } else {
        combo->setCurrentIndex(0);
        combo->setFocus();
        turnWheel(combo);
    }

    if (picked < 0) {
        QCOMPARE(picks.count(), 0);
        QCOMPARE(combo->currentText(), textAfter);
    } else {
        QCOMPARE(picks.count(), 1);
        // The first argument of the first emission is the picked row index.
        QCOMPARE(picks.first().first().toInt(), picked);
        QCOMPARE(combo->currentText(), combo->itemText(picked));
        // The picked row shows from its start.
        QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
    }
}

// A screen reader that reads the focused combo meets its name, its text and
// its field; its hundreds of rows only once the list is open, and it is told
// when the list comes and goes.
void TestPickCombo::aReaderMeetsTheRowsOnlyInTheOpenList()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new CatalogueCombo(QStringLiteral("NES"), QStringLiteral("\u2022 "));
    combo->setAccessibleName(QStringLiteral("Select your game"));
    layout->addWidget(combo);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    test::ScreenReaderListening reader;
    // ScreenReaderListening reports whether accessibility could be switched on; without it there
    // is no tree to inspect, so the test is skipped.
    if (!reader.active())
        QSKIP("accessibility cannot be turned on on this platform");
    combo->setFocus(Qt::BacktabFocusReason);
    // With over 500 rows, exposing them while the list is closed would flood the reader; the
    // checks below show they are hidden until it opens.
    QVERIFY(combo->count() > 500);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(combo);
    QVERIFY(face);
    // Counts ObjectReorder updates sent by the combo among all updates recorded so far. The count
    // is cumulative, so it should read 1 after opening and 2 after closing.
    const auto told = [combo] {
        int reorders = 0;
        for (const test::AccessibilityUpdate &u : std::as_const(test::ScreenReaderListening::updates()))
            reorders += u.from == combo && u.type == QAccessible::ObjectReorder;
        return reorders;
    };
    // Closed: the field alone, and nothing below it.
    QCOMPARE(face->childCount(), 1);
    // While closed, the only child is the line edit, at index 0, and it has no children of its
    // own.
    QAccessibleInterface *field = face->child(0);
    QVERIFY(field && field->object() == combo->lineEdit());
    QCOMPARE(face->indexOfChild(field), 0);
    QCOMPARE(field->childCount(), 0);
    QVERIFY(!face->state().expanded);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Select your game"));
    // The value is the combo's placeholder text, since no row has been picked.
    QCOMPARE(face->text(QAccessible::Value), QStringLiteral("\u2022 "));

    // Open: the list with every row, then the field.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(told(), 1);
    QCOMPARE(face->childCount(), 2);
    // When open, the list takes index 0 and the field moves to index 1.
    QAccessibleInterface *list = face->child(0);
    QVERIFY(list && list->object() == combo->view());
    // The list exposes at least one child for each combo row.
    QVERIFY(list->childCount() >= combo->count());
    QCOMPARE(face->indexOfChild(list), 0);
    QCOMPARE(face->child(1)->object(), combo->lineEdit());
    QCOMPARE(face->indexOfChild(face->child(1)), 1);
    QVERIFY(face->state().expanded);

    combo->hidePopup();
    QTRY_VERIFY(!combo->view()->isVisible());
    // One more reorder for closing, and the child list falls back to the field alone.
    QCOMPARE(told(), 2);
    QCOMPARE(face->childCount(), 1);
    QCOMPARE(face->child(0)->object(), combo->lineEdit());
}

QTEST_MAIN(TestPickCombo)
#include "tst_pickcombo.moc"
