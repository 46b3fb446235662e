// The Game Boy, Game Boy Color, Virtual Boy and Game & Watch catalogues:
// their size, the rows and pictures that are easy to get wrong, and what
// holds for every row of them; and the order of the handheld lists that run
// by name.
#include <QtTest>

#include <QHash>
#include <QRegularExpression>

#include "catalogue/Catalogue.h"
#include "platform/Codec.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;

class TstCatalogueHandhelds : public QObject {
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
    void entries_data();
    void entries();
    void everyRow_data();
    void everyRow();
    void rowsStandInOrder_data();
    void rowsStandInOrder();
};

void TstCatalogueHandhelds::counts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("rows");
    QTest::newRow("GB") << "GB" << 594;
    QTest::newRow("GBC") << "GBC" << 569;
    QTest::newRow("VB") << "VB" << 23;
    QTest::newRow("GW") << "GW" << 63;
}

void TstCatalogueHandhelds::counts()
{
    QFETCH(QString, code);
    QFETCH(int, rows);
    const Catalogue *c = catalogueFor(code);
    QVERIFY(c);
    QCOMPARE(c->platformCode, code);
    QCOMPARE(c->storedRows.size(), rows);
    QVERIFY(c->extraRows.isEmpty());
    QCOMPARE(catalogueFor(code), c);
}

