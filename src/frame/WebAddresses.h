#pragma once

#include <QString>

// Every web address the program knows, in one place. The sites named here are
// placeholders on reserved ".example" names until the maker's real addresses
// are settled; change a host here and every link and page follows.
namespace hoardlin::web {

// Hosts, with their schemes.
inline const QString kPriceGuideOld = QStringLiteral("http://old.priceguide.example");
inline const QString kPriceGuideMain = QStringLiteral("https://www.priceguide.example");
inline const QString kForumSite = QStringLiteral("https://www.gameforum.example");
inline const QString kMakerSite = QStringLiteral("http://www.quillfen.example");
inline const QString kVideoSite = QStringLiteral("https://www.videos.example");
inline const QString kPaymentSite = QStringLiteral("https://www.payments.example");

// Domain names shown at the end of the price-guide captions.
inline const QString kPriceGuideDomain = QStringLiteral("PriceGuide.example");
inline const QString kAuctionDomain = QStringLiteral("Auctions.example");

// The maker's donation button.
inline const QString kDonateButtonId = QStringLiteral("QUILLFEN-HOARDLIN");

// Pages.
inline QString priceGuide(const QString &path, bool secure)
{
    return (secure ? kPriceGuideMain : kPriceGuideOld) + path;
}
inline const QString kForum = kForumSite + QStringLiteral("/forums");
inline const QString kHomePage = kMakerSite + QStringLiteral("/Quillfen/Dediredo/home.html");
inline const QString kOtherPrograms = kMakerSite + QStringLiteral("/Quillfen/Dediredo/other.html");
inline const QString kVideoChannel = kVideoSite + QStringLiteral("/user/RiffmonkRocks/");
inline const QString kDonate =
    kPaymentSite + QStringLiteral("/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=") + kDonateButtonId;
inline const QString kHowToPage = kMakerSite + QStringLiteral("/Quillfen/Dediredo/howto.html");
inline const QString kUpdatePage = kMakerSite + QStringLiteral("/Quillfen/Dediredo/update23.html");

} // namespace hoardlin::web
