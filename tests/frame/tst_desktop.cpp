#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QPointer>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include "FrameTestSupport.h"
#include "ScreenReaderListening.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/AboutWindow.h"
#include "frame/Frame.h"
#include "frame/LaunchCounters.h"
#include "frame/MusicPlayer.h"
#include "frame/PlatformWindow.h"
#include "frame/WebPageView.h"
#include "pages/Accessible.h"
#include "pages/ButtonLook.h"
#include "pages/FeedbackTimer.h"
#include "pages/FocusRing.h"
#include "pages/PlatformPage.h"
#include "pages/ViewColouring.h"
#include "pages/WindowHost.h"
#include "pages/WindowPages.h"
#include "platform/DataFolder.h"

using namespace hoardlin;

namespace {

// Colour schemes as desktops set them: Qt's own light one, and the dark
// ones of KDE (Breeze Dark) and GNOME (Adwaita dark).
QPalette scheme(const QString &name)
{
    if (name == QLatin1String("light"))
        return QPalette(QColor(0xEF, 0xEF, 0xEF));
    const bool breeze = name == QLatin1String("Breeze Dark");
    const QColor window = breeze ? QColor(0x31, 0x36, 0x3B) : QColor(0x35, 0x35, 0x35);
    const QColor base = breeze ? QColor(0x23, 0x26, 0x29) : QColor(0x2D, 0x2D, 0x2D);
    const QColor text = breeze ? QColor(0xEF, 0xF0, 0xF1) : QColor(0xEE, 0xEE, 0xEC);
    const QColor highlight = breeze ? QColor(0x3D, 0xAE, 0xE9) : QColor(0x15, 0x53, 0x9E);
    QPalette p(window);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::ToolTipBase})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                                     QPalette::BrightText, QPalette::HighlightedText})
        p.setColor(role, text);
    p.setColor(QPalette::Highlight, highlight);
    return p;
}

// The colour most of an image shows, and the one that stands out most from it.
std::pair<QColor, QColor> backAndMostDistinct(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    }
    QColor distinct(back);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrastRatio(QColor(it.key()), QColor(back)) > contrastRatio(distinct, QColor(back)))
            distinct = QColor(it.key());
    }
    return {QColor(back), distinct};
}

// What stands behind a widget that paints no back of its own.
QColor backdropOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return {};
}

QString describe(const QWidget *widget)
{
    QString path;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (!w->objectName().isEmpty()) {
            path = w->objectName() + (path.isEmpty() ? QString() : QStringLiteral("/") + path);
            if (w != widget)
                break;
        }
    }
    return widget->window()->objectName() + QStringLiteral(": ") + path + QStringLiteral(" (")
        + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(')');
}

// A tab strip is named by the tab control it belongs to.
QString focusName(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    if (qobject_cast<const QTabBar *>(widget))
        return widget->parentWidget()->objectName() + QStringLiteral(" tabs");
    return widget->objectName();
}

bool hasLetterOrDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void textStandsOutInEveryScheme_data();
    void textStandsOutInEveryScheme();
    void focusShowsPlainly_data();
    void focusShowsPlainly();
    void tabWalksAPage_data();
    void tabWalksAPage();
    void tabWalksTheAmiiboWindow();
    void screenReadersNameEveryControl();
    void conditionWordsReadInEveryScheme_data();
    void conditionWordsReadInEveryScheme();
    void loopSymbolStandsOut_data();
    void loopSymbolStandsOut();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void everyTabStopIsNamedAndDoesSomething();
    void escapeClosesAbout();
    void tabIntoOptionalInformationIsSpoken_data();
    void tabIntoOptionalInformationIsSpoken();
    void heldKeyAnswersNoQuestion_data();
    void heldKeyAnswersNoQuestion();

private:
    QWidget *shownWindow(QWidget *window)
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("%s is not active", qPrintable(window->objectName()));
        return window;
    }
    // Tabs (or Shift+Tabs) from the focused control and tells where the
    // focus went.
    QString step(bool back)
    {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        return focusName(QApplication::focusWidget());
    }
    void walk(QWidget *first, const QStringList &order);

    std::unique_ptr<test::FrameOnFreshData> m_bench;
    Frame *m_frame = nullptr;
    QPalette m_schemeBefore;
};

void TestDesktop::init()
{
    m_schemeBefore = QApplication::palette();
    m_bench = std::make_unique<test::FrameOnFreshData>();
    QVERIFY2(m_bench->ready, qPrintable(m_bench->error));
    m_frame = m_bench->frame.get();
}

void TestDesktop::cleanup()
{
    m_bench.reset();
    QApplication::setPalette(m_schemeBefore);
}

void TestDesktop::textStandsOutInEveryScheme_data()
{
    QTest::addColumn<QString>("schemeName");
    QTest::newRow("light") << "light";
    QTest::newRow("Breeze Dark") << "Breeze Dark";
    QTest::newRow("Adwaita dark") << "Adwaita dark";
}

