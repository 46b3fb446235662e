/*
 * Checks that HiddenSortedList orders its texts without regard to case, keeps every duplicate, and
 * gives the same order through insert and insertAll. Each test builds its own list, fills it, and
 * compares items() with an expected list. order() takes its input and expected rows from
 * order_data(). One test switches the default locale to C while inserting, to show that the order
 * does not follow the locale; another fills the list with over 40000 items.
 */
#include <QtTest>

#include "collection/HiddenSortedList.h"

using namespace hoardlin;

class TestSortedList : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void orderIsTheSameUnderTheCLocale();
    void equalItemsAreAllKept();
    void bulkInsertMatchesOneByOne();
    void countHasNoUpperLimit();
};

void TestSortedList::order_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    // Lowercase "mario" lands between "Contra" and "Zelda", so case does not decide the place.
    QTest::newRow("case ignored") << QStringList{"Zelda", "mario", "Contra"} << QStringList{"Contra", "mario", "Zelda"};
    QTest::newRow("empty first") << QStringList{"b", "", "a"} << QStringList{"", "a", "b"};
    QTest::newRow("bullet rows") << QStringList{QStringLiteral("\u2022 Tetris"), QStringLiteral("\u2022 Contra")}
                                 << QStringList{QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Tetris")};
    QTest::newRow("prefix before longer") << QStringList{"Mario Bros. 3", "Mario Bros."}
                                          << QStringList{"Mario Bros.", "Mario Bros. 3"};
}

void TestSortedList::order()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    HiddenSortedList list;
    for (const QString &item : input)
        list.insert(item);
    QCOMPARE(list.items(), expected);
}

void TestSortedList::orderIsTheSameUnderTheCLocale()
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    HiddenSortedList list;
    list.insertAll({QStringLiteral("UNLICENSED \u2022 Action 52"), QStringLiteral("\u2022 Zelda"),
                    QStringLiteral("\u2022 \u00c9lan"), QStringLiteral("\u2022 elevator Action"), QStringLiteral(""),
                    QStringLiteral("\u2022 Contra")});
    QLocale::setDefault(saved);
    // "Élan" comes before "elevator Action" because É is compared like e, and "a" precedes "e" at
    // the third letter; the empty text comes first.
    QCOMPARE(list.items(),
             (QStringList{QStringLiteral(""), QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 \u00c9lan"),
                          QStringLiteral("\u2022 elevator Action"), QStringLiteral("\u2022 Zelda"),
                          QStringLiteral("UNLICENSED \u2022 Action 52")}));
}

void TestSortedList::equalItemsAreAllKept()
{
    HiddenSortedList list;
    list.insert("Mario");
    list.insert("Zelda");
    list.insert("mario");
    list.insert("Mario");
    list.insert("Contra");
    // Five inserts leave five items, so equal texts are never merged.
    QCOMPARE(list.count(), 5);
    QCOMPARE(list.items().first(), QStringLiteral("Contra"));
    QCOMPARE(list.items().last(), QStringLiteral("Zelda"));
    // "mario" and "Mario" stand together; the two equal "Mario" both stay.
    QCOMPARE(list.items().mid(1, 3).count("Mario"), 2);
    QCOMPARE(list.items().mid(1, 3).count("mario"), 1);
    // Case is no difference (a word without "i": in Turkish, I is the
    // capital of the dotless ı, not of i).
    QCOMPARE(list.compare("zelda", "ZELDA"), 0);
}

void TestSortedList::bulkInsertMatchesOneByOne()
{
    // Texts equal but for case keep the order in which they came, after those
    // already in the list, whether added one by one or all at once.
    const QStringList items{"Zelda", "", "mario", "Mario", "contra", "Contra", "", "zelda", "Metroid"};
    // "MARIO" was inserted before the loop and so comes ahead of "mario" and "Mario"; "Zelda"
    // comes ahead of "zelda" because it arrived first.
    const QStringList expected{"", "", "contra", "Contra", "Kirby", "MARIO", "mario", "Mario", "Metroid", "Zelda",
                               "zelda"};
    HiddenSortedList one;
    HiddenSortedList bulk;
    // Both lists get the same starting items, so one-by-one and bulk inserts are compared against
    // the same existing entries.
    for (HiddenSortedList *list : {&one, &bulk}) {
        list->insert("MARIO");
        list->insert("Kirby");
    }
    for (const QString &item : items)
        one.insert(item);
    bulk.insertAll(items);
    QCOMPARE(one.items(), expected);
    QCOMPARE(bulk.items(), expected);
}

void TestSortedList::countHasNoUpperLimit()
{
    QStringList items;
    // Numbers are padded to five digits, so text order matches number order and "Game 99999" must
    // end up last.
    for (int i = 0; i < 40000; ++i)
        items << QStringLiteral("Game %1").arg(i, 5, 10, QLatin1Char('0'));
    HiddenSortedList list;
    list.insertAll(items);
    list.insert("Game 99999");
    QCOMPARE(list.count(), 40001);
    QCOMPARE(list.items().last(), QStringLiteral("Game 99999"));
}

QTEST_GUILESS_MAIN(TestSortedList)
#include "tst_sortedlist.moc"
