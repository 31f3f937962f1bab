// Audio formats from a small grammar, so that most of what a target hands
// the driver is a format a stream accepts and the rest differs from one in
// a field or two: the wave format starts as one the stream offers (or a
// common one), then up to three of its fields take a value from a list of
// plausible and boundary values or a fuzzed one; the data format around it
// takes one of the layouts a port hands over (KSDATAFORMAT with an
// extensible or an 18-byte wave format, the DirectSound buffer layout, or a
// fuzzed size) with the major format, sub-format and specifier that layout
// carries, one of them now and then replaced. Every choice reads a byte
// whose zero (what an input yields past its end) is the plain, valid one.
#pragma once

#include "support/FuzzInput.h"

#include "ks/ksmedia.h"

#include <cstdint>
#include <vector>

namespace kx::fuzz {

// A wave format built on one of the `count` offered ones (count may be 0).
WAVEFORMATEXTENSIBLE BuildWaveFormat(FuzzInput& in, const WAVEFORMATEXTENSIBLE* offered, size_t count);

// A whole data format (FormatSize equal to the bytes written) in `out`.
void BuildDataFormat(FuzzInput& in, const WAVEFORMATEXTENSIBLE* offered, size_t count, std::vector<uint8_t>* out);

}  // namespace kx::fuzz
