// The signal-processing primitives in one include:
//   Memory.h     aligned blocks through installable allocation hooks
//   Fft.h        complex (interleaved and split) and real (packed) FFTs
//   Fir.h        single-rate FIR with an external delay line, multi-rate FIR
//   Polyphase.h  fixed-ratio polyphase resampling over a table of phases
//   Vector.h     element-wise arithmetic, reductions, sqrt, ln, exp, bounds
//   Convert.h    16/24/32-bit integer <-> float, channel (de)interleaving
//   Processor.h  the processor level the kernels were chosen for
// Every call returns a Status (Status.h); none throws, none allocates except
// the Create and Malloc calls.
#pragma once

#include "dsp/Convert.h"
#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"
#include "dsp/Polyphase.h"
#include "dsp/Processor.h"
#include "dsp/Status.h"
#include "dsp/Vector.h"
