/*
 * Tests the Windows-1252 codec in both directions. All 256 byte values must decode to 256
 * characters and encode back unchanged. Data-driven rows check that each byte from 0x80 to 0x9F,
 * and three higher bytes, decode to one given code point and back. Text with characters the code
 * page lacks must encode each of them as a single question mark.
 */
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
    // One character per byte, so 256 bytes give 256 characters.
    QCOMPARE(text.size(), 256);
    QCOMPARE(encodeWindows1252(text), all);
}

void TestCodec::knownBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    // Every byte from 0x80 to 0x9F as Windows-1252 has it; its five unused
    // bytes stand for the control characters of their own numbers.
    const int windows1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
    };
    for (int i = 0; i < 32; ++i)
        QTest::addRow("0x%X", 0x80 + i) << 0x80 + i << windows1252[i];
    QTest::newRow("degree") << 0xB0 << 0x00B0;
    QTest::newRow("one half") << 0xBD << 0x00BD;
    QTest::newRow("u umlaut") << 0xFC << 0x00FC;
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
    // The emoji is two UTF-16 units in a QString, yet only one mark is expected.
    QTest::newRow("outside basic plane is one mark") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    // Byte 0x85 stands for U+2026, so U+0085 has no byte of its own.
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
