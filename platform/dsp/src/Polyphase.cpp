// Fixed-ratio polyphase resampling.
//
// Each output is one dot product of a table row with a run of contiguous
// inputs (rows are stored oldest input first), so both read forwards with
// whole-vector loads. Tap counts that are a multiple of four up to 32 take
// the vector path: per output and channel the taps are summed eight lanes
// wide and folded into one four-lane partial, and four outputs' partials are reduced
// together by one transpose; both channels share the row loads. The tap
// counts of the engine's tables (20 and 24) get the vector path built for
// their length, fully unrolled: the same sums in the same order. Other tap
// counts and the last outputs of a pass take the scalar path.
#include "dsp/Polyphase.h"

#include "Clones.h"

namespace kx::dsp {

namespace {

typedef float V4 __attribute__((vector_size(16)));
typedef float V4Unaligned __attribute__((vector_size(16), aligned(4), may_alias));
typedef int I4 __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));
typedef float V8Unaligned __attribute__((vector_size(32), aligned(4), may_alias));

#if defined(__clang__)
#define KX_SHUFFLE4(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define KX_SHUFFLE4(a, b, ...) __builtin_shuffle(a, b, I4{__VA_ARGS__})
#endif

constexpr int kGroup = 4;  // outputs reduced together
constexpr int kMaxVectorTaps = 32;

// Every helper is inlined into the kernel, so that each of its clones
// builds them for its own instruction set (vector values never cross a
// call between two of them).
#define KX_INLINE inline __attribute__((always_inline))

KX_INLINE V4 Load4(const float* p) { return *reinterpret_cast<const V4Unaligned*>(p); }
KX_INLINE V8 Load8(const float* p) { return *reinterpret_cast<const V8Unaligned*>(p); }
KX_INLINE void Store4(float* p, V4 v) { *reinterpret_cast<V4Unaligned*>(p) = v; }

// Lane-wise partial sums of row x input over `taps` (a multiple of 4):
// eight lanes wide, folded to four.
KX_INLINE V4 Partial(const float* row, const float* x, int taps) {
    V8 wide = V8{};
    int t = 0;
    for (; t + 8 <= taps; t += 8) wide += Load8(row + t) * Load8(x + t);
    union {
        V8 whole;
        V4 half[2];
    } fold;
    fold.whole = wide;
    V4 sum = fold.half[0] + fold.half[1];
    if (t < taps) sum += Load4(row + t) * Load4(x + t);
    return sum;
}

// (sum a, sum b, sum c, sum d).
KX_INLINE V4 Reduce4(V4 a, V4 b, V4 c, V4 d) {
    const V4 ab = KX_SHUFFLE4(a, b, 0, 4, 1, 5) + KX_SHUFFLE4(a, b, 2, 6, 3, 7);
    const V4 cd = KX_SHUFFLE4(c, d, 0, 4, 1, 5) + KX_SHUFFLE4(c, d, 2, 6, 3, 7);
    return KX_SHUFFLE4(ab, cd, 0, 1, 4, 5) + KX_SHUFFLE4(ab, cd, 2, 3, 6, 7);
}

KX_INLINE void Advance(const PolyphaseTable& table, int32_t* position, int32_t* phase) {
    int32_t f = *phase + table.step;
    if (f >= table.phases) {
        f -= table.phases;
        ++*position;
        if (f >= table.phases) {
            f -= table.phases;
            ++*position;
        }
    }
    *phase = f;
}

inline float ScalarDot(const float* row, const float* x, int taps) {
    float sum = 0.0f;
    for (int t = 0; t < taps; ++t) sum += row[t] * x[t];
    return sum;
}

