// The reference loops as written, built at -O3 (see CMakeLists.txt) so the
// compiler vectorises what it can.
#include "ReferenceLoops.h"

#include <cmath>

#define KX_LOOP __attribute__((noinline))
namespace kx::bench::plain {
#include "ReferenceLoops.inc"
}
