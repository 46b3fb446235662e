#include "pages/ButtonLook.h"

#include <QAbstractButton>

#include "pages/FeedbackTimer.h"

namespace hoardlin {

void setButtonLook(QAbstractButton *button, const QString &caption, const QColor &back)
{
    if (!button)
        return;
    button->setText(caption);
    paintButton(button, back);
}

} // namespace hoardlin
