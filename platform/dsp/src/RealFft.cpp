// Real FFT in the packed layout, through a complex FFT of half the length:
// the even and odd samples form the real and imaginary parts of N/2 points,
// and one pass over the spectrum separates the two halves.
#include <cmath>

#include "Clones.h"
#include "FftSetup.h"
#include "dsp/Fft.h"
#include "dsp/Memory.h"

namespace kx::dsp {

// One allocation: this header, the half-length complex twiddles, then the
// split twiddles W^k = e^(-2 pi i k / N), k < N/2 (cos table, then sin).
struct RealFftSetup {
    detail::FftPlan half;
    FftScale scale;
    detail::FftRunner runner;
    int length;
    const float* cosTable;
    const float* sinTable;
};

Status CreateRealFft(int order, FftScale scale, RealFftSetup** setup) {
    if (setup == nullptr) {
        return Status::NullPointer;
    }
    *setup = nullptr;
    if (order < kRealFftMinOrder || order > kRealFftMaxOrder) {
        return Status::BadOrder;
    }
    if (scale != FftScale::None && scale != FftScale::InverseByN && scale != FftScale::ForwardByN) {
        return Status::BadArgument;
    }
    const int n = 1 << order, h = n / 2;
    constexpr auto kSides = detail::FftPlanSides::SplitAndStrided;
    size_t twiddleFloats = detail::FftPlanTwiddleFloats(order - 1, kSides);
    size_t header = (sizeof(RealFftSetup) + kAlignment - 1) & ~(kAlignment - 1);
    void* block = Malloc(header + (twiddleFloats + 2 * size_t(h)) * sizeof(float));
    if (block == nullptr) {
        return Status::NoMemory;
    }
    RealFftSetup* s = static_cast<RealFftSetup*>(block);
    float* tables = reinterpret_cast<float*>(static_cast<char*>(block) + header);
    detail::BuildFftPlan(order - 1, kSides, tables, &s->half);
    float* cosTable = tables + twiddleFloats;
    float* sinTable = cosTable + h;
    for (int k = 0; k < h; ++k) {
        double angle = 2.0 * M_PI * double(k) / double(n);
        cosTable[k] = float(std::cos(angle));
        sinTable[k] = float(std::sin(angle));
    }
    s->scale = scale;
    s->runner = detail::SelectFftRunner();
    s->length = n;
    s->cosTable = cosTable;
    s->sinTable = sinTable;
    *setup = s;
    return Status::Ok;
}

void DestroyRealFft(RealFftSetup* setup) { Free(setup); }

int RealFftLength(const RealFftSetup* setup) { return setup == nullptr ? 0 : setup->length; }

// Half-length complex work plus the split half spectrum.
size_t RealFftWorkBytes(const RealFftSetup* setup) {
    if (setup == nullptr) return 0;
    return (detail::WorkFloats(setup->length / 2) + size_t(setup->length) + detail::kWorkPad) * sizeof(float);
}

KX_VECTOR_CLONES Status RealFftForward(const RealFftSetup* setup, const float* src, float* dstPacked, void* work) {
    if (setup == nullptr || src == nullptr || dstPacked == nullptr || work == nullptr) {
        return Status::NullPointer;
    }
    const int n = setup->length, h = n / 2;
    float* w = static_cast<float*>(work);
    float* zr = w + detail::WorkFloats(h);
    float* zi = zr + h + detail::kWorkPad;
    setup->runner(setup->half, {src, src + 1, 2}, {zr, zi, 1}, 1.0f, w);

    const float k = setup->scale == FftScale::ForwardByN ? 1.0f / float(n) : 1.0f;
    const float* cs = setup->cosTable;
    const float* sn = setup->sinTable;
    dstPacked[0] = (zr[0] + zi[0]) * k;
    dstPacked[1] = (zr[0] - zi[0]) * k;
    for (int i = 1; i < h; ++i) {
        // E = (Z[i] + conj Z[h-i]) / 2, O = (Z[i] - conj Z[h-i]) / 2i, X = E + W^i O.
        float er = 0.5f * (zr[i] + zr[h - i]);
        float ei = 0.5f * (zi[i] - zi[h - i]);
        float orr = 0.5f * (zi[i] + zi[h - i]);
        float oi = -0.5f * (zr[i] - zr[h - i]);
        float wr = cs[i], wi = -sn[i];
        dstPacked[2 * i] = (er + wr * orr - wi * oi) * k;
        dstPacked[2 * i + 1] = (ei + wr * oi + wi * orr) * k;
    }
    return Status::Ok;
}

KX_VECTOR_CLONES Status RealFftInverse(const RealFftSetup* setup, const float* srcPacked, float* dst, void* work) {
    if (setup == nullptr || srcPacked == nullptr || dst == nullptr || work == nullptr) {
        return Status::NullPointer;
    }
    const int n = setup->length, h = n / 2;
    float* w = static_cast<float*>(work);
    float* zr = w + detail::WorkFloats(h);
    float* zi = zr + h + detail::kWorkPad;
    const float* cs = setup->cosTable;
    const float* sn = setup->sinTable;
    const float* p = srcPacked;
    // Z[i] = (X[i] + conj X[h-i]) + i (X[i] - conj X[h-i]) W^-i, which is twice
    // the half-length spectrum of the even/odd sample pairs.
    zr[0] = p[0] + p[1];
    zi[0] = p[0] - p[1];
    for (int i = 1; i < h; ++i) {
        float ar = p[2 * i], ai = p[2 * i + 1];
        float br = p[2 * (h - i)], bi = p[2 * (h - i) + 1];
        float fr = ar + br, fi = ai - bi;
        float gr0 = ar - br, gi0 = ai + bi;
        float c = cs[i], s = sn[i];
        float gr = gr0 * c - gi0 * s;
        float gi = gi0 * c + gr0 * s;
        zr[i] = fr - gi;
        zi[i] = fi + gr;
    }
    const float k = setup->scale == FftScale::InverseByN ? 1.0f / float(n) : 1.0f;
    setup->runner(setup->half, {zi, zr, 1}, {dst + 1, dst, 2}, k, w);
    return Status::Ok;
}

namespace {

Status CheckPacked(const float* a, const float* b, const float* dst, int length) {
    if (a == nullptr || b == nullptr || dst == nullptr) {
        return Status::NullPointer;
    }
    if (length < 2 || length % 2 != 0) {
        return Status::BadLength;
    }
    return Status::Ok;
}

}  // namespace

KX_VECTOR_CLONES Status PackedMultiply(const float* a, const float* b, float* dst, int length) {
    Status st = CheckPacked(a, b, dst, length);
    if (st != Status::Ok) {
        return st;
    }
    dst[0] = a[0] * b[0];
    dst[1] = a[1] * b[1];
    for (int i = 2; i < length; i += 2) {
        float ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        dst[i] = ar * br - ai * bi;
        dst[i + 1] = ar * bi + ai * br;
    }
    return Status::Ok;
}

KX_VECTOR_CLONES Status PackedMultiplyAccumulate(const float* a, const float* b, float* acc, int length) {
    Status st = CheckPacked(a, b, acc, length);
    if (st != Status::Ok) {
        return st;
    }
    acc[0] += a[0] * b[0];
    acc[1] += a[1] * b[1];
    for (int i = 2; i < length; i += 2) {
        float ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        acc[i] += ar * br - ai * bi;
        acc[i + 1] += ar * bi + ai * br;
    }
    return Status::Ok;
}

KX_VECTOR_CLONES Status ComplexMultiplyAccumulate(const Complex* a, const Complex* b, Complex* acc, int n) {
    if (n < 0) {
        return Status::BadLength;
    }
    if (n > 0 && (a == nullptr || b == nullptr || acc == nullptr)) {
        return Status::NullPointer;
    }
    for (int k = 0; k < n; ++k) {
        const float ar = a[k].re, ai = a[k].im, br = b[k].re, bi = b[k].im;
        acc[k].re += ar * br - ai * bi;
        acc[k].im += ar * bi + ai * br;
    }
    return Status::Ok;
}

}  // namespace kx::dsp
