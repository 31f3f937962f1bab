// Complex FFT setups: stage plan, twiddle tables, dispatch.
#include "dsp/Fft.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "FftPlan.h"
#include "FftSetup.h"
#include "dsp/Memory.h"
#include "dsp/Processor.h"

namespace kx::dsp {
namespace detail {

namespace {
std::atomic<bool> g_baselineOnly{false};
}

FftRunner SelectFftRunner() {
    static const FftRunner fastest =
        DetectProcessor() == ProcessorLevel::Avx2Fma ? &avx2::RunFft : &generic::RunFft;
    return g_baselineOnly.load(std::memory_order_relaxed) ? &generic::RunFft : fastest;
}

namespace {

struct StageShape {
    int radix;
    int n;
    int s;
};

int ShapeStages(int order, StageShape* shapes) {
    int count = 0;
    int n = 1 << order;
    int s = 1;
    if (order == 4) {
        shapes[count++] = {16, n, s};
        return count;
    }
    // Odd orders end in one radix-8 stage (one pass fewer than radix-4
    // followed by radix-2), except order 5, whose radix-8 stage would have
    // too short a stride for the vector kernels.
    // Even orders from 8 end in one radix-16 stage (two radix-4 passes in
    // one; its stride is 16 or more).
    const bool radix8 = order % 2 == 1 && order != 5;
    const bool radix16 = order % 2 == 0 && order >= 8;
    for (int left = order; left >= 2 && !(radix8 && left == 3) && !(radix16 && left == 4); left -= 2) {
        shapes[count++] = {4, n, s};
        n /= 4;
        s *= 4;
    }
    if (radix16) {
        shapes[count++] = {16, n, s};
    } else if (radix8) {
        shapes[count++] = {8, n, s};
    } else if (order % 2 == 1) {
        shapes[count++] = {2, n, s};
    }
    return count;
}

StageKind KindOf(const StageShape& sh, bool last) {
    if (sh.radix == 16) {
        return sh.s >= 8 ? StageKind::Radix16Last : StageKind::ScalarRadix16;
    }
    if (sh.radix == 8) {
        return sh.s >= 8 ? StageKind::Radix8Last : StageKind::ScalarRadix8;
    }
    if (sh.radix == 2) {
        return sh.s >= 8 ? StageKind::Radix2Wide : StageKind::ScalarRadix2;
    }
    const int q4 = sh.n / 4;
    if (sh.s == 1 && q4 >= 8 && !last) {
        return StageKind::Radix4First;
    }
    if (sh.s == 4 && q4 >= 2 && !last) {
        return StageKind::Radix4Stride4;
    }
    if (sh.s >= 8 && sh.n == 4 && last) {
        return StageKind::Radix4Last;
    }
    if (sh.s >= 8) {
        return StageKind::Radix4Wide;
    }
    return StageKind::ScalarRadix4;
}

int TwiddleStride(const StageShape& sh, StageKind kind) {
    if (sh.radix != 4 || kind == StageKind::Radix4Last) {
        return 0;
    }
    return kind == StageKind::Radix4Stride4 ? sh.n : sh.n / 4;
}

// The first stage also keeps its twiddles in the lane order of interleaved
// loads (see Radix4First): 0, 1, 4, 5, 2, 3, 6, 7 within each group of eight.
int TwiddleSets(StageKind kind) { return kind == StageKind::Radix4First ? 2 : 1; }
constexpr int kPermutedLane[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// Complex values per vector of the two lane-twiddle layouts.
constexpr int kSmallLanes[2] = {2, 4};

// Register-held orders build the lane twiddles, joined ones the tables of
// their join (their 64-point parts use its W_64 table).
bool Joined(int order) { return order > kSmallFftMaxOrder && order <= kJoinedFftMaxOrder; }
// Order 7 runs register-held only on interleaved sides.
size_t LaneTwiddleFloats(int order, FftPlanSides sides) {
    if (order > kSmallFftMaxOrder || (order == kSmallFftMaxOrder && sides != FftPlanSides::Any)) {
        return 0;
    }
    return 4 * (size_t(1) << order);
}
// The join pass of R = n / 64 parts: W_n^(t k) for t = 1 .. R - 1,
// k = 0 .. 63, 16 floats for each t and k / 4; then
// W_64^e, e = 0 .. 63, 16 floats each.
int JoinParts(int order) { return Joined(order) ? 1 << (order - kJoinedPartOrder) : 0; }
size_t JoinTwiddleFloats(int order, FftPlanSides sides) {
    if (!Joined(order) || sides != FftPlanSides::Any) {
        return 0;
    }
    const size_t parts = size_t(JoinParts(order));
    return (parts - 1) * 256 + 64 * 16;
}

// Lane b of a register-layout row of W_n^e: (wr, wr) at 2b, (-wi, wi) at
// 8 + 2b.
void SetJoinTwiddle(float* row, int b, int e, int n) {
    double angle = -2.0 * M_PI * double(e) / double(n);
    float c = float(std::cos(angle)), sn = float(std::sin(angle));
    row[2 * b] = c;
    row[2 * b + 1] = c;
    row[8 + 2 * b] = -sn;
    row[8 + 2 * b + 1] = sn;
}

// Register k1, lane b: W_n^(b k1) as (wr, wr) in the first 2L floats and
// (-wi, wi) in the next 2L.
void BuildLaneTwiddles(int order, int lanes, float* table) {
    const int n = 1 << order, registers = n / lanes;
    for (int k1 = 0; k1 < registers; ++k1) {
        float* row = table + 4 * lanes * k1;
        for (int b = 0; b < lanes; ++b) {
            double angle = -2.0 * M_PI * double(b) * double(k1) / double(n);
            float c = float(std::cos(angle)), sn = float(std::sin(angle));
            row[2 * b] = c;
            row[2 * b + 1] = c;
            row[2 * lanes + 2 * b] = -sn;
            row[2 * lanes + 2 * b + 1] = sn;
        }
    }
}

}  // namespace

size_t FftPlanTwiddleFloats(int order, FftPlanSides sides) {
    StageShape shapes[kMaxStages];
    int count = ShapeStages(order, shapes);
    size_t floats = 0;
    for (int i = 0; i < count; ++i) {
        StageKind kind = KindOf(shapes[i], i + 1 == count);
        floats += 6 * size_t(TwiddleStride(shapes[i], kind)) * TwiddleSets(kind);
    }
    return floats + 2 * LaneTwiddleFloats(order, sides) + JoinTwiddleFloats(order, sides);
}

void BuildFftPlan(int order, FftPlanSides sides, float* twiddles, FftPlan* plan) {
    StageShape shapes[kMaxStages];
    int count = ShapeStages(order, shapes);
    plan->order = order;
    plan->length = 1 << order;
    plan->stageCount = count;
    for (int i = 0; i < count; ++i) {
        const StageShape& sh = shapes[i];
        FftStage& st = plan->stages[i];
        st.kind = KindOf(sh, i + 1 == count);
        st.n = sh.n;
        st.s = sh.s;
        st.twiddleStride = TwiddleStride(sh, st.kind);
        st.twiddles = twiddles;
        if (st.twiddleStride > 0) {
            const int ws = st.twiddleStride;
            const int repeat = st.kind == StageKind::Radix4Stride4 ? 4 : 1;
            for (int p = 0; p < sh.n / 4; ++p) {
                for (int k = 1; k <= 3; ++k) {
                    double angle = -2.0 * M_PI * double(k) * double(p) / double(sh.n);
                    float c = float(std::cos(angle)), sn = float(std::sin(angle));
                    for (int r = 0; r < repeat; ++r) {
                        twiddles[(2 * k - 2) * ws + p * repeat + r] = c;
                        twiddles[(2 * k - 1) * ws + p * repeat + r] = sn;
                    }
                }
            }
            if (st.kind == StageKind::Radix4First) {
                float* permuted = twiddles + 6 * ws;
                for (int row = 0; row < 6; ++row) {
                    for (int p = 0; p < ws; ++p) {
                        permuted[row * ws + p] = twiddles[row * ws + (p & ~7) + kPermutedLane[p & 7]];
                    }
                }
            }
            twiddles += 6 * ws * TwiddleSets(st.kind);
        }
    }
    for (int layout = 0; layout < 2; ++layout) {
        plan->laneTwiddles[layout] = nullptr;
        if (LaneTwiddleFloats(order, sides) > 0) {
            BuildLaneTwiddles(order, kSmallLanes[layout], twiddles);
            plan->laneTwiddles[layout] = twiddles;
            twiddles += LaneTwiddleFloats(order, sides);
        }
    }
    plan->joinTwiddles = nullptr;
    if (JoinTwiddleFloats(order, sides) > 0) {
        const int n = 1 << order;
        const int parts = JoinParts(order);
        for (int t = 1; t < parts; ++t) {
            for (int k = 0; k < 64; ++k) {
                SetJoinTwiddle(twiddles + 16 * ((parts - 1) * (k / 4) + t - 1), k % 4, t * k, n);
            }
        }
        float* inner = twiddles + 256 * (parts - 1);
        for (int e = 0; e < 64; ++e) {
            for (int b = 0; b < 4; ++b) SetJoinTwiddle(inner + 16 * e, b, e, 64);
        }
        plan->joinTwiddles = twiddles;
        twiddles += JoinTwiddleFloats(order, sides);
    }
}

}  // namespace detail

ProcessorLevel DetectProcessor() {
#if defined(__x86_64__)
    static const ProcessorLevel level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? ProcessorLevel::Avx2Fma
                                                                                : ProcessorLevel::Baseline;
    }();
    return level;
#else
    return ProcessorLevel::Baseline;
#endif
}

void SetFftKernels(FftKernels kernels) {
    detail::g_baselineOnly.store(kernels == FftKernels::Baseline, std::memory_order_relaxed);
}

namespace {

float ForwardScale(FftScale scale, int n) { return scale == FftScale::ForwardByN ? 1.0f / float(n) : 1.0f; }
float InverseScale(FftScale scale, int n) { return scale == FftScale::InverseByN ? 1.0f / float(n) : 1.0f; }

bool ValidScale(FftScale scale) {
    return scale == FftScale::None || scale == FftScale::InverseByN || scale == FftScale::ForwardByN;
}

}  // namespace

Status CreateFft(int order, FftScale scale, FftSetup** setup) {
    if (setup == nullptr) {
        return Status::NullPointer;
    }
    *setup = nullptr;
    if (order < kFftMinOrder || order > kFftMaxOrder) {
        return Status::BadOrder;
    }
    if (!ValidScale(scale)) {
        return Status::BadArgument;
    }
    size_t twiddleFloats = detail::FftPlanTwiddleFloats(order, detail::FftPlanSides::Any);
    size_t header = (sizeof(FftSetup) + kAlignment - 1) & ~(kAlignment - 1);
    void* block = Malloc(header + twiddleFloats * sizeof(float));
    if (block == nullptr) {
        return Status::NoMemory;
    }
    FftSetup* s = static_cast<FftSetup*>(block);
    float* twiddles = reinterpret_cast<float*>(static_cast<char*>(block) + header);
    detail::BuildFftPlan(order, detail::FftPlanSides::Any, twiddles, &s->plan);
    s->scale = scale;
    s->runner = detail::SelectFftRunner();
    *setup = s;
    return Status::Ok;
}

void DestroyFft(FftSetup* setup) { Free(setup); }

int FftLength(const FftSetup* setup) { return setup == nullptr ? 0 : setup->plan.length; }

size_t FftWorkBytes(const FftSetup* setup) {
    return setup == nullptr ? 0 : detail::WorkFloats(setup->plan.length) * sizeof(float);
}

namespace {

Status CheckCall(const FftSetup* setup, const void* a, const void* b, const void* work) {
    if (setup == nullptr || a == nullptr || b == nullptr || work == nullptr) {
        return Status::NullPointer;
    }
    return Status::Ok;
}

}  // namespace

Status FftForward(const FftSetup* setup, const Complex* src, Complex* dst, void* work) {
    Status st = CheckCall(setup, src, dst, work);
    if (st != Status::Ok) {
        return st;
    }
    const float* in = reinterpret_cast<const float*>(src);
    const float* out = reinterpret_cast<const float*>(dst);
    setup->runner(setup->plan, {in, in + 1, 2}, {out, out + 1, 2},
                 ForwardScale(setup->scale, setup->plan.length), static_cast<float*>(work));
    return Status::Ok;
}

Status FftInverse(const FftSetup* setup, const Complex* src, Complex* dst, void* work) {
    Status st = CheckCall(setup, src, dst, work);
    if (st != Status::Ok) {
        return st;
    }
    // The inverse is the forward transform with real and imaginary parts
    // exchanged on both sides.
    const float* in = reinterpret_cast<const float*>(src);
    const float* out = reinterpret_cast<const float*>(dst);
    setup->runner(setup->plan, {in + 1, in, 2}, {out + 1, out, 2},
                 InverseScale(setup->scale, setup->plan.length), static_cast<float*>(work));
    return Status::Ok;
}

Status FftForwardSplit(const FftSetup* setup, const float* srcRe, const float* srcIm, float* dstRe,
                       float* dstIm, void* work) {
    Status st = CheckCall(setup, srcRe, dstRe, work);
    if (st == Status::Ok && (srcIm == nullptr || dstIm == nullptr)) {
        st = Status::NullPointer;
    }
    if (st != Status::Ok) {
        return st;
    }
    setup->runner(setup->plan, {srcRe, srcIm, 1}, {dstRe, dstIm, 1},
                 ForwardScale(setup->scale, setup->plan.length), static_cast<float*>(work));
    return Status::Ok;
}

Status FftInverseSplit(const FftSetup* setup, const float* srcRe, const float* srcIm, float* dstRe,
                       float* dstIm, void* work) {
    Status st = CheckCall(setup, srcRe, dstRe, work);
    if (st == Status::Ok && (srcIm == nullptr || dstIm == nullptr)) {
        st = Status::NullPointer;
    }
    if (st != Status::Ok) {
        return st;
    }
    setup->runner(setup->plan, {srcIm, srcRe, 1}, {dstIm, dstRe, 1},
                 InverseScale(setup->scale, setup->plan.length), static_cast<float*>(work));
    return Status::Ok;
}

}  // namespace kx::dsp
