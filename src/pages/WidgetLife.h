#pragma once

#include <QObject>

namespace hoardlin {

// Whether `object` is being taken apart: it, or a widget it stands in, is
// being destroyed by its parent. A parent that destroys its children takes
// each one off its list of children before it destroys it, so a child no
// longer on its parent's list is going, with all it holds; whatever is done
// on its behalf then works on a tree that is half gone. (While a window's
// own destructor runs, before it destroys what it holds, its tree is still
// whole.)
//
// Every filter that sees events of widgets it did not make, at any moment
// of their lives, asks this before it looks at the widget an event came to
// or at its window: the program-wide ones (the focus band's, ScreenFit's,
// and EnterPresses' key watcher and Enter presser) and those put on a
// window or a field to follow what happens to it (ScreenFit's,
// Accessible's). The others need not: the Frame's filter on each top-level
// window (only its own close, which never comes while it is taken apart),
// the filters a widget puts on parts of its own for one event of theirs (a
// clock's show, a view's palette, a field's digits), and the message box's
// guard, which looks at the key event alone, never at the widget.
inline bool isBeingTakenApart(const QObject *object)
{
    for (const QObject *o = object; o && o->parent(); o = o->parent()) {
        if (!o->parent()->children().contains(const_cast<QObject *>(o)))
            return true;
    }
    return false;
}

} // namespace hoardlin
