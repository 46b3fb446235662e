// A library that reads the environment as it loads, before the program's
// main(), as some of the libraries beneath the program do, and says what it
// found there. Loaded into the real program (LD_PRELOAD) by the tests of a
// start as root; in any other program it says nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

[[gnu::constructor]] static void readTheEnvironment()
{
    if (std::strcmp(program_invocation_short_name, "hoardlin") != 0)
        return;
    if (const char *value = std::getenv("HOARDLIN_READ_AS_IT_LOADS"))
        std::fprintf(stderr, "read as it loads: %s\n", value);
}
