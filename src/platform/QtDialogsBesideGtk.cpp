#include "platform/QtDialogsBesideGtk.h"

#include <QCoreApplication>

#include <cstring>

#include <link.h>

namespace hoardlin {
namespace {

// Whether GTK 3 is among the libraries the process has loaded (a platform
// theme's dependency, loaded with it); asked of the loader's list in memory.
bool gtkInTheProcess()
{
    return ::dl_iterate_phdr(
               [](struct dl_phdr_info *info, size_t, void *) -> int {
                   const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
                   const char *name = slash ? slash + 1 : info->dlpi_name;
                   return name && std::strncmp(name, "libgtk-3.so", 11) == 0 ? 1 : 0;
               },
               nullptr)
        != 0;
}

} // namespace

void useQtsDialogsWhereGtkIsLoaded()
{
    if (gtkInTheProcess())
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

} // namespace hoardlin
