// Text typed into a view and not saved survives a close and a crash: a close
// that would take it asks first, and it is kept in the user's state folder
// within a few seconds of the typing, offered back at the next start after
// a kill, and gone once the view is saved. The typing changes a letter
// ("Bravo" to "BravO"), never the text's length.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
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
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "FailingSync.h"
#include "disk/TestSeams.h"
#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/KeptTexts.h"
#include "disk/Sync.h"
#include "collection/PageSpec.h"
#include "frame/EndingSignals.h"
#include "frame/Frame.h"
#include "frame/Startup.h"
#include "pages/CollectionView.h"
#include "pages/TypedTextKeeper.h"
#include "pages/WindowHost.h"
#include "platform/Codec.h"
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

// What makes the test program the first run of a program that is killed:
// it says "kept" once its typing is kept.
const QString kFirstRun = QStringLiteral("--type-and-run-on");
// What makes it a run that a signal ends, as it ends the program: it says
// "typed" at once, long before the typing would be kept; the same without
// typing anything.
const QString kSignalledRun = QStringLiteral("--type-and-wait-for-a-signal");
const QString kUntypedSignalledRun = QStringLiteral("--wait-for-a-signal");

// What an editor writes into a list while the program is not running.
const QByteArray kEditorsBytes = "\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n";

} // namespace

class TestTypedText : public QObject {
    Q_OBJECT
public:
    // The first run of a program that is ended from outside, `run` one of
    // those below: types into the view of the file, and runs until it is
    // ended.
    int runFirst(const QString &run, const QString &file);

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
    void aListWrittenSinceItsTextWasKeptIsAskedAbout_data();
    void aListWrittenSinceItsTextWasKeptIsAskedAbout();
    void textsKeptOfOneListMakeOneQuestion_data();
    void textsKeptOfOneListMakeOneQuestion();
    void keptTextIsReadOnlyFromTheUsersOwnFile_data();
    void keptTextIsReadOnlyFromTheUsersOwnFile();
    void aSignalKeepsTheTypingAndEndsTheProgram_data();
    void aSignalKeepsTheTypingAndEndsTheProgram();
    void aStartWithoutItsGuardOffersNoKeptText();
    void aKeepCutOffLeavesTheLastWholeText_data();
    void aKeepCutOffLeavesTheLastWholeText();
    void aDroppedTextsRemovalIsPutOnTheDisk();
    void aQuestionAtTheStartOutlivesTheSplash();

private:
    // Runs the first run on the view's file until its typing is kept, and
    // kills it; the names of what it kept go to *kept.
    void killAfterKeeping(const View &view, QStringList *kept);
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
    // The text, after what its file held when it was typed into.
    const QByteArray keptBytes = test::readBytes(kept);
    QVERIFY(keptBytes.startsWith("\xff" "Dediredo Hoardlin typed text\nlist " +
                                 QByteArray::number(kFileBytes.size()) + ' '));
    QVERIFY(keptBytes.endsWith('\n' + fileTextOf(documentOf(box(view))).toUtf8()));
    QVERIFY(keptBytes.contains("BravO"));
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

void TestTypedText::killAfterKeeping(const View &view, QStringList *kept)
{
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
    *kept = keptFiles();
    QCOMPARE(kept->size(), 1);
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);
}

