#pragma once

#include <optional>

#include <QImage>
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

// The catalogue of a platform code ("NES" … "GW", "Amiibo"), or nullptr while
// it has none yet.
const Catalogue *catalogueFor(const QString &platformCode);

// A pick in a catalogue combo: the picture to show for the row position, or
// nothing when the picture box is to stay as it is (no entry, position -1,
// no catalogue). A picture that cannot be loaded gives the platform folder's
// "no.png" (looked for in the asset folders as the picture is), or a drawn
// placeholder if even that is missing.
std::optional<QImage> pickBoxArt(const QString &platformCode, int position);

// The full path of the picture a pick at the position asks for
// ("Box-Art/<platformCode>/" and the table's file name, in the first of the
// asset folders that has it: the user's own, the system's, the installation
// folder; see findAsset), or nothing when the position has no entry. A folder
// or file that is not there under the exact name is looked for case-blind in
// its parent folder, so that "NO.png" finds "no.png" and "amiibo/" finds
// "Amiibo/".
std::optional<QString> boxArtPath(const QString &platformCode, int position);

// What a pick shows when neither the row's picture nor the platform folder's
// "no.png" can be loaded: a plain white card with a grey frame and cross,
// 74 x 99 drawn at twice the pixels (device pixel ratio 2).
QImage drawnNoPicture();

} // namespace hoardlin
