#pragma once

#include <QObject>

namespace hoardlin {

// Whether `object` is being taken apart: it, or a widget it stands in, is
// being destroyed by its parent. A parent that destroys its children takes
// each one off its list of children before it destroys it, so a child no
// longer on its parent's list is going, with all it holds; whatever is done
// on its behalf then works on a tree that is half gone. (While a window's
// own destructor runs, before it destroys what it holds, its tree is still
// whole.) Every program-wide or window event filter asks this before it
// looks at the widget an event came to, or at its window.
inline bool isBeingTakenApart(const QObject *object)
{
    for (const QObject *o = object; o && o->parent(); o = o->parent()) {
        if (!o->parent()->children().contains(const_cast<QObject *>(o)))
            return true;
    }
    return false;
}

} // namespace hoardlin
