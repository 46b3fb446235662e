#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace hoardlin {

// Centres a window on the primary screen, by its outer size.
inline void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(s.left() + (s.width() - outer.width()) / 2, s.top() + (s.height() - outer.height()) / 2);
}

} // namespace hoardlin
