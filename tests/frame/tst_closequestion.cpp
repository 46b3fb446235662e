#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include "FrameTestSupport.h"
#include "ScreenReaderListening.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "frame/PlatformWindow.h"
#include "pages/AmiiboWindow.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/MessageBox.h"

using namespace hoardlin;

namespace {

// What a screen reader does with a box that shows: it reads every part of
// it, name, value, role and state.
int readAloud(QAccessibleInterface *face)
{
    if (!face || !face->isValid())
        return 0;
    int parts = 1;
    (void)face->text(QAccessible::Name);
    (void)face->text(QAccessible::Value);
    (void)face->text(QAccessible::Description);
    (void)face->role();
    (void)face->state();
    for (int i = 0; i < face->childCount(); ++i)
        parts += readAloud(face->child(i));
    return parts;
}

} // namespace

// The question a close asks while text typed is not saved, with a screen
// reader reading it and the close key held down: the key's repeats close the
// question (Cancel) and then ask the window to close again, many times over.
class TestCloseQuestion : public QObject {
    Q_OBJECT
private slots:
    void heldCloseKeyWhileAsked_data();
    void heldCloseKeyWhileAsked();
};

void TestCloseQuestion::heldCloseKeyWhileAsked_data()
{
    QTest::addColumn<QString>("where"); // a page's code, or Amiibo
    QTest::newRow("the console window") << "NES";
    QTest::newRow("the handheld window") << "GB";
    QTest::newRow("the amiibo window") << "Amiibo";
}

void TestCloseQuestion::heldCloseKeyWhileAsked()
{
    QFETCH(QString, where);
    test::FrameOnFreshData bench;
    QVERIFY2(bench.ready, qPrintable(bench.error));
    bench.startPastSplash();
    Frame *frame = bench.frame.get();
    QWidget *window = nullptr;
    QPlainTextEdit *view = nullptr;
    if (where == QLatin1String("Amiibo")) {
        frame->openAmiiboFrom(WindowKind::Consoles);
        window = frame->amiibo();
        view = window->findChild<QPlainTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
    } else {
        const PageSpec &spec = *pageSpec(where);
        if (spec.window == WindowKind::Handhelds)
            frame->switchFrom(WindowKind::Consoles);
        PlatformWindow *platform = frame->platformWindow(spec.window);
        PlatformPage *page = platform->windowPages()->page(where);
        platform->tabs()->setCurrentWidget(page);
        window = platform;
        view = page->collectionView();
    }
    QVERIFY(window && view);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Text typed and not saved, the view reached with the keyboard.
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(view, QStringLiteral("typed, not saved"));
    QVERIFY(view->toPlainText().contains(QLatin1String("typed, not saved")));

    test::ScreenReaderListening reader;
    if (!reader.active())
        QSKIP("accessibility cannot be turned on on this platform");
    setMessageBox(nullptr);
    const auto scripted = qScopeGuard([&bench] { setMessageBox(&bench.world.messages); });

    // The held key: each repeat goes to the window in front, the question
    // while it stands (which closes it: Cancel), else the window, which asks
    // again. The reader reads each question, and the focus is on one of its
    // buttons, reached with Tab, as the close takes it away.
    constexpr int kRounds = 6;
    int asked = 0;
    int partsRead = 0;
    QPointer<QMessageBox> standing;
    QTimer held;
    connect(&held, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            if (box != standing) {
                standing = box;
                ++asked;
                // As on X11: the window system tells of the keyboard going
                // elsewhere only after the question has gone.
                // Only the deprecated call hands the focus to a hidden box
                // at once, as X11's late word does; asking the platform
                // (activateWindow) comes after the box has gone.
                connect(box, &QDialog::finished, box, [box] {
                    QT_WARNING_PUSH
                    QT_WARNING_DISABLE_DEPRECATED
                    QApplication::setActiveWindow(box);
                    QT_WARNING_POP
                });
            }
            partsRead += readAloud(QAccessible::queryAccessibleInterface(box));
            if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
                cancel->setFocus(Qt::TabFocusReason);
            QCoreApplication::postEvent(box, new QCloseEvent);
        } else if (asked < kRounds && window && window->isVisible()) {
            QCoreApplication::postEvent(window, new QCloseEvent);
        }
    });
    held.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(asked == kRounds && !QApplication::activeModalWidget(), 60000);
    held.stop();
    QCoreApplication::processEvents();
    QVERIFY(partsRead > kRounds);
    // Every question was answered Cancel: the window and the typing stay.
    QVERIFY(window && window->isVisible());
    QVERIFY(view->toPlainText().contains(QLatin1String("typed, not saved")));
}

QTEST_MAIN(TestCloseQuestion)
#include "tst_closequestion.moc"
