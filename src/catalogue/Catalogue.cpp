#include "catalogue/Catalogue.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include <QPainter>

#include "catalogue/CatalogueData.h"
#include "imaging/PictureLoader.h"
#include "platform/AssetFolders.h"

namespace hoardlin {
namespace {

constexpr CatalogueData kNes{"NES", kNesCatalogue, kNesStoredCount};
constexpr CatalogueData kSnes{"SNES", kSnesCatalogue, kSnesStoredCount};
constexpr CatalogueData kN64{"N64", kN64Catalogue, std::size(kN64Catalogue)};
constexpr CatalogueData kNgc{"NGC", kNgcCatalogue, std::size(kNgcCatalogue)};
constexpr CatalogueData kWii{"Wii", kWiiCatalogue, kWiiStoredCount};
constexpr CatalogueData kWiiu{"Wiiu", kWiiuCatalogue, std::size(kWiiuCatalogue)};
constexpr CatalogueData kSwitch{"SW", kSwitchCatalogue, std::size(kSwitchCatalogue)};
constexpr CatalogueData kGb{"GB", kGbCatalogue, std::size(kGbCatalogue)};
constexpr CatalogueData kGbc{"GBC", kGbcCatalogue, std::size(kGbcCatalogue)};
constexpr CatalogueData kGba{"GBA", kGbaCatalogue, std::size(kGbaCatalogue)};
constexpr CatalogueData kDs{"DS", kDsCatalogue, kDsStoredCount};
constexpr CatalogueData kThreeDs{"3DS", kThreeDsCatalogue, std::size(kThreeDsCatalogue)};
constexpr CatalogueData kVb{"VB", kVbCatalogue, std::size(kVbCatalogue)};
constexpr CatalogueData kGw{"GW", kGwCatalogue, std::size(kGwCatalogue)};
constexpr CatalogueData kAmiibo{"Amiibo", kAmiiboCatalogue, std::size(kAmiiboCatalogue)};

struct Registered {
    const char *platformCode;
    const CatalogueData *data; // nullptr while the platform has no catalogue yet
};

// Every page of both windows and the amiibo window, by PlatformCode.
constexpr std::array<Registered, 15> kRegistry{{
    {"NES", &kNes},
    {"SNES", &kSnes},
    {"N64", &kN64},
    {"NGC", &kNgc},
    {"Wii", &kWii},
    {"Wiiu", &kWiiu},
    {"SW", &kSwitch},
    {"GB", &kGb},
    {"GBC", &kGbc},
    {"GBA", &kGba},
    {"DS", &kDs},
    {"3DS", &kThreeDs},
    {"VB", &kVb},
    {"GW", &kGw},
    {"Amiibo", &kAmiibo},
}};

// A table holds at least the rows its combo carries.
constexpr bool storedCountsFit()
{
    for (const Registered &r : kRegistry) {
        if (r.data && r.data->storedCount > r.data->entries.size())
            return false;
    }
    return true;
}
static_assert(storedCountsFit());

const CatalogueData *dataFor(const QString &platformCode)
{
    for (const Registered &r : kRegistry) {
        if (r.data && platformCode == QLatin1String(r.platformCode))
            return r.data;
    }
    return nullptr;
}

std::optional<QString> fileAt(const CatalogueData &data, int position)
{
    if (position < 0 || position >= int(data.entries.size()))
        return std::nullopt;
    const char *picture = data.entries[std::size_t(position)].picture;
    if (!picture)
        return std::nullopt;
    return QString::fromUtf8(picture);
}

template <std::size_t I>
std::optional<QString> boxArtFileOf(int position)
{
    return fileAt(*kRegistry[I].data, position);
}

QStringList rowsOf(std::span<const CatalogueEntry> entries)
{
    QStringList out;
    out.reserve(qsizetype(entries.size()));
    for (const CatalogueEntry &entry : entries)
        out.append(QString::fromUtf8(entry.row));
    return out;
}

template <std::size_t I>
std::optional<Catalogue> makeCatalogue()
{
    const CatalogueData *data = kRegistry[I].data;
    if (!data)
        return std::nullopt;
    return Catalogue{QString::fromLatin1(data->platformCode), rowsOf(data->entries.first(data->storedCount)),
                     rowsOf(data->entries.subspan(data->storedCount)), &boxArtFileOf<I>};
}

template <std::size_t... I>
std::array<std::optional<Catalogue>, sizeof...(I)> makeAll(std::index_sequence<I...>)
{
    return {makeCatalogue<I>()...};
}


// A file of a platform's box-art folder ("Box-Art/<platformCode>/<file>" in
// the first asset folder that has it, the folder's name matched like the
// file's: the tables were written on a case-blind file system, and a picture
// set copied from one keeps its own spelling).
QString boxArtFile(const CatalogueData &data, const QString &file)
{
    return findAsset(QStringLiteral("Box-Art/") + QLatin1String(data.platformCode) + QLatin1Char('/') + file);
}

std::optional<QImage> loadPicture(const QString &path)
{
    int width = -1;
    int height = -1;
    PictureLoadResult result = LoadPictureScaled(path, width, height, QColor(Qt::white), false);
    if (!result.ok())
        return std::nullopt;
    return result.image;
}

} // namespace

const Catalogue *catalogueFor(const QString &platformCode)
{
    // Built once; the rows never change afterwards, so every window load
    // starts again from the same stored rows.
    static const auto catalogues = makeAll(std::make_index_sequence<kRegistry.size()>{});
    for (std::size_t i = 0; i < kRegistry.size(); ++i) {
        if (catalogues[i] && platformCode == QLatin1String(kRegistry[i].platformCode))
            return &*catalogues[i];
    }
    return nullptr;
}

std::optional<QString> boxArtPath(const QString &platformCode, int position)
{
    const CatalogueData *data = dataFor(platformCode);
    if (!data)
        return std::nullopt;
    const std::optional<QString> file = fileAt(*data, position);
    if (!file)
        return std::nullopt;
    return boxArtFile(*data, *file);
}

std::optional<QImage> pickBoxArt(const QString &platformCode, int position)
{
    const std::optional<QString> path = boxArtPath(platformCode, position);
    if (!path)
        return std::nullopt;
    if (std::optional<QImage> picture = loadPicture(*path))
        return picture;
    // A missing or unreadable picture shows the folder's "no.png" instead.
    if (std::optional<QImage> none = loadPicture(boxArtFile(*dataFor(platformCode), QStringLiteral("no.png"))))
        return none;
    return drawnNoPicture();
}

QImage drawnNoPicture()
{
    // 74 x 99, drawn with twice the pixels, so that it stays sharp on a
    // screen scaled to 200 %.
    const int width = 74;
    const int height = 99;
    QImage card(2 * width, 2 * height, QImage::Format_RGB32);
    card.setDevicePixelRatio(2);
    card.fill(Qt::white);
    QPainter painter(&card);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    painter.drawLine(QPointF(0.5, 0.5), QPointF(width - 0.5, height - 0.5));
    painter.drawLine(QPointF(width - 0.5, 0.5), QPointF(0.5, height - 0.5));
    return card;
}

} // namespace hoardlin
