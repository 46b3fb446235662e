#include <QTemporaryDir>
#include <QScrollArea>
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "ConditionBoxes.h"
#include "FrameTestSupport.h"
#include "pages/ScreenFit.h"
#include "pages/Twips.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "pages/WindowHost.h"
#include "frame/Frame.h"
#include "frame/LaunchCounters.h"
#include "frame/MusicPlayer.h"
#include "pages/ProgramIcon.h"
#include "platform/DataFolder.h"

using namespace hoardlin;

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpLoadsEveryWindowHiddenThenTheSplash();
    void splashTicksHandOverToHoardlin();
    void userCloseOfAPlatformWindowEndsTheProgram_data();
    void userCloseOfAPlatformWindowEndsTheProgram();
    void aboutAndAmiiboCloseAlone();
    void reloadFromCodeLeavesTheOthers();
    void switchingKeepsThePlaceAndStopsOnlyTheMusicLeft();
    void helpStandsAtTheCallerAndStopsItsMusic();
    void windowFrames();
    void everyWindowCarriesTheProgramIcon();
    void pickedTextShowsFromItsStart_data();
    void pickedTextShowsFromItsStart();
    void clockAndCountersTick();
    void funFactsShowWhole_data();
    void screenReadersTellWindowsAndBoxesApart();
    void funFactsShowWhole();
    void windowsGrowWithTheDesktopsText_data();
    void windowsGrowWithTheDesktopsText();
    void windowsLieOnASmallScreen_data();
    void windowsLieOnASmallScreen();

private:
    void pastSplash()
    {
        m_bench->startPastSplash();
        QVERIFY(m_frame->hoardlin()->isVisible());
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    template <typename T = QPushButton> T *child(QWidget *window, const char *name)
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }

    std::unique_ptr<test::FrameOnFreshData> m_bench;
    test::FrameWorld *m_world = nullptr;
    Frame *m_frame = nullptr;
};

void TestWindows::init()
{
    m_bench = std::make_unique<test::FrameOnFreshData>();
    QVERIFY2(m_bench->ready, qPrintable(m_bench->error));
    m_world = &m_bench->world;
    m_frame = m_bench->frame.get();
}

void TestWindows::cleanup()
{
    m_bench.reset();
}

void TestWindows::startUpLoadsEveryWindowHiddenThenTheSplash()
{
    m_frame->start();
    QVERIFY(m_frame->hoardlin() && m_frame->handheld() && m_frame->about() && m_frame->amiibo());
    QVERIFY(!m_frame->hoardlin()->isVisible());
    QVERIFY(!m_frame->handheld()->isVisible());
    QVERIFY(!m_frame->about()->isVisible());
    QVERIFY(!m_frame->amiibo()->isVisible());
    SplashWindow *splash = m_frame->splash();
    QVERIFY(splash->isVisible());
    QVERIFY((splash->frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center()).manhattanLength()
            <= 2);
    QCOMPARE(child<QLabel>(splash, "lblVersion")->text(), QStringLiteral("Version 2.3.0"));
    QCOMPARE(child<QLabel>(splash, "lblProductName")->text(), QStringLiteral("Dediredo Hoardlin"));
    QCOMPARE(child<QLabel>(splash, "lblWarning")->text(), QStringLiteral("Loading....."));
    QCOMPARE(splash->timer()->interval(), 200);
    QVERIFY(splash->timer()->isActive());
    QCOMPARE(splash->progressBar()->value(), 0);
    // Closing it early would leave the program running with no window.
    QVERIFY(!splash->close());
    QVERIFY(splash->isVisible());
    // Both clocks are written from the loads on; neither ticks while its
    // window is hidden.
    for (PlatformWindow *w : {m_frame->hoardlin(), m_frame->handheld()}) {
        QCOMPARE(w->clockLabel()->text(), clockText(m_world->clock.now()));
        QVERIFY(!w->clockTimer()->isActive());
    }
}

void TestWindows::splashTicksHandOverToHoardlin()
{
    m_frame->start();
    SplashWindow *splash = m_frame->splash();
    QPointer<SplashWindow> watch(splash);
    for (int step = 1; step <= 9; ++step) {
        splash->Timer1Tick();
        QCOMPARE(splash->progressBar()->value(), step * 10);
        QVERIFY(splash->isVisible());
        QVERIFY(!m_frame->hoardlin()->isVisible());
    }
    QCOMPARE(splash->progressBar()->palette().color(QPalette::Highlight), QColor(0x40, 0x40, 0x40));
    QCOMPARE(splash->progressBar()->palette().color(QPalette::Base), QColor(Qt::white));
    splash->Timer1Tick();
    QVERIFY(!m_frame->splash());
    QVERIFY(!splash->isVisible());
    QVERIFY(!splash->timer()->isActive());
    QVERIFY(m_frame->hoardlin()->isVisible());
    QVERIFY(!m_frame->handheld()->isVisible());
    flushDeletes();
    QVERIFY(!watch);
}

