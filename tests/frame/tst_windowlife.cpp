// A window taken apart: what its parts tell as they go reaches the
// program-wide watchers, which leave it alone.
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>

#include "FrameTestSupport.h"
#include "frame/Frame.h"
#include "frame/PlatformWindow.h"
#include "pages/FocusRing.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"

using namespace hoardlin;

class TestWindowLife : public QObject {
    Q_OBJECT
private slots:
    void aFocusSentIntoAPageThatGoesIsLeftAlone();
};

namespace {

// The focus events that reach a widget, by their reason.
class FocusSpy : public QObject {
public:
    QList<Qt::FocusReason> reasons;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            reasons.append(static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
};

} // namespace

// While the console window is destroyed, the optional information field of
// a page tells of its focus as a part before it goes (as a focused button
// does while its question goes): the focus band does not follow it into the
// half-gone window, nor does the field's own watcher tell it over again.
void TestWindowLife::aFocusSentIntoAPageThatGoesIsLeftAlone()
{
    test::FrameOnFreshData bench;
    QVERIFY2(bench.ready, qPrintable(bench.error));
    bench.frame->start();
    QPointer<PlatformWindow> window = bench.frame->hoardlin();
    QVERIFY(window);
    window->tabs()->setCurrentIndex(1);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    PlatformPage *page = window->windowPages()->page(QStringLiteral("NES"));
    QVERIFY(page);
    QPointer<QLineEdit> field = page->findChild<QLineEdit *>(QStringLiteral("Text1(0)"));
    QVERIFY(field);
    // A part beside the field that goes before it.
    QWidget *goesFirst = nullptr;
    for (QObject *part : field->parent()->children()) {
        if (part == field)
            break;
        if (part->isWidgetType()) {
            goesFirst = static_cast<QWidget *>(part);
            break;
        }
    }
    QVERIFY(goesFirst);
    FocusSpy spy;
    field->installEventFilter(&spy);

    bool sent = false;
    bool followed = true;
    connect(goesFirst, &QObject::destroyed, this, [&] {
        if (!field)
            return;
        sent = true;
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &in);
        const FocusRing *ring = FocusRing::of(field);
        followed = ring && ring->target() == field;
        field->removeEventFilter(&spy);
    });
    delete window.data();

    QVERIFY(sent);
    QVERIFY(!followed);
    // Only the focus sent, as it was sent.
    QCOMPARE(spy.reasons, QList<Qt::FocusReason>{Qt::TabFocusReason});
}

QTEST_MAIN(TestWindowLife)
#include "tst_windowlife.moc"
