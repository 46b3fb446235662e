/*
 * Keeps one WindowHost pointer for the whole program, null until setWindowHost stores one.
 */
#include "pages/WindowHost.h"

namespace hoardlin {
namespace {
WindowHost *g_host = nullptr;
}

WindowHost *windowHost()
{
    return g_host;
}

void setWindowHost(WindowHost *host)
{
    g_host = host;
}

} // namespace hoardlin
