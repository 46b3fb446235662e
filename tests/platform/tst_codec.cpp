#include <QtTest>

#include "platform/Codec.h"

using namespace hoardlin;

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void everyByteRoundTrips();
    void knownBytes_data();
    void knownBytes();
    void unrepresentableBecomesQuestionMark_data();
    void unrepresentableBecomesQuestionMark();
};

void TestCodec::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = decodeWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(encodeWindows1252(text), all);
}

void TestCodec::knownBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    QTest::newRow("bullet") << 0x95 << 0x2022;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("left quote") << 0x93 << 0x201C;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("degree") << 0xB0 << 0x00B0;
    QTest::newRow("one half") << 0xBD << 0x00BD;
    QTest::newRow("u umlaut") << 0xFC << 0x00FC;
    QTest::newRow("undefined 81") << 0x81 << 0x0081;
    QTest::newRow("undefined 8D") << 0x8D << 0x008D;
    QTest::newRow("undefined 8F") << 0x8F << 0x008F;
    QTest::newRow("undefined 90") << 0x90 << 0x0090;
    QTest::newRow("undefined 9D") << 0x9D << 0x009D;
}

void TestCodec::knownBytes()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    const QByteArray bytes(1, char(byte));
    const QString text = decodeWindows1252(bytes);
    QCOMPARE(text, QString(QChar(codePoint)));
    QCOMPARE(encodeWindows1252(text), bytes);
}

void TestCodec::unrepresentableBecomesQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("cjk") << QStringLiteral("a\u65E5b") << QByteArray("a?b");
    QTest::newRow("outside basic plane is one mark") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    QTest::newRow("C1 control not in the undefined five") << QStringLiteral("\u0085") << QByteArray("?");
}

void TestCodec::unrepresentableBecomesQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeWindows1252(text), expected);
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
