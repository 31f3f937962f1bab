// The endpoint information record (CapabilityRecord.h) in words a person
// reads: direction, endpoint type, channels, highest rate, model code, and
// the effects and decoders it offers by name.
#pragma once

#include "CapabilityRecord.h"

#include <string>

namespace kx::sim {

// "render, headphones, 2 channels, up to 48000 Hz, model 0x0101; effects:
// equaliser, smart volume; decoders: headphone room; 3D engine".
std::string DescribeEndpointInfo(const CapabilityRecord& record);

}  // namespace kx::sim
