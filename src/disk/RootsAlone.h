#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace hoardlin {

// A place that keeps a folder from being root's alone.
struct NotRootsAlone {
    QByteArray path; // as met, absolute, in the file system's bytes
    uid_t owner = 0; // whose it is
    // Root's, but a group or every user may put, rename or remove names in
    // it, where something is still to be made or an entry of it is used.
    bool othersMayChange = false;
};

// For a program run by root: what keeps these folders (absolute paths) from
// being root's alone, looked at as they stand, links followed where they are
// root's, nothing made. Every folder and link on the way to each, and each
// folder itself, must be root's and changeable by no one else. A folder
// others may change is allowed on the way only where it is kept apart (the
// sticky bit, as /tmp) and the next part already stands in it, root's (no
// one else may then move or replace it); the nearest folder that exists
// where a part is still to be made must be one no one else may change, so
// that what root makes later is made where only root could have put
// anything. In each of `contentsOf` (folders as above) every entry must be
// root's too, a folder among them changeable by no one else, and a link
// among them is followed as a path. Empty where all is root's alone, and
// for a program not run by root.
QList<NotRootsAlone> notRootsAlone(const QList<QByteArray> &folders, const QList<QByteArray> &contentsOf);

} // namespace hoardlin
