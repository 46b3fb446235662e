// Keys typed and held while a screen reader listens to the keyboard, for
// real: the real program on an X server of its own, with a session bus, the
// accessibility bus and its registry, Qt's accessibility bridge, and an
// accessibility client that registers for key events as a screen reader
// does, keeps some keys (its commands) and answers, at once or late. The X
// server sends a held key's repeats.
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QtTest>

#include "ReaderDesktop.h"

using namespace hoardlin;

namespace {

using test::ReaderDesktop;

// The accessibility client: registers for key events, keeping those whose
// text is one of `keep` (answered `keep_ms` after their press comes, their
// release at once; a text marked "~" there is answered as late but not
// kept) and answering the others, `all_ms` late, that it keeps nothing
// (never, where `all_ms` is -1); says "key" with whether each was pressed. It finds the program's
// window, opens the named tab, presses the push button named by the last
// argument where there is one, and gives the control of the named role
// ("check" or "text") and name the focus; then says "ready" with the box's
// checked state, or with the view's text, the caret put at its end. Then it
// says "toggled" each time the box's checked state changes, with whether it
// is checked, or "text" with the view's text each time it changes. (Its
// say() and find() are ReaderDesktop's.)
const char kClient[] = R"(import time

app_name, tab_name, role_name, target_name, keep, keep_ms, all_ms = sys.argv[1:8]
press = sys.argv[8] if len(sys.argv) > 8 else ""
slow = set(k[1:] for k in keep.split(",") if k.startswith("~"))
keep = set(k for k in keep.split(",") if k and not k.startswith("~"))
keep_ms = int(keep_ms)
all_ms = int(all_ms)
role = {"check": [pyatspi.ROLE_CHECK_BOX], "text": [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]}[role_name]
found = {}

def checked(box):
    return int(box.getState().contains(pyatspi.STATE_CHECKED))

def text_of(view):
    return repr(view.queryText().getText(0, -1))

def on_key(event):
    pressed = event.type == pyatspi.KEY_PRESSED_EVENT
    say("key", "pressed" if pressed else "released")
    if event.event_string in keep:
        if pressed and keep_ms:
            time.sleep(keep_ms / 1000)
        return True
    if event.event_string in slow and pressed:
        time.sleep(keep_ms / 1000)
        return False
    while all_ms < 0:
        time.sleep(1000)
    if all_ms:
        time.sleep(all_ms / 1000)
    return False

def on_checked(event):
    if found.get("target") is not None and event.source == found["target"]:
        say("toggled", int(event.detail1 != 0))

def on_text(event):
    if found.get("ready") and event.source == found["target"]:
        say("text", text_of(found["target"]))

def step():
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == app_name), None)
    if app is None:
        return True
    if "tab" not in found:
        tab = find(app, [pyatspi.ROLE_PAGE_TAB], tab_name)
        if tab is not None:
            found["tab"] = tab
            tab.queryAction().doAction(0)
        return True
    if press and "pressed" not in found:
        button = find(app, [pyatspi.ROLE_PUSH_BUTTON], press)
        if button is not None:
            found["pressed"] = True
            button.queryAction().doAction(0)
        return True
    target = found.get("target") or find(app, role, target_name)
    if target is None:
        return True
    found["target"] = target
    if not target.getState().contains(pyatspi.STATE_FOCUSED):
        target.queryComponent().grabFocus()
        return True
    if role_name == "check":
        say("ready", checked(target))
    else:
        text = target.queryText()
        text.setCaretOffset(text.characterCount)
        found["ready"] = True
        say("ready", text_of(target))
    return False

pyatspi.Registry.registerKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                           mask=pyatspi.allModifiers())
pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
pyatspi.Registry.registerEventListener(on_text, "object:text-changed")
GLib.timeout_add(200, step)
pyatspi.Registry.start()
)";

// A second client, asked once the first is ready: says "entry" with the
// names of its windows for each application on the desktop with the given
// process id; then presses the showing "Save To Phone / PC" button, waits
// (15 s at most) for a text named "File name:" to be showing below one of
// them, and says the entries again and "field" with the name of each
// application where it shows. (Its find() is ReaderDesktop's.)
const char kEntries[] = R"(import time

pid = int(sys.argv[1])

def ours():
    return [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid]

def say_entries():
    for app in ours():
        say("entry", " | ".join(child.name for child in app))

