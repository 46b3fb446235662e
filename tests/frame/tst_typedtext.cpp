// Text typed into a view and not saved survives a close and a crash: a close
// that would take it asks first, and it is kept in the user's state folder
// within a few seconds of the typing, offered back at the next start after
// a kill, and gone once the view is saved. The typing changes a letter
// ("Bravo" to "BravO"), never the text's length.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "frame/Startup.h"
#include "pages/CollectionView.h"
#include "pages/TypedTextKeeper.h"
#include "pages/WindowHost.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"

using namespace hoardlin;

namespace {

// A view the user types into: its window, its box and Save button, its file
// and its place as a question names it.
struct View {
    QString window; // "Hoardlin", "Handheld" or "Amiibo"
    QString box;
    QString save;
    QString file;
    QString place;
};

const QList<View> kViews = {
    {"Hoardlin", "RichTextBox1", "Command2", "NES.txt", "NES: Your Games"},
    {"Handheld", "GBstuffText2", "cmdSaveChangesGB2", "GBstuff.txt", "GameBoy: Systems / Accessories"},
    {"Amiibo", "RichTextBoxAmiibo", "cmdAmiibo2", "Amiibo.txt", "Amiibo Hoardlin"},
};

const QByteArray kFileBytes = "\x95 Alpha\r\n\x95 Bravo\r\n";
const QByteArray kTypedBytes = "\x95 Alpha\r\n\x95 BravO\r\n";

QTextDocument *documentOf(QWidget *box)
{
    if (auto *edit = qobject_cast<QTextEdit *>(box))
        return edit->document();
    return qobject_cast<QPlainTextEdit *>(box)->document();
}

// Selects the word in the box and types the new one over it, key by key.
void typeOver(QWidget *box, const QString &word, const QString &typed)
{
    const QTextCursor found = documentOf(box)->find(word);
    QVERIFY(!found.isNull());
    if (auto *edit = qobject_cast<QTextEdit *>(box))
        edit->setTextCursor(found);
    else
        qobject_cast<QPlainTextEdit *>(box)->setTextCursor(found);
    QTest::keyClicks(box, typed);
}

QString keptFolder()
{
    return stateFolder() + QStringLiteral("typed");
}

QStringList keptFiles()
{
    return QDir(keptFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// What makes the test program the first run of a program that is killed.
const QString kFirstRun = QStringLiteral("--type-and-run-on");

} // namespace

class TestTypedText : public QObject {
    Q_OBJECT
public:
    // The first run of a program that is killed: types into the view of the
    // file, says "kept" once the typing is kept, and runs until it is
    // killed.
    int typeAndRunOn(const QString &file);

private slots:
    void init();
    void cleanup();

    void aCloseOverTypedTextAsks_data();
    void aCloseOverTypedTextAsks();
    void typedTextIsKeptUntilItsViewIsSaved_data();
    void typedTextIsKeptUntilItsViewIsSaved();
    void aKilledProgramsTypedTextComesBack_data();
    void aKilledProgramsTypedTextComesBack();
    void typingThatCannotBeKeptIsToldOnce();

private:
    // Starts the program as main() does and waits until the console window
    // shows, with the start's questions asked.
    void start();
    QWidget *window(const QString &name) const;
    QWidget *box(const View &view) const { return window(view.window)->findChild<QWidget *>(view.box); }
    // Shows the view's window and types "BravO" over "Bravo" in it.
    void typeInto(const View &view);

    std::unique_ptr<test::TempDataHome> m_home;
    std::unique_ptr<test::FrameWorld> m_world;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<Frame> m_frame;
};

void TestTypedText::init()
{
    m_home = std::make_unique<test::TempDataHome>();
    QString error;
    QVERIFY2(ensureDataFiles(requiredDataFiles(), &error), qPrintable(error));
    for (const View &view : kViews)
        QVERIFY(test::writeBytes(dataFilePath(view.file), kFileBytes));
    m_world = std::make_unique<test::FrameWorld>();
}

void TestTypedText::cleanup()
{
    setWindowHost(nullptr);
    m_frame.reset();
    m_lock.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_world.reset();
    m_home.reset();
}

void TestTypedText::start()
{
    setWindowHost(nullptr);
    m_frame.reset();
    m_lock.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_lock = std::make_unique<InstanceLock>(dataFolder());
    m_frame = std::make_unique<Frame>();
    setWindowHost(m_frame.get());
    QVERIFY(startProgram(*m_lock, *m_frame));
    for (int i = 0; i < 10; ++i)
        m_frame->splash()->Timer1Tick();
    QVERIFY(m_frame->hoardlin()->isVisible());
    // The start's own questions come once its loads have returned.
    QCoreApplication::processEvents();
}

QWidget *TestTypedText::window(const QString &name) const
{
    if (name == QLatin1String("Hoardlin"))
        return m_frame->hoardlin();
    if (name == QLatin1String("Handheld"))
        return m_frame->handheld();
    return m_frame->amiibo();
}

void TestTypedText::typeInto(const View &view)
{
    if (view.window == QLatin1String("Handheld") && !m_frame->handheld()->isVisible())
        m_frame->switchFrom(WindowKind::Consoles);
    else if (view.window == QLatin1String("Amiibo"))
        m_frame->openAmiiboFrom(WindowKind::Consoles);
    QVERIFY(window(view.window)->isVisible());
    typeOver(box(view), QStringLiteral("Bravo"), QStringLiteral("BravO"));
}

void TestTypedText::aCloseOverTypedTextAsks_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<MessageAnswer>("answer");
    const struct {
        const char *name;
        View view;
        const char *closing;
    } cases[] = {
        {"a page's list, its window", kViews[0], "Hoardlin"},
        // Typed into the handheld window, which is hidden again when the
        // console window closes: the program ends, and takes that text too.
        {"a page's notes, the other platform window", kViews[1], "Hoardlin"},
        {"the amiibo list, its window", kViews[2], "Amiibo"},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s, Yes", c.name) << c.view << QString::fromLatin1(c.closing) << MessageAnswer::Yes;
        QTest::addRow("%s, No", c.name) << c.view << QString::fromLatin1(c.closing) << MessageAnswer::No;
        QTest::addRow("%s, Cancel", c.name) << c.view << QString::fromLatin1(c.closing) << MessageAnswer::Cancel;
    }
}

void TestTypedText::aCloseOverTypedTextAsks()
{
    QFETCH(View, view);
    QFETCH(QString, closing);
    QFETCH(MessageAnswer, answer);
    start();
    typeInto(view);
    if (closing == QLatin1String("Hoardlin") && !m_frame->hoardlin()->isVisible())
        m_frame->switchFrom(WindowKind::Handhelds);
    // As a log-out does: the typing is on the disk now.
    for (TypedTextKeeper *keeper : m_frame->keepers())
        keeper->keepNow();
    QCOMPARE(keptFiles().size(), 1);
    QSignalSpy ended(m_frame.get(), &Frame::ended);
    QPointer<QWidget> closed = window(closing);

    m_world->messages.answers = {answer};
    closed->close();
    QCOMPARE(m_world->messages.shown.size(), 1);
    const QString question = m_world->messages.shown[0].text;
    QVERIFY2(question.contains(QLatin1Char('\n') + view.place + QLatin1Char('\n')), qPrintable(question));
    QCOMPARE(m_world->messages.shown[0].style, int(kStyleExclamationYesNoCancel));

    const bool ends = closing != QLatin1String("Amiibo");
    if (answer == MessageAnswer::Cancel) {
        QVERIFY(closed && closed->isVisible());
        QCOMPARE(ended.count(), 0);
        QVERIFY(fileTextOf(documentOf(box(view))).contains(QStringLiteral("BravO")));
        QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);
        QCOMPARE(keptFiles().size(), 1);
        return;
    }
    QCOMPARE(ended.count(), ends ? 1 : 0);
    QVERIFY(ends ? !m_frame->hoardlin() && !m_frame->handheld() : !m_frame->amiibo() && m_frame->hoardlin());
    QCOMPARE(test::readBytes(dataFilePath(view.file)), answer == MessageAnswer::Yes ? kTypedBytes : kFileBytes);
    QCOMPARE(keptFiles(), QStringList());
}

