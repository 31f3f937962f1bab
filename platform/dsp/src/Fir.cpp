// Single-rate FIR with a caller-owned delay line.
//
// Each block is filtered from a scratch line [last T-1 inputs | block], with
// the taps reversed so that every output is one forward pass; outputs are
// computed 32 at a time with the taps as the outer loop, which keeps the 32
// sums in vector registers.
#include <cstring>

#include "Clones.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"

namespace kx::dsp {

namespace {
constexpr int kBlock = 256;  // inputs per scratch fill
constexpr int kGroup = 32;   // outputs summed together
}  // namespace

struct FirFilter {
    int tapCount;
    float* delayLine;  // caller's: last tapCount inputs, oldest first
    float* reversed;   // taps[T-1] .. taps[0]
    float* scratch;    // T - 1 + kBlock
};

Status CreateFir(const float* taps, int tapCount, float* delayLine, FirFilter** filter) {
    if (filter == nullptr) return Status::NullPointer;
    *filter = nullptr;
    if (taps == nullptr || delayLine == nullptr) return Status::NullPointer;
    if (tapCount < 1 || tapCount > kFirMaxTaps) return Status::BadLength;
    size_t header = (sizeof(FirFilter) + kAlignment - 1) & ~(kAlignment - 1);
    size_t reversedFloats = (size_t(tapCount) + 7) & ~size_t{7};
    size_t floats = reversedFloats + size_t(tapCount) - 1 + kBlock;
    void* block = Malloc(header + floats * sizeof(float));
    if (block == nullptr) return Status::NoMemory;
    FirFilter* f = static_cast<FirFilter*>(block);
    f->tapCount = tapCount;
    f->delayLine = delayLine;
    f->reversed = reinterpret_cast<float*>(static_cast<char*>(block) + header);
    f->scratch = f->reversed + reversedFloats;
    for (int k = 0; k < tapCount; ++k) f->reversed[k] = taps[tapCount - 1 - k];
    *filter = f;
    return Status::Ok;
}

void DestroyFir(FirFilter* filter) { Free(filter); }

Status FirSetDelayLine(FirFilter* filter, float* delayLine) {
    if (filter == nullptr || delayLine == nullptr) return Status::NullPointer;
    filter->delayLine = delayLine;
    return Status::Ok;
}

namespace {

// dst[i] = sum_k rev[k] line[i + k], i < count.
KX_VECTOR_CLONES void FilterBlock(const float* rev, int taps, const float* line, float* dst, int count) {
    int i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        float acc[kGroup] = {};
        for (int k = 0; k < taps; ++k) {
            const float t = rev[k];
            const float* x = line + i + k;
            for (int j = 0; j < kGroup; ++j) acc[j] += t * x[j];
        }
        std::memcpy(dst + i, acc, sizeof acc);
    }
    for (; i < count; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < taps; ++k) sum += rev[k] * line[i + k];
        dst[i] = sum;
    }
}

}  // namespace

Status FirProcess(FirFilter* filter, const float* src, float* dst, int count) {
    if (filter == nullptr) return Status::NullPointer;
    if (count < 0) return Status::BadLength;
    if (count == 0) return Status::Ok;
    if (src == nullptr || dst == nullptr) return Status::NullPointer;
    const int taps = filter->tapCount;
    const int history = taps - 1;
    float* line = filter->scratch;
    std::memcpy(line, filter->delayLine + 1, size_t(history) * sizeof(float));
    for (int done = 0; done < count;) {
        const int n = count - done < kBlock ? count - done : kBlock;
        std::memcpy(line + history, src + done, size_t(n) * sizeof(float));
        FilterBlock(filter->reversed, taps, line, dst + done, n);
        done += n;
        if (done == count) {
            // The newest tapCount inputs end the scratch line.
            std::memcpy(filter->delayLine, line + n - 1, size_t(taps) * sizeof(float));
        } else {
            std::memmove(line, line + n, size_t(history) * sizeof(float));
        }
    }
    return Status::Ok;
}

}  // namespace kx::dsp