// Every text the windows show, against what stands behind it: the colours a
// control paints its text in and on, or, for the program's own pictures and
// the help window's frame captions, a grab of them.
void TestDesktop::textStandsOutInEveryScheme()
{
    QFETCH(QString, schemeName);
    QApplication::setPalette(scheme(schemeName));
    m_frame->start();
    // The handheld mute box ticked shows its black caption.
    PlatformWindow *handheld = m_frame->handheld();
    handheld->findChild<QPushButton *>(QStringLiteral("chkMute"))->click();
    // The looks the program gives its buttons for a while: the feedback
    // green, the caution red, and back to the button face or silver.
    auto *button = m_frame->hoardlin()->findChild<QPushButton *>(QStringLiteral("Command1"));
    for (const QColor &look : {kFeedbackGreen, kCautionRed, buttonFaceColour(), kSilver}) {
        paintButton(button, look);
        QVERIFY2(contrastRatio(button->palette().color(QPalette::ButtonText), look) >= 4.5, qPrintable(look.name()));
    }
    // The program's own pictures with lettering: the logos and the condition
    // labels beside the boxes.
    QSet<QString> pictures = {QStringLiteral("logo(7)")};
    for (const PageSpec &spec : pageSpecs())
        pictures << spec.logo << spec.funFactsPicture << spec.labelPicture;

    QSet<QString> checked;
    // The splash's lettering stands on the splash's own picture, whatever
    // the scheme: judged against every pixel of the picture behind it.
    QWidget *splash = m_frame->splash();
    QVERIFY(splash);
    auto *splashPicture = splash->findChild<QLabel *>(QStringLiteral("Image1"));
    QVERIFY(splashPicture);
    for (QLabel *label : splash->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        const QRect place(splashPicture->mapFrom(splash, label->mapTo(splash, QPoint(0, 0))), label->size());
        const QImage behind = splashPicture->grab(place).toImage();
        const QColor text = label->palette().color(QPalette::WindowText);
        double worst = 21;
        for (int y = 0; y < behind.height(); ++y)
            for (int x = 0; x < behind.width(); ++x)
                worst = std::min(worst, contrastRatio(text, behind.pixelColor(x, y)));
        QVERIFY2(!behind.isNull() && worst >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 stands at %3:1").arg(describe(label), text.name()).arg(worst, 0, 'f', 2)));
        checked << label->objectName();
    }
    const QList<QWidget *> windows = {m_frame->hoardlin(), m_frame->handheld(), m_frame->about(), m_frame->amiibo()};
    for (QWidget *window : windows) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            QColor text;
            QColor back;
            if (auto *edit = qobject_cast<QAbstractScrollArea *>(w); edit && (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))) {
                text = edit->viewport()->palette().color(QPalette::Text);
                back = edit->viewport()->palette().color(QPalette::Base);
            } else if (qobject_cast<QLineEdit *>(w)) {
                text = w->palette().color(QPalette::Text);
                back = w->palette().color(QPalette::Base);
            } else if (qobject_cast<QPushButton *>(w) || qobject_cast<QComboBox *>(w)) {
                text = w->palette().color(QPalette::ButtonText);
                back = w->palette().color(QPalette::Button);
            } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
                // Its tick, drawn in the text colour on the box, stands out
                // as a mark must (3:1).
                QVERIFY2(contrastRatio(w->palette().color(QPalette::Text), w->palette().color(QPalette::Base)) >= 3,
                         qPrintable(describe(w)));
                if (box->text().isEmpty())
                    continue;
                text = w->palette().color(QPalette::WindowText);
                back = backdropOf(w);
            } else if (qobject_cast<QTabBar *>(w)) {
                text = w->palette().color(QPalette::WindowText);
                back = w->palette().color(QPalette::Window);
            } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
                text = w->palette().color(QPalette::WindowText);
                back = backdropOf(w);
            } else if (label && pictures.contains(w->objectName())) {
                std::tie(back, text) = backAndMostDistinct(label->grab().toImage());
            } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
                QStyleOptionGroupBox option;
                option.initFrom(frame);
                option.text = frame->title();
                option.subControls = QStyle::SC_GroupBoxLabel;
                const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                   QStyle::SC_GroupBoxLabel, frame);
                QVERIFY2(!title.isEmpty(), qPrintable(describe(w)));
                std::tie(back, text) = backAndMostDistinct(frame->grab(title).toImage());
            } else {
                continue;
            }
            checked << w->objectName();
            const double ratio = contrastRatio(text, back);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 stands at %4:1")
                                                  .arg(describe(w), text.name(), back.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
    }
    // The controls the schemes made unreadable are among those judged.
    QStringList judged = {QStringLiteral("FraAbout"), QStringLiteral("logo(7)"), QStringLiteral("txtAmiiboCount"),
                          QStringLiteral("cmdAmiibo"), QStringLiteral("txtSealed"), QStringLiteral("txtProgramName"),
                          QStringLiteral("lblProductName"), QStringLiteral("lblVersion"), QStringLiteral("lblWarning")};
    for (const PageSpec &spec : pageSpecs())
        judged << spec.view << spec.countBox << spec.combo << spec.info << spec.notesBox << spec.logo
               << spec.labelPicture << spec.print << spec.saveTo << spec.selectHelp;
    for (const QString &name : judged)
        QVERIFY2(checked.contains(name), qPrintable(name));
}

void TestDesktop::focusShowsPlainly_data()
{
    QTest::addColumn<QString>("schemeName");
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("control");
    for (const char *name : {"light", "Breeze Dark"}) {
        const QString s = QString::fromLatin1(name);
        QTest::addRow("%s: a condition box", name) << s << "Hoardlin" << "Check2";
        QTest::addRow("%s: a button", name) << s << "Hoardlin" << "Command1";
        QTest::addRow("%s: the window's tab strip", name) << s << "Handheld" << "SSTabMain(1) tabs";
        QTest::addRow("%s: a page's inner tab strip", name) << s << "Hoardlin" << "SSTab5 tabs";
        QTest::addRow("%s: a link", name) << s << "Hoardlin" << "lblDediredoAge(0)";
        QTest::addRow("%s: a button on the home picture", name) << s << "Handheld" << "chkAbout";
        QTest::addRow("%s: the amiibo box on its silver backdrop", name) << s << "Amiibo" << "chkAmiibo";
        QTest::addRow("%s: the donation picture", name) << s << "About" << "Image5";
    }
}

