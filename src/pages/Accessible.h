#pragma once

#include <QString>

class QTabWidget;
class QWidget;

namespace hoardlin {

// What screen readers are told of the program's controls beyond their
// captions.

// A control drawn as a text box that only labels the one beside it (the
// amiibo window's "Sealed ----"): read as a label named `name`, its dashes
// never read out. Called as soon as the control is made, before anything
// has asked how to read it.
void readAsLabel(QWidget *widget, const QString &name);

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
