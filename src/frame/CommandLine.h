#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace hoardlin {

// Gives the application object the program's name and version, which
// --version, the splash and the message boxes show.
void nameTheApplication();

// What the program answers in a terminal and then ends, with no window and
// no display needed: --help, --version and --box-art-names CODE. Where the
// command line asks for one of them, answers it (with an application object
// of its own, made here) and gives the exit status; else nothing, and the
// program goes on to start its windows.
std::optional<int> answerInTheTerminal(int argc, char *argv[]);

// For the start of the windows, once the application object has taken Qt's
// own options from the command line: an option the program does not know
// ends it with the parser's message and status 1.
void refuseUnknownOptions();

// The platform codes --box-art-names takes: the fourteen pages, then
// "Amiibo".
QStringList boxArtCodes();

// What --box-art-names prints for a platform code (upper and lower case
// alike): the folders looked in, then one line per catalogue row, in combo
// order: the row, the file name of its picture and the file found under that
// name now (or "not found"), separated by tabs. Nothing for an unknown code.
std::optional<QString> boxArtNames(const QString &code);

} // namespace hoardlin
