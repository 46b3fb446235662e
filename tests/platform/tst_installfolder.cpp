/*
 * Tests how installFolderFor picks the folder for pictures, music and sound, given "<root>/bin".
 * The data function describes folder layouts, with the "<share>" mark standing for the configured
 * share folder. The test function swaps that mark for the real path relative to the root, builds
 * the layout in a temporary folder, then compares the answer with the expected folder.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;

// Where the program looks for its pictures, music and sound, by what lies
// around its own folder "<root>/bin". "<share>" stands for the folder an
// install puts them in, as configured ("share/hoardlin" for bin/ and share/).
class TestInstallFolder : public QObject {
    Q_OBJECT
private slots:
    void foundBesideOrUnderShare_data();
    void foundBesideOrUnderShare();
};

void TestInstallFolder::foundBesideOrUnderShare_data()
{
    QTest::addColumn<QStringList>("folders"); // made under <root>
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // relative to <root>
    QTest::newRow("build tree: assets beside the program")
        << QStringList{"bin/Box-Art/NES"} << QStringList{"bin/button.wav"} << "bin";
    QTest::newRow("build tree: only the sound beside it") << QStringList{"bin"} << QStringList{"bin/button.wav"}
                                                          << "bin";
    QTest::newRow("installed: <prefix>/<share>")
        << QStringList{"bin", "<share>/Box-Art/NES"} << QStringList{"<share>/button.wav"} << "<share>";
    // With Box-Art both beside the program and under share, the folder beside the program is
    // chosen.
    QTest::newRow("assets beside win over share") << QStringList{"bin/Box-Art", "<share>/Box-Art"}
                                                  << QStringList{} << "bin";
    QTest::newRow("nothing anywhere: the program's folder") << QStringList{"bin"} << QStringList{} << "bin";
    QTest::newRow("<share> is a file, not a folder") << QStringList{"bin"} << QStringList{"<share>"} << "bin";
}

void TestInstallFolder::foundBesideOrUnderShare()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    // If installedShareFromProgram gave "../share/hoardlin", then "bin/../share/hoardlin" cleans
    // to "share/hoardlin", a path relative to the root.
    const QString share = QDir::cleanPath(QStringLiteral("bin/") + installedShareFromProgram());
    // A path still starting with ".." would point outside the temporary root, so that layout
    // cannot be built there.
    if (share.startsWith(QLatin1String("..")))
        QSKIP("the install folders were configured outside one prefix");
    const QString shareMark = QStringLiteral("<share>");
    folders.replaceInStrings(shareMark, share);
    files.replaceInStrings(shareMark, share);
    expected.replace(shareMark, share);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &folder : std::as_const(folders))
        QVERIFY(QDir(root.path()).mkpath(folder));
    for (const QString &file : std::as_const(files)) {
        // Each file's parent folder is made first, so a file can sit under a folder that the
        // folders column does not list.
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
        QVERIFY(test::writeBytes(root.path() + QLatin1Char('/') + file, "x"));
    }
    // The expected path is cleaned the same way, so "bin" is compared as a normalized absolute
    // path.
    QCOMPARE(installFolderFor(root.path() + QStringLiteral("/bin")), QDir::cleanPath(root.path() + QLatin1Char('/') + expected));
    // A trailing separator or a "bin/." changes nothing.
    QCOMPARE(installFolderFor(root.path() + QStringLiteral("/bin/./")), QDir::cleanPath(root.path() + QLatin1Char('/') + expected));
}

QTEST_MAIN(TestInstallFolder)
#include "tst_installfolder.moc"