void TestTypedText::typedTextIsKeptUntilItsViewIsSaved_data()
{
    QTest::addColumn<View>("view");
    QTest::newRow("a page's list") << kViews[0];
    QTest::newRow("a page's notes") << kViews[1];
    QTest::newRow("the amiibo list") << kViews[2];
}

void TestTypedText::typedTextIsKeptUntilItsViewIsSaved()
{
    QFETCH(View, view);
    start();
    typeInto(view);
    // Within a few seconds, and nowhere but in the user's own folder.
    QTRY_COMPARE_WITH_TIMEOUT(keptFiles().size(), 1, 10000);
    const QString kept = keptFolder() + QLatin1Char('/') + keptFiles().constFirst();
    QCOMPARE(test::statOf(keptFolder()).st_mode & 07777, mode_t(0700));
    QCOMPARE(test::statOf(kept).st_mode & 07777, mode_t(0600));
    QCOMPARE(test::readBytes(kept), fileTextOf(documentOf(box(view))).toUtf8());
    QVERIFY(test::readBytes(kept).contains("BravO"));
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);

    QTest::mouseClick(window(view.window)->findChild<QPushButton *>(view.save), Qt::LeftButton);
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kTypedBytes);
    QCOMPARE(keptFiles(), QStringList());
    QTest::qWait(TypedTextKeeper::kDelayMs + 500);
    QCOMPARE(keptFiles(), QStringList());
    QVERIFY(m_world->messages.shown.isEmpty());
}