void TestWindows::userCloseOfAPlatformWindowEndsTheProgram_data()
{
    QTest::addColumn<bool>("fromHandheld");
    QTest::newRow("Hoardlin, Handheld hidden") << false;
    QTest::newRow("Handheld, Hoardlin hidden") << true;
}

void TestWindows::userCloseOfAPlatformWindowEndsTheProgram()
{
    QFETCH(bool, fromHandheld);
    pastSplash();
    QSignalSpy ended(m_frame, &Frame::ended);
    m_frame->helpFrom(WindowKind::Consoles);
    if (fromHandheld)
        m_frame->switchFrom(WindowKind::Consoles);
    QList<QPointer<QWidget>> windows = {m_frame->hoardlin(), m_frame->handheld(), m_frame->about(), m_frame->amiibo()};
    PlatformWindow *closing = fromHandheld ? m_frame->handheld() : m_frame->hoardlin();
    QVERIFY(closing->isVisible());
    QVERIFY(closing->close());
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m_frame->hoardlin() && !m_frame->handheld() && !m_frame->about() && !m_frame->amiibo());
    flushDeletes();
    for (const QPointer<QWidget> &w : windows)
        QVERIFY(!w);
}

void TestWindows::aboutAndAmiiboCloseAlone()
{
    pastSplash();
    QSignalSpy ended(m_frame, &Frame::ended);

    QTest::mouseClick(child(m_frame->hoardlin(), "cmdAbout"), Qt::LeftButton);
    AboutWindow *about = m_frame->about();
    QVERIFY(about->isVisible());
    about->aboutText()->setPlainText(QStringLiteral("scribbled over"));
    QVERIFY(about->close());
    QVERIFY(!m_frame->about());
    QVERIFY(m_frame->hoardlin()->isVisible());
    flushDeletes();
    // Help again loads a fresh window with the stored text.
    QTest::mouseClick(child(m_frame->hoardlin(), "cmdAbout"), Qt::LeftButton);
    QVERIFY(m_frame->about() && m_frame->about()->isVisible());
    QCOMPARE(m_frame->about()->aboutText()->toPlainText(), AboutWindow::aboutTextContent());

    QTest::mouseClick(child(m_frame->hoardlin(), "cmdAmiiboHoardlin"), Qt::LeftButton);
    QPointer<AmiiboWindow> amiibo = m_frame->amiibo();
    QVERIFY(amiibo->isVisible());
    QVERIFY(amiibo->close());
    QVERIFY(!m_frame->amiibo());
    flushDeletes();
    QVERIFY(!amiibo);
    QVERIFY(m_frame->hoardlin()->isVisible());
    QVERIFY(m_frame->handheld());
    QCOMPARE(ended.count(), 0);

    // Reopened from the handheld window.
    m_frame->switchFrom(WindowKind::Consoles);
    QTest::mouseClick(child(m_frame->handheld(), "chkAmiibo"), Qt::LeftButton);
    QVERIFY(m_frame->amiibo() && m_frame->amiibo()->isVisible());
    QVERIFY(!child(m_frame->handheld(), "chkAmiibo")->isChecked());
}

void TestWindows::reloadFromCodeLeavesTheOthers()
{
    pastSplash();
    QSignalSpy ended(m_frame, &Frame::ended);
    m_frame->switchFrom(WindowKind::Consoles);
    QPointer<PlatformWindow> oldHandheld = m_frame->handheld();
    PlatformWindow *hoardlin = m_frame->hoardlin();
    AboutWindow *about = m_frame->about();
    AmiiboWindow *amiibo = m_frame->amiibo();

    windowHost()->reloadPlatformWindow(WindowKind::Handhelds, 3);
    QVERIFY(m_frame->handheld() && m_frame->handheld() != oldHandheld);
    QVERIFY(m_frame->handheld()->isVisible());
    QCOMPARE(m_frame->handheld()->tabs()->currentIndex(), 3);
    QCOMPARE(m_frame->handheld()->clockLabel()->text(), clockText(m_world->clock.now()));
    QCOMPARE(m_frame->hoardlin(), hoardlin);
    QCOMPARE(m_frame->about(), about);
    QCOMPARE(m_frame->amiibo(), amiibo);
    QCOMPARE(ended.count(), 0);
    flushDeletes();
    QVERIFY(!oldHandheld);

    PlatformWindow *handheld = m_frame->handheld();
    QPointer<AmiiboWindow> oldAmiibo = amiibo;
    windowHost()->reloadConsolesAndAmiibo();
    QVERIFY(m_frame->hoardlin() && m_frame->hoardlin() != hoardlin);
    QVERIFY(m_frame->hoardlin()->isVisible());
    QVERIFY(m_frame->amiibo() && m_frame->amiibo()->isVisible());
    QCOMPARE(m_frame->handheld(), handheld);
    QCOMPARE(ended.count(), 0);
    flushDeletes();
    QVERIFY(!oldAmiibo);
}

