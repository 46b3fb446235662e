#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hoardlin {

// The name the program is started by in a terminal.
inline const QString kProgramCommand = QStringLiteral("hoardlin");

// A message the program writes to the terminal: after the program's name,
// as the terminal's own tools begin theirs ("hoardlin: ...").
QString terminalMessage(const QString &text);

// Gives the application object the program's name and version, which
// --version, the splash and the message boxes show.
void nameTheApplication();

// What a command line asks for, read before any application object is
// made, so that a mistyped one is told as such with or without a display.
// Qt's own options (-platform, -style, -display ... with their values) are
// the windows' and ask for nothing here: they are read here once, by one
// rule, a value never beginning with "-", and only as read do they reach
// the application object (`forQt`), which is given nothing else of the
// command line; an option neither the program nor this rule takes is a
// usage error. For a start by root (`asRoot`), every option of Qt's but
// -platform, -display and -style is a usage error, -platform is one unless
// it is a plain name (xcb, wayland, offscreen), and -display and -platform
// are handed to root's start, which judges them as DISPLAY and
// QT_QPA_PLATFORM (see frame/RootsStart.h) and hands them on as judged.
// --help-all says which.
struct CommandLineRequest {
    enum Kind { StartWindows, Help, HelpAll, Version, BoxArtNames, UsageError };
    Kind kind;
    QString value; // the platform code of BoxArtNames; the one-line message of a UsageError
    QByteArray display;  // -display, where one is given
    QByteArray platform; // -platform, where one is given
    QStringList forQt;   // Qt's options as read, for the application object (root's -display and -platform aside)
};
CommandLineRequest readCommandLine(const QStringList &arguments, bool asRoot = false);

// The command line as the program was handed it.
QStringList commandLineArguments(int argc, char *argv[]);

// What the program answers in a terminal and then ends, with no window and
// no display needed, for the command line as `request` read it: --help,
// --help-all, --version and --box-art-names CODE, and a usage error (an
// option it does not know, a missing value, an argument it takes none of,
// an option root does not take), which gives status 2. Where the command
// line asks for none of these, nothing, and the program goes on to start
// its windows.
std::optional<int> answerInTheTerminal(const CommandLineRequest &request);

// The platform codes --box-art-names takes: the fourteen pages, then
// "Amiibo".
QStringList boxArtCodes();

// What --box-art-names prints for a platform code (upper and lower case
// alike): the folders looked in, then one line per catalogue row, in combo
// order: the row, the file name of its picture and the file found under that
// name now (or "not found"), separated by tabs. Nothing for an unknown code.
std::optional<QString> boxArtNames(const QString &code);

} // namespace hoardlin
