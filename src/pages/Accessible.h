#pragma once

#include <QRect>
#include <QString>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace hoardlin {

// What screen readers are told of the program's controls beyond what the
// toolkit tells of them by itself. Every reading the program gives a control
// goes through readAs(); the toolkit reads all others, but for the text
// views (every QPlainTextEdit and QTextEdit not given a reading) and the
// boxes given a caption (captionBeside()). A text view is read as the
// toolkit reads one, except that each character is placed where the view
// draws it, scrolled or not (characterRect, and the character at a point,
// offsetAtPoint, from the view's cursor rectangles), a range of them from
// its rows at once (RangePlaces), and each character's look is told as
// drawn, the styles its colouring lays over the lines among it
// (attributes).
// Every place is told in the toolkit's units, as the toolkit's own readings
// tell theirs; the screen reader is told them in the screen's pixels (see
// platform/ScreenReaderPlaces.h).

enum class ReadAs {
    // One of the program's own windows, named by its caption (or its
    // accessible name): a plain widget shown as a window is otherwise
    // announced as a "client" area, which is not read out as a window.
    Window,
    // A control drawn as a text box that only labels the one beside it (the
    // amiibo window's "Sealed ----"): a label named by its accessible name,
    // its text and editing never offered.
    Label,
    // A control drawn as a box that only shows something (the music player's
    // black cover over the home picture): a picture named by its accessible
    // name, never offered as text to read or edit.
    Picture,
    // A label that opens a web address: a link named by its accessible name
    // or else by its caption without the leading bullet, with a press action
    // that emits the label's clicked() signal.
    Link,
    // A combo named by what it is ("Select your game"), its text being its
    // value: the toolkit's own reading names an editable combo by its text,
    // so that a combo showing "• " is read as a bullet. Its children are
    // its field, and its list only while the list is open (a reader that
    // reads the focused combo is not held up by its hundreds of rows); its
    // actions are those of any combo.
    Combo,
};

// Has screen readers read `widget` as `kind`, named `name` when one is given.
// Called as soon as the widget is made, before anything has asked how to
// read it: a reading once given is kept for the widget's life.
void readAs(QWidget *widget, ReadAs kind, const QString &name = QString());

// A check box that shows no caption of its own, its caption drawn beside it
// in `caption` (a picture), in the row `place` of it (in the caption's
// coordinates): screen readers are told the box stands over its caption
// too, as a check box with a caption of its own does, and a click on the
// caption clicks the box, as one on such a box's caption does.
void captionBeside(QCheckBox *box, QWidget *caption, const QRect &place);

// A text field reached with Tab selects its text, as the toolkit's fields
// do, but only once its focus has been told to screen readers: told the
// selection first, a screen reader takes the field as already in focus and
// says nothing of it.
void tellFocusBeforeSelection(QLineEdit *field);

// Names every tab of a tab control by its caption without the blanks that
// only place it: the ends trimmed ("Wii " is "Wii"), a run of blanks between
// two headings read as a pause ("Select Your Game, Optional Information").
void nameTabsForScreenReaders(QTabWidget *tabs);

// A shown text as a screen reader names its label by: each line without
// the bullet that starts it and the blanks at its ends, blank lines left out
// ("•  Dediredo Life Forums" gives "Dediredo Life Forums").
QString spokenText(const QString &shown);

// A catalogue row's title, by which the picture picked with it is named: the
// row without its bullet and blanks, up to its first field bar
// ("• 10-Yard Fight | Nintendo | Oct. 1985" gives "10-Yard Fight").
QString rowTitle(const QString &row);

} // namespace hoardlin