void TestTypedText::aKilledProgramsTypedTextComesBack()
{
    QFETCH(View, view);
    QFETCH(QString, then);
    QStringList kept;
    killAfterKeeping(view, &kept);
    if (QTest::currentTestFailed())
        return;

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
    QVERIFY2(question.contains(QStringLiteral(" into %1 and did not save was kept").arg(view.place)), qPrintable(question));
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

void TestTypedText::aListWrittenSinceItsTextWasKeptIsAskedAbout_data()
{
    // Text kept, the program killed, and then an editor writes into the
    // file: the start says so, and after Yes the view counts as showing the
    // file as it was when the text was typed, so that Save Changes asks
    // before it writes over the editor's lines. Where what the file held is
    // not known (the text was typed while the file could not be read, or
    // kept by an earlier version), the file counts as written since.
    QTest::addColumn<View>("view");
    QTest::addColumn<MessageAnswer>("atSave");
    QTest::addColumn<QString>("kept");         // "killed", "earlier version", "while unreadable"
    QTest::addColumn<QByteArray>("editors");   // what the editor writes
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel})
        QTest::addRow("%s, %s at the save", qPrintable(kViews[0].place),
                      answer == MessageAnswer::Yes ? "Yes" : answer == MessageAnswer::No ? "No" : "Cancel")
            << kViews[0] << answer << "killed" << kEditorsBytes;
    for (const View &view : {kViews[1], kViews[2]})
        QTest::addRow("%s, No at the save", qPrintable(view.place)) << view << MessageAnswer::No << "killed"
                                                                    << kEditorsBytes;
    // One letter changed: the list keeps its size.
    const QByteArray sameSize = "\x95 Alpha\r\n\x95 Delta\r\n";
    QTest::newRow("an edit of the same size") << kViews[0] << MessageAnswer::Cancel << "killed" << sameSize;
    QTest::newRow("kept by an earlier version") << kViews[0] << MessageAnswer::Cancel << "earlier version"
                                                << kEditorsBytes;
    for (const View &view : kViews)
        QTest::addRow("%s, kept while the list could not be read", qPrintable(view.place))
            << view << MessageAnswer::Cancel << "while unreadable" << QByteArray("\x95 Contra\r\n\x95 Zelda\r\n");
}

void TestTypedText::aListWrittenSinceItsTextWasKeptIsAskedAbout()
{
    QFETCH(View, view);
    QFETCH(MessageAnswer, atSave);
    QFETCH(QString, kept);
    QFETCH(QByteArray, editors);
    QStringList keptNames;
    if (kept == QLatin1String("while unreadable")) {
        // As the keeper keeps it while the view's file cannot be read.
        QString name;
        QString reason;
        QVERIFY2(KeepTypedText(view.file, QString::fromUtf8("\xe2\x80\xa2 Alpha\r\n\xe2\x80\xa2 BravO\r\n"),
                               std::nullopt, &name, &reason),
                 qPrintable(reason));
        keptNames << name;
        QVERIFY(test::readBytes(keptFolder() + QLatin1Char('/') + name)
                    .startsWith("\xff" "Dediredo Hoardlin typed text\nlist unknown\n"));
    } else {
        killAfterKeeping(view, &keptNames);
        if (QTest::currentTestFailed())
            return;
    }
    const QString keptPath = keptFolder() + QLatin1Char('/') + keptNames[0];
    if (kept == QLatin1String("earlier version")) {
        const QByteArray bytes = test::readBytes(keptPath);
        QVERIFY(test::writeBytes(keptPath, bytes.mid(bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1)));
        QVERIFY(test::readBytes(keptPath).startsWith("\xe2\x80\xa2 Alpha"));
    }
    QVERIFY(test::writeBytes(dataFilePath(view.file), editors));

    m_world->messages.answers = {MessageAnswer::Yes};
    start();
    QCOMPARE(m_world->messages.shown.size(), 1);
    const QString offer = m_world->messages.shown[0].text;
    QVERIFY2(offer.contains(QStringLiteral("%1 now holds %2 lines.")
                                .arg(view.file)
                                .arg(SplitCollectionLines(QString::fromLatin1(editors)).size())),
             qPrintable(offer));
    // It names the lines of the file that the text does not hold.
    QStringList typedLines = SplitCollectionLines(decodeWindows1252(kTypedBytes));
    QStringList lacking;
    for (const QString &line : SplitCollectionLines(decodeWindows1252(editors))) {
        if (!typedLines.removeOne(line))
            lacking << line;
    }
    const QString named = QStringLiteral("\n\n%1 holds %2 that the kept text does not:\n%3\n\nYes: ")
                              .arg(view.file,
                                   lacking.size() == 1 ? QStringLiteral("1 line")
                                                       : QStringLiteral("%1 lines").arg(lacking.size()),
                                   lacking.join(QLatin1Char('\n')));
    QVERIFY2(offer.contains(named), qPrintable(offer));
    // And the lines of the text that the file does not hold, which Yes
    // brings back, just before.
    QStringList fileLines = SplitCollectionLines(decodeWindows1252(editors));
    QStringList brought;
    for (const QString &line : SplitCollectionLines(decodeWindows1252(kTypedBytes))) {
        if (!fileLines.removeOne(line))
            brought << line;
    }
    const QString bringsBack = QStringLiteral("\n\nThe kept text holds %1 that %2 does not:\n%3\n\n%2 holds ")
                                   .arg(brought.size() == 1 ? QStringLiteral("1 line")
                                                            : QStringLiteral("%1 lines").arg(brought.size()),
                                        view.file, brought.join(QLatin1Char('\n')));
    QVERIFY2(offer.contains(bringsBack), qPrintable(offer));
    const bool known = kept == QLatin1String("killed");
    QCOMPARE(offer.contains(QStringLiteral("It was written after that text was kept")), known);
    QCOMPARE(offer.contains(QStringLiteral("and it asks first, as %1 was written since").arg(view.file)), known);
    QCOMPARE(offer.contains(QStringLiteral("What it held when that text was kept is not known")), !known);
    QCOMPARE(offer.contains(QStringLiteral("and it asks first, as what %1 held then is not known").arg(view.file)),
             !known);
    QVERIFY(fileTextOf(documentOf(box(view))).contains(QStringLiteral("BravO")));
    QCOMPARE(test::readBytes(dataFilePath(view.file)), editors);

    if (view.window == QLatin1String("Handheld"))
        m_frame->switchFrom(WindowKind::Consoles);
    QVERIFY(window(view.window)->isVisible());
    m_world->messages.shown.clear();
    m_world->messages.answers = {atSave};
    QTest::mouseClick(window(view.window)->findChild<QPushButton *>(view.save), Qt::LeftButton);
    QCOMPARE(m_world->messages.shown.size(), 1);
    const QString question = m_world->messages.shown[0].text;
    QVERIFY2(question.startsWith(QStringLiteral("%1 has been changed by another program since it was shown here.")
                                     .arg(view.file)),
             qPrintable(question));
    QCOMPARE(m_world->messages.shown[0].style, int(kStyleExclamationYesNoCancel));
    // Yes writes what is shown over the editor's lines; No shows the file as
    // it is (the kept text goes); Cancel changes nothing.
    QCOMPARE(test::readBytes(dataFilePath(view.file)), atSave == MessageAnswer::Yes ? kTypedBytes : editors);
    const QString shown = fileTextOf(documentOf(box(view)));
    QCOMPARE(shown.contains(QStringLiteral("BravO")), atSave != MessageAnswer::No);
    QCOMPARE(keptFiles(), atSave == MessageAnswer::Cancel ? keptNames : QStringList());
}

