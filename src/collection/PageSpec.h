#pragma once

#include <array>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace hoardlin {

// The two platform windows.
enum class WindowKind {
    Consoles,  // "Hoardlin": NES, SNES, N64, GameCube, Wii, Wii U, Switch
    Handhelds, // "Handheld": Game Boy, Game Boy Color, Game Boy Advance, DS, 3DS, Virtual Boy, Game & Watch
};

// Which of the stored help texts a page shows under its catalogue combo.
enum class SelectHelpText { Consoles, Nes, Handhelds, VirtualBoy, GameAndWatch };
// Which of the stored help texts a page shows on its custom-edit tab (the Wii U
// and 3DS pages mention the amiibo list they back up too).
enum class CustomEditHelpText { Plain, WithAmiibo };

// The five condition boxes of a page, top to bottom.
enum ConditionIndex : int { kOnly = 0, kManual, kBoxOrCase, kComplete, kSealed, kConditionCount };

// One row per platform page: everything that tells one page from another.
// Control names are the objectNames of the page's widgets.
struct PageSpec {
    QString code;       // PlatformCode: names the data files and the box-art folder, case exact
    WindowKind window;  // the window the page is on
    int tab;            // 1..7 on its window
    QString tabCaption; // as shown, trailing blanks kept
    QString name;       // the platform as a screen reader names it, in its controls' names
    int windowOrder;    // 1..7: the page's place in its window's load and feedback-bar order

    // Select area.
    QString selectArea;
    QString combo;
    QString info;
    QString selectHelp;
    QString labelPicture;
    QString addButton;
    std::array<QString, kConditionCount> boxes;
    std::array<QString, 3> pageWords;    // Only, Manual, Box or Case
    QColor manualColour;                 // the Manual box's back colour
    QColor sealedColour;                 // the Sealed box's back colour
    QString thirdLabelLine;              // the label picture's Box or Case line
    QString comboText;                   // the combo's initial text
    bool comboWorkInProgress;            // the combo carries the work-in-progress tooltip
    SelectHelpText selectHelpText;

    // Edit area.
    QString editArea;
    QString customEditHelp;
    QString createBackup;
    QString restoreBackup;
    CustomEditHelpText customEditHelpText;

    // List area.
    QString listArea;
    QString view;
    QString countBox;
    QString saveList;
    QString notesBox;
    QString saveNotes;
    QString funFactsPicture;
    QString storedCountText; // the count box's text before the first load

    // Outside the inner tab controls.
    QString print;
    QString saveTo;
    QString pictureBox;
    QString logo;
    QString feedbackBar;
    QString hiddenList;
    int feedbackBarTopTwips;

    // The count box's text before the number, per operation. They differ on Wii U.
    QString loadCountText;
    QString addCountText;
    QString saveCountText;

    QString collectionFile() const { return code + QStringLiteral(".txt"); }
    QString notesFile() const { return code + QStringLiteral("stuff.txt"); }
    // The ConditionWord a ticked box adds: the page words, "* Complete *", "* Sealed *".
    QString conditionWord(int box) const;
    // The back colour of a condition box.
    QColor boxColour(int box) const;
    // The five lines of the label picture beside the boxes.
    QStringList labelLines() const;
    // The six words the page's view colours, in colouring order.
    QStringList viewWords() const;
    bool isConsole() const { return window == WindowKind::Consoles; }
};

// The fourteen pages, consoles first, each window in tab order.
const QList<PageSpec> &pageSpecs();
const PageSpec *pageSpec(const QString &code);
// The pages of a window in tab order.
QList<const PageSpec *> pagesOf(WindowKind window);
// The pages of a window in its load order, which is also the order in which its
// feedback timer fills the bars (on "Handheld" Virtual Boy comes first).
QList<const PageSpec *> pagesInWindowOrder(WindowKind window);

// Every file the program reads from the data folder and so makes, empty, on a
// first start: the collection files, "Amiibo.txt", "Amiibo3ds.txt" and the
// notes files.
QStringList requiredDataFiles();

// A condition word as a screen reader says it: without the stars that frame
// "* Complete *" and "* Sealed *".
QString spokenConditionWord(const QString &word);

// The colours of the page controls.
inline const QColor kConditionRed = QColor(0xFF, 0x00, 0x00);
inline const QColor kConditionBlue = QColor(0x00, 0x00, 0xFF);
inline const QColor kConditionDarkerBlue = QColor(0x00, 0x00, 0xC0);
inline const QColor kConditionYellow = QColor(0xFF, 0xFF, 0x00);
inline const QColor kConditionGreen = QColor(0x00, 0x80, 0x00);
inline const QColor kConditionOrange = QColor(0xFF, 0x80, 0x00);
inline const QColor kConditionLighterOrange = QColor(0xF4, 0x8F, 0x3E);
inline const QColor kSilver = QColor(0xC0, 0xC0, 0xC0);
inline const QColor kFeedbackGreen = QColor(0x00, 0xC0, 0x00);
// The red of the counts and of the help window's frame captions: pure red on
// silver stands at 2.2:1, hard to read; this deeper red stands at 4.6:1 on
// silver and at 7.4:1 on the button face below.
inline const QColor kTextRed = QColor(0xA0, 0x00, 0x00);
// The button-face colour the windows were drawn on. The program's own
// pictures (the logos, the condition labels beside the boxes) and the help
// window's frame captions stand on it whatever the colour scheme: their dark
// lettering was made for it.
inline const QColor kDrawnOnFace = QColor(0xF0, 0xF0, 0xF0);

} // namespace hoardlin
