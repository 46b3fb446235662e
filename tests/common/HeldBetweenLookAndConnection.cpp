// The real program, held between root's look at its display and the window
// system's connection to it: there it says "looked" on its standard output
// and waits for a line on its standard input before it goes on, so that a
// test can start a server where the look found none.
#include <cstdio>

#include "disk/TestSeams.h"
#include "frame/Program.h"
#include "frame/RootsStart.h"

namespace {

[[gnu::section(".preinit_array"), gnu::used]] void (*g_beforeAnyLibrary)(int, char **, char **) =
    hoardlin::beforeAnyLibrary;

void heldUntilTold()
{
    std::fputs("looked\n", stdout);
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
}

} // namespace

int main(int argc, char *argv[])
{
    hoardlin::SetBetweenLookAndConnectionCallForTesting(&heldUntilTold);
    return hoardlin::runTheProgram(argc, argv);
}
