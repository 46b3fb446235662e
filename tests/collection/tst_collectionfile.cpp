#include <QtTest>

#include "TestSupport.h"
#include "collection/CollectionFile.h"

using namespace hoardlin;

class TestCollectionFile : public QObject {
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
};

void TestCollectionFile::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("crlf each") << QByteArray("Zelda\r\nmario\r\n") << QStringList{"Zelda", "mario"};
    QTest::newRow("no final end") << QByteArray("Zelda\r\nmario") << QStringList{"Zelda", "mario"};
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone lf stays") << QByteArray("a\nb\n") << QStringList{QStringLiteral("a\nb\n")};
    QTest::newRow("empty line") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("two final ends") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("bullet byte") << QByteArray("\x95 Tetris  \r\n") << QStringList{QStringLiteral("\u2022 Tetris  ")};
}

void TestCollectionFile::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, bytes));
    const auto lines = ReadCollectionLines(path);
    QVERIFY(lines.has_value());
    QCOMPARE(*lines, expected);
}

QTEST_GUILESS_MAIN(TestCollectionFile)
#include "tst_collectionfile.moc"