void TestTypedText::textsKeptOfOneListMakeOneQuestion_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("Yes") << MessageAnswer::Yes;
    QTest::newRow("No") << MessageAnswer::No;
    QTest::newRow("Cancel") << MessageAnswer::Cancel;
}

void TestTypedText::textsKeptOfOneListMakeOneQuestion()
{
    // Four texts kept of the NES list, as another program that kept changing
    // it leaves them, with what the list held when each was typed: three
    // hold lines the list lacks (one with an LF inside a line, one with a
    // line of blanks alone), one holds nothing the list lacks and goes
    // without a question. The three make one question, the latest first,
    // that names what Yes brings back and what it drops, each line on a
    // row of its own.
    const View &view = kViews[0];
    FileStamp stamp;
    QVERIFY(ReadCollectionText(dataFilePath(view.file), nullptr, &stamp));
    const struct {
        const char *text;
        int minutesAgo;
    } texts[] = {
        {"\xe2\x80\xa2 Alpha\r\n\xe2\x80\xa2 BravO", 1},
        {"\xe2\x80\xa2 Alpha\r\n\xe2\x80\xa2 Zelda\nII\r\n\xe2\x80\xa2 BravO", 2},
        {"   \r\n\xe2\x80\xa2 Alpha\r\n\xe2\x80\xa2 Bravo\r\n", 3},
        {"\xe2\x80\xa2 Bravo\r\n\xe2\x80\xa2 Alpha", 4},
    };
    QStringList names;
    for (const auto &t : texts) {
        QString name;
        QString reason;
        QVERIFY2(KeepTypedText(view.file, QString::fromUtf8(t.text), stamp, &name, &reason), qPrintable(reason));
        QFile kept(keptFolder() + QLatin1Char('/') + name);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.setFileTime(QDateTime::currentDateTime().addSecs(-60 * t.minutesAgo),
                                 QFileDevice::FileModificationTime));
        names << name;
    }
    QFETCH(MessageAnswer, answer);
    m_world->messages.answers = {answer};
    start();
    QCOMPARE(m_world->messages.shown.size(), 1);
    const QString question = m_world->messages.shown[0].text;
    QVERIFY2(question.startsWith(QStringLiteral("Text you typed into %1 and did not save was kept 3 times, each time "
                                                "as it stood then, in\n%2\nthe latest first:\n%3, as it stood on ")
                                     .arg(view.place, keptFolder(), names[0])),
             qPrintable(question));
    const qsizetype second = question.indexOf(QLatin1Char('\n') + names[1] + QStringLiteral(", as it stood on "));
    const qsizetype third = question.indexOf(QLatin1Char('\n') + names[2] + QStringLiteral(", as it stood on "));
    QVERIFY2(second > 0 && third > second, qPrintable(question));
    QVERIFY2(!question.contains(names[3]), qPrintable(question));
    QVERIFY2(question.contains(
                 QStringLiteral("\nNES.txt now holds 2 lines.\n\n"
                                "What Yes shows holds 3 lines that NES.txt does not:\n"
                                "\u2022 BravO\n\u2022 Zelda\u240aII\n(3 blanks)\n\n"
                                "NES.txt holds 1 line that what Yes shows does not:\n\u2022 Bravo\n\n"
                                "Yes: show the latest of them in NES: Your Games again, with the 2 lines added after "
                                "its last line that earlier ones hold and neither it nor NES.txt does, not saved: only "
                                "Save Changes puts it into NES.txt. The earlier ones are deleted.\n"
                                "No: delete the kept texts; NES.txt stays as it is.\n")),
             qPrintable(question));
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);
    const QString shown = fileTextOf(documentOf(box(view)));
    if (answer != MessageAnswer::Yes)
        QCOMPARE(SplitCollectionLines(shown), SplitCollectionLines(decodeWindows1252(kFileBytes)));
    if (answer == MessageAnswer::Cancel) {
        QStringList left = keptFiles();
        left.sort();
        QStringList asked = names.first(3);
        asked.sort();
        QCOMPARE(left, asked);
        // One question again at the next start.
        m_world->messages.shown.clear();
        start();
        QCOMPARE(m_world->messages.shown.size(), 1);
        QCOMPARE(m_world->messages.shown[0].text, question);
        return;
    }
    if (answer == MessageAnswer::No) {
        QCOMPARE(keptFiles(), QStringList());
        return;
    }
    // The latest, with what only earlier ones hold after its last line; kept
    // under the latest's name before the earlier ones go.
    const QString together = QStringLiteral("\u2022 Alpha\r\n\u2022 BravO\r\n\u2022 Zelda\nII\r\n   ");
    QCOMPARE(shown, together);
    QCOMPARE(keptFiles(), QStringList{names[0]});
    QVERIFY(test::readBytes(keptFolder() + QLatin1Char('/') + names[0]).endsWith('\n' + together.toUtf8()));
    QVERIFY(m_frame->unsavedTextsLostByReload(WindowKind::Consoles).contains(view.place));
}