void TestWindows::switchingKeepsThePlaceAndStopsOnlyTheMusicLeft()
{
    pastSplash();
    PlatformWindow *hoardlin = m_frame->hoardlin();
    PlatformWindow *handheld = m_frame->handheld();
    hoardlin->music()->pickTrack(3);
    handheld->music()->player()->setVolume(70);
    handheld->music()->player()->setMuted(true);
    hoardlin->move(123, 77);

    QTest::mouseClick(child(hoardlin, "cmdHandheld"), Qt::LeftButton);
    QVERIFY(!hoardlin->isVisible());
    QVERIFY(handheld->isVisible());
    QCOMPARE(handheld->pos(), QPoint(123, 77));
    QVERIFY(hoardlin->music()->player()->source().isEmpty());
    QCOMPARE(handheld->music()->player()->volume(), 70);
    QVERIFY(handheld->music()->player()->isMuted());

    handheld->music()->pickTrack(1);
    handheld->move(40, 52);
    QTest::mouseClick(child(handheld, "chkConsole"), Qt::LeftButton);
    QVERIFY(!child(handheld, "chkConsole")->isChecked());
    QVERIFY(hoardlin->isVisible());
    QVERIFY(!handheld->isVisible());
    QCOMPARE(hoardlin->pos(), QPoint(40, 52));
    QVERIFY(handheld->music()->player()->source().isEmpty());
    QVERIFY(!handheld->music()->coverBox()->isHidden());
}

