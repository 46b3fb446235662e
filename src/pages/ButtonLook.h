#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QWidget;

namespace hoardlin {

// The back colour of a backup or restore button while its question is open.
inline const QColor kCautionRed = QColor(0xFF, 0x00, 0x00);

// Gives a button its caption and back colour at once. A null button is
// passed over.
void setButtonLook(QAbstractButton *button, const QString &caption, const QColor &back);

// The text colour that goes with a back colour the program sets: the
// colour scheme's own button text on the scheme's button face, black on
// every other colour (silver, white, the feedback green, the caution red),
// as the windows were drawn. A scheme's light text never stands on silver.
QColor textColourOn(const QColor &back);

// Sets a widget's back colour in `backRole` (Base for a text field, Button for
// a button or a combo, Window for a label or a box) together with the text
// colour painted over it: `text` where given, else the one that goes with
// the back colour. Where the program leaves a back colour to the scheme, it
// leaves the text colour to it too.
void setBackAndText(QWidget *widget, QPalette::ColorRole backRole, const QColor &back, const QColor &text = QColor());

// Black or white, whichever stands out more from `back`: a tick on a
// coloured box, the edge of a mark.
QColor blackOrWhiteOn(const QColor &back);

// A condition box drawn all in its colour, its tick in black or white,
// whichever stands out from the colour, in any colour scheme.
void paintConditionBox(QCheckBox *box, const QColor &colour);

// How far two colours stand apart to the eye: the ratio of their relative
// luminances, each plus 0.05, the lighter over the darker (1 to 21). Text
// reads well from 4.5.
double contrastRatio(const QColor &a, const QColor &b);

// The text contrast every word of the program reaches on what it stands on.
inline constexpr double kReadableContrast = 4.5;

// `colour` where it stands out from `back` by `ratio` or more; else the
// nearest shade of the same hue and saturation that does: a darker one on a
// light back, a lighter one on a dark back.
QColor readableShade(const QColor &colour, const QColor &back, double ratio = kReadableContrast);

} // namespace hoardlin