void TstCatalogueHandhelds::entries_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("row");  // the whole row; empty past the end
    QTest::addColumn<QString>("file"); // empty: no entry, the picture stays
    auto entry = [](const char *code, int position, const char *row, const char *file) {
        QTest::addRow("%s %d", code, position)
            << QString::fromLatin1(code) << position << QString::fromUtf8(row) << QString::fromUtf8(file);
    };
    entry("GB", -1, "", "");
    entry("GB", 0, "• Custom | Company | Release Date", "no.png");
    entry("GB", 5, "• Adventure Island II | Hudson Soft | February 1993", "Adventure Island II.png");
    entry("GB", 7, "• Adventures of Lolo | Company | Release Date", "Adventures of Lolo.png");
    entry("GB", 35, "• Barbie - Game Girll | Hi-Tech | October 1992", "Barbie - Game Girl.png");
    entry("GB", 62, "• Blaster Master Jr. | Company | Release Date", "Blaster Master Jr..png");
    entry("GB", 72, "• Boulder_Dash | Victor Musical Ind. | 1990", "Boulder_Dash_-_1990_-_Victor_Musical_Ind..png");
    entry("GB", 85, "• Bugs Bunny - Crazy Castle | Dediredo | March 1990", "Bugs Bunny.png");
    entry("GB", 87, "• Burger Time Deluxe | Data East |  March 1991", "Burger Time Deluxe.png");
    entry("GB", 100, "• Ceasers Palace | Virgin Interactive  June 1991", "Ceasers Palace.png");
    entry("GB", 114, "• Cosmo Tank| Atlus Software | September 1990", "Cosmo Tank.png");
    entry("GB", 129, "• Dig Dugg | Namco | September 1992", "Dig Dug.png");
    entry("GB", 300, "• Mario's Picross | Dediredo | March 1995", "Mario's Picross.png");
    entry("GB", 301, "• Maru's Mission | Jaleco | March 1991", "Maru's Mission.png");
    entry("GB", 302, "• Maus, Die | Company | Release Date", "Maus, Die.png");
    entry("GB", 331, "• Mortal Kombat III | Midway | November 1995", "Mortal Kombat 3.png");
    entry("GB", 333, "• Mortal Kombat II | September 1994", "Mortal Kombat II.png");
    entry("GB", 364, "• Ninja Taro | American Sammy September 1992", "Ninja Taro.png");
    entry("GB", 425, "• Race Days | Gametek | November 1994", "Race Days (Dirty Racing & 4 Wheel Drive).png");
    entry("GB", 432, "• Ren & Stimpy Show, The - Veediots! |THQ | October 1993", "Ren & Stimpy Show, The - Veediots!.png");
    entry("GB", 465, "• Snow Bros Jr. | Capcom | January 1992", "Snow Bros Jr..png");
    entry("GB", 522, "• Teenage Mutant Ninja Turtles III - Radical Rescue |  Konami | November 1993",
          "Teenage Mutant Ninja Turtles III - Radical Rescue.png");
    entry("GB", 587, "• Xenon 2 | Mindscape | October 1992", "Xenon 2 - Megablast.png");
    entry("GB", 593, "• Zoop | Company | Release Date", "Zoop.png");
    entry("GB", 594, "", "");
    entry("GBC", -1, "", "");
    entry("GBC", 0, "• 007 - The World is Not Enough", "007 - The World is Not Enough.png");
    entry("GBC", 22, "• Antz", "Antz.png");
    entry("GBC", 24, "• Armorines - Project S.W.A.R.M.", "Armorines - Project S.W.A.R.M..png");
    entry("GBC", 279, "• Maus, Die (GBC)", "Maus, Die (GBC).png");
    entry("GBC", 300, "• Mission Impossible", "Mission Impossible.png");
    entry("GBC", 301, "• Monkey Puncher", "Monkey Puncher.png");
    entry("GBC", 568, "• Zoboomafoo - Playtime in Zobooland", "Zoboomafoo - Playtime in Zobooland.png");
    entry("GBC", 569, "", "");
    entry("VB", -1, "", "");
    entry("VB", 0, "• 3D Tetris | T & E Soft | 1996", "Tetris.png");
    entry("VB", 14, "• JAPANESE ONLY RELEASES BELOW\t\t", "no.png");
    entry("VB", 15, "• Insmouse No Yakata | I\u2019Max | 1995", "InnsmouthYakata.png");
    entry("VB", 16, "• S.D. Gundam: Dimension War | BanDai | 1995", "Gundam_Dimension_War.png");
    entry("VB", 21, "• Virtual Fishing | Pack In Video | 1995", "Virtual_fishing.png");
    entry("VB", 22, "• Virtual Lab | J-Wing | 1995", "VirtualLab.png");
    entry("VB", 23, "", "");
    entry("GW", -1, "", "");
    entry("GW", 0, "• Ball | RGW-001 | 2011 | Club Dediredo Reissue", "clubBall.png");
    entry("GW", 1, "• Ball/Toss-Up | AC-01 | 4/28/80 | Silver Series", "BALL.png");
    entry("GW", 27, "• Judge | IP-05 | 10/4/80 | Silver Series ", "Judge.png");
    entry("GW", 29, "• Lion | LN-08 | 4/29/81 | Gold Series ", "Lion.png");
    entry("GW", 45, "• Popeye | PG-92 | 8/30/83 | Panorama Series", "no.png");
    entry("GW", 54, "• Super Mario Bros. | YM-801 | 6/1/86 | Crystal Screen Series", "Smario1.png");
    entry("GW", 55, "• Super Mario Bros. | YM-105 | 3/1/88 | New Wide Screen Series", "smario2.png");
    entry("GW", 56, "• Super Mario Bros. | YM-901 | 1987 | Special Edition", "OMGsuperRARE.png");
    entry("GW", 57, "• Super Mario Bros. | 11/13/2020", "Smario.png");
    entry("GW", 62, "• Zelda | 11/12/2021", "Zelda2.png");
    entry("GW", 63, "", "");
}

void TstCatalogueHandhelds::entries()
{
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(QString, row);
    QFETCH(QString, file);
    const Catalogue *c = catalogueFor(code);
    QVERIFY(c);
    if (!row.isEmpty())
        QCOMPARE(c->storedRows.at(position), row);
    if (file.isEmpty()) {
        QVERIFY(!c->boxArtFile(position).has_value());
        QVERIFY(!boxArtPath(code, position).has_value());
        QVERIFY(!pickBoxArt(code, position).has_value());
        return;
    }
    QCOMPARE(c->boxArtFile(position).value_or(QString()), file);
    QCOMPARE(boxArtPath(code, position).value_or(QString()),
             installFolder() + QStringLiteral("/Box-Art/") + code + QLatin1Char('/') + file);
}

void TstCatalogueHandhelds::everyRow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QList<int>>("otherShape"); // rows that have not the list's shape
    QTest::addColumn<QList<int>>("noPicture");
    const QString trimmed = QStringLiteral("^• \\S[^\\t]*\\S$");
    QTest::newRow("GB") << "GB" << trimmed << QList<int>{} << QList<int>{0};
    QTest::newRow("GBC") << "GBC" << "^• [A-Za-z0-9][A-Za-z0-9 ',.&!()-]*[A-Za-z0-9.!)']$" << QList<int>{}
                         << QList<int>{};
    QTest::newRow("VB") << "VB" << trimmed << QList<int>{14} << QList<int>{14};
    QTest::newRow("GW") << "GW" << trimmed << QList<int>{27, 29} << QList<int>{45};
}

