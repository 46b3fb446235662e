#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace hoardlin {

// Colours are noted as the blue-green-red values the designs give (&HBBGGRR).
inline QColor bgr(quint32 value)
{
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

// Back and text colour of a control (buttons, combos, labels, text boxes).
inline void setColours(QWidget *w, const QColor &back, const QColor &text)
{
    QPalette pal = w->palette();
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        pal.setColor(role, back);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        pal.setColor(role, text);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

inline void setTextColour(QWidget *w, const QColor &text)
{
    QPalette pal = w->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        pal.setColor(role, text);
    w->setPalette(pal);
}

} // namespace hoardlin
