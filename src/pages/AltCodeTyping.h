#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace hoardlin {

// Typing a character by its code, as on Windows: Alt held, the code typed on
// the number pad, Alt released. A code without a leading 0 is a character of
// the old DOS code page 437 (7 gives "•", 1 to 31 its picture glyphs); a code
// with a leading 0 is a Windows-1252 character (0149 gives "•"). Codes above
// 255 wrap around at 256. The digits are not typed themselves; every other
// key, with Alt or without, does what it always does.
class AltCodeTyping : public QObject {
public:
    // Lets `field` (a line edit, a text edit, an editable combo) take codes.
    static void install(QWidget *field);

    // The character a code typed as `digits` gives; empty when it gives none
    // (a control character, Tab included; an invisible formatting character
    // such as the soft hyphen; or no digits).
    static QString characterFor(const QString &digits);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AltCodeTyping(QWidget *field);

    QString m_digits;
};

} // namespace hoardlin
