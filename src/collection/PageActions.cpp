#include "collection/PageActions.h"

#include "collection/PlatformPage.h"

namespace hoardlin {

void createBackup(PlatformPage &page)
{
    Q_UNUSED(page);
}

void restoreBackup(PlatformPage &page)
{
    Q_UNUSED(page);
}

void printCollection(PlatformPage &page)
{
    Q_UNUSED(page);
}

void saveToPhoneOrPc(PlatformPage &page)
{
    Q_UNUSED(page);
}

} // namespace hoardlin