void TestTypedText::keptTextIsReadOnlyFromTheUsersOwnFile_data()
{
    // What stands under a kept name is read only where it is an ordinary
    // file of the user's, with one name, that no one else may write; else
    // it is left alone: not offered, not removed, and what it leads to is
    // untouched. A kept name that is not offered is named at the start,
    // with what to do, so that the user learns that text may wait there.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("named");
    QTest::newRow("the user's own") << "own" << true << false;
    QTest::newRow("a second name of a file outside") << "second name" << false << true;
    // Only a working name is left: no kept text stands there.
    QTest::newRow("a second name of a file outside, cut off") << "second name, unfinished" << false << false;
    QTest::newRow("a file its group may write") << "group-writable" << false << true;
    QTest::newRow("a file others may write") << "others-writable" << false << true;
    QTest::newRow("another user's file") << "another user's" << false << true;
    QTest::newRow("a heading of another form") << "bad heading" << false << true;
}

void TestTypedText::keptTextIsReadOnlyFromTheUsersOwnFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, offered);
    QFETCH(bool, named);
    if (kind == QLatin1String("another user's") && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    QString name;
    QString reason;
    QVERIFY2(KeepTypedText(kViews[0].file, QString::fromUtf8("\xe2\x80\xa2 Alpha\r\n\xe2\x80\xa2 Zelda\r\n"),
                           std::nullopt, &name, &reason),
             qPrintable(reason));
    QString kept = keptFolder() + QLatin1Char('/') + name;
    const QByteArray bytes = test::readBytes(kept);
    // A file of the user's outside the folder, under a kept name too.
    const QString outside = m_home->path() + QStringLiteral("/letter.txt");
    if (kind.startsWith(QLatin1String("second name"))) {
        QVERIFY(QFile::rename(kept, outside));
        if (kind.endsWith(QLatin1String("unfinished")))
            kept += QStringLiteral(".writing");
        QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(kept).constData()), 0);
    }
    const QByteArray native = QFile::encodeName(kept);
    if (kind == QLatin1String("group-writable"))
        QCOMPARE(::chmod(native.constData(), 0620), 0);
    if (kind == QLatin1String("others-writable"))
        QCOMPARE(::chmod(native.constData(), 0602), 0);
    if (kind == QLatin1String("another user's"))
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    if (kind == QLatin1String("bad heading"))
        QVERIFY(test::writeBytes(kept, QByteArray(bytes).replace("list ", "lost ")));
    const QByteArray keptBytes = test::readBytes(kept);
    const struct stat before = test::statOf(kept);

    m_world->messages.answers = {MessageAnswer::No};
    start();
    QCOMPARE(m_world->messages.shown.size(), offered || named ? 1 : 0);
    if (named)
        QVERIFY2(m_world->messages.shown[0].text.startsWith(
                     QStringLiteral("Text you typed into Dediredo Hoardlin and did not save may be kept in\n%1\n\n")
                         .arg(kept)),
                 qPrintable(m_world->messages.shown[0].text));
    if (offered) {
        QVERIFY(m_world->messages.shown[0].text.contains(QStringLiteral(" into NES: Your Games and did not save was kept")));
        QCOMPARE(keptFiles(), QStringList());
        return;
    }
    const struct stat after = test::statOf(kept);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(test::readBytes(kept), keptBytes);
    if (kind.startsWith(QLatin1String("second name")))
        QCOMPARE(test::readBytes(outside), bytes);
    QVERIFY(!fileTextOf(documentOf(box(kViews[0]))).contains(QStringLiteral("Zelda")));
}

