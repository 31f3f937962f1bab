#pragma once

#include "pc_object.h"

namespace kx::pc {

// A cyclic DMA channel over non-paged system memory.
NTSTATUS NewSystemDmaChannel(PDMACHANNEL* channel, ULONG maximumLength);

NTSTATUS NewWaveCyclicPort(PPORT* port);
NTSTATUS NewTopologyPort(PPORT* port);

}  // namespace kx::pc
