#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hoardlin {

// The two platform windows.
enum class WindowKind {
    Consoles,  // "Hoardlin": NES, SNES, N64, GameCube, Wii, Wii U, Switch
    Handhelds, // "Handheld": Game Boy, Game Boy Color, Game Boy Advance, DS, 3DS, Virtual Boy, Game & Watch
};

// One row per platform page: everything that tells one page from another.
struct PageSpec {
    QString code;       // PlatformCode: names the data files and the box-art folder, case exact
    WindowKind window;  // the window the page is on
    int tab;            // 1..7 on its window
    QString tabCaption; // as shown, trailing blanks kept
};

// The fourteen pages, consoles first, each window in tab order.
const QList<PageSpec> &pageSpecs();
const PageSpec *pageSpec(const QString &code);
QList<const PageSpec *> pagesOf(WindowKind window);

// Every file the program reads from the data folder and so makes, empty, on a
// first start: the collection files, "Amiibo.txt", "Amiibo3ds.txt" and the
// notes files.
QStringList requiredDataFiles();

} // namespace hoardlin
