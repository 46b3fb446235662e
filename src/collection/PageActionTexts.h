#pragma once

#include <QString>

namespace hoardlin {

// The words of the whole-file commands of one platform page: the printout's
// headings, the exported file's headings and the restore's closing message.
// The printout and the export word their headings differently on purpose.
struct PageActionTexts {
    QString code;
    QString printListHeading;
    QString printNotesHeading;
    QString exportListHeading;
    QString exportNotesHeading;
    QString restoredMessage;
    // Whether the printout and the export carry the amiibo collection
    // ("Amiibo.txt" as last saved) as a third section.
    bool amiiboSection = false;
};

// "Your <word> collection has been restored!", said after a restore by a
// platform page and by the amiibo window alike.
QString restoredMessageFor(const QString &word);

// The row of a platform code ("NES" … "GW"), or nullptr for another code.
const PageActionTexts *pageActionTexts(const QString &code);

} // namespace hoardlin
