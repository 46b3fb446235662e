/*
 * Adds the link labels of a platform page's resources tab: at most one price-guide link chosen by
 * the page's platform code, then four links that every call adds. Each label gets its caption
 * before placeLabel sizes it, sits below the tab's other widgets, and is chained into the Tab
 * order just ahead of the backup buttons. The four shared labels carry the page's index in their
 * object names, with "(0)" appended for the page on tab 1.
 */
#include "frame/Links.h"

#include <QList>
#include <QPushButton>

#include "pages/PlatformPage.h"
#include "frame/LinkLabel.h"
#include "pages/Twips.h"
#include "frame/WebAddresses.h"

namespace hoardlin {
namespace {

// One row per platform code. The label's address comes from web::priceGuide with path and secure,
// and its caption is captionStart, a domain name and a space.
struct PriceGuideLink {
    const char *code;
    const char *label;
    QString captionStart; // before the domain name
    const char *path;
    bool secure;
    bool auctionDomain;   // the caption names the auction site
};

const QList<PriceGuideLink> &priceGuideLinks()
{
    static const QList<PriceGuideLink> links = {
        {"NES", "Label2", QStringLiteral("•  Dediredo NES - Price guide from "), "/console/nes", false, false},
        {"SNES", "Label4", QStringLiteral("•  Dediredo SNES - Price guide from "), "/console/super-dediredo", false, false},
        {"N64", "Label7", QStringLiteral("•  Dediredo N64 - Price guide from "), "/console/dediredo-64", false, false},
        {"NGC", "lblDediredoGC", QStringLiteral("•  Dediredo GC - Price guide from "), "/console/gamecube", false, false},
        {"Wii", "Label33", QStringLiteral("•  Dediredo Wii - Price guide from "), "/console/wii", false, false},
        {"Wiiu", "Label40", QStringLiteral("•  Dediredo Wii U - Price guide from "), "/console/wii-u", false, false},
        {"SW", "lblDediredoSwitch", QStringLiteral("•  Dediredo Switch - Price guide from "), "/console/dediredo-switch",
         true, false},
        {"GB", "lblDediredoGB", QStringLiteral("•  GameBoy - Price guide from "), "/console/gameboy", false, false},
        {"GBC", "lblGameBoyColor", QStringLiteral("•  GameBoy Color - Price guide from "), "/console/gameboy-color",
         false, false},
        {"GBA", "lblDediredoGBA", QStringLiteral("•  GameBoy Advance - Price guide from "), "/console/gameboy-advance",
         false, false},
        {"DS", "lblDSlink", QStringLiteral("•  Dediredo DS - Price guide from "), "/console/dediredo-ds", false, false},
        {"3DS", "lblDediredo3DS", QStringLiteral("•  Dediredo 3DS - Price guide from "), "/console/dediredo-3ds", false,
         false},
        {"VB", "lblLinkVB1", QStringLiteral("•  Dediredo VirtualBoy - Price guide from "), "/console/virtual-boy", false,
         false},
        {"GW", "lblDediredoGW", QStringLiteral("•  Dediredo Game - Watch - Prices from "), "/console/game-&-watch", false,
         true},
    };
    return links;
}

struct SharedLink {
    const char *array;
    QString caption;
    QString address;
    int top;
};

// The index of a page's member in the shared label arrays: tab order from 0,
// but the console window's Switch page holds index 7.
int sharedIndex(const PageSpec &spec)
{
    // A page on tab 3 gets index 2, while the page coded "SW" gets 7 whatever its tab.
    if (spec.code == QLatin1String("SW"))
        return 7;
    return spec.tab - 1;
}

// A label lies beneath the tab's buttons: a caption too long for its room
// runs under the backup buttons, which stay whole and take their own clicks.
void placeLabel(LinkLabel *label, int top)
{
    // Only the position comes from tabPageRect; adjustSize then sizes the label to its caption,
    // which is why callers set the text first.
    label->move(tabPageRect(120, top, 0, 0).topLeft());
    label->adjustSize();
    label->lower();
}

} // namespace

void addResourceLinks(PlatformPage *page)
{
    QWidget *tab = page->resourcesTab();
    const PageSpec &spec = page->spec();
    // Tab reaches the links first on their tab, top to bottom, then the
    // backup buttons.
    QWidget *before = page->createBackupButton()->previousInFocusChain();
    // Steps back past widgets that take no focus, so the links are inserted after a widget Tab
    // actually visits and end up directly ahead of the backup button.
    while (before->focusPolicy() == Qt::NoFocus)
        before = before->previousInFocusChain();
    // Each call puts the link right after the previous one, so the links join the chain in the
    // order they are created.
    const auto inTabOrder = [&before](QWidget *link) {
        QWidget::setTabOrder(before, link);
        before = link;
    };
    // Scans the whole list. A code with no row gets no price-guide link, and a matching row's
    // label sits at top 480.
    for (const PriceGuideLink &link : priceGuideLinks()) {
        if (spec.code != QLatin1String(link.code))
            continue;
        auto *label = new LinkLabel(QString::fromLatin1(link.label),
                                    web::priceGuide(QString::fromUtf8(link.path), link.secure), tab);
        label->setText(link.captionStart + (link.auctionDomain ? web::kAuctionDomain : web::kPriceGuideDomain)
                       + QLatin1Char(' '));
        placeLabel(label, 480);
        inTabOrder(label);
    }

    // The shared links are spaced 360 apart, from 840 to 1920, below the price-guide link.
    const QList<SharedLink> shared = {
        {"lblDediredoAge", QStringLiteral("•  Dediredo Life Forums"), web::kForum, 840},
        {"lblDediredoHoardlin", QStringLiteral("•  Dediredo Hoardlin - Home Page"), web::kHomePage, 1200},
        {"lblDownloadOther", QStringLiteral("•  Download Other Programs by: Quillfen"), web::kOtherPrograms, 1560},
        {"lblRiffmonk", QStringLiteral("•  Riffmonk Rocks - Video Game Reviews and Much More."), web::kVideoChannel, 1920},
    };
    const QString index = QStringLiteral("(%1)").arg(sharedIndex(spec));
    for (const SharedLink &link : shared) {
        auto *label = new LinkLabel(QString::fromLatin1(link.array) + index, link.address, tab);
        label->setText(link.caption);
        placeLabel(label, link.top);
        inTabOrder(label);
    }
}

} // namespace hoardlin
