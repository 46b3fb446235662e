#include "catalogue/Catalogue.h"

namespace hoardlin {

const Catalogue *catalogueFor(const QString &platformCode)
{
    Q_UNUSED(platformCode);
    return nullptr;
}

std::optional<QImage> pickBoxArt(const QString &platformCode, int position)
{
    Q_UNUSED(platformCode);
    Q_UNUSED(position);
    return std::nullopt;
}

} // namespace hoardlin
