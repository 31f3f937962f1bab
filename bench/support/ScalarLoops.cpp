// The reference loops kept scalar (GCC's tree vectoriser off for them).
#include "ReferenceLoops.h"

#include <cmath>

#define KX_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))
namespace kx::bench::scalar {
#include "ReferenceLoops.inc"
}
