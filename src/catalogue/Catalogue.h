#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace hoardlin {

// A platform's catalogue: the rows its combo carries, the rows the window load
// appends after them, and the box-art file of a row position.
struct Catalogue {
    QString platformCode;
    QStringList storedRows;
    QStringList extraRows;
    // File name under "Box-Art/<platformCode>/" for a row position, or
    // nothing when the position has no entry (the picture stays unchanged).
    std::optional<QString> (*boxArtFile)(int position) = nullptr;
};

// The catalogue of a platform code, or nullptr while it has none yet.
const Catalogue *catalogueFor(const QString &platformCode);

} // namespace hoardlin