say_entries()
button = next(b for b in (find(a, [pyatspi.ROLE_PUSH_BUTTON], "Save To Phone / PC") for a in ours()) if b is not None)
button.queryAction().doAction(0)
fields = []
for tried in range(30):
    fields = [a.name for a in ours() if find(a, [pyatspi.ROLE_TEXT], "File name:") is not None]
    if fields:
        break
    time.sleep(0.5)
say_entries()
for name in fields:
    say("field", name)
)";

// A client that listens to no key, only to the list's text: says "ready"
// once it has registered, then "text" with the view's text each time it
// changes. It hears what the program does while the first client hangs.
const char kWatcher[] = R"(def on_text(event):
    try:
        if event.source.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and event.source.name == sys.argv[1]:
            text = event.source.queryText()
            say("text", repr(text.getText(0, -1)))
    except Exception:
        pass

pyatspi.Registry.registerEventListener(on_text, "object:text-changed")
GLib.idle_add(lambda: say("ready") and False)
pyatspi.Registry.start()
)";

// What the second client says of the program's entries on the desktop (see
// kEntries); empty where it did not end well in time.
QList<QByteArray> entries(ReaderDesktop &desktop)
{
    const QString script = desktop.session.filePath(QStringLiteral("entries.py"));
    if (!test::writeBytes(script, QByteArray(test::kClientStart) + kEntries))
        return {};
    return test::output(ReaderDesktop::python(), {script, QString::number(desktop.program.processId())},
                        desktop.desktop, desktop.asTheUser())
        .trimmed()
        .split('\n');
}

// start() on the NES page's "Cart & Manual" box, the client keeping nothing
// and answering `late` ms late, the desktop made as `setting` says.
bool startOnTheBox(ReaderDesktop &desktop, int late, QString *why,
                   const ReaderDesktop::Setting &setting = ReaderDesktop::Setting())
{
    if (!desktop.start(setting, QByteArray(kClient),
                       {QStringLiteral("NES"), QStringLiteral("check"), QStringLiteral("Cart & Manual"), QString(),
                        QStringLiteral("0"), QString::number(late)},
                       why))
        return false;
    const QByteArray before = desktop.heard("ready").value(0);
    if (before != "0" && before != "1")
        *why = QStringLiteral("the box is neither checked nor unchecked: ") + QString::fromUtf8(before);
    return before == "0" || before == "1";
}

// The program's log holds no line per key: none of the bridge's, at most
// the one line that says the reader answered too late, a few lines in all
// (the sound library's among them).
void checkTheLog(ReaderDesktop &desktop)
{
    const QString log = desktop.programSaid();
    QVERIFY2(!log.contains(QLatin1String("keyEventError")), qPrintable(log));
    QVERIFY2(log.count(QLatin1String("did not answer about a key")) <= 1, qPrintable(log));
    QVERIFY2(log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() < 6, qPrintable(log));
}

} // namespace

class TestScreenReaderKeys : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (const QString why = ReaderDesktop::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void spaceActsOncePerPress_data();
    void spaceActsOncePerPress();
    void keysTheReaderKeepsNeverAct_data();
    void keysTheReaderKeepsNeverAct();
    void aReaderThatNeverAnswersCostsOneWait();
    void aKeyGoneOnNeverOvertakesOneWaiting();
    void aShortcutActsOnlyOnKeysNotKept_data();
    void aShortcutActsOnlyOnKeysNotKept();
    void oneEntryHoldsEveryWindow();
};

void TestScreenReaderKeys::spaceActsOncePerPress_data()
{
    QTest::addColumn<bool>("held");  // held four times, or pressed twice quickly
    QTest::addColumn<int>("late");   // ms the client takes to answer
    for (const int late : {0, 300}) {
        QTest::addRow("held, a client %d ms late", late) << true << late;
        QTest::addRow("pressed twice quickly, a client %d ms late", late) << false << late;
    }
}