void TestWindows::helpStandsAtTheCallerAndStopsItsMusic()
{
    m_world->addPicture(QStringLiteral("main.jpg"), 30, 20);
    pastSplash();
    PlatformWindow *hoardlin = m_frame->hoardlin();
    hoardlin->music()->pickTrack(0);
    QVERIFY(hoardlin->music()->coverBox()->isHidden());
    hoardlin->move(60, 30);

    QPushButton *help = child(hoardlin, "cmdAbout");
    QCOMPARE(help->toolTip(), QStringLiteral("About / Help"));
    QCOMPARE(help->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseClick(help, Qt::LeftButton);
    AboutWindow *about = m_frame->about();
    QVERIFY(about->isVisible());
    QCOMPARE(about->pos(), QPoint(60, 30));
    QVERIFY(hoardlin->isVisible());
    QVERIFY(hoardlin->music()->player()->source().isEmpty());
    QVERIFY(!hoardlin->music()->coverBox()->isHidden());
    QCOMPARE(child<QLabel>(hoardlin, "Image4")->pixmap().size(), QSize(30, 20));

    // Help on the other window moves the open help window there.
    m_frame->switchFrom(WindowKind::Consoles);
    PlatformWindow *handheld = m_frame->handheld();
    handheld->move(200, 150);
    handheld->music()->pickTrack(2);
    QTest::mouseClick(child(handheld, "chkAbout"), Qt::LeftButton);
    QCOMPARE(m_frame->about(), about);
    QCOMPARE(about->pos(), QPoint(200, 150));
    QVERIFY(handheld->music()->player()->source().isEmpty());
}

void TestWindows::windowFrames()
{
    m_frame->start();
    struct Expect {
        PlatformWindow *window;
        const char *name, *caption, *tabs, *switchName, *switchCaption, *amiibo, *help, *line;
        QStringList captions;
    };
    const QList<Expect> expects = {
        {m_frame->hoardlin(), "Hoardlin", "Dediredo Hoardlin v2.3 - Consoles", "SSTab1", "cmdHandheld",
         "Handheld Hoardlin", "cmdAmiiboHoardlin", "cmdAbout", "Line5",
         {"Dediredo Hoardlin", "NES", "SNES", "N64", "Gamecube", "Wii ", "Wii U ", "Switch"}},
        {m_frame->handheld(), "Handheld", "Dediredo Hoardlin v2.3 - Handhelds", "SSTabMain(1)", "chkConsole",
         "Console Hoardlin", "chkAmiibo", "chkAbout", "Line5(1)",
         {"Dediredo Hoardlin", "GameBoy", "GameBoy Color", "GameBoy Advance", "Dediredo DS", "Dediredo 3DS",
          "Virtual Boy", "Game / Watch"}},
    };
    for (const Expect &e : expects) {
        QCOMPARE(e.window->objectName(), QString::fromLatin1(e.name));
        QCOMPARE(e.window->windowTitle(), QString::fromLatin1(e.caption));
        QCOMPARE(e.window->size(), QSize(896, 485));
        QCOMPARE(e.window->minimumSize(), e.window->maximumSize());
        auto *tabs = child<QTabWidget>(e.window, e.tabs);
        QVERIFY(tabs);
        e.window->show();
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, e.captions);
        QCOMPARE(tabs->tabBar()->height(), 24);
        QCOMPARE(child(e.window, e.switchName)->text(), QString::fromLatin1(e.switchCaption));
        QCOMPARE(child(e.window, e.amiibo)->text(), QStringLiteral("Amiibo Hoardlin"));
        QCOMPARE(child(e.window, e.help)->text(), QStringLiteral("Help"));
        QCOMPARE(child(e.window, e.help)->geometry(), QRect(680, 0, 40, 22));
        QVERIFY(child<QWidget>(e.window, e.line));
        QVERIFY(child<QLabel>(e.window, "lblClock"));
        // The pages start right under the tab strip.
        QWidget *page = tabs->currentWidget();
        QCOMPARE(page->mapTo(e.window, QPoint(0, 0)), QPoint(0, 24));
        QCOMPARE(page->height(), 485 - 24);
    }
    QCOMPARE(child<QLabel>(m_frame->hoardlin(), "Image4")->pixmap().size(), QSize(900, 467));
    QCOMPARE(child<QLabel>(m_frame->handheld(), "ImageHhoardlin")->pixmap().size(), QSize(900, 467));

    AboutWindow *about = m_frame->about();
    QCOMPARE(about->windowTitle(), QStringLiteral("Help / About"));
    QCOMPARE(about->size(), QSize(896, 458));
    QCOMPARE(child<QPlainTextEdit>(about, "txtIfYou")->toPlainText(),
             QStringLiteral("If you like this program consider donating by clicking the donate button on the "
                            "right.\n\nThank You!\n"));
    // Inside the red-captioned frames the texts keep the window's font.
    QCOMPARE(child<QPlainTextEdit>(about, "txtIfYou")->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(child<QPlainTextEdit>(about, "txtIfYou")->font().pointSizeF(), 8.25);
    QCOMPARE(child<QPlainTextEdit>(about, "txtProgramName")->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(child<QLabel>(about, "Image5")->toolTip(), QStringLiteral("Click to Donate!"));
    QCOMPARE(child<QLabel>(about, "Image5")->pixmap().size(), QSize(117, 58));
    for (const char *name : {"FraAbout", "FraVideo", "FraUpdateNotifier", "FraDonate", "WebBrowser2", "WebBrowser5",
                             "txtProgramName"})
        QVERIFY(child<QWidget>(about, name));
    QCOMPARE(child<QLabel>(m_frame->splash(), "Image1")->pixmap().size(), QSize(405, 261));
}

void TestWindows::everyWindowCarriesTheProgramIcon()
{
    // Each window its own: the application sets none here.
    QVERIFY(QGuiApplication::windowIcon().isNull());
    m_frame->start();
    const QImage icon = programIcon().pixmap(QSize(32, 32)).toImage();
    QVERIFY(!icon.isNull());
    for (QWidget *window : {static_cast<QWidget *>(m_frame->splash()), static_cast<QWidget *>(m_frame->hoardlin()),
                            static_cast<QWidget *>(m_frame->handheld()), static_cast<QWidget *>(m_frame->about()),
                            static_cast<QWidget *>(m_frame->amiibo())}) {
        QVERIFY2(!window->windowIcon().isNull(), qPrintable(window->objectName()));
        QCOMPARE(window->windowIcon().pixmap(QSize(32, 32)).toImage(), icon);
    }
}

void TestWindows::pickedTextShowsFromItsStart_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("combo");
    QTest::newRow("NES catalogue") << "Hoardlin" << "Combo1";
    QTest::newRow("DS catalogue") << "Handheld" << "ComboDS";
    QTest::newRow("amiibo catalogue") << "Amiibo" << "ComboAmiibo";
    QTest::newRow("console tracks") << "Hoardlin" << "Combo2";
    QTest::newRow("handheld tracks") << "Handheld" << "ComboHmusic";
}

void TestWindows::pickedTextShowsFromItsStart()
{
    QFETCH(QString, window);
    QFETCH(QString, combo);
    pastSplash();
    QWidget *shown = m_frame->hoardlin();
    if (window == QLatin1String("Handheld")) {
        m_frame->switchFrom(WindowKind::Consoles);
        shown = m_frame->handheld();
    } else if (window == QLatin1String("Amiibo")) {
        m_frame->openAmiiboFrom(WindowKind::Consoles);
        shown = m_frame->amiibo();
    }
    auto *picker = child<QComboBox>(shown, qPrintable(combo));
    QVERIFY(picker);
    // The tabs it stands on come to the front.
    for (QWidget *w = picker; w->parentWidget(); w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()); tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QVERIFY(picker->isVisible());

    // The longest of the first rows, picked with the mouse.
    int row = 0;
    for (int i = 1; i < qMin(picker->count(), 40); ++i) {
        if (picker->itemText(i).size() > picker->itemText(row).size())
            row = i;
    }
    picker->setFocus();
    picker->showPopup();
    QAbstractItemView *list = picker->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex index = picker->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(picker->currentText(), picker->itemText(row));

    QLineEdit *edit = picker->lineEdit();
    QCOMPARE(edit->cursorPosition(), 0);
    // Drawn from its start: the caret stands at the field's left edge.
    edit->grab();
    QVERIFY(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <= 4);
}

void TestWindows::clockAndCountersTick()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world->clock.set(QDateTime(QDate(2017, 3, 5), QTime(13, 30, 15)));
    m_frame->start();
    PlatformWindow *hoardlin = m_frame->hoardlin();
    PlatformWindow *handheld = m_frame->handheld();
    QCOMPARE(child<QLineEdit>(hoardlin, "txt20SW")->text(), QStringLiteral("3/3/2017 01:00:00"));
    QCOMPARE(child<QLineEdit>(handheld, "txtFact1GBA")->text(), QStringLiteral("06/11/2001 22:00:00"));
    QCOMPARE(child<QLineEdit>(hoardlin, "txt21SW")->text(), QStringLiteral("3/5/2017 13:30:15"));
    QCOMPARE(child<QLabel>(hoardlin, "lblNES2")->text(),
             QString(launchDate(QStringLiteral("NES"))->factText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    hoardlin->ClockTick();
    handheld->ClockTick();
    QCOMPARE(hoardlin->clockLabel()->text(), QStringLiteral(" Sun.  3/5/17  1:30:15 PM"));
    QCOMPARE(child<QLabel>(hoardlin, "lblSWfact1")->text(),
             QStringLiteral("• The Switch was released 2 Days, 12:30:15 ago \n Released in the US on 3/3/2017 "));
    QVERIFY(child<QLabel>(handheld, "lblFact1GB")->text().endsWith(launchDate(QStringLiteral("GB"))->factLines.at(1)));

    // A clock set before the Switch launch: the time part alone, as soon as
    // the Switch page's Fun Facts tab shows.
    m_world->clock.set(QDateTime(QDate(2017, 3, 2), QTime(19, 0, 0)));
    hoardlin->show();
    QLabel *switchCounter = child<QLabel>(hoardlin, "lblSWfact1");
    hoardlin->tabs()->setCurrentIndex(7);
    test::bringForward(switchCounter);
    QCOMPARE(switchCounter->text(), QStringLiteral("06:00:00"));
    QLocale::setDefault(QLocale::c());
}

void TestWindows::funFactsShowWhole_data()
{
    QTest::addColumn<QString>("fallback");
    QTest::newRow("condensed fallback") << QStringLiteral("DejaVu Sans Condensed");
    QTest::newRow("wide fallback") << QStringLiteral("DejaVu Sans");
}

void TestWindows::funFactsShowWhole()
{
    // Where Tahoma is missing, whatever face stands in for it.
    QFETCH(QString, fallback);
    if (QFontInfo(QFont(fallback)).family() != fallback)
        QSKIP("the face is not installed");
    // Far enough on for the longest day counts.
    m_world->clock.set(QDateTime(QDate(2047, 12, 31), QTime(23, 59, 59)));
    m_frame->start();
    for (PlatformWindow *window : {m_frame->hoardlin(), m_frame->handheld()}) {
        QFont font = window->font();
        font.setFamilies({fallback});
        window->setFont(font);
        window->SeedLaunchCounters();
        window->show();
        window->ClockTick();
        for (const PageSpec &spec : pageSpecs()) {
            const LaunchDate *row = launchDate(spec.code);
            if (spec.window != window->kind() || !row)
                continue;
            QList<QLabel *> labels{child<QLabel>(window, qPrintable(row->counterLabelName))};
            if (!row->factLabelName.isEmpty())
                labels << child<QLabel>(window, qPrintable(row->factLabelName));
            QWidget *tab = labels.first()->parentWidget();
            window->tabs()->setCurrentIndex(spec.tab);
            qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget())->setCurrentWidget(tab);
            for (QLabel *label : labels) {
                const QString where = spec.code + QLatin1Char(' ') + label->objectName();
                QVERIFY2(tab->rect().contains(label->geometry()), qPrintable(where));
                const QFontMetrics metrics(label->font());
                QCOMPARE(QFontInfo(label->font()).family(), fallback);
                if (label->wordWrap()) {
                    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(where));
                } else {
                    // Blanks at a line's end show nothing.
                    for (QString line : label->text().split(QLatin1Char('\n'))) {
                        while (line.endsWith(QLatin1Char(' ')))
                            line.chop(1);
                        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                                 qPrintable(where + QStringLiteral(": ") + line));
                    }
                }
            }
            if (labels.size() == 2)
                QVERIFY2(labels[0]->geometry().bottom() < labels[1]->geometry().top(), qPrintable(spec.code));
        }
    }
}