// The mark the focus leaves on the window: on every side of the control that
// lies inside the window, a band whose colour stands apart from what was
// there before by 3:1 or more.
void TestDesktop::focusShowsPlainly()
{
    QFETCH(QString, schemeName);
    QFETCH(QString, windowName);
    QFETCH(QString, control);
    QApplication::setPalette(scheme(schemeName));
    m_frame->start();
    QWidget *window = nullptr;
    for (QWidget *w : {static_cast<QWidget *>(m_frame->hoardlin()), static_cast<QWidget *>(m_frame->handheld()),
                       static_cast<QWidget *>(m_frame->about()), static_cast<QWidget *>(m_frame->amiibo())}) {
        if (w->objectName() == windowName)
            window = w;
    }
    QVERIFY(window);
    QWidget *target = nullptr;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (focusName(w) == control)
            target = w;
    }
    QVERIFY2(target, qPrintable(control));
    test::bringForward(target);
    if (auto *bar = qobject_cast<QTabBar *>(target))
        bar->setCurrentIndex(1);
    shownWindow(window);

    QVERIFY(target->isVisible());
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const QImage before = window->grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    FocusRing *ring = FocusRing::of(target);
    QVERIFY(ring && ring->isVisible());
    QCOMPARE(ring->target(), target);
    const QImage after = window->grab().toImage();

    // The control itself, or the current tab of a strip.
    QRect inner = target->rect();
    if (auto *bar = qobject_cast<QTabBar *>(target))
        inner = bar->tabRect(bar->currentIndex());
    inner.translate(target->mapTo(window, QPoint(0, 0)));
    QCOMPARE(ring->targetRect(), inner);
    const QPoint middle = inner.center();
    struct Side {
        const char *name;
        QPoint first; // the band's pixel next to the control
        QPoint outward;
    };
    const QList<Side> sides = {{"left", {inner.left() - 1, middle.y()}, {-1, 0}},
                               {"right", {inner.right() + 1, middle.y()}, {1, 0}},
                               {"top", {middle.x(), inner.top() - 1}, {0, -1}},
                               {"bottom", {middle.x(), inner.bottom() + 1}, {0, 1}}};
    int shown = 0;
    for (const Side &side : sides) {
        double best = 1;
        for (int i = 0; i < FocusRing::kWidth; ++i) {
            const QPoint at = side.first + side.outward * i;
            if (!before.rect().contains(at))
                continue;
            best = std::max(best, contrastRatio(before.pixelColor(at), after.pixelColor(at)));
        }
        if (!before.rect().contains(side.first))
            continue;
        ++shown;
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1 side stands at %2:1").arg(QLatin1String(side.name)).arg(best)));
    }
    QVERIFY(shown >= 2);

    // A click takes the mark away (a right click, which sets nothing off).
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(2, 2));
    QVERIFY(!ring->isVisible());
}

void TestDesktop::tabWalksAPage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("backTabsInFront");
    for (const PageSpec &spec : pageSpecs()) {
        QTest::addRow("%s, first tabs in front", qPrintable(spec.code)) << spec.code << false;
        QTest::addRow("%s, Resources and the notes in front", qPrintable(spec.code)) << spec.code << true;
    }
}

// Tab walks every control of a page in the order of its places, from the
// game combo to Save To Phone / PC, out of the text boxes as out of the
// others, and Shift+Tab walks it back; the texts stay as they were.
void TestDesktop::tabWalksAPage()
{
    QFETCH(QString, code);
    QFETCH(bool, backTabsInFront);
    const PageSpec &spec = *pageSpec(code);
    const QByteArray list = "Alpha | * Sealed *\r\nBeta\twith a tab | Cart Only\r\n";
    QVERIFY(test::writeBytes(dataFilePath(spec.collectionFile()), list));
    QVERIFY(test::writeBytes(dataFilePath(spec.notesFile()), "A console\r\nTwo pads"));
    m_frame->start();
    PlatformWindow *window = m_frame->platformWindow(spec.window);
    PlatformPage *page = nullptr;
    for (PlatformPage *p : window->windowPages()->pages()) {
        if (p->spec().code == code)
            page = p;
    }
    QVERIFY(page);
    window->tabs()->setCurrentIndex(spec.tab);
    auto *editArea = page->findChild<QTabWidget *>(spec.editArea);
    auto *listArea = page->findChild<QTabWidget *>(spec.listArea);
    editArea->setCurrentIndex(backTabsInFront ? 1 : 0);
    listArea->setCurrentIndex(backTabsInFront ? 1 : 0);
    shownWindow(window);

    QStringList order = {spec.combo, spec.info, spec.selectHelp};
    for (const QString &box : spec.boxes)
        order << box;
    order << spec.addButton << spec.editArea + QStringLiteral(" tabs");
    if (backTabsInFront) {
        // The links, top to bottom.
        QList<QLabel *> links;
        for (QLabel *link : page->resourcesTab()->findChildren<QLabel *>()) {
            if (link->focusPolicy() & Qt::TabFocus)
                links << link;
        }
        QCOMPARE(links.size(), 5);
        std::sort(links.begin(), links.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
        for (QLabel *link : links)
            order << link->objectName();
        order << spec.createBackup << spec.restoreBackup << spec.listArea + QStringLiteral(" tabs") << spec.notesBox
              << spec.saveNotes;
    } else {
        order << spec.customEditHelp << spec.listArea + QStringLiteral(" tabs") << spec.view << spec.countBox
              << spec.saveList;
    }
    order << spec.print << spec.saveTo << window->tabs()->objectName() + QStringLiteral(" tabs")
          << spec.selectArea + QStringLiteral(" tabs") << spec.combo;

    const QString viewText = page->collectionView()->toPlainText();
    const QString notesText = page->accessoriesText()->toPlainText();
    QVERIFY(viewText.contains(QLatin1String("Beta\twith a tab")));
    walk(page->catalogueCombo(), order);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page->collectionView()->toPlainText(), viewText);
    QCOMPARE(page->accessoriesText()->toPlainText(), notesText);
    QVERIFY(!page->viewHoldsUnsavedText());
    QVERIFY(!page->notesHoldUnsavedText());
}

// Walks `order` forwards with Tab from `first`, then back with Shift+Tab.
void TestDesktop::walk(QWidget *first, const QStringList &order)
{
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(focusName(QApplication::focusWidget()), order.first());
    for (qsizetype i = 1; i < order.size(); ++i)
        QCOMPARE(step(false), order.at(i));
    for (qsizetype i = order.size() - 2; i >= 0; --i)
        QCOMPARE(step(true), order.at(i));
}

void TestDesktop::tabWalksTheAmiiboWindow()
{
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("Amiibo.txt")), "Mario | \r\nLink\tand a tab | * Sealed *\r\n"));
    m_frame->start();
    AmiiboWindow *amiibo = m_frame->amiibo();
    shownWindow(amiibo);
    auto *view = amiibo->findChild<QPlainTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
    const QString viewText = view->toPlainText();
    QVERIFY(viewText.contains(QLatin1String("Link\tand a tab")));
    // The disabled backdrop of the sealed box takes no focus.
    walk(amiibo->findChild<QWidget *>(QStringLiteral("ComboAmiibo")),
         {"ComboAmiibo", "txtAmiibo", "cmdAmiibo", "txtSealed", "chkAmiibo", "RichTextBoxAmiibo", "txtAmiiboCount",
          "cmdAmiibo2", "cmdAmiiboBAK", "cmdAmiiboRES", "cmdAmiiboPrint", "cmdAmiiboSave", "ComboAmiibo"});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(view->toPlainText(), viewText);
    QVERIFY(!amiibo->viewHoldsUnsavedText());
}