void TestTypedText::aKilledProgramsTypedTextComesBack_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("then");
    for (const char *then : {"Yes", "No", "Cancel"})
        QTest::addRow("%s, %s", qPrintable(kViews[0].place), then) << kViews[0] << QString::fromLatin1(then);
    for (const View &view : {kViews[1], kViews[2]})
        QTest::addRow("%s, Yes", qPrintable(view.place)) << view << QStringLiteral("Yes");
    QTest::newRow("the list holds it since") << kViews[0] << QStringLiteral("saved elsewhere");
    QTest::newRow("another collection starts") << kViews[0] << QStringLiteral("another collection");
}

void TestTypedText::aKilledProgramsTypedTextComesBack()
{
    QFETCH(View, view);
    QFETCH(QString, then);
    // The first run types, waits until its typing is kept, and is killed.
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(), {kFirstRun, view.file});
    QVERIFY(first.waitForStarted(20000));
    QVERIFY(first.waitForReadyRead(60000));
    QCOMPARE(first.readAllStandardOutput(), QByteArray("kept\n"));
    first.kill();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const QStringList kept = keptFiles();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);

    std::unique_ptr<test::TempDataHome> another;
    if (then == QLatin1String("saved elsewhere")) {
        QVERIFY(test::writeBytes(dataFilePath(view.file), kTypedBytes));
    } else if (then == QLatin1String("another collection")) {
        // Another data folder, the same state folder.
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        another = std::make_unique<test::TempDataHome>();
        qputenv("XDG_STATE_HOME", state);
    }
    const MessageAnswer answer = then == QLatin1String("Yes") ? MessageAnswer::Yes
        : then == QLatin1String("No")                         ? MessageAnswer::No
                                                              : MessageAnswer::Cancel;
    m_world->messages.answers = {answer};
    start();
    if (another || then == QLatin1String("saved elsewhere")) {
        QVERIFY(m_world->messages.shown.isEmpty());
        QCOMPARE(keptFiles(), another ? kept : QStringList());
        return;
    }
    QCOMPARE(m_world->messages.shown.size(), 1);
    const QString question = m_world->messages.shown[0].text;
    QVERIFY2(question.contains(QStringLiteral(" into %1 was saved").arg(view.place)), qPrintable(question));
    QVERIFY2(question.contains(QDir::toNativeSeparators(keptFolder() + QLatin1Char('/') + kept[0])),
             qPrintable(question));
    QCOMPARE(m_world->messages.shown[0].style, int(kStyleExclamationYesNoCancel));
    // Kept text goes into its list only by the user's Save.
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);
    const QString shown = fileTextOf(documentOf(box(view)));
    QCOMPARE(shown.contains(QStringLiteral("BravO")), answer == MessageAnswer::Yes);
    QCOMPARE(keptFiles(), answer == MessageAnswer::No ? QStringList() : kept);
    if (answer == MessageAnswer::Cancel) {
        // Asked again at the next start.
        m_world->messages.shown.clear();
        start();
        QCOMPARE(m_world->messages.shown.size(), 1);
        QCOMPARE(m_world->messages.shown[0].text, question);
        return;
    }
    if (answer == MessageAnswer::Yes) {
        // Shown as typed and not saved: a close asks about it, and Save
        // puts it into the list.
        const QStringList unsaved = m_frame->unsavedTextsLostByReload(WindowKind::Consoles) +
            m_frame->unsavedTextsLostByReload(WindowKind::Handhelds);
        QVERIFY2(unsaved.contains(view.place), qPrintable(unsaved.join(u'\n')));
        if (view.window == QLatin1String("Handheld"))
            m_frame->switchFrom(WindowKind::Consoles);
        QVERIFY(window(view.window)->isVisible());
        QTest::mouseClick(window(view.window)->findChild<QPushButton *>(view.save), Qt::LeftButton);
        QCOMPARE(test::readBytes(dataFilePath(view.file)), kTypedBytes);
        QCOMPARE(keptFiles(), QStringList());
    }
}