// Space on the "Cart & Manual" box: held for longer than the X server waits
// before it repeats a key, the box toggles once per hold, at once when the
// key comes up (a held key is asked about once: its repeats are no new
// questions, and its release waits for nothing but its press's answer),
// however many repeats come; pressed twice quickly, it toggles twice.
// However late the client answers about the keys.
void TestScreenReaderKeys::spaceActsOncePerPress()
{
    QFETCH(bool, held);
    QFETCH(int, late);
    ReaderDesktop desktop;
    QString why;
    QVERIFY2(startOnTheBox(desktop, late, &why), qPrintable(why));
    const QByteArray before = desktop.heard("ready").value(0);
    const QByteArray after = before == "0" ? "1" : "0";
    QList<QByteArray> expected;
    if (held) {
        // Held four times, each for two seconds: the X server repeats it
        // from 660 ms on, some 35 times. Whether the toolkit marks X's
        // repeats as such depends on where in its millisecond the server's
        // repeat timer falls, which each hold sets anew.
        for (int hold = 0; hold < 4; ++hold) {
            QVERIFY(desktop.xdotool({QStringLiteral("keydown"), QStringLiteral("space")}));
            auto letGo = qScopeGuard([&] { desktop.xdotool({QStringLiteral("keyup"), QStringLiteral("space")}); });
            QTest::qWait(2000);
            letGo.dismiss();
            QElapsedTimer up;
            up.start();
            QVERIFY(desktop.xdotool({QStringLiteral("keyup"), QStringLiteral("space")}));
            expected << (hold % 2 == 0 ? after : before);
            QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("toggled").size() > hold; }, 30000),
                     qPrintable(desktop.programSaid()));
            // At once: well within the time a client takes for a single
            // answer (the release is told to it too).
            QVERIFY2(up.elapsed() < 1500 + late, qPrintable(QStringLiteral("toggled %1 ms after the key came up")
                                                                .arg(up.elapsed())));
        }
    } else {
        QVERIFY(desktop.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"),
                                 QStringLiteral("space"), QStringLiteral("space")}));
        expected << after << before;
    }
    QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("toggled").size() >= expected.size(); }, 30000),
             qPrintable(desktop.programSaid()));
    // Anything left has come once it has been quiet a while (a late
    // client's answers trail the keys).
    QTest::qWait(late > 0 ? 4000 : 1000);
    if (held) {
        // The client was asked about each hold's press once, and told of
        // its release, not of the repeats.
        QCOMPARE(desktop.heard("key").count("pressed"), 4);
        QCOMPARE(desktop.heard("key").count("released"), 4);
    }
    QCOMPARE(desktop.heard("toggled"), expected);
    checkTheLog(desktop);
}

void TestScreenReaderKeys::keysTheReaderKeepsNeverAct_data()
{
    QTest::addColumn<int>("keptLate"); // ms the client takes to answer about a key it keeps
    QTest::addColumn<int>("allLate");  // ms it takes to answer about any other key
    QTest::addColumn<QStringList>("typed"); // what is typed, a pause of 2 s at each blank
    QTest::addColumn<QString>("shown");     // what the list then gains
    QTest::newRow("kept keys answered after 300 ms") << 300 << 0 << QStringList{QStringLiteral("atbtc")}
                                                     << QStringLiteral("abc");
    QTest::newRow("a kept key typed quickly between others")
        << 300 << 0 << QStringList{QStringLiteral("tatbc")} << QStringLiteral("abc");
    // A reader busy for a second or two: the registry asks it about one
    // key after the other, and the answers queue (each key's press and
    // release); every one of them is still the reader's.
    QTest::newRow("every key answered after 1 s")
        << 1000 << 1000 << QStringList{QStringLiteral("atbtc")} << QStringLiteral("abc");
    QTest::newRow("every key answered after 2 s")
        << 2000 << 2000 << QStringList{QStringLiteral("tatbc")} << QStringLiteral("abc");
    // Answered after the registry has stopped waiting (3 s): the registry
    // answers that the key is not kept, and it acts; the keys after it act
    // once, in order.
    QTest::newRow("a kept key answered after the registry's wait")
        << 4000 << 0 << QStringList{QStringLiteral("atb"), QStringLiteral("c")} << QStringLiteral("atbc");
}

// In the list "Your NES games", the client keeps "t" (as a screen reader
// keeps its commands) and answers late: a kept key never reaches the list;
// every other key reaches it once, in the order typed.
void TestScreenReaderKeys::keysTheReaderKeepsNeverAct()
{
    QFETCH(int, keptLate);
    QFETCH(int, allLate);
    QFETCH(QStringList, typed);
    QFETCH(QString, shown);
    ReaderDesktop desktop;
    QString why;
    QVERIFY2(desktop.start(QByteArray(kClient),
                           {QStringLiteral("NES"), QStringLiteral("text"), QStringLiteral("Your NES games"),
                            QStringLiteral("t"), QString::number(keptLate), QString::number(allLate)},
                           &why),
             qPrintable(why));
    const QByteArray before = desktop.heard("ready").value(0);
    QVERIFY(before.size() >= 2);
    // The view's text as the client says it: Python's quoted form.
    const QByteArray expected = before.chopped(1) + shown.toUtf8() + before.right(1);
    for (const QString &part : std::as_const(typed)) {
        if (part != typed.constFirst())
            QTest::qWait(2000);
        QVERIFY(desktop.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), part}));
    }
    QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("text").value(desktop.heard("text").size() - 1) == expected; },
                             60000),
             qPrintable(QString::fromUtf8(desktop.heard("text").join('\n')) + desktop.programSaid()
                        + QString::fromLocal8Bit(desktop.client.readAllStandardError())));
    QTest::qWait(qMax(keptLate, allLate) + 1500);
    QCOMPARE(desktop.heard("text").constLast(), expected);
    checkTheLog(desktop);
}

