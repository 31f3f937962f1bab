// The mono signal a multichannel voice sends into the reverb: its channels
// in the voice's engine slots summed and scaled, the low-frequency channel
// (slot 5) left out.
//
//   channels  sum                                   scale
//   4         c0 + c1 + c2 + c3                     0.5
//   6         c0 + c1 + c2 + c3 + c4                0.25
//   7         c0 + c1 + c2 + c3 + c4 + c6           0.25
//   8         c0 + c1 + c2 + c3 + c4 + c6 + c7      0.25
#pragma once

#include "base/wintypes.h"

// Writes `frames` samples of the downmix into `mono`; a null channel counts
// as silence. FALSE (and nothing written) for a count without a downmix.
BOOLEAN DownmixForReverbSend(const float* const* channels, ULONG count, float* mono, ULONG frames);
