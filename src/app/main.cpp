#include "frame/Program.h"
#include "frame/RootsStart.h"

// Root's start begins here, before the start-up code of the libraries the
// program is linked with: only an executable's preinit functions run that
// early (its steps: frame/RootsStart.h).
namespace {
[[gnu::section(".preinit_array"), gnu::used]] void (*g_beforeAnyLibrary)(int, char **, char **) =
    hoardlin::beforeAnyLibrary;
} // namespace

int main(int argc, char *argv[])
{
    return hoardlin::runTheProgram(argc, argv);
}