// Every window's tree, as a screen reader walks it: each control that takes
// the focus or shows something has a name that says what it is, without
// blanks at its ends, and the controls below have the names and roles given.
void TestDesktop::screenReadersNameEveryControl()
{
    m_frame->start();
    // The clock and the counters as they show from the first tick on.
    m_frame->hoardlin()->ClockTick();
    m_frame->handheld()->ClockTick();
    struct Expected {
        QAccessible::Role role;
        QString name;
    };
    // Window, control: role and name.
    QHash<QString, Expected> expected;
    const auto expect = [&expected](const QString &window, const QString &control, QAccessible::Role role,
                                    const QString &name) { expected.insert(window + QLatin1Char('/') + control, {role, name}); };
    for (const PageSpec &spec : pageSpecs()) {
        const QString window = spec.isConsole() ? QStringLiteral("Hoardlin") : QStringLiteral("Handheld");
        expect(window, spec.combo, QAccessible::ComboBox, QStringLiteral("Select your game"));
        expect(window, spec.info, QAccessible::EditableText, QStringLiteral("Optional information"));
        expect(window, spec.view, QAccessible::EditableText, QStringLiteral("Your %1 games").arg(spec.name));
        expect(window, spec.countBox, QAccessible::EditableText, QStringLiteral("Total %1 games").arg(spec.name));
        expect(window, spec.notesBox, QAccessible::EditableText, QStringLiteral("%1 systems and accessories").arg(spec.name));
        expect(window, spec.logo, QAccessible::Graphic, spec.name + QStringLiteral(" logo"));
        expect(window, spec.funFactsPicture, QAccessible::Graphic, spec.name + QStringLiteral(" logo"));
        expect(window, spec.pictureBox, QAccessible::Graphic, QStringLiteral("Box art preview"));
        expect(window, spec.labelPicture, QAccessible::Graphic, spec.labelLines().join(QStringLiteral(", ")));
        expect(window, spec.addButton, QAccessible::Button, QStringLiteral("Add To Collection"));
        expect(window, spec.feedbackBar, QAccessible::ProgressBar, QStringLiteral("Progress"));
    }
    for (const QString &window : {QStringLiteral("Hoardlin"), QStringLiteral("Handheld")}) {
        const bool consoles = window == QLatin1String("Hoardlin");
        expect(window, consoles ? QStringLiteral("Command13") : QStringLiteral("chkMinus"), QAccessible::Button,
               QStringLiteral("Volume down"));
        expect(window, consoles ? QStringLiteral("Command14") : QStringLiteral("chkPlus"), QAccessible::Button,
               QStringLiteral("Volume up"));
        // A button that stays pressed is read as the box it is.
        expect(window, QStringLiteral("chkLoop"), QAccessible::CheckBox, QStringLiteral("Play the track again and again"));
        expect(window, consoles ? QStringLiteral("Combo2") : QStringLiteral("ComboHmusic"), QAccessible::ComboBox,
               QStringLiteral("Music"));
        expect(window, consoles ? QStringLiteral("Image4") : QStringLiteral("ImageHhoardlin"), QAccessible::Graphic,
               consoles ? QStringLiteral("Dediredo Hoardlin - Consoles") : QStringLiteral("Dediredo Hoardlin - Handhelds"));
        expect(window, QStringLiteral("lblDediredoAge(0)"), QAccessible::Link, QStringLiteral("Dediredo Life Forums"));
    }
    expect(QStringLiteral("Amiibo"), QStringLiteral("ComboAmiibo"), QAccessible::ComboBox, QStringLiteral("Select your amiibo"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("txtAmiibo"), QAccessible::EditableText, QStringLiteral("Optional information"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("txtSealed"), QAccessible::StaticText, QStringLiteral("Sealed"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("chkAmiibo"), QAccessible::CheckBox, QStringLiteral("Sealed"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("cmdNothing"), QAccessible::Button, QStringLiteral("Condition"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("RichTextBoxAmiibo"), QAccessible::EditableText, QStringLiteral("Your amiibo"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("txtAmiiboCount"), QAccessible::EditableText, QStringLiteral("Total amiibo"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("logo(7)"), QAccessible::Graphic, QStringLiteral("amiibo logo"));
    expect(QStringLiteral("Amiibo"), QStringLiteral("PictureAmiibo"), QAccessible::Graphic, QStringLiteral("Amiibo picture"));
    expect(QStringLiteral("About"), QStringLiteral("Image5"), QAccessible::Link, QStringLiteral("Donate"));
    expect(QStringLiteral("About"), QStringLiteral("txtProgramName"), QAccessible::EditableText,
           QStringLiteral("About Dediredo Hoardlin"));
    expect(QStringLiteral("frmSplash"), QStringLiteral("ProgressBar1"), QAccessible::ProgressBar, QStringLiteral("Loading"));
    // The music player's black box over the home picture is a picture.
    expect(QStringLiteral("Hoardlin"), QStringLiteral("txtTextEQ"), QAccessible::Graphic, QStringLiteral("Picture cover"));
    expect(QStringLiteral("Handheld"), QStringLiteral("txtText1"), QAccessible::Graphic, QStringLiteral("Picture cover"));

    const QSet<QAccessible::Role> controls = {QAccessible::Button, QAccessible::CheckBox, QAccessible::ComboBox,
                                              QAccessible::EditableText, QAccessible::StaticText, QAccessible::Graphic,
                                              QAccessible::ProgressBar, QAccessible::Link, QAccessible::PageTab,
                                              QAccessible::PageTabList, QAccessible::Grouping};
    QSet<QString> met;
    const QList<QWidget *> windows = {m_frame->splash(), m_frame->hoardlin(), m_frame->handheld(), m_frame->about(),
                                      m_frame->amiibo()};
    for (QWidget *window : windows) {
        QList<QAccessibleInterface *> todo = {QAccessible::queryAccessibleInterface(window)};
        while (!todo.isEmpty()) {
            QAccessibleInterface *node = todo.takeLast();
            QVERIFY(node && node->isValid());
            auto *widget = qobject_cast<QWidget *>(node->object());
            // Controls kept hidden (the launch dates a counter reads) are
            // never shown, nor are their children; the tabs not in front
            // are.
            if (widget && widget->isHidden() && !widget->isWindow()
                && !qobject_cast<QStackedWidget *>(widget->parentWidget()))
                continue;
            for (int i = 0; i < node->childCount(); ++i)
                todo << node->child(i);
            if (!widget || widget->isWindow())
                continue;
            // A control that hands its focus on (a tab control to its tab
            // strip) is read through the one that takes it.
            const bool takesFocus = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
                && node->role() != QAccessible::ScrollBar;
            if (!controls.contains(node->role()) && !takesFocus)
                continue;
            // A combo's list and field are read through the combo.
            if (qobject_cast<QComboBox *>(widget->parentWidget()) || node->role() == QAccessible::List)
                continue;
            const QString name = node->text(QAccessible::Name);
            const QString where = describe(widget) + QStringLiteral(" named \"") + name + QLatin1Char('"');
            QVERIFY2(hasLetterOrDigit(name), qPrintable(where));
            QVERIFY2(name == name.trimmed(), qPrintable(where));
            QVERIFY2(!name.contains(QLatin1String("---")) && !name.startsWith(QChar(0x2022)), qPrintable(where));
            const QString key = window->objectName() + QLatin1Char('/') + widget->objectName();
            if (const auto it = expected.constFind(key); it != expected.cend()) {
                QCOMPARE(node->role(), it->role);
                QCOMPARE(name, it->name);
                met.insert(key);
            }
            if (node->role() == QAccessible::Link) {
                QAccessibleActionInterface *actions = node->actionInterface();
                QVERIFY2(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                         qPrintable(where));
            }
            if (node->role() == QAccessible::PageTab)
                QVERIFY2(!name.contains(QLatin1String("  ")), qPrintable(where));
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(met.contains(it.key()), qPrintable(it.key() + QStringLiteral(" not reached")));

    // The cover box offers no text to read or to type into.
    for (const QString &cover : {QStringLiteral("txtTextEQ"), QStringLiteral("txtText1")}) {
        QWidget *box = nullptr;
        for (QWidget *window : {static_cast<QWidget *>(m_frame->hoardlin()), static_cast<QWidget *>(m_frame->handheld())})
            if (!box)
                box = window->findChild<QWidget *>(cover);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
        QVERIFY(!face->textInterface() && !face->editableTextInterface());
        QVERIFY(!face->state().editable);
        QVERIFY(face->text(QAccessible::Value).isEmpty());
    }
    // The moments the launch counters are worked out from are never shown
    // and never reached with Tab; a screen reader that finds them anyway is
    // told what they are.
    for (const LaunchDate &row : launchDateTable()) {
        const PageSpec &spec = *pageSpec(row.code);
        PlatformWindow *window = m_frame->platformWindow(spec.window);
        const auto *launch = window->findChild<QLineEdit *>(row.launchBoxName);
        const auto *now = window->findChild<QLineEdit *>(row.nowBoxName);
        QVERIFY2(launch && now, qPrintable(row.code));
        for (const QLineEdit *box : {launch, now}) {
            QVERIFY2(box->isHidden() && box->focusPolicy() == Qt::NoFocus, qPrintable(box->objectName()));
            QVERIFY2(hasLetterOrDigit(QAccessible::queryAccessibleInterface(const_cast<QLineEdit *>(box))
                                          ->text(QAccessible::Name)),
                     qPrintable(box->objectName()));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLineEdit *>(launch))->text(QAccessible::Name),
                 spokenText(row.intro));
    }

    // A picked row names its picture by the row's title.
    PlatformWindow *consoles = m_frame->hoardlin();
    auto *combo = consoles->findChild<QComboBox *>(QStringLiteral("Combo1"));
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    const QString title = combo->itemText(0).mid(1).section(QStringLiteral(" | "), 0, 0).trimmed();
    QCOMPARE(QAccessible::queryAccessibleInterface(consoles->findChild<QLabel *>(QStringLiteral("PicBoxNES")))
                 ->text(QAccessible::Name),
             QStringLiteral("Box art of ") + title);
    // The combo's text is its value, not its name.
    QAccessibleInterface *comboFace = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(comboFace->text(QAccessible::Value), combo->currentText());
    QCOMPARE(comboFace->text(QAccessible::Name), QStringLiteral("Select your game"));
}

void TestDesktop::conditionWordsReadInEveryScheme_data()
{
    textStandsOutInEveryScheme_data();
}

// Every condition word, on every view it is coloured in, in every colour
// scheme: the colour it is drawn in against the back of the view it stands
// on, at 4.5:1 or more (bold text of about 8 points), in its own colour's
// family (the same hue).
void TestDesktop::conditionWordsReadInEveryScheme()
{
    QFETCH(QString, schemeName);
    QApplication::setPalette(scheme(schemeName));
    struct ViewUnderTest {
        QString window;
        QString view;
        QStringList words;
        QStringList boxes; // the condition box beside each word, as its legend
    };
    QList<ViewUnderTest> views;
    for (const PageSpec &spec : pageSpecs()) {
        const QStringList six = spec.viewWords();
        QByteArray file;
        for (const QString &word : six)
            file += "A game | " + word.toLatin1() + "\r\n";
        QVERIFY(test::writeBytes(dataFilePath(spec.collectionFile()), file));
        views.append({spec.isConsole() ? QStringLiteral("Hoardlin") : QStringLiteral("Handheld"), spec.view, six,
                      {spec.boxes[kOnly], spec.boxes[kManual], spec.boxes[kBoxOrCase], spec.boxes[kComplete],
                       QString(), spec.boxes[kSealed]}});
    }
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("Amiibo.txt")), "Mario | * Sealed *\r\n"));
    views.append({QStringLiteral("Amiibo"), QStringLiteral("RichTextBoxAmiibo"), {QStringLiteral("Sealed")},
                  {QStringLiteral("chkAmiibo")}});
    m_frame->start();
    // The colours the words are given, each with its family's hue.
    const QHash<QString, QColor> family = {{QStringLiteral("Only"), kWordRed},     {QStringLiteral("Manual"), kWordBlue},
                                           {QStringLiteral("Box"), kWordYellow},   {QStringLiteral("Case"), kWordYellow},
                                           {QStringLiteral("Complete"), kWordGreen}, {QStringLiteral("Sealed"), kWordOrange}};
    int judged = 0;
    for (const ViewUnderTest &v : views) {
        QWidget *window = v.window == QLatin1String("Hoardlin") ? static_cast<QWidget *>(m_frame->hoardlin())
            : v.window == QLatin1String("Handheld")             ? static_cast<QWidget *>(m_frame->handheld())
                                                                : static_cast<QWidget *>(m_frame->amiibo());
        auto *view = window->findChild<QPlainTextEdit *>(v.view);
        QVERIFY2(view, qPrintable(v.view));
        const QColor back = view->viewport()->palette().color(QPalette::Base);
        for (qsizetype w = 0; w < v.words.size(); ++w) {
            const QString &word = v.words.at(w);
            const QString last = word.section(QLatin1Char(' '), -1);
            if (!family.contains(last))
                continue; // the bar, bold alone
            const int at = int(view->toPlainText().indexOf(word));
            QVERIFY2(at >= 0, qPrintable(v.view + QLatin1Char(' ') + word));
            const QTextBlock block = view->document()->findBlock(at);
            QTextCharFormat shown;
            for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
                if (at - block.position() >= r.start && at - block.position() < r.start + r.length)
                    shown = r.format;
            }
            const QColor text = shown.foreground().color();
            const QString where = QStringLiteral("%1 %2: %3 on %4").arg(v.view, word, text.name(), back.name());
            QVERIFY2(shown.fontWeight() == QFont::Bold && shown.hasProperty(QTextFormat::ForegroundBrush), qPrintable(where));
            QVERIFY2(contrastRatio(text, back) >= 4.5,
                     qPrintable(where + QStringLiteral(" stands at %1:1").arg(contrastRatio(text, back), 0, 'f', 2)));
            QVERIFY2(qAbs(text.toHsl().hslHueF() - family.value(last).toHsl().hslHueF()) < 2.0 / 360, qPrintable(where));
            // The box beside the word shows it in the word's own shade, or in
            // a colour of its own that reads as well: never a colour the word
            // was taken away from (pure yellow or orange on a light view).
            auto *box = window->findChild<QCheckBox *>(v.boxes.at(w));
            QVERIFY2(box, qPrintable(v.boxes.at(w)));
            const QColor legend = box->palette().color(QPalette::Window);
            QVERIFY2(legend == text || contrastRatio(legend, back) >= 4.5,
                     qPrintable(where + QStringLiteral(", its box %1").arg(legend.name())));
            ++judged;
        }
    }
    QCOMPARE(judged, 14 * 5 + 1);
}

void TestDesktop::loopSymbolStandsOut_data()
{
    QTest::addColumn<QString>("schemeName");
    QTest::addColumn<bool>("handhelds");
    QTest::addColumn<bool>("looping");
    for (const char *name : {"light", "Breeze Dark", "Adwaita dark"}) {
        for (const bool handhelds : {false, true}) {
            for (const bool looping : {false, true})
                QTest::addRow("%s, %s, %s", name, handhelds ? "handhelds" : "consoles", looping ? "looping" : "not looping")
                    << QString::fromLatin1(name) << handhelds << looping;
        }
    }
}

// The loop button's infinity sign, as drawn, against the button's face
// around it: 3:1 or more, as a symbol needs.
void TestDesktop::loopSymbolStandsOut()
{
    QFETCH(QString, schemeName);
    QFETCH(bool, handhelds);
    QFETCH(bool, looping);
    QApplication::setPalette(scheme(schemeName));
    m_frame->start();
    PlatformWindow *window = handhelds ? m_frame->handheld() : m_frame->hoardlin();
    shownWindow(window);
    auto *loop = window->findChild<QPushButton *>(QStringLiteral("chkLoop"));
    QVERIFY(loop);
    if (looping)
        loop->click();
    QCOMPARE(loop->isChecked(), looping);
    // The middle of the button, where the sign stands, away from its edges.
    const QImage face = loop->grab().toImage();
    const QImage middle = face.copy(face.rect().adjusted(face.width() / 5, face.height() / 5, -face.width() / 5,
                                                         -face.height() / 5));
    const auto [back, sign] = backAndMostDistinct(middle);
    QVERIFY2(contrastRatio(sign, back) >= 3,
             qPrintable(QStringLiteral("%1 on %2 stands at %3:1").arg(sign.name(), back.name()).arg(contrastRatio(sign, back))));
    // The sign's strokes stand out whole, not a few pixels of a faint
    // outline: a sign drawn at the buttons' text size gives 7 to 15 such
    // pixels.
    int strong = 0;
    for (int y = 0; y < middle.height(); ++y)
        for (int x = 0; x < middle.width(); ++x)
            strong += contrastRatio(middle.pixelColor(x, y), back) >= 3 ? 1 : 0;
    QVERIFY2(strong >= 30, qPrintable(QString::number(strong)));
}

void TestDesktop::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("button");
    for (const auto &[keyName, key, modifiers] :
         {std::tuple{"Enter", int(Qt::Key_Return), int(Qt::NoModifier)},
          std::tuple{"keypad Enter", int(Qt::Key_Enter), int(Qt::KeypadModifier)}}) {
        QTest::addRow("%s on Add To Collection", keyName) << key << modifiers << "Command1";
        QTest::addRow("%s on Save Changes", keyName) << key << modifiers << pageSpec(QStringLiteral("GB"))->saveList;
        QTest::addRow("%s on the amiibo Add To Collection", keyName) << key << modifiers << "cmdAmiibo";
        QTest::addRow("%s on Help", keyName) << key << modifiers << "chkAbout";
        QTest::addRow("%s on the loop button", keyName) << key << modifiers << "chkLoop";
    }
}

// Enter and the keypad's Enter press the button that has the focus, once
// each, as Space does.
void TestDesktop::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, button);
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("GB.txt")), "Tetris\r\n"));
    m_frame->start();
    QWidget *window = button == QLatin1String("Command1") ? static_cast<QWidget *>(m_frame->hoardlin())
        : button == QLatin1String("cmdAmiibo")             ? static_cast<QWidget *>(m_frame->amiibo())
                                                           : static_cast<QWidget *>(m_frame->handheld());
    if (button == QLatin1String("Command1")) {
        m_frame->hoardlin()->tabs()->setCurrentIndex(1);
        window->findChild<QComboBox *>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("Excitebike"));
    } else if (button == pageSpec(QStringLiteral("GB"))->saveList) {
        m_frame->handheld()->tabs()->setCurrentIndex(1);
        auto *view = window->findChild<QPlainTextEdit *>(QStringLiteral("RichTextBoxGB"));
        QTest::keyClicks(view, "Kirby");
        QTest::keyClick(view, Qt::Key_Return);
    } else if (button == QLatin1String("cmdAmiibo")) {
        window->findChild<QComboBox *>(QStringLiteral("ComboAmiibo"))->setEditText(QStringLiteral("Link"));
    }
    shownWindow(window);
    auto *target = window->findChild<QPushButton *>(button);
    QVERIFY2(target, qPrintable(button));
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    if (button == QLatin1String("Command1")) {
        QCOMPARE(test::readBytes(dataFilePath(QStringLiteral("NES.txt"))), QByteArray("Excitebike\r\n"));
    } else if (button == pageSpec(QStringLiteral("GB"))->saveList) {
        QCOMPARE(test::readBytes(dataFilePath(QStringLiteral("GB.txt"))), QByteArray("Kirby\r\nTetris\r\n"));
    } else if (button == QLatin1String("cmdAmiibo")) {
        QCOMPARE(test::readBytes(dataFilePath(QStringLiteral("Amiibo.txt"))), QByteArray("Link | \r\n"));
    } else if (button == QLatin1String("chkAbout")) {
        QVERIFY(m_frame->about() && m_frame->about()->isVisible());
    } else {
        QVERIFY(target->isChecked());
        // Held down, the key presses once.
        QTest::keyPress(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::simulateEvent(target, true, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QVERIFY(!target->isChecked());
    }
    // Another key, or Enter with Ctrl, presses nothing.
    const QByteArray nes = test::readBytes(dataFilePath(QStringLiteral("NES.txt")));
    if (button == QLatin1String("Command1")) {
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_A);
        QCOMPARE(test::readBytes(dataFilePath(QStringLiteral("NES.txt"))), nes);
    }
}

