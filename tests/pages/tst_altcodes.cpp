// Alt held, a code typed on the number pad, Alt released: the fields the
// user types in take the character of that code, through real key events.
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QtTest>

#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "pages/AmiiboWindow.h"
#include "pages/CatalogueCombo.h"
#include "pages/PlatformPage.h"

using namespace hoardlin;

// Each test row runs on freshly built windows: init puts an NES platform page inside a plain
// parent widget and opens an amiibo window, and field() searches both by object name. Every key
// reaches the fields as a real press or release event, never as inserted text.
class TestAltCodes : public QObject {
    Q_OBJECT
private slots:
    void init();
    // The amiibo window is destroyed first, then the page window, which takes the platform page
    // with it as its child.
    void cleanup();
    void typesTheCharacterOfTheCode_data();
    void typesTheCharacterOfTheCode();
    void otherKeysWithAltKeepTheirMeaning_data();
    void otherKeysWithAltKeepTheirMeaning();
    void altShortcutsStillFire();

private:
    // The page window is searched first, then the amiibo window; null comes back when neither
    // holds a child of that name.
    QWidget *field(const QString &name) const;

    // Declared first, so it is built before both windows and destroyed after them.
    test::TempDataHome m_home;
    std::unique_ptr<QWidget> m_pageWindow;
    std::unique_ptr<AmiiboWindow> m_amiibo;
};

namespace {

// What the pad's keys send with Num Lock off, 0 to 9.
const Qt::Key kPadWithoutNumLock[10] = {Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down,  Qt::Key_PageDown,
                                        Qt::Key_Left,   Qt::Key_Clear, Qt::Key_Right, Qt::Key_Home,
                                        Qt::Key_Up,     Qt::Key_PageUp};

// Sends one press or one release, never a click pair, with auto-repeat off, so Alt can go down
// before the digits and come up only after them.
void key(QWidget *target, bool press, int code, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    QTest::simulateEvent(target, press, code, modifiers, text, false);
}

// Alt down, the digits on the number pad, Alt up: as the keyboard sends them.
// An "n" among the digits is the Num Lock key pressed there, "N" the same key
// reported as one of the pad's; the digits after it come as the pad sends
// them in the other Num Lock state.
void typeCode(QWidget *target, const QString &digits, bool numLock = true)
{
    // Alt goes down with no modifier, because none is held before it. Its release below reports
    // AltModifier, because Alt is still held at that moment.
    key(target, true, Qt::Key_Alt, Qt::NoModifier);
    for (QChar digit : digits) {
        // digits may hold only 0 to 9, n and N; any other character would index outside
        // kPadWithoutNumLock.
        if (digit == u'n' || digit == u'N') {
            // With N the Num Lock key also carries KeypadModifier, so it reaches the field looking
            // like one of the pad's keys.
            const Qt::KeyboardModifiers modifiers =
                digit == u'N' ? Qt::AltModifier | Qt::KeypadModifier : Qt::AltModifier;
            key(target, true, Qt::Key_NumLock, modifiers);
            key(target, false, Qt::Key_NumLock, modifiers);
            // The digits that follow switch form. For example, "01n49" with Num Lock on sends 0
            // and 1 as Key_0 and Key_1 with their text, then 4 as Key_Left and 9 as Key_PageUp,
            // with no text.
            numLock = !numLock;
            continue;
        }
        const int value = digit.digitValue();
        // Qt's digit keys run in order from Key_0, so 7 gives Key_7 with Num Lock on and Key_Home
        // with it off.
        const int code = numLock ? Qt::Key_0 + value : kPadWithoutNumLock[value];
        // With Num Lock off the pad sends navigation keys, which carry no text.
        const QString text = numLock ? QString(digit) : QString();
        // KeypadModifier is what separates these from the digits above the letters, which
        // otherKeysWithAltKeepTheirMeaning sends without it.
        key(target, true, code, Qt::AltModifier | Qt::KeypadModifier, text);
        key(target, false, code, Qt::AltModifier | Qt::KeypadModifier, text);
    }
    key(target, false, Qt::Key_Alt, Qt::AltModifier);
}

// Each field kind is read as the user sees it. The fallback string can never equal an expected
// result, so a widget of any other kind fails the comparison.
QString textOf(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText();
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(field))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    return QStringLiteral("(not a field)");
}

