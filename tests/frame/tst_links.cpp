/*
 * Checks the clickable link labels of the console and handheld windows and of the About window:
 * their captions, the address each opens, and that they open from the mouse, the keyboard and a
 * screen reader's press action. Opening goes through a URL opener, and the world's opener keeps
 * each QUrl in opener.opened, so a test reads that list after a click. init builds a fresh data
 * home and world before both windows, and cleanup destroys them in reverse order. Two tests stand
 * apart from the labels: WebPageView::pageText's plain-text extraction and the home page named in
 * the AppStream file.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QXmlStreamReader>
#include <QtTest>

#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "frame/AboutWindow.h"
#include "frame/LinkLabel.h"
#include "frame/PlatformWindow.h"
#include "frame/WebAddresses.h"
#include "frame/WebPageView.h"

using namespace hoardlin;

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void priceGuideLabels_data();
    void priceGuideLabels();
    void sharedLabelsOpenTheSameAddressOnEveryPage();
    void backupButtonsStayAboveTheLinks();
    void donatePicture();
    void aFailedOpenIsIgnored();
    void linksOpenFromTheKeyboard_data();
    void linksOpenFromTheKeyboard();
    void screenReadersFollowLinks();
    void pageTextShowsNoMarkup_data();
    void pageTextShowsNoMarkup();
    void softwareCentresShowTheHomePage();

private:
    // Raises the label and shows it and its window so the click lands on a visible, topmost label,
    // then clicks 2 px in from its top-left corner.
    void click(QLabel *label)
    {
        QVERIFY(label);
        test::bringForward(label);
        label->window()->show();
        label->show();
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    }

    // Each test function and data row gets its own data home, frame world and pair of windows from
    // init.
    std::unique_ptr<test::TempDataHome> m_home;
    std::unique_ptr<test::FrameWorld> m_world;
    std::unique_ptr<PlatformWindow> m_consoles;
    std::unique_ptr<PlatformWindow> m_handhelds;
};

void TestLinks::init()
{
    m_home = std::make_unique<test::TempDataHome>();
    m_world = std::make_unique<test::FrameWorld>();
    m_consoles = std::make_unique<PlatformWindow>(WindowKind::Consoles);
    m_handhelds = std::make_unique<PlatformWindow>(WindowKind::Handhelds);
}

void TestLinks::cleanup()
{
    // The windows go first, before the world and data home they were built in.
    m_consoles.reset();
    m_handhelds.reset();
    m_world.reset();
    m_home.reset();
}

// Each row gives the window, the page code, the label's object name, its exact caption (ending in
// the site's domain and a space) and the fully encoded address one click must open.
void TestLinks::priceGuideLabels_data()
{
    QTest::addColumn<bool>("consoles");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("address");

    const QString old = web::kPriceGuideOld;
    const QString domain = web::kPriceGuideDomain + QLatin1Char(' ');
    QTest::newRow("NES") << true << "NES" << "Label2" << QStringLiteral("•  Dediredo NES - Price guide from ") + domain
                         << old + "/console/nes";
    QTest::newRow("GameCube") << true << "NGC" << "lblDediredoGC"
                              << QStringLiteral("•  Dediredo GC - Price guide from ") + domain
                              << old + "/console/gamecube";
    // The Switch is the only row that opens on the main price guide host rather than the old one.
    QTest::newRow("Switch, secure main host")
        << true << "SW" << "lblDediredoSwitch" << QStringLiteral("•  Dediredo Switch - Price guide from ") + domain
        << web::kPriceGuideMain + "/console/dediredo-switch";
    QTest::newRow("Game Boy Advance") << false << "GBA" << "lblDediredoGBA"
                                      << QStringLiteral("•  GameBoy Advance - Price guide from ") + domain
                                      << old + "/console/gameboy-advance";
    QTest::newRow("Virtual Boy") << false << "VB" << "lblLinkVB1"
                                 << QStringLiteral("•  Dediredo VirtualBoy - Price guide from ") + domain
                                 << old + "/console/virtual-boy";
    // This caption names the auction site, yet the click opens the old price guide path like the
    // other rows.
    QTest::newRow("Game & Watch names the auction site, opens the guide")
        << false << "GW" << "lblDediredoGW"
        << QStringLiteral("•  Dediredo Game - Watch - Prices from ") + web::kAuctionDomain + QLatin1Char(' ')
        << old + "/console/game-&-watch";
}

void TestLinks::priceGuideLabels()
{
    QFETCH(bool, consoles);
    QFETCH(QString, code);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, address);
    // The label is looked up only inside the page's resources tab, so a label of the same name
    // elsewhere can't match.
    PlatformWindow *window = consoles ? m_consoles.get() : m_handhelds.get();
    PlatformPage *page = window->windowPages()->page(code);
    QVERIFY(page);
    auto *l = page->resourcesTab()->findChild<QLabel *>(label);
    QVERIFY(l);
    QCOMPARE(l->text(), caption);
    click(l);
    // The world is new for this row, so the list holds only this click's address.
    QCOMPARE(m_world->opener.opened.size(), 1);
    QCOMPARE(m_world->opener.opened.first().toString(QUrl::FullyEncoded), address);
}

// Each of the 14 pages carries one copy of each of four shared labels, named as an array element
// such as lblDediredoAge(3); every copy must show the same caption and open the same address.
void TestLinks::sharedLabelsOpenTheSameAddressOnEveryPage()
{
    struct Shared {
        const char *array;
        QString caption;
        QString address;
    };
    const QList<Shared> shared = {
        {"lblDediredoAge", QStringLiteral("•  Dediredo Life Forums"), web::kForum},
        {"lblDediredoHoardlin", QStringLiteral("•  Dediredo Hoardlin - Home Page"), web::kHomePage},
        {"lblDownloadOther", QStringLiteral("•  Download Other Programs by: Quillfen"), web::kOtherPrograms},
        {"lblRiffmonk", QStringLiteral("•  Riffmonk Rocks - Video Game Reviews and Much More."), web::kVideoChannel},
    };
    int pages = 0;
    for (PlatformWindow *window : {m_consoles.get(), m_handhelds.get()}) {
        QList<int> indexes;
        for (PlatformPage *page : window->windowPages()->pages()) {
            ++pages;
            for (const Shared &s : shared) {
                const QList<QLabel *> found = page->resourcesTab()->findChildren<QLabel *>(
                    QRegularExpression(QStringLiteral("^%1\\(\\d\\)$").arg(QLatin1String(s.array))));
                QCOMPARE(found.size(), 1);
                QCOMPARE(found.first()->text(), s.caption);
                // Cleared before each click so the comparison sees that click alone.
                m_world->opener.opened.clear();
                click(found.first());
                QCOMPARE(m_world->opener.opened, QList<QUrl>{QUrl(s.address)});
                // The pointers are equal only for the first shared entry, so only its digit is
                // kept: for lblDediredoAge(3), mid(14 + 1, 1) gives 3.
                if (s.array == shared.first().array)
                    indexes << found.first()->objectName().mid(int(qstrlen(s.array)) + 1, 1).toInt();
            }
        }
        // The element digits per window: consoles use 0 to 5 and then 7, handhelds 0 to 6, seven
        // pages each.
        QCOMPARE(indexes, window == m_consoles.get() ? (QList<int>{0, 1, 2, 3, 4, 5, 7})
                                                     : (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    }
    QCOMPARE(pages, 14);
}

// A long caption must not cover the backup buttons beside it: a press on the
// button's left edge is the button's, not the link's.
void TestLinks::backupButtonsStayAboveTheLinks()
{
    for (PlatformWindow *window : {m_consoles.get(), m_handhelds.get()}) {
        window->show();
        for (PlatformPage *page : window->windowPages()->pages()) {
            QWidget *tab = page->resourcesTab();
            for (QWidget *button : {static_cast<QWidget *>(page->createBackupButton()),
                                    static_cast<QWidget *>(page->restoreBackupButton())}) {
                // Two pixels in from the button's left edge, at half its height.
                const QPoint leftEdge(button->x() + 2, button->y() + button->height() / 2);
                // childAt returns the topmost child at that point, so a label whose box reached
                // over the button would come back instead of it.
                QWidget *hit = tab->childAt(leftEdge);
                // A child of the button counts as the button; on failure the message names the
                // page, the button and whatever lay over it.
                QVERIFY2(hit == button || button->isAncestorOf(hit),
                         qPrintable(page->spec().code + QStringLiteral(": ") + button->objectName() + QStringLiteral(" under ")
                                    + (hit ? hit->objectName() : QStringLiteral("nothing"))));
            }
        }
    }
}

void TestLinks::donatePicture()
{
    AboutWindow about;
    // Image5 is the donation picture; one click opens the payment site's button page with the
    // donation button id in the query.
    click(about.findChild<QLabel *>(QStringLiteral("Image5")));
    QCOMPARE(m_world->opener.opened.size(), 1);
    QCOMPARE(m_world->opener.opened.first().toString(QUrl::FullyEncoded),
             web::kPaymentSite + QStringLiteral("/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=")
                 + web::kDonateButtonId);
}

void TestLinks::aFailedOpenIsIgnored()
{
    // An opener that counts its calls and reports failure on each one.
    class Refusing : public UrlOpener {
    public:
        bool open(const QUrl &) override
        {
            ++calls;
            return false;
        }
        int calls = 0;
    } refusing;
    // Swapped in for the world's opener and put back at the end, before refusing goes out of
    // scope.
    setUrlOpener(&refusing);
    // Label2 is the NES price guide label in the consoles window.
    auto *label = m_consoles->findChild<QLabel *>(QStringLiteral("Label2"));
    click(label);
    // A second click after a failure tries again, and neither failure shows a message.
    click(label);
    QCOMPARE(refusing.calls, 2);
    QVERIFY(m_world->messages.shown.isEmpty());
    setUrlOpener(&m_world->opener);
}

void TestLinks::linksOpenFromTheKeyboard_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opens");
    // The rows mix shared links, a price guide and the About window's donation picture: Return,
    // the number pad's Enter and Space open, a letter key must not.
    QTest::newRow("Enter on a shared link") << "lblDediredoAge(3)" << int(Qt::Key_Return) << true;
    QTest::newRow("the number pad's Enter on a price guide") << "Label7" << int(Qt::Key_Enter) << true;
    QTest::newRow("Space on a link") << "lblRiffmonk(7)" << int(Qt::Key_Space) << true;
    QTest::newRow("Space on the donation picture") << "Image5" << int(Qt::Key_Space) << true;
    QTest::newRow("Enter on the donation picture") << "Image5" << int(Qt::Key_Return) << true;
    QTest::newRow("a letter opens nothing") << "lblDediredoHoardlin(0)" << int(Qt::Key_A) << false;
}

// A link reached with Tab opens its address on Enter or Space.
void TestLinks::linksOpenFromTheKeyboard()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(bool, opens);
    AboutWindow about;
    // Searched in the consoles window first, then in the About window, where the donation picture
    // lives.
    auto *link = m_consoles->findChild<LinkLabel *>(label);
    if (!link)
        link = about.findChild<LinkLabel *>(label);
    QVERIFY(link);
    // The link must take Tab focus, or the keyboard could never reach it.
    QVERIFY(link->focusPolicy() & Qt::TabFocus);
    QWidget *window = link->window();
    test::bringForward(link);
    window->show();
    window->activateWindow();
    // QApplication::focusWidget reports focus only in the active window, so the test waits for
    // activation before giving focus and checking where it landed.
    QVERIFY(QTest::qWaitForWindowActive(window));
    link->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key(key));
    // A key that opens must give the link's own address once; any other key gives nothing.
    QCOMPARE(m_world->opener.opened, opens ? QList<QUrl>{QUrl(link->address())} : QList<QUrl>{});
}

// A screen reader reads every link as a link, by its caption without the
// bullet, and follows it by the link's press action.
void TestLinks::screenReadersFollowLinks()
{
    AboutWindow about;
    QList<LinkLabel *> links = m_consoles->findChildren<LinkLabel *>() + m_handhelds->findChildren<LinkLabel *>()
        + about.findChildren<LinkLabel *>();
    // Fourteen pages with five links each, plus the About window's donation picture, make 71.
    QCOMPARE(links.size(), 14 * 5 + 1);
    for (LinkLabel *link : links) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(link);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Link);
        const QString name = face->text(QAccessible::Name);
        // The picture has no caption text, so its name is Donate.
        if (link == about.donateImage()) {
            QCOMPARE(name, QStringLiteral("Donate"));
        } else {
            // "•  Dediredo Life Forums" is read "Dediredo Life Forums".
            QVERIFY2(name.size() > 10 && link->text().contains(name), qPrintable(name));
            QCOMPARE(name, name.trimmed());
            QVERIFY2(name.at(0).isLetter(), qPrintable(name));
        }
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        m_world->opener.opened.clear();
        // The press action alone, with no mouse or key, must open the link's address once.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_world->opener.opened, QList<QUrl>{QUrl(link->address())});
    }
}

// Each row pairs raw page markup with the plain text pageText must give for it.
void TestLinks::pageTextShowsNoMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    // Script, style and the title's text all vanish; only the paragraph's text remains.
    QTest::newRow("scripts and styles dropped")
        << "<html><head><title>t</title><style>p{}</style></head><body><script>alert(1)</script>"
           "<p>Version 2.3 is current.</p></body></html>"
        << "Version 2.3 is current.";
    // A br and the end of the div each become a line break, and the image leaves no trace, its
    // file address included.
    QTest::newRow("tags removed, lines kept") << "<div>One<br>Two</div><img src=\"file:///etc/passwd\">Three"
                                              << "One\nTwo\nThree";
    // Hidden tags match in any letter case and with a space before the closing bracket. The second
    // script is never closed and its text b() survives, while the closed style after it is
    // dropped.
    QTest::newRow("hidden blocks of any case; an unclosed one keeps its text")
        << "<SCRIPT type=x>a()</Script >One<script>b()<style>p{}</STYLE>Two<noscript>"
        << "Oneb()Two";
    // Named, decimal and hex references are decoded in one pass only: &amp;lt; becomes &lt;, not
    // <.
    QTest::newRow("references decoded once") << "Tom &amp; Jerry &lt;b&gt; &#65;&#x42; &amp;lt;"
                                              << "Tom & Jerry <b> AB &lt;";
}

void TestLinks::pageTextShowsNoMarkup()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(WebPageView::pageText(html), text);
}

void TestLinks::softwareCentresShowTheHomePage()
{
    // The AppStream file names the home page the Home Page link opens.
    QFile file(QStringLiteral(HOARDLIN_METAINFO_FILE));
    // The path comes from the HOARDLIN_METAINFO_FILE macro, and a failed open names the file in
    // the message.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    QStringList homePages;
    // Collects the text of every url element whose type is homepage and passes over other url
    // types.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("url") &&
            xml.attributes().value(QLatin1String("type")) == QLatin1String("homepage"))
            homePages.append(xml.readElementText());
    }
    // A parse error ends the loop early, so it is checked before the list is trusted.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // There must be exactly one home page, equal to the address the Home Page link opens.
    QCOMPARE(homePages, QStringList{web::kHomePage});
}

// QTEST_MAIN gives the tests a full QApplication, which the windows and clicks need.
QTEST_MAIN(TestLinks)
#include "tst_links.moc"