void TestTypedText::typingThatCannotBeKeptIsToldOnce()
{
    // A state folder that cannot be made: a file stands on its way.
    const QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path() + QStringLiteral("/file"), "x"));
    const test::EnvironmentSetting state("XDG_STATE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/file/state")));
    start();
    typeInto(kViews[0]);
    QTRY_COMPARE_WITH_TIMEOUT(m_world->messages.shown.size(), 1, 10000);
    QVERIFY2(m_world->messages.shown[0].text.contains(QStringLiteral("could not be kept")),
             qPrintable(m_world->messages.shown[0].text));
    typeOver(box(kViews[0]), QStringLiteral("Alpha"), QStringLiteral("AlphA"));
    QTest::qWait(TypedTextKeeper::kDelayMs + 1000);
    QCOMPARE(m_world->messages.shown.size(), 1);
    // The typing stays in the view all the same.
    QVERIFY(fileTextOf(documentOf(box(kViews[0]))).contains(QStringLiteral("BravO")));
}

int TestTypedText::typeAndRunOn(const QString &file)
{
    // In the test's folders, as the environment names them.
    m_world = std::make_unique<test::FrameWorld>();
    const auto view = std::find_if(kViews.cbegin(), kViews.cend(), [&](const View &v) { return v.file == file; });
    if (view == kViews.cend())
        return 2;
    start();
    typeInto(*view);
    for (int waited = 0; keptFiles().isEmpty(); waited += 50) {
        if (waited > 20000)
            return 1;
        QTest::qWait(50);
    }
    std::fputs("kept\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestTypedText test;
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kFirstRun)
        return test.typeAndRunOn(QString::fromLocal8Bit(argv[2]));
    return QTest::qExec(&test, argc, argv);
}

#include "tst_typedtext.moc"
