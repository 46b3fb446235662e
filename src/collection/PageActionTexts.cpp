/*
 * Holds the fixed table of each platform page's headings and restore message, and finds a row by
 * its platform code. Each row is built by row(), which turns the UTF-8 literals into strings and
 * the restore word into the whole message through restoredMessageFor, so a platform page and the
 * amiibo window word that message alike. The table is built on the first lookup and lives for the
 * rest of the run, and a lookup hands out a pointer into it.
 */
#include "collection/PageActionTexts.h"

#include <QList>

namespace hoardlin {

QString restoredMessageFor(const QString &word)
{
    // The word goes in as given: "Wii U" gives "Your Wii U collection has been restored!".
    return QStringLiteral("Your %1 collection has been restored!").arg(word);
}

namespace {

// amiiboSection is false unless a row passes true, as only the Wiiu and 3DS rows do, so only those
// pages get the third section.
PageActionTexts row(const char *code, const char *printList, const char *printNotes, const char *exportList,
                    const char *exportNotes, const char *restoredWord, bool amiiboSection = false)
{
    PageActionTexts t;
    t.code = QString::fromUtf8(code);
    t.printListHeading = QString::fromUtf8(printList);
    t.printNotesHeading = QString::fromUtf8(printNotes);
    t.exportListHeading = QString::fromUtf8(exportList);
    t.exportNotesHeading = QString::fromUtf8(exportNotes);
    t.restoredMessage = restoredMessageFor(QString::fromUtf8(restoredWord));
    t.amiiboSection = amiiboSection;
    return t;
}

} // namespace

const PageActionTexts *pageActionTexts(const QString &code)
{
    // A function-local static: built once, on the first call, thread-safely, and never changed
    // after, so the pointers handed out stay valid for the rest of the run.
    static const QList<PageActionTexts> rows = {
        row("NES", "NES Games List", "NES Systems and Accessories", "NES Games Collection",
            "NES Systems and Accessories", "NES"),
        row("SNES", "SNES Games List", "SNES Systems and Accessories", "SNES Games Collection",
            "SNES Systems and Accessories", "SNES"),
        row("N64", "N64 Games List", "N64 Systems and Accessories", "N64 Games Collection",
            "N64 Systems and Accessories", "N64"),
        row("NGC", "Gamecube Games List", "Gamecube Systems and Accessories", "GameCube Games Collection",
            "GameCube Systems and Accessories", "NGC"),
        row("Wii", "Wii  Games List", "Wii Systems and Accessories", "Wii Games Collection",
            "Wii Systems and Accessories", "Wii"),
        row("Wiiu", "Wii U Games List", "Wii U Systems and Accessories", "Wii U Games Collection",
            "Wii U Systems and Accessories", "Wii U", true),
        row("SW", "Switch Games List", "Switch Systems and Accessories", "Switch Games Collection",
            "Switch Systems and Accessories", "SW"),
        row("GB", "GameBoy Games List", "GameBoy Systems and Accessories", "GB Games Collection",
            "GB Systems and Accessories", "GB"),
        row("GBC", "GBC Games List", "GameBoy Color Systems and Accessories", "GBC Games Collection",
            "GBC Systems and Accessories", "GBC"),
        row("GBA", "GBA Games List", "GBA Systems and Accessories", "GBA Games Collection",
            "GBA Systems and Accessories", "GBA"),
        row("DS", "DS Games List", "DS Systems and Accessories", "DS Games Collection",
            "DS Systems and Accessories", "DS"),
        row("3DS", "3DS Games List", "3DS Systems and Accessories", "3DS Games Collection",
            "3DS Systems and Accessories", "3DS", true),
        row("VB", "Virtual Boy Games List", "Virtual Boy Systems and Accessories", "Virtual Boy Games Collection",
            "Virtual Boy Systems and Accessories", "VB"),
        row("GW", "Game & Watch Games List", "GW Systems and Accessories", "Game & Watch Games Collection",
            "Game & Watch Systems and Accessories", "GW"),
    };
    // A linear search over the 14 rows, comparing the code exactly, so a code in other letter
    // case, such as "nes", finds nothing.
    for (const PageActionTexts &t : rows) {
        // `t` refers into the static list itself, so the address returned is that row's, not a
        // copy's.
        if (t.code == code)
            return &t;
    }
    return nullptr;
}

} // namespace hoardlin