// Every stop of the Tab chain of every window, with each of its tabs in
// front: the control has a name and a role for a screen reader, and it does
// something: no empty pane holds the focus.
void TestDesktop::everyTabStopIsNamedAndDoesSomething()
{
    m_frame->start();
    AboutWindow *about = m_frame->about();
    QVERIFY(about);
    struct Setting {
        QWidget *window;
        int tab;      // of a platform window; -1: none
        int backTabs; // the page's Resources and notes (1) or first tabs (0)
    };
    QList<Setting> settings;
    for (PlatformWindow *window : {m_frame->hoardlin(), m_frame->handheld()}) {
        for (int tab = 0; tab < window->tabs()->count(); ++tab) {
            settings.append({window, tab, 0});
            if (tab > 0) {
                settings.append({window, tab, 1});
                settings.append({window, tab, 2});
            }
        }
    }
    settings.append({about, -1, 0});
    settings.append({m_frame->amiibo(), -1, 0});
    for (const Setting &s : settings) {
        QString where = s.window->objectName();
        if (auto *platform = qobject_cast<PlatformWindow *>(s.window)) {
            platform->tabs()->setCurrentIndex(s.tab);
            where += QStringLiteral(" tab %1, inner tabs %2").arg(s.tab).arg(s.backTabs);
            if (s.tab > 0) {
                PlatformPage *page = platform->windowPages()->pages().at(s.tab - 1);
                page->findChild<QTabWidget *>(page->spec().editArea)->setCurrentIndex(qMin(s.backTabs, 1));
                page->findChild<QTabWidget *>(page->spec().listArea)->setCurrentIndex(s.backTabs);
            }
        }
        shownWindow(s.window);
        QWidget *first = s.window->nextInFocusChain();
        while (!(first->focusPolicy() & Qt::TabFocus) || !first->isVisibleTo(s.window) || !first->isEnabled())
            first = first->nextInFocusChain();
        first->setFocus(Qt::TabFocusReason);
        QWidget *start = QApplication::focusWidget();
        QVERIFY2(start, qPrintable(where));
        QSet<QWidget *> met;
        for (QWidget *stop = start; stop && !met.contains(stop);) {
            met.insert(stop);
            QVERIFY2(met.size() < 80, qPrintable(where));
            const QString at = where + QStringLiteral(": ") + describe(stop);
            // A combo's field is read through its combo.
            QWidget *control = stop;
            if (auto *combo = qobject_cast<QComboBox *>(stop->parentWidget()); combo && combo->lineEdit() == stop)
                control = combo;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(face && face->isValid(), qPrintable(at));
            QVERIFY2(hasLetterOrDigit(face->text(QAccessible::Name)), qPrintable(at));
            QVERIFY2(face->role() != QAccessible::NoRole && face->role() != QAccessible::Client, qPrintable(at));
            if (auto *pane = qobject_cast<QTextEdit *>(stop); pane && pane->isReadOnly())
                QVERIFY2(!pane->document()->isEmpty(), qPrintable(at + QStringLiteral(" is an empty pane")));
            QTest::keyClick(stop, Qt::Key_Tab);
            stop = QApplication::focusWidget();
        }
        QCOMPARE(QApplication::focusWidget(), start);
    }

    // A page of the help window that shows something is a stop of its own.
    const auto stops = [about] {
        QStringList names;
        QWidget *w = about;
        do {
            w = w->nextInFocusChain();
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(about))
                names << w->objectName();
        } while (w != about);
        return names;
    };
    QVERIFY(!stops().contains(QStringLiteral("WebBrowser2")));
    about->videoPage()->setPlainText(QStringLiteral("How to add a game"));
    QVERIFY(stops().contains(QStringLiteral("WebBrowser2")));
    QVERIFY(!stops().contains(QStringLiteral("WebBrowser5")));
    about->videoPage()->clear();
    QVERIFY(!stops().contains(QStringLiteral("WebBrowser2")));
}

