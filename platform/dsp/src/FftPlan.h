// Stage plan of the complex FFT, shared by the plan builder and the kernels.
//
// The transform is a radix-4 Stockham decimation-in-frequency FFT; odd orders
// end with a radix-8 stage (order 5 with a radix-2 one), even orders from 8
// with a radix-16 one, and orders 3 and 4
// are one radix-8 or radix-16 stage. Stage i works on sub-transforms of n
// points with stride s (n shrinks by the radix, s grows by it) and reads one buffer
// while writing the other, so the output comes out in natural order without a
// bit-reversal pass. The first stage reads the caller's source, the last one
// writes the caller's destination, the others ping-pong between two halves of
// the work buffer.
#pragma once

#include <cstddef>

namespace kx::dsp::detail {

enum class StageKind : int {
    ScalarRadix4,   // any n and s; plain twiddle tables
    ScalarRadix2,   // n = 2, s < 8
    ScalarRadix8,   // n = 8, s < 8, the last stage (order 3: the only one)
    ScalarRadix16,  // n = 16, s = 1: the whole transform of order 4
    Radix4First,    // s = 1, n / 4 >= 8: lanes run over p, outputs interleaved 4-way
    Radix4Stride4,  // s = 4, n / 4 >= 2: lanes cover q = 0..3 of two neighbouring p
    Radix4Wide,     // s >= 8: lanes run over q with broadcast twiddles
    Radix2Wide,     // n = 2, s >= 8
    Radix8Last,     // n = 8, s >= 8, the last stage of odd orders from 7 up (no twiddles)
    Radix4Last,     // n = 4, s >= 8, the last stage of order 6 (no twiddles)
    Radix16Last,    // n = 16, s >= 8, the last stage of even orders from 8 up (no twiddles)
};

struct FftStage {
    StageKind kind;
    int n;
    int s;
    // Radix-4 stages: six arrays (w1 re, w1 im, w2 re, w2 im, w3 re, w3 im) of
    // `twiddleStride` floats each, twiddle of p at [p] (Radix4Stride4: each
    // twiddle repeated four times, p at [4p .. 4p+3]).
    const float* twiddles;
    int twiddleStride;
};

constexpr int kMaxStages = 8;

// Orders up to this one run as one register-held transform
// (FftSmallKernels.inc) instead of the stages.
constexpr int kSmallFftMaxOrder = 7;
// Orders above kSmallFftMaxOrder up to this one run as parts of
// 2^kJoinedPartOrder points joined by one pass.
constexpr int kJoinedPartOrder = 6;
constexpr int kJoinedFftMaxOrder = 12;
// Joins of this many parts or more run as two register-held steps of
// R1 x R2 points through a scratch block (see JoinedFft).
constexpr int kTwoStepJoinMinParts = 16;

struct FftPlan {
    int order;
    int length;
    int stageCount;
    FftStage stages[kMaxStages];
    // Small orders: the twiddles W_n^(b k1) of lane b of register k1 for two
    // [0] and four [1] complex values per vector; per register, 2L floats
    // (wr, wr) then 2L floats (-wi, wi). Null above that.
    const float* laneTwiddles[2];
    // Orders 8 to 12 with four complex values per vector run as R = n / 64
    // 64-point parts and one radix-R pass that joins them
    // (FftSmallKernels.inc). This holds the W_n^(t k), t = 1 .. R - 1,
    // k = 0 .. 63, of the join in the register layout above, a register
    // (16 floats) per t and k / 4, the R - 1 registers of one k / 4 together
    // in the order of t. W_64^e, e = 0 .. 63, follow, one
    // register each (every lane alike), for the parts' transforms and the
    // two-step joins. Null otherwise.
    const float* joinTwiddles;
};

// One side of a transform: element k at re[k * stride], im[k * stride].
// stride 1 is split data, stride 2 interleaved (re and im one float apart; the
// inverse transform swaps them, so im may precede re).
struct FftIo {
    const float* re;
    const float* im;
    int stride;
};

// Floats between the arrays of the work buffer.
constexpr int kWorkPad = 16;
constexpr size_t WorkFloats(int length) { return 4 * size_t(length) + 4 * kWorkPad; }

// Runs the plan from `in` to `out` through `work` (WorkFloats(length)); the
// last stage multiplies its outputs by `scale`.
// The sides go by reference: a by-value copy of a side just written field by
// field stalls on store forwarding, a cost that shows at small sizes.
using FftRunner = void (*)(const FftPlan& plan, const FftIo& in, const FftIo& out, float scale,
                           float* work);

namespace generic {
void RunFft(const FftPlan& plan, const FftIo& in, const FftIo& out, float scale, float* work);
}
namespace avx2 {
void RunFft(const FftPlan& plan, const FftIo& in, const FftIo& out, float scale, float* work);
}

FftRunner SelectFftRunner();

}  // namespace kx::dsp::detail
