// A topology miniport with two pins and no nodes, for start-up tests that
// run before the real topology miniport is wired in.
#pragma once

#include "DriverEntry.h"

namespace kx::test {

NTSTATUS CreateFakeTopologyMiniport(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outerUnknown, POOL_TYPE poolType);

}  // namespace kx::test