void TestTypedText::aSignalKeepsTheTypingAndEndsTheProgram_data()
{
    // A log-out that ends programs by signal, a closed terminal, Ctrl+C
    // there: what was typed and not kept yet is kept, the program ends by
    // that signal, and the next start offers the text back.
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("typed");
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true;
    QTest::newRow("SIGINT") << int(SIGINT) << true;
    QTest::newRow("SIGTERM, nothing typed") << int(SIGTERM) << false;
}

void TestTypedText::aSignalKeepsTheTypingAndEndsTheProgram()
{
    QFETCH(int, signal);
    QFETCH(bool, typed);
    const View &view = kViews[0];
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(), {typed ? kSignalledRun : kUntypedSignalledRun, view.file});
    QVERIFY(run.waitForStarted(20000));
    QVERIFY(run.waitForReadyRead(60000));
    QCOMPARE(run.readAllStandardOutput(), QByteArray("typed\n"));
    // Not kept yet: the keeper waits a while after the typing.
    QCOMPARE(keptFiles(), QStringList());
    QCOMPARE(::kill(pid_t(run.processId()), signal), 0);
    QVERIFY(run.waitForFinished(20000));
    // Ended by the signal, as whoever sent it expects.
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QCOMPARE(test::readBytes(dataFilePath(view.file)), kFileBytes);
    if (!typed) {
        QCOMPARE(keptFiles(), QStringList());
        return;
    }
    QCOMPARE(keptFiles().size(), 1);

    m_world->messages.answers = {MessageAnswer::Yes};
    start();
    QCOMPARE(m_world->messages.shown.size(), 1);
    QVERIFY2(m_world->messages.shown[0].text.contains(QStringLiteral(" into %1 and did not save was kept").arg(view.place)),
             qPrintable(m_world->messages.shown[0].text));
    QVERIFY(fileTextOf(documentOf(box(view))).contains(QStringLiteral("BravO")));
}