// The client hangs at the first key it is asked about and never answers,
// staying registered. The registry waits for it (3 s) that once and then
// answers without it, asking it again now and then; the program waits for
// no answer after that first key. A second client, which listens to no key,
// hears the list's text change: the first key acts after the one wait, each
// of ten keys typed 5 s apart after it within half a second or so.
void TestScreenReaderKeys::aReaderThatNeverAnswersCostsOneWait()
{
    ReaderDesktop desktop;
    QString why;
    QVERIFY2(desktop.start(QByteArray(kClient),
                           {QStringLiteral("NES"), QStringLiteral("text"), QStringLiteral("Your NES games"), QString(),
                            QStringLiteral("0"), QStringLiteral("-1")},
                           &why),
             qPrintable(why));
    const QByteArray before = desktop.heard("ready").value(0);
    QVERIFY(before.size() >= 2);
    QProcess watcher;
    auto endWatcher = qScopeGuard([&] { test::end(watcher); });
    const QString script = desktop.session.filePath(QStringLiteral("watcher.py"));
    QVERIFY(test::writeBytes(script, QByteArray(test::kClientStart) + kWatcher));
    watcher.setProcessEnvironment(desktop.desktop);
    if (const std::function<void()> become = desktop.asTheUser())
        watcher.setChildProcessModifier(become);
    watcher.start(ReaderDesktop::python(), {script, QStringLiteral("Your NES games")});
    QList<QByteArray> said;
    const auto heard = [&](const QByteArray &word) {
        while (watcher.canReadLine())
            said << watcher.readLine().trimmed();
        QList<QByteArray> lines;
        for (const QByteArray &line : std::as_const(said)) {
            if (line.startsWith(word))
                lines << line.mid(word.size() + 1);
        }
        return lines;
    };
    QVERIFY2(QTest::qWaitFor([&] { return !heard("ready").isEmpty(); }, 30000),
             qPrintable(QString::fromLocal8Bit(watcher.readAllStandardError())));
    // The view's text as the clients say it: Python's quoted form.
    const auto shows = [&](const QByteArray &typed) {
        return heard("text").contains(before.chopped(1) + typed + before.right(1));
    };
    const QByteArray letters = "abcdefghijk";
    QVERIFY(desktop.xdotool({QStringLiteral("type"), QStringLiteral("a")}));
    QVERIFY2(QTest::qWaitFor([&] { return shows("a"); }, 30000),
             qPrintable(QString::fromUtf8(heard("text").join('\n')) + desktop.programSaid()));
    for (qsizetype typed = 1; typed < letters.size(); ++typed) {
        QTest::qWait(5000);
        QElapsedTimer pressed;
        pressed.start();
        QVERIFY(desktop.xdotool({QStringLiteral("type"), QString::fromLatin1(letters.mid(typed, 1))}));
        QVERIFY2(QTest::qWaitFor([&] { return shows(letters.left(typed + 1)); }, 30000),
                 qPrintable(QString::fromUtf8(heard("text").join('\n')) + desktop.programSaid()));
        // Half a second asked, on a machine busy with more than this.
        QVERIFY2(pressed.elapsed() < 1500,
                 qPrintable(QStringLiteral("key %1 acted %2 ms after it was typed").arg(typed).arg(pressed.elapsed())));
    }
    checkTheLog(desktop);
}