void TestWindows::screenReadersTellWindowsAndBoxesApart()
{
    m_frame->start();
    const auto accessible = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); };
    const QList<QPair<QWidget *, QString>> windows = {
        {m_frame->splash(), QStringLiteral("Dediredo Hoardlin")},
        {m_frame->hoardlin(), QStringLiteral("Dediredo Hoardlin v2.3 - Consoles")},
        {m_frame->handheld(), QStringLiteral("Dediredo Hoardlin v2.3 - Handhelds")},
        {m_frame->about(), QStringLiteral("Help / About")},
        {m_frame->amiibo(), QStringLiteral("Amiibo Hoardlin")},
    };
    for (const auto &[window, name] : windows) {
        QAccessibleInterface *face = accessible(window);
        QVERIFY2(face, qPrintable(name));
        QCOMPARE(face->role(), QAccessible::Window);
        QCOMPARE(face->text(QAccessible::Name), name);
    }

    for (const PageSpec &spec : pageSpecs()) {
        PlatformWindow *window = m_frame->platformWindow(spec.window);
        QStringList names;
        for (const QString &box : spec.boxes) {
            QAccessibleInterface *face = accessible(child<QCheckBox>(window, qPrintable(box)));
            QCOMPARE(face->role(), QAccessible::CheckBox);
            names << face->text(QAccessible::Name);
        }
        // The words without the stars that frame the last two.
        const test::ConditionBoxesOfPage *boxes = test::conditionBoxesOf(spec.code);
        QVERIFY2(boxes, qPrintable(spec.code));
        QCOMPARE(names, (QStringList{boxes->words.at(0), boxes->words.at(1), boxes->words.at(2),
                                     QStringLiteral("Complete"), QStringLiteral("Sealed")}));
    }
    QCOMPARE(accessible(child<QCheckBox>(m_frame->amiibo(), "chkAmiibo"))->text(QAccessible::Name),
             QStringLiteral("Sealed"));
}