void TestTypedText::aStartWithoutItsGuardOffersNoKeptText()
{
    // Beside another copy that may be running, kept text may be that copy's
    // typing: a start that could not take its guard leaves it for a later
    // start.
    QString name;
    QString reason;
    QVERIFY2(KeepTypedText(kViews[0].file, QString::fromUtf8("\xe2\x80\xa2 Zelda\r\n"), std::nullopt, &name,
                           &reason),
             qPrintable(reason));
    const QString guard = InstanceLock(dataFolder()).path();
    bool mounted = false;
    const auto unblock = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {guard});
        QFile::remove(guard);
        QDir(guard).removeRecursively();
    });
    QVERIFY(test::blockGuard(guard, &mounted));
    start();
    QCOMPARE(m_world->messages.shown.size(), 1);
    QVERIFY2(m_world->messages.shown[0].text.contains(QStringLiteral("could not make sure that no other copy")),
             qPrintable(m_world->messages.shown[0].text));
    QCOMPARE(keptFiles(), QStringList{name});
    QVERIFY(!fileTextOf(documentOf(box(kViews[0]))).contains(QStringLiteral("Zelda")));

    if (mounted)
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {guard}), 0);
    mounted = false;
    QVERIFY(QFileInfo(guard).isDir() ? QDir(guard).removeRecursively() : QFile::remove(guard));
    m_world->messages.shown.clear();
    m_world->messages.answers = {MessageAnswer::Yes};
    start();
    QCOMPARE(m_world->messages.shown.size(), 1);
    QVERIFY(fileTextOf(documentOf(box(kViews[0]))).contains(QStringLiteral("Zelda")));
}

void TestTypedText::aKeepCutOffLeavesTheLastWholeText_data()
{
    QTest::addColumn<bool>("underWay");
    QTest::addColumn<bool>("newer"); // the text being kept holds lines the kept one lacks
    QTest::newRow("cut off before its rename") << false << true;
    // Every line of it stands in the text kept before: it goes.
    QTest::newRow("cut off before its rename, nothing newer") << false << false;
    // Another copy of the program, sharing the folder of kept texts, in the
    // middle of its keep: the keep is its own, and ends as it would have.
    QTest::newRow("another copy's keep under way") << true << true;
}

void TestTypedText::aKeepCutOffLeavesTheLastWholeText()
{
    // A keep is written whole under a working name and renamed: one cut off
    // before its rename leaves the text kept before it, whole, and the newer
    // text it was writing, which holds lines the other lacks: that goes
    // under a kept name of its own, and both are offered, the newer first.
    QFETCH(bool, underWay);
    QFETCH(bool, newer);
    const QString whole = QString::fromUtf8("\xe2\x80\xa2 Alpha\r\n\xe2\x80\xa2 Zelda\r\n");
    QString name;
    QString reason;
    QVERIFY2(KeepTypedText(kViews[0].file, whole, std::nullopt, &name, &reason), qPrintable(reason));
    const QString later = newer ? whole + QString::fromUtf8("\xe2\x80\xa2 Metroid\r\n").repeated(2000)
                                : QString::fromUtf8("\xe2\x80\xa2 Zelda\r\n");
    const auto keep = [&] {
        QString same = name;
        QString why;
        return KeepTypedText(kViews[0].file, later, std::nullopt, &same, &why);
    };
    std::optional<test::StoppedAtTheFirstSync> otherCopy;
    if (underWay) {
        otherCopy.emplace(keep);
        QVERIFY(otherCopy->stopped());
    } else {
        QVERIFY(test::killedAfterTheFirstSync(keep));
    }
    QCOMPARE(keptFiles().size(), 2);
    const QList<KeptText> found = FindKeptTexts();
    QCOMPARE(found.size(), newer && !underWay ? 2 : 1);
    QCOMPARE(found.last().name, name);
    QCOMPARE(found.last().text, whole);
    QCOMPARE(keptFiles().size(), newer ? 2 : 1);
    if (!newer) {
        QCOMPARE(keptFiles(), QStringList{name});
    } else if (otherCopy) {
        // A keep under way keeps its working file, and then takes the name.
        QVERIFY(otherCopy->finished());
        const QList<KeptText> after = FindKeptTexts();
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].text, later);
        QCOMPARE(keptFiles(), QStringList{name});
    } else {
        QCOMPARE(found[0].text, later);
        QVERIFY(found[0].name != name);
        QCOMPARE(keptFiles().filter(QStringLiteral(".saving-")), QStringList());
        // A later start finds the same two.
        QCOMPARE(FindKeptTexts().size(), 2);
    }
}

