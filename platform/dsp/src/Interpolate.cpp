// Linear interpolation of 16-bit samples at a 16.16 fixed-point position.
//
// Every output is the exact integer
//   trunc((f x x[k + 1] + (65536 - f) x x[k]) / 65536),  k = p >> 16, f = p & 0xFFFF,
// stored as a float. The weights sum to 65536, so the true sum lies within
// [-2^31, 2^31 - 65536]; written as (x0 << 16) + f x (x1 - x0) it is the same
// value modulo 2^32, which lets the vector kernel run in wrapping 32-bit
// lanes with one multiply.
#include "dsp/Convert.h"
#include "dsp/Processor.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kx::dsp {
namespace {

inline float LerpOne(const int16_t* src, int stride, uint64_t p) {
    const int64_t k = int64_t(p >> 16);
    const int32_t w = int32_t(p & 0xFFFF);
    const int32_t x0 = src[k * stride], x1 = src[(k + 1) * stride];
    return float((w * x1 + (65536 - w) * x0) / 65536);
}

template <bool Accumulate>
void LerpScalar(const int16_t* src, int stride, uint64_t p, uint32_t step, float* dst, int n) {
    for (int i = 0; i < n; ++i, p += step) {
        const float v = LerpOne(src, stride, p);
        dst[i] = Accumulate ? dst[i] + v : v;
    }
}

#if defined(__x86_64__)
// trunc(sum / 65536) of eight wrapping 32-bit sums, as floats: |sum| >> 16
// with the sum's sign (-2^31, whose magnitude reads as 2^31 unsigned, gives
// -32768).
__attribute__((target("avx2"))) inline __m256 TruncatedQuotient(__m256i sum) {
    return _mm256_cvtepi32_ps(_mm256_sign_epi32(_mm256_srli_epi32(_mm256_abs_epi32(sum), 16), sum));
}

// Integer lerp of eight lanes, each holding x[k] in its low and x[k + 1] in
// its high 16 bits, at fractions w, as floats.
__attribute__((target("avx2"))) inline __m256 LerpPairs(__m256i pair, __m256i w) {
    const __m256i d = _mm256_madd_epi16(pair, _mm256_set1_epi32(0x0001FFFF));  // x1 - x0
    return TruncatedQuotient(_mm256_add_epi32(_mm256_slli_epi32(pair, 16), _mm256_mullo_epi32(w, d)));
}

// The (x[k], x[k + 1]) pairs of eight lanes from two 16-byte windows: the
// lower four lanes' from `low`, the upper four's from `high`. `start` holds
// each half's window start as a frame on k's scale; every lane's
// k - start must lie in 0 .. 6 (other lanes get unspecified values, and no
// read passes the windows).
__attribute__((target("avx2"))) inline __m256i WindowPairs(const int16_t* low, const int16_t* high, __m256i k,
                                                           __m256i start) {
    const __m256i window =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    // Bytes 2r .. 2r + 3 of the window, r = k - start: 2r in each byte of
    // its lane, plus 0 .. 3.
    const __m256i r = _mm256_sub_epi32(k, start);
    const __m256i lowBytes = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4,
                                              8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i control =
        _mm256_add_epi32(_mm256_shuffle_epi8(_mm256_add_epi32(r, r), lowBytes), _mm256_set1_epi32(0x03020100));
    return _mm256_shuffle_epi8(window, control);
}

template <bool Accumulate>
__attribute__((target("avx2"))) inline void StoreLanes(float* dst, __m256 v) {
    if (Accumulate)
        _mm256_storeu_ps(dst, _mm256_add_ps(_mm256_loadu_ps(dst), v));
    else
        _mm256_storeu_ps(dst, v);
}

// Eight outputs a step; lane j's position is p + j x step.
//
// Stride 1 below two frames a step: each half of four lanes spans at most
// eight inputs, so one 16-byte window per half (from the half's first frame)
// holds every (x[k], x[k + 1]) pair. The lanes' positions run in one vector,
// relative to the call's first frame (32 bits hold them for kPositionBlocks
// blocks), advanced by eight steps a block; the blocks whose windows stay
// inside the input are counted once. The others (the last ones) end their
// windows at the last input instead; with fewer than eight inputs they take
// the scalar loop.
//
// Otherwise one 32-bit gather per lane reads x[k] in its low half and, with
// a stride of 1, x[k + 1] in its high half; wider strides gather the upper
// neighbour separately, as the high half of the word that ends at it (so no
// read passes x[(k + 1) x stride]).
// Blocks of eight whose 16.16 positions (below 2^17 a step, from a fraction)
// fit 32 bits.
constexpr int kPositionBlocks = 2048;

template <bool Accumulate>
__attribute__((target("avx2"))) void LerpAvx2(const int16_t* src, int stride, uint64_t p, uint32_t step,
                                              float* dst, int n) {
    const __m256i laneSteps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(step)));
    const __m256i fractionMask = _mm256_set1_epi32(0xFFFF);
    const uint64_t blockStep = uint64_t(step) * 8;
    int i = 0;
    if (stride == 1 && step < 0x20000) {
        // Inputs up to `end` (exclusive) are readable.
        const uint64_t end = ((p + uint64_t(step) * uint64_t(n - 1)) >> 16) + 2;
        __m256i position = _mm256_add_epi32(_mm256_set1_epi32(int32_t(p & 0xFFFF)), laneSteps);
        const __m256i blockSteps = _mm256_set1_epi32(int32_t(blockStep));
        // Blocks b = 0, 1, ... whose upper window ends by `end`:
        // ((p + (8b + 4) step) >> 16) + 8 <= end, so upperAt + 8b step < (end - 7) << 16.
        uint64_t upperAt = p + 4 * uint64_t(step);
        int blocks = 0;
        if (end >= 8 && upperAt < (end - 7) << 16) {
            const uint64_t whole = uint64_t(n / 8);
            const uint64_t fit = step == 0 ? whole : (((end - 7) << 16) - 1 - upperAt) / blockStep + 1;
            blocks = int(fit < whole ? fit : whole);
            if (blocks > kPositionBlocks)
                blocks = kPositionBlocks;
        }
        for (int b = 0; b < blocks; ++b, i += 8, p += blockStep, upperAt += blockStep) {
            const __m256i k = _mm256_srli_epi32(position, 16);
            const __m256i pair = WindowPairs(src + (p >> 16), src + (upperAt >> 16), k, _mm256_shuffle_epi32(k, 0));
            StoreLanes<Accumulate>(dst + i, LerpPairs(pair, _mm256_and_si256(position, fractionMask)));
            position = _mm256_add_epi32(position, blockSteps);
        }
        if (end >= 8)
            for (; i < n; i += 8, p += blockStep) {
                const uint64_t first = p >> 16;
                const int64_t last = int64_t(end - 8 - first);  // the last window start, from `first`
                const int64_t upper = int64_t(((p & 0xFFFF) + 4 * uint64_t(step)) >> 16);
                const int64_t low = last < 0 ? last : 0, high = upper < last ? upper : last;
                const __m256i q = _mm256_add_epi32(_mm256_set1_epi32(int32_t(p & 0xFFFF)), laneSteps);
                const __m256i start = _mm256_setr_m128i(_mm_set1_epi32(int32_t(low)), _mm_set1_epi32(int32_t(high)));
                const __m256i pair = WindowPairs(src + first + low, src + first + high, _mm256_srli_epi32(q, 16), start);
                const __m256 v = LerpPairs(pair, _mm256_and_si256(q, fractionMask));
                if (i + 8 <= n) {
                    StoreLanes<Accumulate>(dst + i, v);
                    continue;
                }
                alignas(32) float lanes[8];
                _mm256_store_ps(lanes, v);
                for (int j = 0; i + j < n; ++j)
                    dst[i + j] = Accumulate ? dst[i + j] + lanes[j] : lanes[j];
                return;
            }
    } else {
        const __m256i vstride = _mm256_set1_epi32(stride);
        for (; i + 8 <= n; i += 8, p += blockStep) {
            const int16_t* base = src + int64_t(p >> 16) * stride;
            const __m256i q = _mm256_add_epi32(_mm256_set1_epi32(int32_t(p & 0xFFFF)), laneSteps);
            const __m256i k = _mm256_srli_epi32(q, 16);
            const __m256i w = _mm256_and_si256(q, fractionMask);
            __m256i pair;
            if (stride == 1) {
                pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), k, 2);
            } else {
                const __m256i at0 = _mm256_mullo_epi32(k, vstride);
                const __m256i at1 = _mm256_sub_epi32(_mm256_add_epi32(at0, vstride), _mm256_set1_epi32(1));
                const __m256i lo = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at0, 2);
                const __m256i hi = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at1, 2);
                pair = _mm256_blend_epi16(lo, hi, 0xAA);
            }
            StoreLanes<Accumulate>(dst + i, LerpPairs(pair, w));
        }
    }
    LerpScalar<Accumulate>(src, stride, p, step, dst + i, n - i);
}
#endif

}  // namespace

Status InterpolateInt16ToFloat(const int16_t* src, int stride, uint32_t phase, uint32_t step, float* dst, int n,
                               bool accumulate) {
    if (n < 0) return Status::BadLength;
    if (n == 0) return Status::Ok;
    if (src == nullptr || dst == nullptr) return Status::NullPointer;
    if (stride < 1 || stride > kMaxChannels || step > kMaxInterpolationStep) return Status::BadArgument;
#if defined(__x86_64__)
    if (DetectProcessor() == ProcessorLevel::Avx2Fma) {
        if (accumulate)
            LerpAvx2<true>(src, stride, phase, step, dst, n);
        else
            LerpAvx2<false>(src, stride, phase, step, dst, n);
        return Status::Ok;
    }
#endif
    if (accumulate)
        LerpScalar<true>(src, stride, phase, step, dst, n);
    else
        LerpScalar<false>(src, stride, phase, step, dst, n);
    return Status::Ok;
}

}  // namespace kx::dsp
