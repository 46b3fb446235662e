#include "pages/ProgramIcon.h"

// The resource lives in a static library: it has to be pulled in by name.
static void initProgramIconResource()
{
    Q_INIT_RESOURCE(ProgramIcon);
}

namespace hoardlin {

QIcon programIcon()
{
    initProgramIconResource();
    QIcon icon;
    for (int size : {16, 32, 48, 128})
        icon.addFile(QStringLiteral(":/icons/hoardlin-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace hoardlin