void TestWindows::windowsGrowWithTheDesktopsText_data()
{
    QTest::addColumn<qreal>("points"); // the desktop's font; 0: as it is
    QTest::addColumn<QByteArray>("fontDpi"); // QT_FONT_DPI with Qt's scaling off; empty: none
    QTest::addColumn<qreal>("grow");
    QTest::newRow("standard text") << 0.0 << QByteArray() << 1.0;
    QTest::newRow("a 16 pt desktop font") << 16.0 << QByteArray() << 16.0 / 11.0;
    QTest::newRow("a font DPI of 144") << 0.0 << QByteArray("144") << 1.5;
    QTest::newRow("both") << 13.75 << QByteArray("120") << 1.25 * 1.25;
}

void TestWindows::windowsGrowWithTheDesktopsText()
{
    QFETCH(qreal, points);
    QFETCH(QByteArray, fontDpi);
    QFETCH(qreal, grow);
    if (!fontDpi.isEmpty() && qgetenv("QT_FONT_DPI") != fontDpi) {
        // The font DPI is read when the application starts: this case runs
        // again in a test program of its own that starts with it.
        QProcess again;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_FONT_DPI"), QString::fromLatin1(fontDpi));
        environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("windowsGrowWithTheDesktopsText:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(again.waitForFinished(120000));
        const QByteArray output = again.readAll();
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestWindows::windowsGrowWithTheDesktopsText("), output.constData());
        return;
    }
    const QFont desktopFont = QApplication::font();
    const auto restore = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    if (points > 0) {
        QFont font = desktopFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    m_frame->start();
    const QList<QPair<QWidget *, QSize>> windows = {
        {m_frame->splash(), QSize(405, 261)},   {m_frame->hoardlin(), QSize(896, 485)},
        {m_frame->handheld(), QSize(896, 485)}, {m_frame->about(), QSize(896, 458)},
        {m_frame->amiibo(), QSize(402, 387)},
    };
    for (const auto &[window, standard] : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString name = window->objectName();
        // The window as a whole, to a pixel.
        QVERIFY2(qAbs(window->width() - standard.width() * grow) <= 1 && qAbs(window->height() - standard.height() * grow) <= 1,
                 qPrintable(QStringLiteral("%1: %2 x %3").arg(name).arg(window->width()).arg(window->height())));
        // What shows, on every tab of every tab control in turn.
        int texts = 0; // the captions and texts looked at
        const auto everyTextFits = [&name, &texts, window] {
            for (QWidget *w : window->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                ++texts;
                const QString where = name + QLatin1Char(' ') + w->objectName();
                const QFontMetrics metrics(w->font());
                if (auto *button = qobject_cast<QPushButton *>(w); button && !button->text().isEmpty()) {
                    QVERIFY2(metrics.horizontalAdvance(button->text()) <= button->width(),
                             qPrintable(where + QStringLiteral(": ") + button->text()));
                    QVERIFY2(metrics.height() <= button->height(), qPrintable(where + QStringLiteral(" height")));
                } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
                    if (label->textFormat() != Qt::PlainText) {
                        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(where));
                        QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(where));
                    } else if (label->wordWrap()) {
                        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(where));
                    } else {
                        const QStringList lines = label->text().split(QLatin1Char('\n'));
                        for (QString line : lines) {
                            while (line.endsWith(QLatin1Char(' ')))
                                line.chop(1);
                            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                                     qPrintable(where + QStringLiteral(": ") + line));
                        }
                        QVERIFY2(metrics.lineSpacing() * (lines.size() - 1) + metrics.height()
                                     <= label->contentsRect().height(),
                                 qPrintable(where + QStringLiteral(" height")));
                    }
                } else if (auto *line = qobject_cast<QLineEdit *>(w); line && !line->text().isEmpty()) {
                    const int frame =
                        line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line) : 0;
                    const QMargins margins = line->textMargins();
                    const int room = line->width() - 2 * frame - 4 - margins.left() - margins.right();
                    QVERIFY2(metrics.horizontalAdvance(line->text()) <= room,
                             qPrintable(where + QStringLiteral(": ") + line->text()));
                    QVERIFY2(metrics.height() <= line->height() - 2 * frame, qPrintable(where + QStringLiteral(" height")));
                } else if (auto *text = qobject_cast<QPlainTextEdit *>(w)) {
                    // A text longer than its box can be scrolled to its end.
                    if (text->verticalScrollBar()->maximum() > 0)
                        QVERIFY2(text->verticalScrollBar()->isVisible(), qPrintable(where));
                    // The donate text fits its box: no scroll bar stands
                    // beside it.
                    if (text->objectName() == QLatin1String("txtIfYou"))
                        QVERIFY2(!text->verticalScrollBar()->isVisible(), qPrintable(where));
                }
            }
        };
        // Brings a tab to the front (none: as the window is) and looks at
        // what then shows.
        const auto lookAt = [&everyTextFits](QTabWidget *tabs, int index) {
            if (tabs)
                tabs->setCurrentIndex(index);
            QCoreApplication::processEvents();
            everyTextFits();
            return !QTest::currentTestFailed();
        };
        if (!lookAt(nullptr, 0))
            return;
        const auto visibleTabs = [window] {
            QList<QTabWidget *> shown;
            for (QTabWidget *tab : window->findChildren<QTabWidget *>()) {
                if (tab->isVisible())
                    shown << tab;
            }
            return shown;
        };
        for (QTabWidget *outer : visibleTabs()) {
            if (outer->parentWidget() != window)
                continue;
            for (int i = 0; i < outer->count(); ++i) {
                if (!lookAt(outer, i))
                    return;
                for (QTabWidget *inner : visibleTabs()) {
                    for (int j = 0; inner != outer && j < inner->count(); ++j) {
                        if (!lookAt(inner, j))
                            return;
                    }
                }
            }
        }
        QVERIFY2(texts >= 5, qPrintable(name));
        window->hide();
    }
}

