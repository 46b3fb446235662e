#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace hoardlin::test {

// Each page's five condition boxes as the collector knows them, written out
// here rather than taken from the program's page table: top to bottom, the
// word a ticked box adds to the list and the box's back colour.
struct ConditionBoxesOfPage {
    QString code;
    QStringList words;
    QList<QColor> colours;
};

// The row of a page, or nullptr when the page is missing here.
inline const ConditionBoxesOfPage *conditionBoxesOf(const QString &code)
{
    static const QColor red(0xFF, 0x00, 0x00);
    static const QColor blue(0x00, 0x00, 0xFF);
    static const QColor darkerBlue(0x00, 0x00, 0xC0);
    static const QColor yellow(0xFF, 0xFF, 0x00);
    static const QColor green(0x00, 0x80, 0x00);
    static const QColor orange(0xFF, 0x80, 0x00);
    static const QColor lighterOrange(0xF4, 0x8F, 0x3E);
    static const QList<ConditionBoxesOfPage> pages = {
        {"NES", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, orange}},
        {"SNES", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, darkerBlue, yellow, green, orange}},
        {"N64", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, darkerBlue, yellow, green, lighterOrange}},
        {"NGC", {"Disc Only", "Disc & Manual", "Disc & Case", "* Complete *", "* Sealed *"},
         {red, darkerBlue, yellow, green, orange}},
        {"Wii", {"Disc Only", "Disc & Manual", "Disc & Case", "* Complete *", "* Sealed *"},
         {red, darkerBlue, yellow, green, lighterOrange}},
        {"Wiiu", {"Disc Only", "Disc & Manual", "Disc & Case", "* Complete *", "* Sealed *"},
         {red, darkerBlue, yellow, green, lighterOrange}},
        {"SW", {"Cart Only", "Cart & Manual", "Cart & Case", "* Complete *", "* Sealed *"},
         {red, darkerBlue, yellow, green, lighterOrange}},
        {"GB", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, orange}},
        {"GBC", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, orange}},
        {"GBA", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, orange}},
        {"DS", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, orange}},
        {"3DS", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, lighterOrange}},
        {"VB", {"Cart Only", "Cart & Manual", "Cart & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, orange}},
        {"GW", {"Game Only", "Game & Manual", "Game & Box", "* Complete *", "* Sealed *"},
         {red, blue, yellow, green, lighterOrange}},
    };
    for (const ConditionBoxesOfPage &page : pages) {
        if (page.code == code)
            return &page;
    }
    return nullptr;
}

} // namespace hoardlin::test
