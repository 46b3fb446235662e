// The amiibo window's catalogue: its rows, a pick from the list and what an
// add of the picked row stores.
#include <memory>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "ActionDoubles.h"
#include "catalogue/Catalogue.h"
#include "pages/AmiiboWindow.h"
#include "platform/Codec.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;
using test::ActionFixture;

// init shows the window and waits for it to be exposed, because the combo's popup list needs a
// visible window to open from.
class TestAmiiboCatalogue : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f = std::make_unique<ActionFixture>();
        window = std::make_unique<AmiiboWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        window.reset();
        f.reset();
    }

    void comboOffersTheCatalogue();
    void pickedRowIsShownAndAddedAsListed_data();
    void pickedRowIsShownAndAddedAsListed();

private:
    QComboBox *combo() const { return window->findChild<QComboBox *>(QStringLiteral("ComboAmiibo")); }
    QLabel *picture() const { return window->findChild<QLabel *>(QStringLiteral("PictureAmiibo")); }

    // Picks a row the way the user does: open the list, click the row.
    void pickFromList(int position)
    {
        QComboBox *box = combo();
        box->showPopup();
        QAbstractItemView *list = box->view();
        // The popup is a window of its own and must be exposed before it can be clicked.
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex index = list->model()->index(position, 0);
        // The row is scrolled into the viewport first, so its centre lies on a visible spot to
        // click.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        // The popup closes once the click has made the pick, so the test waits for that before
        // going on.
        QTRY_VERIFY(!list->isVisible());
    }

    std::unique_ptr<ActionFixture> f;
    std::unique_ptr<AmiiboWindow> window;
};

void TestAmiiboCatalogue::comboOffersTheCatalogue()
{
    QVERIFY(combo());
    window->loadCollection();
    // The combo must offer every row of the catalogue, 142 in all, in catalogue order.
    QCOMPARE(combo()->count(), 142);
    QCOMPARE(combo()->currentText(), QStringLiteral("Select Amiibo"));
    const Catalogue *catalogue = catalogueFor(QStringLiteral("Amiibo"));
    QVERIFY(catalogue);
    for (int p = 0; p < combo()->count(); ++p)
        QCOMPARE(combo()->itemText(p), catalogue->storedRows.at(p));
}

void TestAmiiboCatalogue::pickedRowIsShownAndAddedAsListed_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("pictureFile"); // under the installed "Box-Art/Amiibo/"
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("series row with its trailing blank")
        << 116 << "amiibo.jpg" << QByteArray("ZELDA SERIES  | \r\n");
    QTest::newRow("figure row, no blank after the dash")
        << 130 << "no.png" << QByteArray("\x95 Monster Hunter Series -Barioth (Glacier) & Ayuria | \r\n");
}

void TestAmiiboCatalogue::pickedRowIsShownAndAddedAsListed()
{
    QFETCH(int, position);
    QFETCH(QString, pictureFile);
    QFETCH(QByteArray, stored);

    // The placeholder's cache key is taken so a changed picture can be told apart from it.
    const qint64 placeholder = picture()->pixmap().cacheKey();
    pickFromList(position);
    QCOMPARE(combo()->currentIndex(), position);
    QVERIFY(picture()->pixmap().cacheKey() != placeholder);
    // The picture box shows the installed picture, fitted into the box.
    const QImage installed(installFolder() + QStringLiteral("/Box-Art/Amiibo/") + pictureFile);
    QVERIFY(!installed.isNull());
    // Both images are compared as RGB32, and the installed one is scaled the same smooth,
    // aspect-kept way, so only the picture itself can differ.
    QCOMPARE(picture()->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             installed.convertToFormat(QImage::Format_RGB32)
                 .scaled(picture()->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdAmiibo")), Qt::LeftButton);
    QCOMPARE(f->read("Amiibo.txt"), stored);

    // A window loaded afresh takes the line back unchanged.
    window = std::make_unique<AmiiboWindow>();
    window->loadCollection();
    QCOMPARE(window->listAmiibo().items(), QStringList{decodeWindows1252(stored.chopped(2))});
}

QTEST_MAIN(TestAmiiboCatalogue)
#include "tst_amiibo_catalogue.moc"
