#include "pages/AltCodeTyping.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/Codec.h"

namespace hoardlin {

namespace {

// Code page 437 below 32: the picture glyphs the DOS screen showed for them.
const char16_t kDosLowGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Code page 437 from 128 to 255.
const char16_t kDosHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

QChar dosCharacter(int code)
{
    if (code < 32)
        return QChar(kDosLowGlyphs[code]);
    if (code == 127)
        return QChar(0x2302);
    if (code < 128)
        return QChar(code);
    return QChar(kDosHighHalf[code - 128]);
}

// The digit of a number-pad key, or -1. With Num Lock off the pad's keys
// arrive as their other meanings; Alt codes work either way.
int keypadDigit(const QKeyEvent *event)
{
    if (!(event->modifiers() & Qt::KeypadModifier))
        return -1;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    switch (key) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_End: return 1;
    case Qt::Key_Down: return 2;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Left: return 4;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Right: return 6;
    case Qt::Key_Home: return 7;
    case Qt::Key_Up: return 8;
    case Qt::Key_PageUp: return 9;
    default: return -1;
    }
}

// A number-pad digit typed with Alt and no other modifier: a digit of a code.
int codeDigit(const QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return -1;
    return keypadDigit(event);
}

} // namespace

AltCodeTyping::AltCodeTyping(QWidget *field)
    : QObject(field)
{
    field->installEventFilter(this);
}

void AltCodeTyping::install(QWidget *field)
{
    new AltCodeTyping(field);
}

QString AltCodeTyping::characterFor(const QString &digits)
{
    if (digits.isEmpty())
        return {};
    int code = 0;
    for (QChar digit : digits)
        code = (code * 10 + digit.digitValue()) % 256;
    const QChar character = digits.startsWith(u'0')
        ? decodeWindows1252(QByteArray(1, char(code))).at(0)
        : dosCharacter(code);
    // A control character (Tab, CR, the C1 codes of Windows-1252) or an
    // invisible formatting one (the soft hyphen of 0173) types nothing.
    const QChar::Category category = character.category();
    if (category == QChar::Other_Control || category == QChar::Other_Format)
        return {};
    return QString(character);
}

bool AltCodeTyping::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // A code's digit is the field's, never a shortcut's.
        auto *key = static_cast<QKeyEvent *>(event);
        if (codeDigit(key) >= 0) {
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int digit = codeDigit(key);
        if (digit >= 0) {
            m_digits += QChar(u'0' + digit);
            return true;
        }
        // Any other key ends the code unfinished; the key does what it does.
        // Num Lock, which types nothing, may be pressed between the digits.
        if (key->key() != Qt::Key_Alt && key->key() != Qt::Key_NumLock)
            m_digits.clear();
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (codeDigit(key) >= 0)
            return true;
        if (key->key() == Qt::Key_Alt && !m_digits.isEmpty()) {
            const QString character = characterFor(m_digits);
            m_digits.clear();
            if (!character.isEmpty()) {
                // Typed as any character is, so that the field takes it as
                // its own keys (read-only, selection, overwrite, undo).
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
                QCoreApplication::sendEvent(watched, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
                QCoreApplication::sendEvent(watched, &release);
            }
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        m_digits.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hoardlin
