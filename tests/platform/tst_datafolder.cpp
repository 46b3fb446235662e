#include <QtTest>

#include "TestSupport.h"
#include "platform/DataFolder.h"

using namespace hoardlin;

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void exactlyOneTrailingSeparator_data();
    void exactlyOneTrailingSeparator();
    void stateFolderOnlyFromAnAbsolutePath_data();
    void stateFolderOnlyFromAnAbsolutePath();
    void firstStartCreatesOnlyMissingFiles();
    void folderThatCannotBeMadeIsReported();
};

void TestDataFolder::exactlyOneTrailingSeparator_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("no separator") << QString();
    QTest::newRow("one separator") << QStringLiteral("/");
    QTest::newRow("two separators") << QStringLiteral("//");
}

void TestDataFolder::exactlyOneTrailingSeparator()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + suffix).toLocal8Bit());
    const QString folder = GetSpecialFolderA(kAppDataFolder);
    QCOMPARE(folder, dir.path() + QStringLiteral("/"));
    QCOMPARE(GetSpecialFolderA(kAppDataFolder), folder);
    QCOMPARE(dataFolder(), dir.path() + QStringLiteral("/DediredoHoardlin/"));
    QCOMPARE(dataFilePath(QStringLiteral("NES.txt")), dir.path() + QStringLiteral("/DediredoHoardlin/NES.txt"));
}

void TestDataFolder::stateFolderOnlyFromAnAbsolutePath_data()
{
    // A path that is not absolute would depend on the folder the program was
    // started from: ~/.local/state stands in for it.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("under"); // "~" for the home folder
    QTest::newRow("not set") << false << QByteArray() << "~/.local/state";
    QTest::newRow("empty") << true << QByteArray() << "~/.local/state";
    QTest::newRow("relative") << true << QByteArray("state") << "~/.local/state";
    QTest::newRow("relative, from the current folder") << true << QByteArray("./state/") << "~/.local/state";
    QTest::newRow("absolute") << true << QByteArray("/var/tmp/state") << "/var/tmp/state";
    QTest::newRow("absolute, with a final /") << true << QByteArray("/var/tmp/state//") << "/var/tmp/state";
}

void TestDataFolder::stateFolderOnlyFromAnAbsolutePath()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, under);
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const auto restore = qScopeGuard([&] {
        if (had)
            qputenv("XDG_STATE_HOME", old);
        else
            qunsetenv("XDG_STATE_HOME");
    });
    if (set)
        qputenv("XDG_STATE_HOME", value);
    else
        qunsetenv("XDG_STATE_HOME");
    QCOMPARE(stateFolder(), under.replace(QLatin1Char('~'), QDir::homePath()) + QStringLiteral("/DediredoHoardlin/"));
}

void TestDataFolder::firstStartCreatesOnlyMissingFiles()
{
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray existing("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
    QVERIFY(test::writeBytes(home.dataFolder() + "NES.txt", existing));
    const QStringList names{"NES.txt", "SNES.txt", "Amiibo.txt", "NESstuff.txt"};

    QString error;
    QVERIFY2(ensureDataFiles(names, &error), qPrintable(error));
    QCOMPARE(test::readBytes(home.dataFolder() + "NES.txt"), existing);
    for (const QString &name : names.mid(1)) {
        QVERIFY2(QFileInfo::exists(home.dataFolder() + name), qPrintable(name));
        QCOMPARE(QFileInfo(home.dataFolder() + name).size(), 0);
    }
    QCOMPARE(QDir(home.dataFolder()).entryList(QDir::Files).size(), names.size());

    // A second start changes nothing.
    QVERIFY(test::writeBytes(home.dataFolder() + "SNES.txt", "x\r\n"));
    QVERIFY(ensureDataFiles(names, &error));
    QCOMPARE(test::readBytes(home.dataFolder() + "SNES.txt"), QByteArray("x\r\n"));
}

void TestDataFolder::folderThatCannotBeMadeIsReported()
{
    QTemporaryDir dir;
    // The data home is a plain file, so no folder can be made inside it.
    const QString blocker = dir.filePath("blocker");
    QVERIFY(test::writeBytes(blocker, "not a folder"));
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
    QString error;
    QVERIFY(!ensureDataFiles({QStringLiteral("NES.txt")}, &error));
    QVERIFY2(error.contains(QStringLiteral("DediredoHoardlin")), qPrintable(error));
    QCOMPARE(test::readBytes(blocker), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
