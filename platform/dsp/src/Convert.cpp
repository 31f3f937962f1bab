// Sample format conversions and channel interleaving.
#include "Clones.h"
#include "dsp/Convert.h"

#include <cstdint>

namespace kx::dsp {
namespace {

inline Status Check(int n, const void* a, const void* b) {
    if (n < 0) return Status::BadLength;
    if (n > 0 && (a == nullptr || b == nullptr)) return Status::NullPointer;
    return Status::Ok;
}

inline bool ValidRounding(Rounding r) { return r == Rounding::Nearest || r == Rounding::TowardZero; }

// Rounds to nearest, ties to even, for |v| <= 2^23 (larger floats are whole).
inline float RoundNearest(float v) {
    const float kRound = 8388608.0f;  // 2^23
    float a = v < 0.0f ? -v : v;
    float r = (a + kRound) - kRound;
    r = a >= kRound ? a : r;
    return v < 0.0f ? -r : r;
}

// Rounds to nearest, ties to even, for |v| <= 2^22: adding 1.5 x 2^23 moves v
// where the float spacing is 1.
inline float RoundNearestSmall(float v) {
    const float kRound = 12582912.0f;
    return (v + kRound) - kRound;
}

// Clamps v to [lo, hi] (NaN to 0) and rounds; lo and hi are whole floats
// inside the target range, so the final cast never overflows. Small: the
// range lies within +-2^22.
template <bool Nearest, bool Small = false>
inline float Quantise(float v, float lo, float hi) {
    v = v == v ? v : 0.0f;
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
    if (!Nearest) return v;
    return Small ? RoundNearestSmall(v) : RoundNearest(v);
}

template <typename T, bool Nearest>
__attribute__((always_inline)) inline void ToInt(const float* src, T* dst, int n, float scale, float lo, float hi) {
    constexpr bool small = sizeof(T) == 2;
    for (int i = 0; i < n; ++i) dst[i] = T(int32_t(Quantise<Nearest, small>(src[i] * scale, lo, hi)));
}

template <typename T>
__attribute__((always_inline)) inline Status FloatToInt(const float* src, T* dst, int n, float scale, Rounding rounding, float lo,
                  float hi) {
    Status st = Check(n, src, dst);
    if (st != Status::Ok) return st;
    if (!ValidRounding(rounding)) return Status::BadArgument;
    if (rounding == Rounding::Nearest) {
        ToInt<T, true>(src, dst, n, scale, lo, hi);
    } else {
        ToInt<T, false>(src, dst, n, scale, lo, hi);
    }
    return Status::Ok;
}

inline int32_t SignExtend24(int32_t v) { return int32_t(uint32_t(v) << 8) >> 8; }

}  // namespace

KX_VECTOR_CLONES Status Int16ToFloat(const int16_t* src, float* dst, int n, float scale) {
    Status st = Check(n, src, dst);
    if (st != Status::Ok) return st;
    for (int i = 0; i < n; ++i) dst[i] = float(src[i]) * scale;
    return Status::Ok;
}

KX_VECTOR_CLONES Status Int24ToFloat(const int32_t* src, float* dst, int n, float scale) {
    Status st = Check(n, src, dst);
    if (st != Status::Ok) return st;
    for (int i = 0; i < n; ++i) dst[i] = float(SignExtend24(src[i])) * scale;
    return Status::Ok;
}

KX_VECTOR_CLONES Status Int32ToFloat(const int32_t* src, float* dst, int n, float scale) {
    Status st = Check(n, src, dst);
    if (st != Status::Ok) return st;
    for (int i = 0; i < n; ++i) dst[i] = float(src[i]) * scale;
    return Status::Ok;
}

KX_VECTOR_CLONES Status FloatToInt16(const float* src, int16_t* dst, int n, float scale, Rounding rounding) {
    return FloatToInt(src, dst, n, scale, rounding, -32768.0f, 32767.0f);
}

KX_VECTOR_CLONES Status FloatToInt24(const float* src, int32_t* dst, int n, float scale, Rounding rounding) {
    return FloatToInt(src, dst, n, scale, rounding, -8388608.0f, 8388607.0f);
}

KX_VECTOR_CLONES Status FloatToInt32(const float* src, int32_t* dst, int n, float scale, Rounding rounding) {
    Status st = Check(n, src, dst);
    if (st != Status::Ok) return st;
    if (!ValidRounding(rounding)) return Status::BadArgument;
    // 2^31 is not an int32; every float below it is, so clamp there and map
    // what reached it to the largest value.
    const float kTop = 2147483648.0f;
    const bool nearest = rounding == Rounding::Nearest;
    for (int i = 0; i < n; ++i) {
        float v = src[i] * scale;
        v = v == v ? v : 0.0f;
        v = v < -kTop ? -kTop : v;
        bool top = v >= kTop;
        v = top ? 0.0f : v;
        v = nearest ? RoundNearest(v) : v;
        dst[i] = top ? INT32_MAX : int32_t(v);
    }
    return Status::Ok;
}

namespace {

Status CheckChannels(int channels, int frames, const void* a, const void* b) {
    if (channels < 1 || channels > kMaxChannels) return Status::BadArgument;
    if (frames < 0) return Status::BadLength;
    if (frames > 0 && (a == nullptr || b == nullptr)) return Status::NullPointer;
    return Status::Ok;
}

template <typename Array>
Status CheckChannelPointers(Array channelsArray, int channels, int frames) {
    if (frames == 0) return Status::Ok;
    for (int c = 0; c < channels; ++c) {
        if (channelsArray[c] == nullptr) return Status::NullPointer;
    }
    return Status::Ok;
}

}  // namespace

KX_VECTOR_CLONES Status Interleave(const float* const* src, int channels, int frames, float* dst) {
    Status st = CheckChannels(channels, frames, src, dst);
    if (st == Status::Ok) st = CheckChannelPointers(src, channels, frames);
    if (st != Status::Ok) return st;
    if (channels == 2) {
        const float* l = src[0];
        const float* r = src[1];
        for (int i = 0; i < frames; ++i) {
            dst[2 * i] = l[i];
            dst[2 * i + 1] = r[i];
        }
        return Status::Ok;
    }
    for (int c = 0; c < channels; ++c) {
        const float* s = src[c];
        for (int i = 0; i < frames; ++i) dst[i * channels + c] = s[i];
    }
    return Status::Ok;
}

KX_VECTOR_CLONES Status Deinterleave(const float* src, int channels, int frames, float* const* dst) {
    Status st = CheckChannels(channels, frames, src, dst);
    if (st == Status::Ok) st = CheckChannelPointers(dst, channels, frames);
    if (st != Status::Ok) return st;
    if (channels == 2) {
        float* l = dst[0];
        float* r = dst[1];
        for (int i = 0; i < frames; ++i) {
            l[i] = src[2 * i];
            r[i] = src[2 * i + 1];
        }
        return Status::Ok;
    }
    for (int c = 0; c < channels; ++c) {
        float* d = dst[c];
        for (int i = 0; i < frames; ++i) d[i] = src[i * channels + c];
    }
    return Status::Ok;
}

KX_VECTOR_CLONES Status DeinterleaveInt16ToFloat(const int16_t* src, int channels, int frames, float scale,
                                float* const* dst) {
    Status st = CheckChannels(channels, frames, src, dst);
    if (st == Status::Ok) st = CheckChannelPointers(dst, channels, frames);
    if (st != Status::Ok) return st;
    for (int c = 0; c < channels; ++c) {
        float* d = dst[c];
        for (int i = 0; i < frames; ++i) d[i] = float(src[i * channels + c]) * scale;
    }
    return Status::Ok;
}

KX_VECTOR_CLONES Status InterleaveFloatToInt16(const float* const* src, int channels, int frames, float scale,
                              Rounding rounding, int16_t* dst) {
    Status st = CheckChannels(channels, frames, src, dst);
    if (st == Status::Ok) st = CheckChannelPointers(src, channels, frames);
    if (st != Status::Ok) return st;
    if (!ValidRounding(rounding)) return Status::BadArgument;
    const bool nearest = rounding == Rounding::Nearest;
    for (int c = 0; c < channels; ++c) {
        const float* s = src[c];
        for (int i = 0; i < frames; ++i) {
            float v = nearest ? Quantise<true, true>(s[i] * scale, -32768.0f, 32767.0f)
                              : Quantise<false>(s[i] * scale, -32768.0f, 32767.0f);
            dst[i * channels + c] = int16_t(int32_t(v));
        }
    }
    return Status::Ok;
}

}  // namespace kx::dsp
