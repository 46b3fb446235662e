/*
 * Holds the clock a test sets; clock() answers with the system's own whenever none is set.
 */
#include "platform/Clock.h"

namespace hoardlin {
namespace {
const Clock *&current()
{
    static const Clock *clock = nullptr;
    return clock;
}
} // namespace

const Clock &clock()
{
    static const SystemClock system;
    const Clock *c = current();
    return c ? *c : system;
}

void setClock(const Clock *clock)
{
    current() = clock;
}

} // namespace hoardlin
