// CMicBlockQueue: the 128-frame blocks the microphone objects process.
// Captured frames go into the input blocks at the block position while the
// output blocks' frames at that position come back in their place; each
// time the input blocks fill, the owner's block step runs on them in place
// and they become the output blocks. So the output lags the input by
// exactly one block and the first block comes out silent.
//
// 16-bit blocks serve interleaved 16-bit frames and the upper halves of
// 32-bit frames (the output goes back shifted up by 16); float blocks serve
// planar float channels. Allocate sets up the memory; the rest never
// allocates.
#pragma once

#include "EngineAlloc.h"

#include <cstring>

inline constexpr ULONG kMicBlockFrames = 128;

class CMicBlockQueue {
public:
    CMicBlockQueue() = default;
    ~CMicBlockQueue() { Free(); }
    CMicBlockQueue(const CMicBlockQueue&) = delete;
    CMicBlockQueue& operator=(const CMicBlockQueue&) = delete;

    // Cleared blocks, position 0; FALSE without memory.
    BOOLEAN Allocate();
    VOID Free();
    BOOLEAN IsAllocated() const { return m_Memory != nullptr; }

    SHORT* Input16(ULONG channel) const { return m_Blocks->Input16[channel & 1]; }
    float* InputFloat(ULONG channel) const { return m_Blocks->InputFloat[channel & 1]; }

    // Interleaved stereo of 16-bit (shift 0) or 32-bit (shift 16) samples.
    template <typename Sample, typename Step>
    VOID Interleaved(Sample* frames, ULONG count, ULONG shift, Step&& step);
    // Planar float stereo.
    template <typename Step>
    VOID Planar(float* left, float* right, ULONG count, Step&& step);

private:
    struct BLOCKS {
        SHORT Input16[2][kMicBlockFrames];
        SHORT Output16[2][kMicBlockFrames];
        float InputFloat[2][kMicBlockFrames];
        float OutputFloat[2][kMicBlockFrames];
    };
    PVOID m_Memory = nullptr;
    BLOCKS* m_Blocks = nullptr;
    ULONG m_Position = 0;
};

template <typename Sample, typename Step>
VOID CMicBlockQueue::Interleaved(Sample* frames, ULONG count, ULONG shift, Step&& step)
{
    BLOCKS& b = *m_Blocks;
    for (ULONG done = 0; done < count;) {
        const ULONG room = kMicBlockFrames - m_Position;
        const ULONG n = count - done < room ? count - done : room;
        Sample* f = frames + 2 * static_cast<SIZE_T>(done);
        for (ULONG i = 0; i < n; ++i) {
            const ULONG at = m_Position + i;
            b.Input16[0][at] = static_cast<SHORT>(static_cast<LONG>(f[2 * i]) >> shift);
            b.Input16[1][at] = static_cast<SHORT>(static_cast<LONG>(f[2 * i + 1]) >> shift);
            f[2 * i] = static_cast<Sample>(static_cast<ULONG>(static_cast<LONG>(b.Output16[0][at])) << shift);
            f[2 * i + 1] = static_cast<Sample>(static_cast<ULONG>(static_cast<LONG>(b.Output16[1][at])) << shift);
        }
        done += n;
        m_Position += n;
        if (m_Position == kMicBlockFrames) {
            m_Position = 0;
            step();
            memcpy(b.Output16, b.Input16, sizeof(b.Output16));
        }
    }
}

template <typename Step>
VOID CMicBlockQueue::Planar(float* left, float* right, ULONG count, Step&& step)
{
    BLOCKS& b = *m_Blocks;
    for (ULONG done = 0; done < count;) {
        const ULONG room = kMicBlockFrames - m_Position;
        const ULONG n = count - done < room ? count - done : room;
        for (ULONG i = 0; i < n; ++i) {
            const ULONG at = m_Position + i;
            b.InputFloat[0][at] = left[done + i];
            b.InputFloat[1][at] = right[done + i];
            left[done + i] = b.OutputFloat[0][at];
            right[done + i] = b.OutputFloat[1][at];
        }
        done += n;
        m_Position += n;
        if (m_Position == kMicBlockFrames) {
            m_Position = 0;
            step();
            memcpy(b.OutputFloat, b.InputFloat, sizeof(b.OutputFloat));
        }
    }
}