// Combos are cleared through their edit text; a widget of any other kind is left as it is.
void empty(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setEditText(QString());
    else if (auto *line = qobject_cast<QLineEdit *>(field))
        line->clear();
    else if (auto *text = qobject_cast<QTextEdit *>(field))
        text->clear();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->clear();
}

// A field of the same kind that takes no codes.
std::unique_ptr<QWidget> plainTwin(QWidget *field)
{
    if (qobject_cast<QComboBox *>(field))
        return std::make_unique<CatalogueCombo>(QStringLiteral("NES"), QString());
    if (qobject_cast<QLineEdit *>(field))
        return std::make_unique<QLineEdit>();
    if (qobject_cast<QTextEdit *>(field))
        return std::make_unique<QTextEdit>();
    return std::make_unique<QPlainTextEdit>();
}

} // namespace

void TestAltCodes::init()
{
    m_pageWindow = std::make_unique<QWidget>();
    // The page takes m_pageWindow as its parent, so it lives and dies with it; pageSpec("NES") is
    // dereferenced here and must find that spec.
    new PlatformPage(*pageSpec(QStringLiteral("NES")), m_pageWindow.get());
    m_amiibo = std::make_unique<AmiiboWindow>();
}

void TestAltCodes::cleanup()
{
    m_amiibo.reset();
    m_pageWindow.reset();
}

QWidget *TestAltCodes::field(const QString &name) const
{
    QWidget *found = m_pageWindow->findChild<QWidget *>(name);
    if (!found)
        found = m_amiibo->findChild<QWidget *>(name);
    return found;
}

// An empty "typed" means the code must put nothing between the x and y that frame it.
void TestAltCodes::typesTheCharacterOfTheCode_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("numLock");
    QTest::addColumn<QString>("typed");

    // The codes, in a collection view.
    QTest::newRow("7: the DOS bullet") << "RichTextBox1" << "7" << true << QStringLiteral("\u2022");
    // A leading 0 reads the code from another table. Here 7 and 0149 both expect the bullet, while
    // 128 and 0128 expect different characters.
    QTest::newRow("0149: the Windows bullet") << "RichTextBox1" << "0149" << true << QStringLiteral("\u2022");
    QTest::newRow("65: a letter") << "RichTextBox1" << "65" << true << QStringLiteral("A");
    QTest::newRow("065: the same letter") << "RichTextBox1" << "065" << true << QStringLiteral("A");
    QTest::newRow("0128: the euro") << "RichTextBox1" << "0128" << true << QStringLiteral("\u20AC");
    QTest::newRow("128: a DOS letter") << "RichTextBox1" << "128" << true << QStringLiteral("\u00C7");
    QTest::newRow("3: a DOS picture glyph") << "RichTextBox1" << "3" << true << QStringLiteral("\u2665");
    QTest::newRow("219: a DOS block") << "RichTextBox1" << "219" << true << QStringLiteral("\u2588");
    // The code is taken modulo 256: 263 - 256 = 7, which is the bullet of row "7".
    QTest::newRow("263 wraps round to 7") << "RichTextBox1" << "263" << true << QStringLiteral("\u2022");
    // Controls, 0 and the soft hyphen must leave the text untouched.
    QTest::newRow("0013: a control, nothing typed") << "RichTextBox1" << "0013" << true << QString();
    QTest::newRow("0: nothing typed") << "RichTextBox1" << "0" << true << QString();
    QTest::newRow("0009: a tab, nothing typed") << "RichTextBox1" << "0009" << true << QString();
    QTest::newRow("0173: the soft hyphen, nothing typed") << "RichTextBox1" << "0173" << true << QString();
    // All four digits arrive as navigation keys without text, yet the code must still count.
    QTest::newRow("Num Lock off: the same codes") << "RichTextBox1" << "0149" << false << QStringLiteral("\u2022");
    QTest::newRow("Num Lock turned off within the code")
        << "RichTextBox1" << "01n49" << true << QStringLiteral("\u2022");
    // This starts with Num Lock off: 0 comes as Key_Insert, then N turns it on, and 1, 4 and 9
    // come as digit keys.
    QTest::newRow("Num Lock turned on within the code, as a pad key")
        << "RichTextBox1" << "0N149" << false << QStringLiteral("\u2022");

    // Every kind of field the user types in, on a page and on the amiibo
    // window.
    for (const char *name : {"Combo1", "Text1(0)", "NESstuffText", "ComboAmiibo", "txtAmiibo", "RichTextBoxAmiibo"})
        QTest::newRow(name) << name << "7" << true << QStringLiteral("\u2022");
}

