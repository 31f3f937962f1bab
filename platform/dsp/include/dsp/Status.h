// Result codes of the signal-processing primitives.
//
// The primitives run inside the driver: they never throw, never allocate on a
// processing call, and report every refused argument through a Status.
#pragma once

#include <cstdint>

namespace kx::dsp {

enum class Status : int32_t {
    Ok = 0,
    NullPointer,   // a required pointer is null
    BadLength,     // a length or count is negative, zero where not allowed, or too large
    BadOrder,      // an FFT order outside the supported range
    BadArgument,   // a factor, phase, channel count or flag outside its range
    NoMemory,      // the allocation hook returned null
};

constexpr bool Succeeded(Status s) { return s == Status::Ok; }

}  // namespace kx::dsp
