#pragma once

#include <functional>

#include <QString>

class QWidget;

#include "collection/ShownList.h"
#include "pages/OutsideChange.h"

namespace hoardlin {

// A list as a window shows it in a view (a page's list or notes, the amiibo
// list), for the add and the save that both windows share: the questions
// they ask name `fileName`; what the view shows is kept aside by `setAside`
// where the user must drop it while another program keeps changing the
// file; and `showFile` shows the view afresh from the file (the window's
// reload), which is run only once the add or the save is over. While a
// write waits for another program, `window` (where given) is drawn, and
// says what it waits for.
struct ListInView {
    ShownList &list;
    QString fileName;
    SetAside setAside;
    std::function<void()> showFile;
    QWidget *window = nullptr;
};

// Where the list has a second name and cannot be held for the program alone
// while it is written in place, the add and the save each ask whether to
// write it in place all the same, and do so at an OK.

// Adds the entry the user made (`line`, as the window puts it together) to
// the list, asking about text typed into the view and not saved
// (`newEntry` names the entry in the question: "the new game"). The list
// takes the entry as the file will give it back: a character the code page
// cannot hold comes back as "?", and a line end pasted into it ends an
// entry there.
ShownList::Change AddToListInView(const ListInView &place, const QString &line, const ShownList::ViewNow &view,
                                  const QString &newEntry);

// Writes what the view shows over the list, asking first where another
// program has changed the file since the view showed it, or the view never
// showed it.
ShownList::Change SaveListInView(const ListInView &place, const ShownList::ViewNow &view);

} // namespace hoardlin
