#include "catalogue/Catalogue.h"

namespace hoardlin {

const Catalogue *catalogueFor(const QString &platformCode)
{
    Q_UNUSED(platformCode);
    return nullptr;
}

} // namespace hoardlin
