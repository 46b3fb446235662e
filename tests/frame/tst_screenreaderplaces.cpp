// Where a screen reader, a magnifier or a reader's mouse review is told the
// program's controls and characters stand, for real: the real program on an
// X server of its own at 96, 144 and 192 dpi (and at a scale factor set by
// hand), asked over the accessibility bus by a client as a screen reader
// asks. A place told is where the control stands in the X server's pixels:
// the pointer sent there lands on it.
#include <QRegularExpression>
#include <QtTest>

#include "ReaderDesktop.h"

using namespace hoardlin;
using test::ReaderDesktop;

namespace {

// The client: opens the NES tab, fills the list "Your NES games" with 60
// lines and puts the caret at its end, then tells, in the screen's pixels
// unless named otherwise: the window ("window"), the "Cart & Manual" box
// ("box", and relative to its window and its parent, with the parent's
// place), the control standing at the box's middle ("hit") and at the
// "SNES" tab's ("tab", "tab-hit"), whether the box holds its middle
// ("contains"), the list ("view"), the last character ("char", and relative
// to the window), the last four ("range"), the whole list ("whole") and the character at the last
// one's middle ("offset", with the last character's offset). Then "ready"; after that, "checked" each time the
// box's checked state changes and "selected" once the SNES page shows.
// (Its say() and find() are ReaderDesktop's.)
const char kClient[] = R"(app_name = sys.argv[1]
SCREEN, WINDOW, PARENT = 0, 1, 2
found = {}

def box(place):
    return "%d %d %d %d" % (place.x, place.y, place.width, place.height)

def extents(node, coords):
    return box(node.queryComponent().getExtents(coords))

def middle(node):
    place = node.queryComponent().getExtents(SCREEN)
    return place.x + place.width // 2, place.y + place.height // 2

def name_at(window, x, y):
    hit = window.queryComponent().getAccessibleAtPoint(x, y, SCREEN)
    return repr(hit.name if hit is not None else None)

def watch():
    checked = int(found["box"].getState().contains(pyatspi.STATE_CHECKED))
    if checked != found.get("checked"):
        if "checked" in found:
            say("checked", checked)
        found["checked"] = checked
    return True

def watch_tab():
    # The SNES page is open once its list shows, asked afresh: the toolkit
    # tells no change of what a tab shows.
    found["window"].clearCache()
    if find(found["window"], [pyatspi.ROLE_TEXT], "Your SNES games") is not None:
        say("selected", 1)
        return False
    return True

def step():
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == app_name), None)
    if app is None:
        return True
    if "nes" not in found:
        nes = find(app, [pyatspi.ROLE_PAGE_TAB], "NES")
        if nes is not None:
            found["nes"] = nes
            nes.queryAction().doAction(0)
        return True
    for key, roles, name in (("window", [pyatspi.ROLE_FRAME], ""),
                             ("box", [pyatspi.ROLE_CHECK_BOX], "Cart & Manual"),
                             ("view", [pyatspi.ROLE_TEXT], "Your NES games"),
                             ("tab", [pyatspi.ROLE_PAGE_TAB], "SNES")):
        if key not in found:
            found[key] = find(app, roles, name)
            if found[key] is None:
                del found[key]
                return True
    text = found["view"].queryText()
    if "filled" not in found:
        lines = ["Line %d of the list, a game" % i for i in range(1, 61)]
        found["view"].queryEditableText().setTextContents("\n".join(lines))
        text.setCaretOffset(text.characterCount)
        found["filled"] = True
        return True
    window, check, tab = found["window"], found["box"], found["tab"]
    say("window", extents(window, SCREEN))
    say("box", extents(check, SCREEN))
    say("box-in-window", extents(check, WINDOW))
    say("box-in-parent", extents(check, PARENT))
    say("parent", extents(check.parent, SCREEN))
    x, y = middle(check)
    say("hit", name_at(window, x, y))
    say("contains", int(check.queryComponent().contains(x, y, SCREEN)))
    say("tab", extents(tab, SCREEN))
    say("tab-hit", name_at(window, *middle(tab)))
    say("view", extents(found["view"], SCREEN))
    last = text.characterCount - 1
    place = text.getCharacterExtents(last, SCREEN)
    say("char", "%d %d %d %d" % tuple(place))
    say("char-in-window", "%d %d %d %d" % tuple(text.getCharacterExtents(last, WINDOW)))
    say("range", "%d %d %d %d" % tuple(text.getRangeExtents(last - 3, last + 1, SCREEN)))
    say("whole", "%d %d %d %d" % tuple(text.getRangeExtents(0, -1, SCREEN)))
    say("offset", text.getOffsetAtPoint(place[0] + place[2] // 2, place[1] + place[3] // 2, SCREEN), last)
    watch()
    say("ready", 1)
    GLib.timeout_add(100, watch)
    GLib.timeout_add(500, watch_tab)
    return False

# Listening to state changes, as a screen reader does, keeps the client's
# idea of what is showing up to date.
pyatspi.Registry.registerEventListener(lambda event: None, "object:state-changed")
GLib.timeout_add(200, step)
pyatspi.Registry.start()
)";

// A place the client told: "x y width height".
QRect placeOf(const QByteArray &told)
{
    const QList<QByteArray> parts = told.split(' ');
    if (parts.size() != 4)
        return QRect();
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// Places the scale rounds apart: a pixel either way.
bool near(const QPoint &a, const QPoint &b)
{
    return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1;
}

QByteArray describe(const QRect &r)
{
    return QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ' ' + QByteArray::number(r.width()) + 'x'
        + QByteArray::number(r.height());
}

} // namespace

class TestScreenReaderPlaces : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (const QString why = ReaderDesktop::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void placesAreTheScreensPixels_data();
    void placesAreTheScreensPixels();
};

void TestScreenReaderPlaces::placesAreTheScreensPixels_data()
{
    QTest::addColumn<QString>("resources"); // the X server's, as a desktop's settings set them
    QTest::addColumn<QString>("scale");     // QT_SCALE_FACTOR, where set
    QTest::newRow("96 dpi") << QString() << QString();
    QTest::newRow("144 dpi") << QStringLiteral("Xft.dpi:\t144") << QString();
    QTest::newRow("192 dpi") << QStringLiteral("Xft.dpi:\t192") << QString();
    QTest::newRow("a scale factor of 1.5") << QString() << QStringLiteral("1.5");
}

// Every place the client is told is in the X server's pixels: the window's
// is the X window's own; the box's middle (in its caption), and the SNES
// tab's, are where the pointer clicks them, and where the program finds them again; a place
// relative to the window or the parent is as far from it as on the screen;
// the list's last character stands inside the list, and its middle is that
// character.
void TestScreenReaderPlaces::placesAreTheScreensPixels()
{
    QFETCH(QString, resources);
    QFETCH(QString, scale);
    ReaderDesktop desktop;
    ReaderDesktop::Setting setting;
    setting.screen = QStringLiteral("2880x2160x24");
    setting.resources = resources;
    if (!scale.isEmpty())
        setting.program.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    // Where the stand-in for the bridge's places does not stand, the
    // program says so in its log, turned on in the session's home (root's
    // start leaves QT_LOGGING_RULES out).
    const QString rules = desktop.session.filePath(QStringLiteral(".config/QtProject"));
    QVERIFY(QDir().mkpath(rules));
    QVERIFY(test::writeBytes(rules + QStringLiteral("/qtlogging.ini"),
                             "[Rules]\nhoardlin.screenreader.places.debug=true\n"));
    QString why;
    QVERIFY2(desktop.start(setting, QByteArray(kClient), {}, &why), qPrintable(why));
    const auto told = [&desktop](const char *word) { return desktop.heard(word).value(0); };
    // The stand-in stands, on every Qt the program is built with: the
    // bridge's own answers would pass at 96 dpi, not at another scale, and
    // where it cannot stand the program says so (where the session's rules
    // reach its log: Qt 6.8 on Debian 13 has not been seen to read them).
    const QString said = desktop.programSaid();
    QVERIFY2(!said.contains(QLatin1String("places are told as the bridge tells them")), qPrintable(said));

    // The window: where the X server has it, as large.
    const QByteArray geometry = test::output(QStringLiteral("xdotool"),
                                             {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                              QString::fromLatin1(desktop.window)},
                                             desktop.desktop);
    const auto value = [&geometry](const char *name) {
        const QRegularExpression line(QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        return line.match(QString::fromLatin1(geometry)).captured(1).toInt();
    };
    const QRect x11(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    const QRect window = placeOf(told("window"));
    QVERIFY2(x11.width() > 200 && near(window.topLeft(), x11.topLeft()) && near(window.bottomRight(), x11.bottomRight()),
             describe(window) + " is not the X window's " + describe(x11));

    // The box stands over its caption, drawn beside it, as wide as several
    // times its own height.
    const QRect box = placeOf(told("box"));
    QVERIFY2(window.contains(box) && box.width() > 10, describe(box) + " is not inside " + describe(window));
    QVERIFY2(box.width() > 4 * box.height(), describe(box) + " does not hold its caption");
    QVERIFY2(near(placeOf(told("box-in-window")).topLeft(), box.topLeft() - window.topLeft()),
             told("box-in-window") + " is not " + describe(box) + " from " + describe(window));
    QVERIFY2(near(placeOf(told("box-in-parent")).topLeft(), box.topLeft() - placeOf(told("parent")).topLeft()),
             told("box-in-parent") + " is not " + describe(box) + " from its parent " + told("parent"));
    QCOMPARE(told("hit"), QByteArray("'Cart & Manual'"));
    QCOMPARE(told("contains"), QByteArray("1"));
    const QRect tab = placeOf(told("tab"));
    QVERIFY2(window.contains(tab), describe(tab) + " is not inside " + describe(window));
    QCOMPARE(told("tab-hit"), QByteArray("'SNES'"));

    const QRect view = placeOf(told("view"));
    const QRect character = placeOf(told("char"));
    QVERIFY2(window.contains(view) && view.contains(character.center()) && character.height() > 5,
             describe(character) + " is not inside the list's " + describe(view));
    const QRect range = placeOf(told("range"));
    QVERIFY2(range.contains(character) && range.width() > 3 * character.width(),
             describe(range) + " of the last four characters does not hold the last's " + describe(character));
    // The whole list, its lines above the view among it: taller than the
    // view, holding the last four characters (a character's height told
    // rounded up to whole pixels).
    const QRect whole = placeOf(told("whole"));
    QVERIFY2(whole.contains(range) && whole.height() > view.height() && whole.height() >= 60 * (character.height() - 1),
             describe(whole) + " of the whole list does not hold its 60 lines and " + describe(range));
    QVERIFY2(near(placeOf(told("char-in-window")).topLeft(), character.topLeft() - window.topLeft()),
             told("char-in-window") + " is not " + describe(character) + " from " + describe(window));
    const QList<QByteArray> offset = told("offset").split(' ');
    QCOMPARE(offset.value(0), offset.value(1));

    // The pointer, sent to the middles told, lands on the box, then on
    // the tab.
    const auto click = [&desktop](const QPoint &at) {
        return desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    };
    QVERIFY(click(box.center()));
    QVERIFY2(QTest::qWaitFor([&] { return !desktop.heard("checked").isEmpty(); }, 20000),
             "the click at the box's middle did not toggle it");
    QVERIFY(click(tab.center()));
    QVERIFY2(QTest::qWaitFor([&] { return !desktop.heard("selected").isEmpty(); }, 20000),
             "the click at the SNES tab's middle did not open it");
}

QTEST_MAIN(TestScreenReaderPlaces)
#include "tst_screenreaderplaces.moc"
