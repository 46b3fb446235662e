#pragma once

#include <QString>

class QWidget;

namespace hoardlin {

// Print: the printer dialog for the list of the given name (a print to a
// file is offered as that name's PDF in the user's documents folder; Cancel
// does nothing and says nothing), then the text; a printer fault is told to
// the user.
void runPrint(QWidget *parent, const QString &listName, const QString &text);

// Save To Phone / PC: the save dialog, opening in the user's home folder with
// the proposed name, then the text written (Windows-1252) through a new file
// renamed into place, or in place where the folder refuses that, noted in
// the state folder while it runs (see ExportNotes.h); a failed write is told
// to the user.
void runExport(QWidget *parent, const QString &proposedName, const QString &text);

} // namespace hoardlin
