// Replaced by the page benchmarks once the pages exist.
#include "Bench.h"

void benchPages()
{
}
