#include <QtTest>

#include <pwd.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/DataFolder.h"

using namespace hoardlin;

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void exactlyOneTrailingSeparator_data();
    void exactlyOneTrailingSeparator();
    void foldersOnlyFromAbsolutePaths_data();
    void foldersOnlyFromAbsolutePaths();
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

void TestDataFolder::foldersOnlyFromAbsolutePaths_data()
{
    // A path that is not absolute would depend on the folder the program was
    // started from: the home folder stands in for it, and a home that is not
    // absolute gives way to the one the user database names ("~db").
    QTest::addColumn<QByteArray>("variable"); // XDG_STATE_HOME or XDG_DATA_HOME
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("under"); // "~" for the home folder
    for (const QByteArray &variable : {QByteArray("XDG_STATE_HOME"), QByteArray("XDG_DATA_HOME")}) {
        const QString local = variable == "XDG_STATE_HOME" ? QStringLiteral("/.local/state") : QStringLiteral("/.local/share");
        const char *v = variable.constData();
        QTest::addRow("%s not set", v) << variable << false << QByteArray() << QByteArray("/var/tmp/home") << "~" + local;
        QTest::addRow("%s empty", v) << variable << true << QByteArray() << QByteArray("/var/tmp/home") << "~" + local;
        QTest::addRow("%s relative", v) << variable << true << QByteArray("state") << QByteArray("/var/tmp/home")
                                        << "~" + local;
        QTest::addRow("%s relative, from the current folder", v)
            << variable << true << QByteArray("./state/") << QByteArray("/var/tmp/home") << "~" + local;
        QTest::addRow("%s absolute", v) << variable << true << QByteArray("/var/tmp/state") << QByteArray("rel")
                                        << "/var/tmp/state";
        QTest::addRow("%s absolute, with a final /", v)
            << variable << true << QByteArray("/var/tmp/state//") << QByteArray("/var/tmp/home") << "/var/tmp/state";
        QTest::addRow("%s not set, a relative home", v) << variable << false << QByteArray() << QByteArray("rel")
                                                         << "~db" + local;
        QTest::addRow("%s relative, an empty home", v) << variable << true << QByteArray("state") << QByteArray()
                                                        << "~db" + local;
    }
}

void TestDataFolder::foldersOnlyFromAbsolutePaths()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, home);
    QFETCH(QString, under);
    const QByteArray oldValue = qgetenv(variable.constData());
    const bool had = qEnvironmentVariableIsSet(variable.constData());
    const QByteArray oldHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] {
        if (had)
            qputenv(variable.constData(), oldValue);
        else
            qunsetenv(variable.constData());
        qputenv("HOME", oldHome);
    });
    if (set)
        qputenv(variable.constData(), value);
    else
        qunsetenv(variable.constData());
    qputenv("HOME", home);
    const struct passwd *user = ::getpwuid(::geteuid());
    QVERIFY(user && user->pw_dir[0] == '/');
    const QString userHome = QString::fromLocal8Bit(user->pw_dir);
    under.replace(QStringLiteral("~db"), userHome == QLatin1String("/") ? QString() : userHome);
    under.replace(QLatin1Char('~'), QString::fromLocal8Bit(home));
    const QString folder = variable == "XDG_STATE_HOME" ? stateFolder() : dataFolder();
    QCOMPARE(folder, under + QStringLiteral("/DediredoHoardlin/"));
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
