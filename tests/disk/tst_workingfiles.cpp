// A file of the program's own in its own folder (a record of what a list
// held, a kept text) is never written through a link in its place.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "disk/Folder.h"
#include "disk/Writer.h"

using namespace hoardlin;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

class TestWorkingFiles : public QObject {
    Q_OBJECT
private slots:
    void aFileOfTheProgramsOwnIsNeverWrittenThroughALink_data();
    void aFileOfTheProgramsOwnIsNeverWrittenThroughALink();
};

void TestWorkingFiles::aFileOfTheProgramsOwnIsNeverWrittenThroughALink_data()
{
    // A record or a kept text of the program's own, with a link in its
    // place: standing there at the look, or put there between the look
    // and the write.
    QTest::addColumn<bool>("meanwhile");
    QTest::newRow("a link at the look") << false;
    QTest::newRow("a link put there before the write") << true;
}

void TestWorkingFiles::aFileOfTheProgramsOwnIsNeverWrittenThroughALink()
{
    QFETCH(bool, meanwhile);
    const QTemporaryDir dir;
    static QString record;
    static QString users;
    record = dir.filePath(QStringLiteral("record"));
    users = dir.filePath(QStringLiteral("users.txt"));
    QVERIFY(test::writeBytes(users, "the user's own"));
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::NotFollowed);
    QVERIFY(folder.isOpen());
    const auto plant = [] { return ::symlink(native(users).constData(), native(record).constData()) == 0; };
    if (!meanwhile)
        QVERIFY(plant());
    QString reason;
    const std::optional<WriteTarget> target = ownTargetIn(folder.get(), native(dir.path()), "record", &reason);
    QCOMPARE(bool(target), meanwhile);
    if (meanwhile) {
        QVERIFY(plant());
        WriteWay way;
        way.inPlace = WriteWay::InPlace::Never;
        QString error;
        QVERIFY(!writeTo(*target, record, "the program's", way, &error));
        reason = error;
    }
    QVERIFY2(!reason.isEmpty(), "no reason told");
    QCOMPARE(test::readBytes(users), QByteArray("the user's own"));
    QVERIFY(QFileInfo(record).isSymLink());
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"record", "users.txt"}));
}

QTEST_GUILESS_MAIN(TestWorkingFiles)
#include "tst_workingfiles.moc"
