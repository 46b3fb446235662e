#pragma once

#include <optional>

#include <QString>

// The program's start before anything else of it runs: most of it is
// root's, who must be led by nothing another user handed it (an
// environment passed on by `su` without -l or `sudo -E`, a home kept by
// sudo, a display). Its steps, in their order, each a function of its own:
//
//  0. Before any library's start-up code: beforeAnyLibrary (the
//     executable's preinit function, put in place by main.cpp). For root:
//     umask 022, and the environment hidden from the libraries' start-up
//     code. What it cannot keep out is written at the function.
//  1. takeBackEnvironment: root's environment back, as it was handed.
//  2. settleHomeVariable (platform/DataFolder), for everyone: HOME absolute
//     or unset, so that no library makes a folder relative to the working
//     folder.
//  3. Root: the look at its folders (whyRootMayNotGoOn here, the walk and
//     the words in disk/RootsAlone). Where one is not root's alone, the
//     refusal, status 1, nothing made.
//  4. Root: the display its windows would be shown on, root's alone
//     (whyRootsDisplayIsNotItsOwn, platform/RootsSession); another user's
//     ends the start as in step 3.
//  5. Root: the environment kept (keepRootsEnvironment,
//     platform/RootsEnvironment): only what the program and its libraries
//     need, a session bus of root's own or none and Qt's own look
//     (keepRootsSessionAlone, platform/RootsSession), and the one line
//     naming what was set aside.
//  6. settleLocaleVariables, for everyone: a locale with UTF-8.
//
// Only then is the command line read and Qt started: nothing before step 5
// reads the environment but this code, and nothing before step 3 makes or
// loads a file.
namespace hoardlin {

// Steps 1 to 6, as main() begins. Nothing where the program goes on; the
// status to end with where it does not (a refusal, already printed in the
// terminal).
std::optional<int> settleTheStart();

// Step 0: the executable's preinit function (see main.cpp), run with the
// arguments and the environment the program was handed.
void beforeAnyLibrary(int argc, char **argv, char **handed);

// Step 1, in settleTheStart(): the environment beforeAnyLibrary hid, back
// as it was handed (the strings themselves, in their order, and nothing a
// library set before main()). Nothing for another user.
void takeBackEnvironment();

// Step 3, in settleTheStart(): for the start of main(), once HOME is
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

// Step 6, in settleTheStart(): where the environment gives the program no
// character set of its own (none of LC_ALL, LC_CTYPE and LANG set, or the
// one that counts naming the plain "C" or "POSIX" locale), sets that
// variable (LANG where none is set) to "C.UTF-8": the same locale, with
// UTF-8 for its characters, which Qt needs and would otherwise switch to
// itself with a warning at every start. A locale the user named stays as it
// is. Programs this one starts inherit it.
void settleLocaleVariables();

} // namespace hoardlin
