// A library that reads the environment as it loads, before the program's
// main(), as some of the libraries beneath the program do, and says what it
// found there. Loaded into the real program (LD_PRELOAD) by the tests of a
// start as root; in any other program it says nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>

extern char **environ;

namespace {

// The auxiliary vector as older code finds it: just past the end of the
// environment. Whether it holds what the system gave the process (the
// page size, the user), looked at in no more than a vector's entries.
bool auxiliaryVectorPastTheEnvironment()
{
    char **entry = environ;
    while (*entry)
        ++entry;
    const auto *vector = reinterpret_cast<const ElfW(auxv_t) *>(entry + 1);
    unsigned long pageSize = 0;
    unsigned long user = ~0UL;
    for (int i = 0; i < 256 && vector[i].a_type != AT_NULL; ++i) {
        if (vector[i].a_type == AT_PAGESZ)
            pageSize = vector[i].a_un.a_val;
        else if (vector[i].a_type == AT_UID)
            user = vector[i].a_un.a_val;
    }
    return pageSize == getauxval(AT_PAGESZ) && user == getauxval(AT_UID);
}

} // namespace

[[gnu::constructor]] static void readTheEnvironment()
{
    if (std::strcmp(program_invocation_short_name, "hoardlin") != 0)
        return;
    if (const char *value = std::getenv("HOARDLIN_READ_AS_IT_LOADS"))
        std::fprintf(stderr, "read as it loads: %s\n", value);
    if (!auxiliaryVectorPastTheEnvironment())
        std::fprintf(stderr, "read as it loads: no auxiliary vector past the end of the environment\n");
}
