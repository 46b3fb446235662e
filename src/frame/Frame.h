#pragma once

namespace hoardlin {
// The windows of the program live here.
}
