/*
 * Sets the colours of buttons, text fields and condition boxes so their text stays readable: every
 * back colour is set together with a text colour, which is the scheme's own when the back is the
 * scheme's button face. Contrast is the ratio of the relative luminances of two colours. That
 * ratio picks black or white for ticks, and it steps a colour's lightness until the colour reads
 * on a given back.
 */
#include "pages/ButtonLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QWidget>

#include <cmath>

#include "pages/FeedbackTimer.h"

namespace hoardlin {

void setButtonLook(QAbstractButton *button, const QString &caption, const QColor &back)
{
    if (!button)
        return;
    button->setText(caption);
    paintButton(button, back);
}

QColor textColourOn(const QColor &back)
{
    const QPalette scheme = QApplication::palette();
    if (back == scheme.color(QPalette::Button))
        return scheme.color(QPalette::ButtonText);
    return QColor(Qt::black);
}

void setBackAndText(QWidget *widget, QPalette::ColorRole backRole, const QColor &back, const QColor &text)
{
    // Each back role is paired with the role its text is painted in: Text over Base, ButtonText
    // over Button, and WindowText over Window or any other role.
    QPalette::ColorRole textRole = QPalette::WindowText;
    if (backRole == QPalette::Base)
        textRole = QPalette::Text;
    else if (backRole == QPalette::Button)
        textRole = QPalette::ButtonText;
    QPalette palette = widget->palette();
    palette.setColor(backRole, back);
    palette.setColor(textRole, text.isValid() ? text : textColourOn(back));
    widget->setPalette(palette);
}

namespace {

double luminance(const QColor &colour)
{
    // Turns an sRGB channel (0 to 1) into linear light before weighting; 0.5 gives about 0.214.
    // The weights add up to 1, so white is 1 and black 0.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

QColor blackOrWhiteOn(const QColor &back)
{
    // On a tie, black is chosen.
    return contrastRatio(back, Qt::black) >= contrastRatio(back, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

void paintConditionBox(QCheckBox *box, const QColor &colour)
{
    box->setAutoFillBackground(true);
    const QColor mark = blackOrWhiteOn(colour);
    for (QPalette::ColorRole back : {QPalette::Window, QPalette::Base, QPalette::Button})
        setBackAndText(box, back, colour, mark);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The order of the arguments does not matter. White against black gives (1 + 0.05) / (0 +
    // 0.05) = 21, the top of the range.
    return la > lb ? la / lb : lb / la;
}

QColor readableShade(const QColor &colour, const QColor &back, double ratio)
{
    if (contrastRatio(colour, back) >= ratio)
        return colour;
    const QColor hsl = colour.toHsl();
    // The direction depends on the back: where black stands out more from it, the lightness steps
    // down towards 0, otherwise up towards 255.
    const bool darker = contrastRatio(back, Qt::black) >= contrastRatio(back, Qt::white);
    // Step the lightness by the smallest step an 8-bit colour shows.
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += darker ? -1 : 1) {
        const QColor shade = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (contrastRatio(shade, back) >= ratio)
            return shade;
    }
    // Reached only when no lightness of this hue and saturation meets the ratio.
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace hoardlin