void TestWindows::windowsLieOnASmallScreen_data()
{
    QTest::addColumn<qreal>("points"); // the desktop's font; 0: as it is
    QTest::addColumn<QByteArray>("fontDpi"); // QT_FONT_DPI with Qt's scaling off; empty: none
    // The platform windows' design is larger than the room on the screen
    // (which, told no work area, keeps room for a panel): at 144 dpi the
    // design would fill all of its 768 pixels but the panel's.
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("20 pt") << 20.0 << QByteArray() << true;
    QTest::newRow("144 dpi") << 0.0 << QByteArray("144") << true;
    QTest::newRow("16 pt at 144 dpi") << 16.0 << QByteArray("144") << true;
    QTest::newRow("standard text") << 0.0 << QByteArray() << false;
}

// On a laptop's 1366 x 768 screen, with large text or a high font DPI,
// every window opens wholly on the screen, frame and all; where it cannot
// be as large as its design, it takes the largest size that fits and every
// control of it can be scrolled into view. The amiibo window opens on the
// screen too, not past its edge beside the console window.
void TestWindows::windowsLieOnASmallScreen()
{
    QFETCH(qreal, points);
    QFETCH(QByteArray, fontDpi);
    QFETCH(bool, shrinks);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen->geometry().size() != QSize(1366, 768) || qgetenv("QT_FONT_DPI") != fontDpi) {
        // The screen and the font DPI are read when the application starts:
        // this case runs again in a test program of its own that starts
        // with them.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QVERIFY(test::writeBytes(config, R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366,
                                              "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})"));
        QProcess again;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        if (fontDpi.isEmpty())
            environment.remove(QStringLiteral("QT_FONT_DPI"));
        else
            environment.insert(QStringLiteral("QT_FONT_DPI"), QString::fromLatin1(fontDpi));
        environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("windowsLieOnASmallScreen:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(again.waitForFinished(120000));
        const QByteArray output = again.readAll();
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestWindows::windowsLieOnASmallScreen("), output.constData());
        return;
    }
    const QFont desktopFont = QApplication::font();
    const auto restore = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    if (points > 0) {
        QFont font = desktopFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    const QRect room = screen->availableGeometry();
    const auto liesOnTheScreen = [&room](QWidget *window) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents(); // a fit once the frame is known
        const QString where = QStringLiteral("%1 at %2, %3, %4 x %5")
                                  .arg(window->objectName())
                                  .arg(window->frameGeometry().x())
                                  .arg(window->frameGeometry().y())
                                  .arg(window->frameGeometry().width())
                                  .arg(window->frameGeometry().height());
        QVERIFY2(room.contains(window->frameGeometry()), qPrintable(where));
        // Every control that takes the focus can be brought into view.
        auto *area = window->findChild<QScrollArea *>();
        QVERIFY2(area && area->widget(), qPrintable(where));
        QWidget *canvas = area->widget();
        QVERIFY2(canvas->width() <= area->viewport()->width() + area->horizontalScrollBar()->maximum(),
                 qPrintable(where));
        QVERIFY2(canvas->height() <= area->viewport()->height() + area->verticalScrollBar()->maximum(),
                 qPrintable(where));
        for (QWidget *control : canvas->findChildren<QWidget *>()) {
            if (!control->isVisible() || !(control->focusPolicy() & Qt::TabFocus))
                continue;
            area->ensureWidgetVisible(control, 0, 0);
            // What of it lies on the canvas (a design may run a control a
            // pixel past the window's edge); of a field, its caret.
            QRect part = QRect(control->mapTo(canvas, QPoint(0, 0)), control->size()).intersected(canvas->rect());
            const QRect caret = control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            if (caret != control->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect())
                part = QRect(control->mapTo(canvas, caret.topLeft()), caret.size());
            const QRect shown = part.translated(canvas->mapTo(area->viewport(), QPoint(0, 0)));
            const QRect view = area->viewport()->rect();
            // Whole where it can be; a control larger than the window as
            // much of it as the window holds.
            const bool fits = shown.width() <= view.width() && shown.height() <= view.height();
            QVERIFY2(fits ? view.contains(shown) : view.intersected(shown).size() == view.size().boundedTo(shown.size()),
                     qPrintable(where + QStringLiteral(": ") + control->objectName()));
        }
        area->horizontalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(0);
    };

    m_frame->start();
    liesOnTheScreen(m_frame->splash());
    while (m_frame->splash())
        m_frame->splash()->Timer1Tick();
    PlatformWindow *consoles = m_frame->hoardlin();
    QVERIFY(consoles->isVisible());
    liesOnTheScreen(consoles);
    for (int tab = 0; tab < consoles->tabs()->count(); ++tab) {
        consoles->tabs()->setCurrentIndex(tab);
        liesOnTheScreen(consoles);
    }
    // The amiibo window opens beside the console window, on the screen.
    consoles->move(room.right() - consoles->frameGeometry().width() / 2, room.top());
    QTest::mouseClick(child(consoles, "cmdAmiiboHoardlin"), Qt::LeftButton);
    QVERIFY(m_frame->amiibo()->isVisible());
    liesOnTheScreen(m_frame->amiibo());
    m_frame->amiibo()->close();
    // The handheld window, moved to where the console window was.
    fitOnScreen(consoles, room.topLeft());
    m_frame->switchFrom(WindowKind::Consoles);
    liesOnTheScreen(m_frame->handheld());
    m_frame->helpFrom(WindowKind::Handhelds);
    liesOnTheScreen(m_frame->about());
    // Where the design fits, the window keeps its size; else it is cut to
    // the screen, and no larger than its design.
    const QSize designed(twipsToPixels(13440), twipsToPixels(7275));
    if (shrinks) {
        QVERIFY(m_frame->handheld()->width() < designed.width() || m_frame->handheld()->height() < designed.height());
        QVERIFY(m_frame->handheld()->width() <= designed.width() + 20);
        QVERIFY(m_frame->handheld()->height() <= designed.height() + 20);
    } else {
        QCOMPARE(m_frame->handheld()->size(), designed);
    }
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
