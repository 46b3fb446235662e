#include "collection/AmiiboWindow.h"

namespace hoardlin {

AmiiboWindow::AmiiboWindow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Amiibo"));
}

void AmiiboWindow::loadCollection()
{
}

void AmiiboWindow::openFrom(QWidget *caller)
{
    Q_UNUSED(caller);
    show();
    raise();
    activateWindow();
}

} // namespace hoardlin