void TstCatalogueHandhelds::everyRow()
{
    // Every row survives the collection files' code page and, but for the
    // listed ones, has its list's shape (no blank or tab at the end); no row
    // stands twice; only the listed rows show "no.png", and no picture serves
    // two rows, even on a file system blind to case.
    QFETCH(QString, code);
    QFETCH(QString, shape);
    QFETCH(QList<int>, otherShape);
    QFETCH(QList<int>, noPicture);
    const Catalogue *c = catalogueFor(code);
    QVERIFY(c);
    const QRegularExpression rowShape(shape);
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]|[^\\x20-\\x7e]"));
    QHash<QString, int> rows;
    QHash<QString, int> pictures;
    QList<int> shapeless;
    QList<int> shownNoPicture;
    for (int p = 0; p < c->storedRows.size(); ++p) {
        const QString row = c->storedRows.at(p);
        const QString where = QStringLiteral("%1 %2: \"%3\"").arg(code).arg(p).arg(row);
        QCOMPARE(decodeWindows1252(encodeWindows1252(row)), row);
        if (!rowShape.match(row).hasMatch())
            shapeless.append(p);
        QVERIFY2(!rows.contains(row), qPrintable(where));
        rows.insert(row, p);

        const QString file = c->boxArtFile(p).value_or(QString());
        QVERIFY2(file.endsWith(QLatin1String(".png")) && !unsafe.match(file).hasMatch(), qPrintable(where));
        if (file == QLatin1String("no.png")) {
            shownNoPicture.append(p);
            continue;
        }
        QVERIFY2(!pictures.contains(file.toLower()), qPrintable(where + QStringLiteral(" ") + file));
        pictures.insert(file.toLower(), p);
    }
    QCOMPARE(shapeless, otherShape);
    QCOMPARE(shownNoPicture, noPicture);
}

void TstCatalogueHandhelds::rowsStandInOrder_data()
{
    // The rows of these lists are never sorted by the combo; they stand in
    // ascending order of their pictures' names or of their titles, case
    // ignored, character by character in the code page's order. The listed
    // positions stand before a row that sorts ahead of them.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("byPicture"); // else by the title before " | "
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<int>>("outOfOrder");
    // Position 0 of the Game Boy is the custom row. The Game Boy's 365, the
    // DS's 1079 and the 3DS's 178 carry the maker's written name where the
    // game's own title sorts under "N"; the other 3DS positions are the
    // list's own departures.
    QTest::newRow("GB") << "GB" << true << 1 << QList<int>{364};
    QTest::newRow("GBC") << "GBC" << true << 0 << QList<int>{};
    QTest::newRow("DS") << "DS" << true << 0 << QList<int>{1078};
    QTest::newRow("3DS") << "3DS" << false << 0
                         << QList<int>{3, 64, 101, 102, 116, 135, 162, 177, 216, 222, 224, 228, 252, 276, 307, 312};
}

void TstCatalogueHandhelds::rowsStandInOrder()
{
    QFETCH(QString, code);
    QFETCH(bool, byPicture);
    QFETCH(int, first);
    QFETCH(QList<int>, outOfOrder);
    const Catalogue *c = catalogueFor(code);
    QVERIFY(c);
    const QStringList rows = c->storedRows + c->extraRows;
    const auto key = [&](int p) {
        const QString name = byPicture ? c->boxArtFile(p).value_or(QString())
                                       : rows.at(p).mid(2, rows.at(p).lastIndexOf(QLatin1String(" | ")) - 2);
        return encodeWindows1252(name).toLower();
    };
    QList<int> breaks;
    for (int p = first; p + 1 < rows.size(); ++p) {
        if (key(p) > key(p + 1))
            breaks.append(p);
    }
    QCOMPARE(breaks, outOfOrder);
}

QTEST_MAIN(TstCatalogueHandhelds)
#include "tst_catalogue_handhelds.moc"
