// How large a window holding a canvas of fixed design is made in the room
// its screen leaves it, and which of its sides scroll.
#include <QtTest>

#include "pages/ScreenFit.h"

using namespace hoardlin;

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void aCanvasFitsOrScrolls_data();
    void aCanvasFitsOrScrolls();
};

void TestScreenFit::aCanvasFitsOrScrolls_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("down");
    // A canvas of 896 x 485 and scroll bars of 15 pixels.
    QTest::newRow("room to spare") << QSize(1000, 600) << QSize(896, 485) << false << false;
    QTest::newRow("3 pixels short: fits, no scroll bar") << QSize(1000, 482) << QSize(896, 482) << false << false;
    QTest::newRow("a few pixels short both ways") << QSize(888, 477) << QSize(888, 477) << false << false;
    QTest::newRow("9 pixels short: scrolls down") << QSize(1000, 476) << QSize(911, 476) << false << true;
    QTest::newRow("short across, the scroll bar fits below") << QSize(800, 600) << QSize(800, 500) << true << false;
    QTest::newRow("short across, and the scroll bar makes it short down")
        << QSize(800, 490) << QSize(800, 490) << true << true;
}

void TestScreenFit::aCanvasFitsOrScrolls()
{
    QFETCH(QSize, room);
    QFETCH(QSize, size);
    QFETCH(bool, across);
    QFETCH(bool, down);
    const CanvasFit fit = fitCanvas(QSize(896, 485), room, 15);
    QCOMPARE(fit.size, size);
    QCOMPARE(fit.across, across);
    QCOMPARE(fit.down, down);
}

QTEST_APPLESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
