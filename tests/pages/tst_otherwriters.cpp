// Another writer (a text editor, a sync tool) changes a list while the
// program shows it: an add keeps the other writer's lines, and a save asks
// before it writes over them.
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "PageTestSupport.h"
#include "pages/AmiiboWindow.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"

using namespace hoardlin;
using namespace hoardlin::test;

class TestOtherWriters : public PageTestCase {
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUpPages()); }
    void cleanup()
    {
        m_amiibo.reset();
        tearDownPages();
    }
    void addKeepsTheOtherWritersLines_data();
    void addKeepsTheOtherWritersLines();
    void saveAsksBeforeWritingOverThem_data();
    void saveAsksBeforeWritingOverThem();
    void touchingIsNoChange_data();
    void touchingIsNoChange();
    void addAfterTheDataFolderWasDeleted_data();
    void addAfterTheDataFolderWasDeleted();

private:
    // The shown list or notes of a target: "list" (the NES page), "notes"
    // (its notes box) or "amiibo" (the amiibo window), loaded from its file.
    void loadTarget(const QString &target);
    QString fileOf(const QString &target) const;
    QString shownText(const QString &target) const;
    void setShownText(const QString &target, const QString &text);
    void pressSave(const QString &target);
    void pressAdd(const QString &target, const QString &comboText);

    PlatformPage *m_page = nullptr;
    std::unique_ptr<AmiiboWindow> m_amiibo;
};

void TestOtherWriters::loadTarget(const QString &target)
{
    if (target == QLatin1String("amiibo")) {
        m_amiibo = std::make_unique<AmiiboWindow>();
        m_amiibo->loadCollection();
    } else {
        m_page = load(WindowKind::Consoles).page("NES");
        QCoreApplication::processEvents(); // the notes come in after the load
    }
}

QString TestOtherWriters::fileOf(const QString &target) const
{
    if (target == QLatin1String("amiibo"))
        return QStringLiteral("Amiibo.txt");
    return target == QLatin1String("notes") ? QStringLiteral("NESstuff.txt") : QStringLiteral("NES.txt");
}

QString TestOtherWriters::shownText(const QString &target) const
{
    if (target == QLatin1String("amiibo"))
        return m_amiibo->findChild<QTextEdit *>("RichTextBoxAmiibo")->toPlainText();
    if (target == QLatin1String("notes"))
        return m_page->accessoriesText()->toPlainText();
    return m_page->collectionView()->toPlainText();
}

void TestOtherWriters::setShownText(const QString &target, const QString &text)
{
    if (target == QLatin1String("amiibo"))
        m_amiibo->findChild<QTextEdit *>("RichTextBoxAmiibo")->setPlainText(text);
    else if (target == QLatin1String("notes"))
        m_page->accessoriesText()->setPlainText(text);
    else
        m_page->collectionView()->setPlainText(text);
}

void TestOtherWriters::pressSave(const QString &target)
{
    QPushButton *button = target == QLatin1String("amiibo")
        ? m_amiibo->findChild<QPushButton *>("cmdAmiibo2")
        : (target == QLatin1String("notes") ? m_page->saveNotesButton() : m_page->saveListButton());
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestOtherWriters::pressAdd(const QString &target, const QString &comboText)
{
    if (target == QLatin1String("amiibo")) {
        m_amiibo->findChild<QComboBox *>("ComboAmiibo")->setEditText(comboText);
        QTest::mouseClick(m_amiibo->findChild<QPushButton *>("cmdAmiibo"), Qt::LeftButton);
    } else {
        m_page->catalogueCombo()->setEditText(comboText);
        QTest::mouseClick(m_page->addButton(), Qt::LeftButton);
    }
}

void TestOtherWriters::addKeepsTheOtherWritersLines_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("count");
    QTest::newRow("a line added") << "list" << QByteArray("Kirby\r\nMetroid\r\n")
                                  << QByteArray("Kirby\r\nMetroid\r\nZelda\r\n") << 3;
    // The same size as before: only the bytes tell the change.
    QTest::newRow("a line changed") << "list" << QByteArray("Metroix\r\n") << QByteArray("Metroix\r\nZelda\r\n") << 2;
    QTest::newRow("amiibo") << "amiibo" << QByteArray("Kirby | \r\nMetroid | \r\n")
                            << QByteArray("Kirby | \r\nMetroid | \r\nZelda | \r\n") << 3;
}

