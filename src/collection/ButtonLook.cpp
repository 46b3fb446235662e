#include "collection/ButtonLook.h"

#include <QAbstractButton>
#include <QPalette>

namespace hoardlin {

void setButtonLook(QAbstractButton *button, const QString &caption, const std::optional<QColor> &back)
{
    if (!button)
        return;
    button->setText(caption);
    if (back) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, *back);
        button->setPalette(palette);
    } else {
        button->setPalette(QPalette());
    }
}

} // namespace hoardlin