namespace {

// The folders whose entries were put on the disk, by number.
QList<ino_t> &foldersSynced()
{
    static QList<ino_t> synced;
    return synced;
}

int recordingFolderSync(int handle)
{
    struct stat info {};
    if (::fstat(handle, &info) == 0)
        foldersSynced() << info.st_ino;
    return ::fsync(handle);
}

} // namespace

void TestTypedText::aDroppedTextsRemovalIsPutOnTheDisk()
{
    // Once text is saved or let go, its kept file goes, and its folder is
    // put on the disk at once: a power cut soon after must not bring back
    // text the user has already decided about.
    QString name;
    QString reason;
    QVERIFY2(KeepTypedText(kViews[0].file, QString::fromUtf8("\xe2\x80\xa2 Zelda\r\n"), std::nullopt, &name,
                           &reason),
             qPrintable(reason));
    foldersSynced().clear();
    SetFolderSyncCallForTesting(&recordingFolderSync);
    const auto restore = qScopeGuard([] { SetFolderSyncCallForTesting(nullptr); });
    QVERIFY(DropKeptText(name));
    QCOMPARE(keptFiles(), QStringList());
    QCOMPARE(foldersSynced(), QList<ino_t>{test::statOf(keptFolder()).st_ino});
}

void TestTypedText::aQuestionAtTheStartOutlivesTheSplash()
{
    // The start's question about kept text comes while the splash is the
    // active window, and is read, as a person reads, past the splash's two
    // seconds: the box stands apart from the splash, and the answer given
    // is the one taken.
    QString name;
    QString reason;
    QVERIFY2(KeepTypedText(kViews[0].file, QString::fromUtf8("\xe2\x80\xa2 Zelda\r\n"), std::nullopt, &name,
                           &reason),
             qPrintable(reason));
    setMessageBox(nullptr);
    const auto restore = qScopeGuard([this] { setMessageBox(&m_world->messages); });
    QStringList answered;
    QPointer<QMessageBox> waiting;
    QElapsedTimer upFor;
    QTimer person;
    connect(&person, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box != waiting) {
            waiting = box;
            upFor.start();
        } else if (box && upFor.elapsed() >= 3000) {
            answered << box->text();
            waiting = nullptr;
            box->button(QMessageBox::Yes)->click();
        }
    });
    person.start(50);

    m_lock = std::make_unique<InstanceLock>(dataFolder());
    m_frame = std::make_unique<Frame>();
    setWindowHost(m_frame.get());
    QVERIFY(startProgram(*m_lock, *m_frame));
    QVERIFY(m_frame->splash());
    m_frame->splash()->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
    QVERIFY(answered[0].contains(QStringLiteral(" into NES: Your Games and did not save was kept")));
    QVERIFY(!m_frame->splash());
    QVERIFY(m_frame->hoardlin()->isVisible());
    QVERIFY(fileTextOf(documentOf(box(kViews[0]))).contains(QStringLiteral("Zelda")));
    QCOMPARE(keptFiles(), QStringList{name});
}

int TestTypedText::runFirst(const QString &run, const QString &file)
{
    // In the test's folders, as the environment names them.
    m_world = std::make_unique<test::FrameWorld>();
    const auto view = std::find_if(kViews.cbegin(), kViews.cend(), [&](const View &v) { return v.file == file; });
    if (view == kViews.cend())
        return 2;
    start();
    if (run != kFirstRun)
        // As the program does, once its frame is made.
        keepTypingOnEndingSignals(*m_frame);
    if (run != kUntypedSignalledRun)
        typeInto(*view);
    for (int waited = 0; run == kFirstRun && keptFiles().isEmpty(); waited += 50) {
        if (waited > 20000)
            return 1;
        QTest::qWait(50);
    }
    std::fputs(run == kFirstRun ? "kept\n" : "typed\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestTypedText test;
    const QString run = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (run == kFirstRun || run == kSignalledRun || run == kUntypedSignalledRun)
        return test.runFirst(run, QString::fromLocal8Bit(argv[2]));
    return QTest::qExec(&test, argc, argv);
}

#include "tst_typedtext.moc"
