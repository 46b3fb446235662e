#pragma once

namespace hoardlin {

// Where the environment gives the program no character set of its own (none
// of LC_ALL, LC_CTYPE and LANG set, or the one that counts naming the plain
// "C" or "POSIX" locale), sets that variable (LANG where none is set) to
// "C.UTF-8": the same locale, with UTF-8 for its characters, which Qt needs
// and would otherwise switch to itself with a warning at every start. A
// locale the user named stays as it is. For the start of main(), before Qt
// or anything else reads the locale; programs this one starts inherit it.
void settleLocaleVariables();

} // namespace hoardlin
