// A list with a second name (a hard link, say into a sync folder) is written
// in place, held for the program alone while it is written: where the
// system grants no such hold, the save says truly why and writes it in place
// only once the user agrees, keeping at most one new version beside it
// meanwhile; a program that only reads the list never makes a save fail;
// and while a save waits for another program to close the list, the window
// is drawn and says what it waits for.
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PageTestSupport.h"
#include "disk/Handle.h"
#include "disk/TestSeams.h"
#include "disk/Writer.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/DataFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

namespace {

const QByteArray kOld = "Alpha\r\nBravo\r\n";
const QByteArray kNew = "Alpha\r\nBravo\r\nMine\r\n";

QStringList workingFiles()
{
    return QDir(dataFolder()).entryList({QStringLiteral(".NES.txt.saving-*")}, QDir::Files | QDir::Hidden);
}

// Paints of the window's notice of a wait, seen while a save runs; at the
// first, the list held open since before the save is let go.
class NoticePaints : public QObject {
public:
    int paints = 0;
    QString text;
    int heldOpen = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("waitNotice")) {
            ++paints;
            text = static_cast<QLabel *>(watched)->text();
            if (heldOpen >= 0)
                ::close(std::exchange(heldOpen, -1));
        }
        return false;
    }
};

} // namespace

class TestSecondNames : public PageTestCase {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(setUpPages());
        QVERIFY(writeDataFile(QStringLiteral("NES.txt"), kOld));
        QCOMPARE(::link(QFile::encodeName(dataFilePath(QStringLiteral("NES.txt"))).constData(),
                        QFile::encodeName(dataFilePath(QStringLiteral("NES 2.txt"))).constData()),
                 0);
        m_page = load(WindowKind::Consoles).page("NES");
        QCoreApplication::processEvents();
        m_page->collectionView()->setPlainText(QStringLiteral("Alpha\nBravo\nMine"));
    }
    void cleanup()
    {
        SetLeaseRefusalForTesting(0);
        tearDownPages();
    }
    void withoutALeaseItIsWrittenOnlyAsAgreed_data();
    void withoutALeaseItIsWrittenOnlyAsAgreed();
    void aReaderPollingTheListNeverFailsASave();
    void aWaitForAnotherProgramKeepsTheWindowDrawn();

private:
    void pressSave() { QTest::mouseClick(m_page->saveListButton(), Qt::LeftButton); }
    PlatformPage *m_page = nullptr;
};

void TestSecondNames::withoutALeaseItIsWrittenOnlyAsAgreed_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<bool>("agreed");
    QTest::newRow("no leases on its file system, agreed") << EINVAL << true;
    QTest::newRow("no leases on its file system, not agreed") << EINVAL << false;
    QTest::newRow("another user's list, agreed") << EACCES << true;
    QTest::newRow("another user's list, not agreed") << EACCES << false;
}

void TestSecondNames::withoutALeaseItIsWrittenOnlyAsAgreed()
{
    // The save asks, saying why (the system's own words for its error are
    // no reason a user can act on), and writes in place at an OK; at a
    // Cancel, nothing of the list is written, and its new version stands
    // beside it, named. Saved again and cancelled again, one version stays
    // beside it, the newest; agreed at last, none.
    QFETCH(int, refusal);
    QFETCH(bool, agreed);
    SetLeaseRefusalForTesting(refusal);
    const QString question = QStringLiteral("NES.txt has a second name, so it is written in place, and %1, so it was "
                                            "not written.\n\nIt can be written in place all the same")
                                 .arg(whyNotHeldAlone(refusal));

    for (int save = 0; save < (agreed ? 1 : 2); ++save) {
        m_boxes.shown.clear();
        m_boxes.answers = {agreed ? MessageAnswer::Ok : MessageAnswer::Cancel};
        if (save == 1)
            m_page->collectionView()->setPlainText(QStringLiteral("Alpha\nBravo\nMine\nMore"));
        pressSave();
        QVERIFY(!m_boxes.shown.isEmpty());
        QVERIFY2(m_boxes.shown[0].text.startsWith(question), qPrintable(m_boxes.shown[0].text));
        QVERIFY2(!m_boxes.shown[0].text.contains(qt_error_string(refusal)), qPrintable(m_boxes.shown[0].text));
        if (agreed)
            break;
        QCOMPARE(m_boxes.shown.size(), 2);
        QCOMPARE(readDataFile(QStringLiteral("NES.txt")), kOld);
        const QStringList kept = workingFiles();
        QCOMPARE(kept.size(), 1);
        QVERIFY2(m_boxes.shown[1].text.contains(kept[0]), qPrintable(m_boxes.shown[1].text));
        QCOMPARE(readDataFile(kept[0]), save == 0 ? kNew : QByteArray(kNew + "More\r\n"));
    }
    if (agreed) {
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(readDataFile(QStringLiteral("NES.txt")), kNew);
        QCOMPARE(readDataFile(QStringLiteral("NES 2.txt")), kNew);
        QCOMPARE(workingFiles(), QStringList());
    }
}

void TestSecondNames::aReaderPollingTheListNeverFailsASave()
{
    // A backup or sync tool opens the list, reads it and closes it, again
    // and again: each save goes through, and nothing stays beside the list.
    const QByteArray path = QFile::encodeName(dataFilePath(QStringLiteral("NES.txt")));
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::alarm(60);
        for (;;) {
            const int handle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            char bytes[256];
            if (handle >= 0) {
                while (::read(handle, bytes, sizeof bytes) > 0) {
                }
                ::close(handle);
            }
            ::usleep(20000);
        }
    }
    QVERIFY(reader > 0);
    const auto stop = qScopeGuard([reader] {
        ::kill(reader, SIGKILL);
        ::waitpid(reader, nullptr, 0);
    });
    for (int save = 0; save < 5; ++save) {
        const QString text = QStringLiteral("Alpha\nBravo\nMine %1").arg(save);
        m_page->collectionView()->setPlainText(text);
        m_boxes.shown.clear();
        pressSave();
        QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
        QCOMPARE(readDataFile(QStringLiteral("NES.txt")), QByteArray("Alpha\r\nBravo\r\nMine ") +
                     QByteArray::number(save) + "\r\n");
    }
    QCOMPARE(workingFiles(), QStringList());
}

void TestSecondNames::aWaitForAnotherProgramKeepsTheWindowDrawn()
{
    // The list is held open (here, by the test itself) when Save is
    // pressed: the save waits for it to be closed, and meanwhile the window
    // is drawn, with a notice that says what it waits for. The list is let
    // go only once that notice was painted, so the save goes through only
    // where the window was drawn during the wait.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    NoticePaints seen;
    seen.heldOpen = ::open(QFile::encodeName(dataFilePath(QStringLiteral("NES.txt"))).constData(),
                           O_RDONLY | O_CLOEXEC);
    QVERIFY(seen.heldOpen >= 0);
    const auto close = qScopeGuard([&seen] {
        if (seen.heldOpen >= 0)
            ::close(seen.heldOpen);
    });
    qApp->installEventFilter(&seen);
    pressSave();
    qApp->removeEventFilter(&seen);

    QVERIFY2(seen.paints > 0, qPrintable(m_boxes.shown.value(0).text));
    QVERIFY2(seen.text.contains(QLatin1String("NES.txt")), qPrintable(seen.text));
    QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
    QCOMPARE(readDataFile(QStringLiteral("NES.txt")), kNew);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("waitNotice")), nullptr);
}

QTEST_MAIN(TestSecondNames)
#include "tst_secondnames.moc"
