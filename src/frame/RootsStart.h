#pragma once

#include <optional>

#include <QString>

// The program's start before anything else of it runs: most of it is
// root's, who must be led by nothing another user handed it (an
// environment passed on by `su` without -l or `sudo -E`, a home kept by
// sudo, a display, a command line). This is the one place its steps are
// written, in their order, each a function of its own:
//
//  0. Before any library's start-up code: beforeAnyLibrary (the
//     executable's preinit function, put in place by main.cpp). For root:
//     umask 022, and the environment hidden from the libraries' start-up
//     code; for anyone else nothing at all. What it cannot keep out, and
//     why hiding is safe, is written at the function (RootsStart.cpp).
//  1. takeBackEnvironment: root's environment back, as it was handed.
//  2. settleHomeVariable (platform/DataFolder), for everyone: HOME absolute
//     or unset, so that no library makes a folder relative to the working
//     folder.
//  3. The command line read (readCommandLine, frame/CommandLine), for
//     everyone: Qt's options read once, by one rule (a value never begins
//     with "-"); a mistake in it is told in its one usage line, status 2,
//     and nothing else is; for root, every option of Qt's but -display,
//     -platform (a plain name) and -style is such a mistake, and -display
//     and -platform are kept for step 5.
//  4. Root: the look at its folders (whyRootMayNotGoOn here, the walk and
//     the words in disk/RootsAlone). Where one is not root's alone, the
//     refusal, status 1, nothing made.
//  5. Root: the display its windows would be shown on, by the name it is
//     given (-display, else DISPLAY; -platform, else QT_QPA_PLATFORM), root's
//     alone (whyRootsDisplayIsNotItsOwn, platform/RootsSession; the peer of
//     its socket asked in disk/SessionPeers): an X display only at its local
//     socket, whose server answers the start of a connection within a few
//     seconds, and handed on to Qt by the name that reaches that socket and
//     nothing else ("unix:N"); another user's, or one nothing serves here,
//     ends the start as in step 4.
//  6. Root: the environment kept (keepRootsEnvironment,
//     platform/RootsEnvironment): only what the program and its libraries
//     need, each name once, a session bus of root's own or none, the
//     accessibility bus that bus tells of (root's) or none, a runtime
//     folder of root's alone settled before Qt looks for one (where the
//     start made it, taken away again by any refusal from here on), and
//     Qt's own look (keepRootsSessionAlone, platform/RootsSession); the one line
//     naming what was set aside is kept for step 8.
//  7. settleLocaleVariables, for everyone: a locale with UTF-8.
//  8. What the command line asks to be answered in the terminal (--help,
//     --version, --box-art-names: answerInTheTerminal) is answered, and the
//     start ends there; where the windows would need a display and none is
//     named (no DISPLAY, no WAYLAND_DISPLAY, for anyone), the program's own
//     line, status 1; else the line of step 6 is told, the one line a
//     start prints, and the application object's arguments are built: the
//     program's name and Qt's options as step 3 read them (root's -platform
//     and -display as step 5 judged them), nothing else of the command line
//     (applicationArguments).
//  9. main() makes the application object with those arguments, which
//     connects to the window system (and a test may hold the start between
//     step 5 and here: SetBetweenLookAndConnectionCallForTesting). For root,
//     from here to the end of step 10 a clock runs: a display whose server
//     keeps the start waiting ends it, told in the words of step 5.
// 10. Root, once that is done and before any window is shown: the
//     connections the window system and the bus library made, served by
//     root, and every client of the X server root's (settleTheConnections:
//     whyRootsConnectionsAreNotItsOwn, platform/RootsSession); another
//     user's ends the start as in step 4.
// 11. Root on X, right before the first window is mapped: the X server's
//     clients looked at again (whyRootsDisplaysClientsAreNotItsOwn); another
//     user's ends the program there, in the same words.
//
// Steps 1 to 8 are settleTheStart(), which main() calls before anything
// else; steps 10 and 11 are settleTheConnections(). Nothing before step 6 reads the
// environment but this code, and nothing before step 4 makes or loads a
// file.
namespace hoardlin {

// Steps 1 to 8, as main() begins, with the command line the program was
// handed. Nothing where the program goes on to start its windows; the
// status to end with where it does not (a refusal, a usage error, an
// answer, already printed in the terminal).
std::optional<int> settleTheStart(int argc, char **argv);

// Step 9's arguments, once settleTheStart() has let the program go on: the
// count and the list the application object is made with, and keeps.
struct ApplicationArguments {
    int count = 0;
    char **list = nullptr;
};
ApplicationArguments &applicationArguments();

// Step 10, once the application object is made and before any window is
// shown, and step 11 put in place: nothing where the program goes on; the
// status to end with, the refusal told, where it does not.
std::optional<int> settleTheConnections();

// Step 0: the executable's preinit function (see main.cpp), run with the
// arguments and the environment the program was handed.
void beforeAnyLibrary(int argc, char **argv, char **handed);

// Step 1, in settleTheStart(): the environment beforeAnyLibrary hid, back
// as it was handed (the strings themselves, in their order, and nothing a
// library set before main()). Nothing for another user.
void takeBackEnvironment();

// Step 4, in settleTheStart(): for the start of main(), once HOME is
// settled and before anything else (the window system, its plugins, the
// media back end) has read the environment, made or loaded a thing: where
// root started the program, whether every folder it would use is root's
// alone: the home; the data, state, cache and config homes (an XDG_
// variable that is no absolute path counts as unset, as it is for the
// libraries once keepRootsEnvironment() took it away); the program's data
// and state folders and what stands in them; every folder and link on the
// way (see notRootsAlone). Empty where the program goes on (root's alone,
// or not root); else what to tell in the terminal before it ends (see
// rootsRefusal).
QString whyRootMayNotGoOn();

// Step 7, in settleTheStart(): where the environment gives the program no
// character set of its own (none of LC_ALL, LC_CTYPE and LANG set, or the
// one that counts naming the plain "C" or "POSIX" locale), sets that
// variable (LANG where none is set) to "C.UTF-8": the same locale, with
// UTF-8 for its characters, which Qt needs and would otherwise switch to
// itself with a warning at every start. A locale the user named stays as it
// is. Programs this one starts inherit it.
void settleLocaleVariables();

} // namespace hoardlin
