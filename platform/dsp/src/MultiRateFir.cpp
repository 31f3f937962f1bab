// Multi-rate FIR as a polyphase filter.
//
// Output i reads v[j], j = i*D + downPhase. With r = (j - upPhase) mod U and
// b = floor((j - upPhase) / U), only the taps r, r + U, r + 2U, ... meet
// non-zero samples of the spread input, and they meet x[b], x[b-1], ...; so
// each output is one dot product of phase r's sub-filter (stored reversed)
// with the inputs x[b - L_r + 1 .. b].
#include <cstring>

#include "Clones.h"
#include "FirKernels.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"

namespace kx::dsp {

namespace {
constexpr int kBlock = 1024;  // inputs per scratch fill
}

struct MultiRateFir {
    int up;
    int upPhase;
    int down;
    int downPhase;
    int history;          // longest sub-filter: inputs kept before each block
    int64_t consumed;     // inputs taken so far
    int64_t produced;     // outputs written so far
    int* phaseLength;     // [up]
    float** phaseTaps;    // [up], reversed sub-filters
    float* line;          // history + kBlock inputs
};

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Outputs whose inputs all lie below `inputs`.
int64_t ReadyOutputs(const MultiRateFir* f, int64_t inputs) {
    int64_t ready = CeilDiv(inputs * f->up - f->downPhase + f->upPhase, f->down);
    return ready < 0 ? 0 : ready;
}

}  // namespace

Status CreateMultiRateFir(const float* taps, int tapCount, int upFactor, int upPhase,
                          int downFactor, int downPhase, MultiRateFir** filter) {
    if (filter == nullptr) return Status::NullPointer;
    *filter = nullptr;
    if (taps == nullptr) return Status::NullPointer;
    if (tapCount < 1 || tapCount > kFirMaxTaps) return Status::BadLength;
    if (upFactor < 1 || upFactor > kFirMaxFactor || downFactor < 1 || downFactor > kFirMaxFactor ||
        upPhase < 0 || upPhase >= upFactor || downPhase < 0 || downPhase >= downFactor) {
        return Status::BadArgument;
    }
    const int history = (tapCount + upFactor - 1) / upFactor;
    size_t header = (sizeof(MultiRateFir) + kAlignment - 1) & ~(kAlignment - 1);
    size_t tables = size_t(upFactor) * (sizeof(int) + sizeof(float*));
    tables = (tables + kAlignment - 1) & ~(kAlignment - 1);
    size_t floats = size_t(tapCount) + size_t(upFactor) * 8 + size_t(history) + kBlock;
    void* block = Malloc(header + tables + floats * sizeof(float));
    if (block == nullptr) return Status::NoMemory;
    char* p = static_cast<char*>(block);
    MultiRateFir* f = reinterpret_cast<MultiRateFir*>(p);
    f->up = upFactor;
    f->upPhase = upPhase;
    f->down = downFactor;
    f->downPhase = downPhase;
    f->history = history;
    f->phaseTaps = reinterpret_cast<float**>(p + header);
    f->phaseLength = reinterpret_cast<int*>(p + header + size_t(upFactor) * sizeof(float*));
    float* next = reinterpret_cast<float*>(p + header + tables);
    for (int r = 0; r < upFactor; ++r) {
        int length = r < tapCount ? (tapCount - r + upFactor - 1) / upFactor : 0;
        f->phaseLength[r] = length;
        f->phaseTaps[r] = next;
        for (int t = 0; t < length; ++t) next[t] = taps[r + size_t(upFactor) * (length - 1 - t)];
        next += (length + 7) & ~7;
    }
    f->line = next;
    MultiRateFirReset(f);
    *filter = f;
    return Status::Ok;
}

void DestroyMultiRateFir(MultiRateFir* filter) { Free(filter); }

void MultiRateFirReset(MultiRateFir* filter) {
    if (filter == nullptr) return;
    filter->consumed = 0;
    filter->produced = 0;
    std::memset(filter->line, 0, size_t(filter->history) * sizeof(float));
}

int64_t MultiRateFirOutputCount(const MultiRateFir* filter, int64_t inputCount) {
    if (filter == nullptr || inputCount < 0) return 0;
    return ReadyOutputs(filter, filter->consumed + inputCount) - filter->produced;
}

KX_VECTOR_CLONES Status MultiRateFirProcess(MultiRateFir* filter, const float* src, int inputCount, float* dst,
                           int dstCapacity, int* produced) {
    if (produced != nullptr) *produced = 0;
    if (filter == nullptr) return Status::NullPointer;
    if (inputCount < 0 || dstCapacity < 0) return Status::BadLength;
    const int64_t total = MultiRateFirOutputCount(filter, inputCount);
    if (total > dstCapacity) return Status::BadLength;
    if ((inputCount > 0 && src == nullptr) || (total > 0 && dst == nullptr)) {
        return Status::NullPointer;
    }
    MultiRateFir* f = filter;
    const int h = f->history;
    int written = 0;
    int done = 0;
    do {
        const int n = inputCount - done < kBlock ? inputCount - done : kBlock;
        if (n > 0) std::memcpy(f->line + h, src + done, size_t(n) * sizeof(float));
        // line[k] holds input (consumed - h + k).
        const int64_t base = f->consumed - h;
        const int64_t end = ReadyOutputs(f, f->consumed + n);
        for (int64_t i = f->produced; i < end; ++i) {
            int64_t j = i * f->down + f->downPhase - f->upPhase;
            int64_t b = FloorDiv(j, f->up);
            int r = int(j - b * f->up);
            int length = f->phaseLength[r];
            dst[written++] = detail::Dot(f->phaseTaps[r], f->line + (b - length + 1 - base), length);
        }
        f->produced = end;
        f->consumed += n;
        std::memmove(f->line, f->line + n, size_t(h) * sizeof(float));
        done += n;
    } while (done < inputCount);
    if (produced != nullptr) *produced = written;
    return Status::Ok;
}

}  // namespace kx::dsp