void TestDesktop::escapeClosesAbout()
{
    m_frame->start();
    shownWindow(m_frame->hoardlin());
    QTest::mouseClick(m_frame->hoardlin()->findChild<QPushButton *>(QStringLiteral("cmdAbout")), Qt::LeftButton);
    QPointer<AboutWindow> about = m_frame->about();
    QVERIFY(about && about->isVisible());
    shownWindow(about);
    // From the about text, which takes typed keys.
    about->aboutText()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(about->aboutText(), Qt::Key_Escape);
    QVERIFY(!m_frame->about());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!about);
    QVERIFY(m_frame->hoardlin()->isVisible());
}

void TestDesktop::tabIntoOptionalInformationIsSpoken_data()
{
    QTest::addColumn<QString>("where"); // a page's code, or Amiibo
    QTest::newRow("NES") << "NES";
    QTest::newRow("Game Boy") << "GB";
    QTest::newRow("amiibo") << "Amiibo";
}

// Tab from the game combo into "Optional information": a screen reader is
// told of the focus before the caret and the selection, and so speaks the
// field; the field's text is still selected, as Tab leaves it in a field.
void TestDesktop::tabIntoOptionalInformationIsSpoken()
{
    QFETCH(QString, where);
    m_frame->start();
    QWidget *window = nullptr;
    QComboBox *combo = nullptr;
    QLineEdit *field = nullptr;
    if (where == QLatin1String("Amiibo")) {
        window = m_frame->amiibo();
        combo = window->findChild<QComboBox *>(QStringLiteral("ComboAmiibo"));
        field = window->findChild<QLineEdit *>(QStringLiteral("txtAmiibo"));
    } else {
        PlatformWindow *platform = m_frame->platformWindow(pageSpec(where)->window);
        PlatformPage *page = platform->windowPages()->page(where);
        platform->tabs()->setCurrentWidget(page);
        window = platform;
        combo = page->catalogueCombo();
        field = page->infoBox();
    }
    QVERIFY(combo && field);
    shownWindow(window);
    field->setText(QStringLiteral("boxed, no manual"));
    field->deselect();
    combo->setFocus(Qt::TabFocusReason);
    QVERIFY(combo->hasFocus());

    test::ScreenReaderListening reader;
    if (!reader.active())
        QSKIP("accessibility cannot be turned on on this platform");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field);
    QCoreApplication::processEvents();
    QList<QAccessible::Event> told;
    for (const test::AccessibilityUpdate &u : std::as_const(test::ScreenReaderListening::updates())) {
        if (u.from == field)
            told << u.type;
    }
    const qsizetype focus = told.indexOf(QAccessible::Focus);
    QVERIFY2(focus >= 0, "no focus was told");
    for (QAccessible::Event later : {QAccessible::TextCaretMoved, QAccessible::TextSelectionChanged}) {
        const qsizetype at = told.indexOf(later);
        QVERIFY2(at < 0 || at > focus, qPrintable(QStringLiteral("update 0x%1 came before the focus").arg(int(later), 0, 16)));
    }
    QCOMPARE(field->selectedText(), field->text());
}

