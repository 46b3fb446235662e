#pragma once

#include <cstddef>
#include <span>

namespace hoardlin {

// The fixed data of one platform's catalogue, kept apart from the code that
// serves it: one table of entries by row position, each a row and its
// box-art entry side by side. The rows the combo carries come first, then the
// rows the window load appends after them.
//
// Texts are UTF-8 in the source and exactly as the program shows them. A
// box-art entry is a file name under "Box-Art/<platformCode>/" of the
// asset folders (it may name a sub-folder with "/"); nullptr means the
// position has no entry and a pick there leaves the picture as it is, as does
// a position past the end of the table.
//
// Naming rule for pictures that were not filed under a name of their own:
// the row's title (the field after the bullet, or after the company on the
// unlicensed NES rows), with every character a file name cannot hold
// (\ / : * ? " < > |, control characters, anything outside plain ASCII)
// removed and blanks and dots trimmed at the ends; where a platform's
// pictures carry a region tag (SNES) a colon becomes " - " first and the tag
// follows the title. A name that an earlier position already holds gets
// " (2)", " (3)" ... before the extension. Only "no.png" and the pictures the
// table itself shares between two positions stand more than once.
//
// Rows whose title cannot be read off the row (a separator inside the title
// or the company, or none between them) and rows that name a person take the
// game's US release name instead: on the NES the title alone ("Hatris.png"),
// on the SNES with its region and language tags ("Pitfall - The Mayan
// Adventure (USA).png").
struct CatalogueEntry {
    const char *row;
    const char *picture;
};

struct CatalogueData {
    const char *platformCode;
    std::span<const CatalogueEntry> entries;
    // How many entries the combo carries from the start; the rest are
    // appended by the window load.
    std::size_t storedCount;
};

// Home consoles. The count of stored rows is given where the window load
// appends more.
extern const CatalogueEntry kNesCatalogue[753];
inline constexpr std::size_t kNesStoredCount = 672;
extern const CatalogueEntry kSnesCatalogue[711];
inline constexpr std::size_t kSnesStoredCount = 641;
extern const CatalogueEntry kN64Catalogue[292];
extern const CatalogueEntry kNgcCatalogue[563];
extern const CatalogueEntry kWiiCatalogue[1185];
inline constexpr std::size_t kWiiStoredCount = 497;
extern const CatalogueEntry kWiiuCatalogue[131];
extern const CatalogueEntry kSwitchCatalogue[150];

// Handhelds.
extern const CatalogueEntry kGbCatalogue[594];
extern const CatalogueEntry kGbcCatalogue[569];
extern const CatalogueEntry kGbaCatalogue[834];
extern const CatalogueEntry kDsCatalogue[1708];
inline constexpr std::size_t kDsStoredCount = 1017;
extern const CatalogueEntry kThreeDsCatalogue[324];
extern const CatalogueEntry kVbCatalogue[23];
extern const CatalogueEntry kGwCatalogue[63];

// Amiibo figures.
extern const CatalogueEntry kAmiiboCatalogue[142];

} // namespace hoardlin