// Space goes down on the "Cart & Manual" box, then Tab, which the client
// answers about a second late, keeping nothing; then Space comes up, then
// Tab. Space's release waits for no answer of its own (it goes as its
// press went, which was answered at once), but it comes after Tab's press,
// which moves the focus on and lets the box go: the box does not toggle.
// Handed on ahead of Tab, the release would toggle it.
void TestScreenReaderKeys::aKeyGoneOnNeverOvertakesOneWaiting()
{
    ReaderDesktop desktop;
    QString why;
    QVERIFY2(desktop.start(QByteArray(kClient),
                           {QStringLiteral("NES"), QStringLiteral("check"), QStringLiteral("Cart & Manual"),
                            QStringLiteral("~Tab"), QStringLiteral("1000"), QStringLiteral("0")},
                           &why),
             qPrintable(why));
    QVERIFY(desktop.xdotool({QStringLiteral("keydown"), QStringLiteral("space"), QStringLiteral("keydown"),
                             QStringLiteral("Tab"), QStringLiteral("keyup"), QStringLiteral("space"),
                             QStringLiteral("keyup"), QStringLiteral("Tab")}));
    // The client has been asked about all four (Tab's press first of them
    // answered late).
    QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("key").size() >= 4; }, 30000),
             qPrintable(desktop.programSaid()));
    QTest::qWait(2500);
    QCOMPARE(desktop.heard("toggled"), QList<QByteArray>());
    checkTheLog(desktop);
}

void TestScreenReaderKeys::aShortcutActsOnlyOnKeysNotKept_data()
{
    QTest::addColumn<QString>("keep");  // what the client keeps
    QTest::addColumn<bool>("stays");    // whether the window is then still open
    QTest::newRow("Escape kept") << QStringLiteral("Escape") << true;
    QTest::newRow("nothing kept") << QString() << false;
}

// Escape closes the About window, a shortcut of its own, which the toolkit
// tries before a key reaches any widget. With the window's text in focus
// and the client answering after 300 ms: a kept Escape leaves the window
// open; one not kept closes it.
void TestScreenReaderKeys::aShortcutActsOnlyOnKeysNotKept()
{
    QFETCH(QString, keep);
    QFETCH(bool, stays);
    ReaderDesktop desktop;
    QString why;
    const QString about = QStringLiteral("^Help / About$");
    ReaderDesktop::Setting setting;
    setting.opened = about;
    QVERIFY2(desktop.start(setting, QByteArray(kClient),
                           {QStringLiteral("Dediredo Hoardlin"), QStringLiteral("text"),
                            QStringLiteral("About Dediredo Hoardlin"), keep, QStringLiteral("300"),
                            QStringLiteral("300"), QStringLiteral("Help")},
                           &why),
             qPrintable(why));
    QVERIFY(!desktop.shownWindow(about).isEmpty());
    QVERIFY(desktop.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // The client has been asked about the press.
    QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("key").contains("pressed"); }, 30000),
             qPrintable(desktop.programSaid()));
    if (!stays)
        QVERIFY2(QTest::qWaitFor([&] { return desktop.shownWindow(about).isEmpty(); }, 30000),
                 qPrintable(desktop.programSaid()));
    QTest::qWait(1500);
    QCOMPARE(!desktop.shownWindow(about).isEmpty(), stays);
    QCOMPARE(desktop.program.state(), QProcess::Running);
    checkTheLog(desktop);
}

// Under Qt's GTK platform theme, which brings GTK 3 into the program, the
// program stands on the accessibility bus once, as one application that
// holds its window; and the save dialog it shows there can be read, its
// field for the file's name among it.
void TestScreenReaderKeys::oneEntryHoldsEveryWindow()
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                           + QStringLiteral("/platformthemes/libqgtk3.so")))
        QSKIP("no GTK platform theme: Qt's is not installed (qt6-gtk-platformtheme)");
    ReaderDesktop desktop;
    QString why;
    // Root's start takes no platform theme: root runs the program as
    // another user, in a session of theirs.
    if (::geteuid() == 0) {
        for (QString above = QFileInfo(test::realProgram()).path(); above != QStringLiteral("/");
             above = QFileInfo(above).path()) {
            if ((test::statOf(above).st_mode & 0001) == 0)
                QSKIP(qPrintable(above + QStringLiteral(" is out of other users' reach")));
        }
        if (!desktop.runAs("nobody", &why))
            QSKIP(qPrintable(QStringLiteral("the GTK theme needs a user other than root: ") + why));
    }
    ReaderDesktop::Setting setting;
    setting.program.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    QVERIFY2(startOnTheBox(desktop, 0, &why, setting), qPrintable(why));
    QCOMPARE(entries(desktop).join('\n'), QByteArray("entry Dediredo Hoardlin v2.3 - Consoles\n"
                                                      "entry Dediredo Hoardlin v2.3 - Consoles | Save - Browse To Phone Dir.\n"
                                                      "field Dediredo Hoardlin"));
}

QTEST_MAIN(TestScreenReaderKeys)
#include "tst_screenreaderkeys.moc"