void TestDesktop::heldKeyAnswersNoQuestion_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const auto &[keyName, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)},
                                       std::pair{"Space", int(Qt::Key_Space)}}) {
        QTest::addRow("%s held on Restore Backup", keyName) << "chkRestoreNES" << key;
        QTest::addRow("%s held on Create Backup", keyName) << "Command3" << key;
        QTest::addRow("%s held on the amiibo Restore Backup", keyName) << "cmdAmiiboRES" << key;
    }
}

// A key held down on a button that asks before it replaces lists or backups:
// the press opens the question once; the key's repeats, reaching the
// question, answer nothing, and neither does its release; the question
// stands with Cancel as the button a plain Enter presses, and the lists and
// backups are as they were. Repeats that reach the button once the question
// is gone do not ask again.
void TestDesktop::heldKeyAnswersNoQuestion()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    const bool amiibo = button == QLatin1String("cmdAmiiboRES");
    const QStringList files = amiibo ? QStringList{"Amiibo.txt", "Amiibobackup.txt"}
                                     : QStringList{"NES.txt", "NESstuff.txt", "NESbackup.txt", "NESstuffbackup.txt"};
    for (const QString &name : files)
        QVERIFY(test::writeBytes(dataFilePath(name), name.toLatin1() + " as it was\r\n"));
    m_frame->start();
    QWidget *window = amiibo ? static_cast<QWidget *>(m_frame->amiibo()) : static_cast<QWidget *>(m_frame->hoardlin());
    if (!amiibo)
        m_frame->hoardlin()->tabs()->setCurrentIndex(1);
    shownWindow(window);
    auto *target = window->findChild<QPushButton *>(button);
    QVERIFY2(target, qPrintable(button));
    test::bringForward(target);
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());

    // The real boxes, answered by a person who holds the key, then reads.
    setMessageBox(nullptr);
    const auto scripted = qScopeGuard([this] { setMessageBox(&m_bench->world.messages); });
    int asked = 0;
    bool stood = false;
    bool cancelIsDefault = false;
    QTimer person;
    connect(&person, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("met").toBool())
            return;
        box->setProperty("met", true);
        ++asked;
        cancelIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Cancel);
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != box)
            focus = box->defaultButton();
        for (int i = 0; i < 8; ++i) {
            QTest::simulateEvent(focus, false, key, modifiers, text, true);
            QTest::simulateEvent(focus, true, key, modifiers, text, true);
        }
        QTest::simulateEvent(focus, false, key, modifiers, text, false);
        QCoreApplication::processEvents();
        stood = box->isVisible() && QApplication::activeModalWidget() == box;
        if (box->isVisible())
            box->button(QMessageBox::Cancel)->click();
    });
    person.start(20);

    // The press, then (for Space, whose press is taken on its release) the
    // release; the question comes with either.
    QTest::keyPress(target, Qt::Key(key), modifiers);
    if (key == Qt::Key_Space)
        QTest::keyRelease(target, Qt::Key(key), modifiers);
    QTRY_COMPARE(asked, 1);
    QVERIFY(stood);
    QVERIFY(cancelIsDefault);
    // Repeats that still come once the question is gone press nothing.
    if (QPointer<QPushButton> still = window->findChild<QPushButton *>(button)) {
        for (int i = 0; i < 3; ++i)
            QTest::simulateEvent(still, true, key, modifiers, text, true);
        QTest::simulateEvent(still, false, key, modifiers, text, false);
    }
    QTest::qWait(100);
    QCOMPARE(asked, 1);
    for (const QString &name : files)
        QCOMPARE(test::readBytes(dataFilePath(name)), name.toLatin1() + " as it was\r\n");
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