void TestOtherWriters::addKeepsTheOtherWritersLines()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, after);
    QFETCH(int, count);
    const bool amiibo = target == QLatin1String("amiibo");
    QVERIFY(writeDataFile(fileOf(target), amiibo ? "Metroid | \r\n" : "Metroid\r\n"));
    loadTarget(target);

    QVERIFY(writeDataFile(fileOf(target), theirs));
    pressAdd(target, QStringLiteral("Zelda"));

    QCOMPARE(readDataFile(fileOf(target)), after);
    QCOMPARE(shownText(target), QString::fromLatin1(after).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    if (amiibo)
        QCOMPARE(m_amiibo->listAmiibo().count(), count);
    else
        QCOMPARE(m_page->countBox()->text(), QStringLiteral("Total NES Games %1").arg(count));
    QVERIFY(m_boxes.shown.isEmpty());

    // The program's own write is no change of another's: the next add asks
    // nothing and reads nothing new.
    pressAdd(target, QStringLiteral("Abadox"));
    QVERIFY(readDataFile(fileOf(target)).startsWith(amiibo ? "Abadox | \r\n" : "Abadox\r\n"));
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestOtherWriters::saveAsksBeforeWritingOverThem_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QString>("shownAfter");
    const struct {
        const char *target;
        const char *name;
        QByteArray mine;   // the file when the shown text is saved
        QByteArray theirs; // what the other writer put there
    } targets[] = {
        {"list", "collection view", "Mine\r\n", "Theirs\r\n"},
        {"notes", "notes", "Mine", "Theirs"},
        {"amiibo", "amiibo view", "Mine\r\n", "Theirs\r\n"},
    };
    for (const auto &t : targets) {
        const QString mine = QStringLiteral("Mine") + (t.mine.endsWith("\r\n") ? "\n" : "");
        const QString theirs = QStringLiteral("Theirs") + (t.theirs.endsWith("\r\n") ? "\n" : "");
        QTest::addRow("%s, write over it", t.name) << t.target << int(MessageAnswer::Yes) << t.mine << mine;
        QTest::addRow("%s, show the file", t.name) << t.target << int(MessageAnswer::No) << t.theirs << theirs;
        QTest::addRow("%s, cancel", t.name) << t.target << int(MessageAnswer::Cancel) << t.theirs
                                            << QStringLiteral("Mine");
    }
}

void TestOtherWriters::saveAsksBeforeWritingOverThem()
{
    QFETCH(QString, target);
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QString, shownAfter);
    QVERIFY(writeDataFile(fileOf(target), "Earlier\r\n"));
    loadTarget(target);
    setShownText(target, QStringLiteral("Mine"));
    QVERIFY(writeDataFile(fileOf(target), target == QLatin1String("notes") ? "Theirs" : "Theirs\r\n"));

    m_boxes.answers = {MessageAnswer(answer)};
    pressSave(target);

    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].text,
             fileOf(target) + QStringLiteral(" has been changed by another program since it was shown here.\n\n"
                                             "Yes: save what is shown here over it (the other program's changes "
                                             "are lost).\n"
                                             "No: show the file as it is now (the changes made here are lost).\n"
                                             "Cancel: change nothing."));
    QCOMPARE(m_boxes.shown[0].style, int(kStyleExclamationYesNoCancel));
    QCOMPARE(m_boxes.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    QCOMPARE(readDataFile(fileOf(target)), fileAfter);
    QCOMPARE(shownText(target), shownAfter);

    // Once written or shown, the file is in step: the next save asks nothing.
    if (answer != int(MessageAnswer::Cancel)) {
        pressSave(target);
        QCOMPARE(m_boxes.shown.size(), 1);
    }
}

void TestOtherWriters::touchingIsNoChange_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("what");
    for (const char *target : {"list", "notes", "amiibo"}) {
        for (const char *what : {"touched", "changed and changed back"})
            QTest::addRow("%s, %s", target, what) << target << what;
    }
}

void TestOtherWriters::touchingIsNoChange()
{
    // A sync tool that only sets the file's time, or an editor that saves
    // and then undoes, has changed no line: the save asks nothing.
    QFETCH(QString, target);
    QFETCH(QString, what);
    const QByteArray earlier = target == QLatin1String("notes") ? "Earlier" : "Earlier\r\n";
    QVERIFY(writeDataFile(fileOf(target), earlier));
    loadTarget(target);
    setShownText(target, QStringLiteral("Mine"));
    const QString path = dataFilePath(fileOf(target));
    if (what == QLatin1String("touched")) {
        struct timespec later[2] = {{0, UTIME_NOW}, {0, 0}};
        ::clock_gettime(CLOCK_REALTIME, &later[1]);
        later[1].tv_sec += 60;
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    } else {
        QVERIFY(writeDataFile(fileOf(target), "Theirs\r\n"));
        QVERIFY(writeDataFile(fileOf(target), earlier));
    }

    pressSave(target);
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(readDataFile(fileOf(target)), target == QLatin1String("notes") ? QByteArray("Mine") : QByteArray("Mine\r\n"));
}

void TestOtherWriters::addAfterTheDataFolderWasDeleted_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a page") << "list" << QByteArray("Metroid\r\nZelda\r\n");
    QTest::newRow("amiibo") << "amiibo" << QByteArray("Metroid | \r\nZelda | \r\n");
}

void TestOtherWriters::addAfterTheDataFolderWasDeleted()
{
    // The whole data folder goes while the program runs: an add makes it
    // again and writes what the window holds, the new line with it.
    QFETCH(QString, target);
    QFETCH(QByteArray, after);
    QVERIFY(writeDataFile(fileOf(target), target == QLatin1String("amiibo") ? "Metroid | \r\n" : "Metroid\r\n"));
    loadTarget(target);
    QVERIFY(QDir(dataFolder()).removeRecursively());

    pressAdd(target, QStringLiteral("Zelda"));
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(readDataFile(fileOf(target)), after);
    QCOMPARE(shownText(target), QString::fromLatin1(after).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

QTEST_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"
