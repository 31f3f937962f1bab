// SurroundFftSpec: the driver-wide 1024-point complex FFT of the headphone
// surround engine (order 10, unscaled). The first caller creates it; two
// callers racing keep one (the other's is destroyed), so creation is safe
// from any settings thread. It lives until ReleaseSurroundFftSpec at driver
// unload. The setup is read-only: every engine transforms with its own work
// buffer (kSurroundFftWorkBytes, inside the engine).
#pragma once

#include "base/wintypes.h"

namespace kx::dsp {
struct FftSetup;
}

inline constexpr ULONG kSurroundFftOrder = 10;
inline constexpr ULONG kSurroundFftLength = 1u << kSurroundFftOrder;
// Room for the primitives' work area of one transform (they need about four
// floats per point).
inline constexpr ULONG kSurroundFftWorkBytes = (4 * kSurroundFftLength + 256) * sizeof(float);

// The setup, made on first use; null when it cannot be made or when its
// work area would not fit kSurroundFftWorkBytes. Set-up path only.
const kx::dsp::FftSetup* SurroundFftSpec();
// Destroys the setup (driver unload, after the last engine is gone).
VOID ReleaseSurroundFftSpec();
// The setup when it has been made, else null; never creates (render path).
const kx::dsp::FftSetup* ExistingSurroundFftSpec();