// The field is shown and focused so the events take the same path as typing. The x before and y
// after prove where the caret ends: had the code moved it, as Key_Home or Key_Left would, y would
// land elsewhere.
void TestAltCodes::typesTheCharacterOfTheCode()
{
    QFETCH(QString, field);
    QFETCH(QString, digits);
    QFETCH(bool, numLock);
    QFETCH(QString, typed);

    QWidget *target = this->field(field);
    QVERIFY(target);
    target->window()->show();
    target->setFocus();
    // Fields can start with text, so they are emptied after the focus is set and before the x.
    empty(target);
    QTest::keyClick(target, Qt::Key_X);
    typeCode(target, digits, numLock);
    QTest::keyClick(target, Qt::Key_Y);
    QCOMPARE(textOf(target), QStringLiteral("x") + typed + QStringLiteral("y"));
}

// Every pairing of the four key kinds with the four page fields gives 16 rows.
void TestAltCodes::otherKeysWithAltKeepTheirMeaning_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
    } keys[] = {
        {"Alt+letter", Qt::Key_A, Qt::AltModifier, "a"},
        {"Alt+digit above the letters", Qt::Key_7, Qt::AltModifier, "7"},
        {"pad digit without Alt", Qt::Key_7, Qt::KeypadModifier, "7"},
        {"Alt+Shift+pad digit", Qt::Key_7, Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier, "7"},
    };
    for (const char *name : {"Combo1", "Text1(0)", "NESstuffText", "RichTextBox1"}) {
        for (const auto &k : keys)
            QTest::addRow("%s, %s", name, k.what)
                << name << int(k.key) << int(k.modifiers) << QString::fromLatin1(k.text);
    }
}

// No result is written down. The field must end with the same text as its plain twin given the
// same keys, so only the Alt-code handling can make the two differ.
void TestAltCodes::otherKeysWithAltKeepTheirMeaning()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);

    QWidget *target = this->field(field);
    QVERIFY(target);
    target->window()->show();
    // The twin has no parent and is shown on its own; it is destroyed when the test returns.
    const std::unique_ptr<QWidget> twin = plainTwin(target);
    twin->show();
    for (QWidget *w : {target, twin.get()}) {
        empty(w);
        QTest::keyClick(w, Qt::Key_X);
        // Click sends both the press and the release, each carrying the text given.
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(w, Qt::Key_Y);
    }
    QCOMPARE(textOf(target), textOf(twin.get()));
}

// A QShortcut in its default window context fires only while its window is active, hence the wait
// for activation before any key. The count is checked after each Alt+S, and the second check
// follows a complete Alt code.
void TestAltCodes::altShortcutsStillFire()
{
    QWidget *target = field(QStringLiteral("RichTextBox1"));
    QWidget *window = target->window();
    int fired = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), window);
    connect(shortcut, &QShortcut::activated, this, [&fired] { ++fired; });
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(fired, 1);
    // Nor does a code typed before it hold it back.
    typeCode(target, QStringLiteral("7"));
    QTest::keyClick(target, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(fired, 2);
}

QTEST_MAIN(TestAltCodes)
#include "tst_altcodes.moc"