// Groups of four outputs of both channels (or one) through the vector
// path; returns the outputs written. kTaps: the table's tap count known at
// build time, or 0 for any multiple of four.
template <int kTaps>
KX_INLINE int ResampleGroupsOf(const PolyphaseTable& table, const float* const* src, int channels, int frames,
                               PolyphaseCursor* cursor, float* const* dst, int capacity) {
    const int taps = kTaps != 0 ? kTaps : table.taps;
    const int back = taps - 1;
    int32_t p = cursor->position;
    int32_t f = cursor->phase;
    int count = 0;
    while (count + kGroup <= capacity) {
        const float* row[kGroup];
        int32_t at[kGroup];
        int32_t np = p, nf = f;
        for (int k = 0; k < kGroup; ++k) {
            row[k] = table.rows + nf * taps;
            at[k] = np - back;
            Advance(table, &np, &nf);
        }
        if (at[kGroup - 1] + back >= frames) break;
        const float* left = src[0];
        V4 l[kGroup];
        for (int k = 0; k < kGroup; ++k) l[k] = Partial(row[k], left + at[k], taps);
        Store4(dst[0] + count, Reduce4(l[0], l[1], l[2], l[3]));
        if (channels == 2) {
            const float* right = src[1];
            V4 r[kGroup];
            for (int k = 0; k < kGroup; ++k) r[k] = Partial(row[k], right + at[k], taps);
            Store4(dst[1] + count, Reduce4(r[0], r[1], r[2], r[3]));
        }
        count += kGroup;
        p = np;
        f = nf;
    }
    cursor->position = p;
    cursor->phase = f;
    return count;
}

KX_VECTOR_CLONES int ResampleGroups(const PolyphaseTable& table, const float* const* src, int channels, int frames,
                                    PolyphaseCursor* cursor, float* const* dst, int capacity) {
    switch (table.taps) {
    case 20:
        return ResampleGroupsOf<20>(table, src, channels, frames, cursor, dst, capacity);
    case 24:
        return ResampleGroupsOf<24>(table, src, channels, frames, cursor, dst, capacity);
    default:
        return ResampleGroupsOf<0>(table, src, channels, frames, cursor, dst, capacity);
    }
}

bool Valid(const PolyphaseTable& t) {
    return t.rows != nullptr && t.taps >= 1 && t.taps <= kPolyphaseMaxTaps && t.phases >= 1 && t.step >= 1 &&
           t.step < 2 * t.phases;
}

}  // namespace

Status PolyphaseResample(const PolyphaseTable& table, const float* const* src, int channels, int frames,
                         PolyphaseCursor* cursor, float* const* dst, int capacity, int* produced) {
    if (produced != nullptr) *produced = 0;
    if (src == nullptr || dst == nullptr || cursor == nullptr) return Status::NullPointer;
    if (!Valid(table) || channels < 1 || channels > kPolyphaseMaxChannels || cursor->phase < 0 ||
        cursor->phase >= table.phases) {
        return Status::BadArgument;
    }
    if (frames < 0 || capacity < 0) return Status::BadLength;
    for (int c = 0; c < channels; ++c) {
        if (src[c] == nullptr || dst[c] == nullptr) return Status::NullPointer;
    }
    int count = 0;
    if (table.taps % 4 == 0 && table.taps <= kMaxVectorTaps) {
        count = ResampleGroups(table, src, channels, frames, cursor, dst, capacity);
    }
    const int back = table.taps - 1;
    while (count < capacity && cursor->position < frames) {
        const float* row = table.rows + cursor->phase * table.taps;
        for (int c = 0; c < channels; ++c) dst[c][count] = ScalarDot(row, src[c] + cursor->position - back, table.taps);
        ++count;
        Advance(table, &cursor->position, &cursor->phase);
    }
    if (produced != nullptr) *produced = count;
    return Status::Ok;
}

int PolyphaseSkip(const PolyphaseTable& table, int frames, PolyphaseCursor* cursor) {
    if (cursor == nullptr || !Valid(table)) return 0;
    if (cursor->phase >= 0 && cursor->phase < table.phases) {
        // The walk in closed form: the cursor counts position x L + phase
        // and every output adds the step to it.
        const int64_t phases = table.phases;
        const int64_t at = int64_t(cursor->position) * phases + cursor->phase;
        const int64_t end = int64_t(frames) * phases;
        if (at >= end) return 0;
        const int64_t count = (end - at + table.step - 1) / table.step;
        const int64_t after = at + count * table.step;
        int64_t position = after / phases, phase = after % phases;
        if (phase < 0) {
            phase += phases;
            --position;
        }
        cursor->position = static_cast<int32_t>(position);
        cursor->phase = static_cast<int32_t>(phase);
        return static_cast<int>(count);
    }
    int count = 0;
    while (cursor->position < frames) {
        ++count;
        Advance(table, &cursor->position, &cursor->phase);
    }
    return count;
}

}  // namespace kx::dsp
