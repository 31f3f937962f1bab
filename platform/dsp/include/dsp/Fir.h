// FIR filters on 32-bit float.
//
// FirFilter: single rate, y[n] = sum_{k<T} taps[k] x[n-k], with the history in
// a delay line that the caller owns. Consecutive Process calls continue one
// signal: the output does not depend on how the input is cut into blocks.
//
// MultiRateFir: resampling by up/down integer factors. With U = up factor,
// D = down factor, the input x is first spread to
//   u[j] = x[i] when j = i*U + upPhase, else 0,
// filtered v = taps * u, and then y[i] = v[i*D + downPhase]. Calls continue one
// stream: an output is produced as soon as every input it depends on has been
// given, so OutputCount tells how many the next Process call will write.
// The taps are not scaled: an interpolator by U usually carries a gain of U.
//
// Both copy their taps at creation; memory comes from the dsp Memory hooks.
// A filter keeps its scratch inside, so one thread at a time uses it.
#pragma once

#include <cstdint>

#include "dsp/Status.h"

namespace kx::dsp {

constexpr int kFirMaxTaps = 65536;
constexpr int kFirMaxFactor = 1024;

struct FirFilter;

// delayLine: tapCount floats owned by the caller, the last tapCount inputs in
// time order (delayLine[tapCount - 1] the newest). Zero it for a clean start.
// Process reads and updates it; the caller may reset or preload it between calls.
Status CreateFir(const float* taps, int tapCount, float* delayLine, FirFilter** filter);
void DestroyFir(FirFilter* filter);  // null is ignored
// dst may equal src. count 0 is a no-op.
Status FirProcess(FirFilter* filter, const float* src, float* dst, int count);
// Points the filter at another delay line of the same tap count.
Status FirSetDelayLine(FirFilter* filter, float* delayLine);

struct MultiRateFir;

Status CreateMultiRateFir(const float* taps, int tapCount, int upFactor, int upPhase,
                          int downFactor, int downPhase, MultiRateFir** filter);
void DestroyMultiRateFir(MultiRateFir* filter);  // null is ignored
// Outputs the next Process call with inputCount inputs writes.
int64_t MultiRateFirOutputCount(const MultiRateFir* filter, int64_t inputCount);
// Consumes inputCount inputs and writes every output that becomes ready;
// dstCapacity must be at least MultiRateFirOutputCount (else BadLength and
// nothing is consumed). produced may be null.
Status MultiRateFirProcess(MultiRateFir* filter, const float* src, int inputCount, float* dst,
                           int dstCapacity, int* produced);
// Clears the history and restarts the stream at input 0.
void MultiRateFirReset(MultiRateFir* filter);

}  // namespace kx::dsp
