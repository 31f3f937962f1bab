// CReverbProcessor: the time-domain reverb behind a reverb listener.
//
// The stereo send goes into two input rings of about one second; four
// early-reflection taps per side read the rings at jittered delays; four
// delay lines with a Householder feedback matrix, fed through four
// injection taps, form the late reverb and decay at the rate the decay time
// sets. All buffers come from Init; ProcessBlock allocates nothing.
#pragma once

#include "ReverbParameters.h"

#include <cstddef>

struct REVERB_TAP {
    ULONG Current;
    ULONG Target;
    float Level;
    LONG Active;
};

struct REVERB_LINE {
    float* Delay;   // line length floats
    float* Block;   // block length floats
    float EarlyLeft;
    float EarlyRight;
    float Injection;
    float Decay;
};

inline constexpr ULONG kReverbLines = 4;

class CEarlyReflections {
public:
    CEarlyReflections() = default;
    virtual ~CEarlyReflections() = default;
    CEarlyReflections(const CEarlyReflections&) = delete;
    CEarlyReflections& operator=(const CEarlyReflections&) = delete;

    // 0, or 5 when memory runs out (Free releases what was allocated).
    virtual LONG Init(ULONG sampleRate, LONG channelHint, ULONG blockFrames);
    virtual VOID Free();
    virtual VOID SetParameters(const REVERB_PARAMETER_BLOCK* block, ULONG* dirtyMask);
    virtual VOID Reset();

    ULONG SampleRate() const { return m_SampleRate; }
    ULONG BlockFrames() const { return m_BlockFrames; }
    ULONG RingLength() const { return m_RingLength; }
    ULONG LineLength() const { return m_LineLength; }

protected:
    static constexpr ULONG kReverbJitterSeed = 1;

    // The next value of this object's generator mapped to 1 +- 5 %.
    float Jitter() const;

    ULONG m_SampleRate = 0;
    LONG m_ChannelHint = 0;
    ULONG m_BlockFrames = 0;
    LONG m_LineCount = 0;
    LONG m_TailBlocks = 0;
    LONG m_TailCountdown = 0;
    ULONG m_RingLength = 0;
    ULONG m_LineLength = 0;
    ULONG m_WriteIndex = 0;
    float* m_Ring = nullptr;  // left ring, then right ring
    REVERB_TAP m_EarlyLeft[4] = {};
    REVERB_TAP m_EarlyRight[4] = {};
    REVERB_TAP m_Injection[4] = {};
    ULONG m_LineRead[kReverbLines] = {};
    ULONG m_LineWrite = 0;
    // The jitter's generator (15-bit linear congruential), restarted by
    // Init so that every instance at a rate places its taps alike.
    mutable ULONG m_JitterState = kReverbJitterSeed;
    // Loop lengths before the pass-loss scaling, and that scale.
    LONG m_BaseLength[kReverbLines] = {};
    double m_LoopScale = 0.0;
    float m_MatrixDiagonal = 0.0f;
    float m_MatrixOther = 0.0f;
    REVERB_LINE* m_Lines = nullptr;
    REVERB_PARAMETER_BLOCK m_Block = {};
};

class CReverbProcessor : public CEarlyReflections {
public:
    LONG Init(ULONG sampleRate, LONG channelHint, ULONG blockFrames) override;
    VOID Free() override;
    VOID SetParameters(const REVERB_PARAMETER_BLOCK* block, ULONG* dirtyMask) override;
    VOID Reset() override;
    virtual ULONG WriteInput(const float* left, const float* right, LONG hasInput);
    virtual VOID MixLines();
    virtual ULONG DecayLines();
    virtual VOID ReadLines();
    virtual VOID RenderStereo(float* outLeft, float* outRight);
    virtual VOID RenderQuad(float* out0, float* out1, float* out2, float* out3, LONG accumulate);

    // One block: 1 while the tail runs, else 0.
    static LONG ProcessBlock(CReverbProcessor* processor, const float* left, const float* right, LONG hasInput,
                             float* out0, float* out1, float* out2, float* out3, LONG accumulate);

    // Read-outs for tests and the owner.
    LONG TailBlocks() const { return m_TailBlocks; }
    LONG TailCountdown() const { return m_TailCountdown; }
    ULONG LineRead(ULONG line) const { return line < kReverbLines ? m_LineRead[line] : 0; }
    ULONG LineWrite() const { return m_LineWrite; }
    const REVERB_TAP& EarlyLeft(ULONG i) const { return m_EarlyLeft[i & 3]; }
    const REVERB_TAP& InjectionTap(ULONG i) const { return m_Injection[i & 3]; }
    const REVERB_LINE* Line(ULONG i) const { return m_Lines && i < kReverbLines ? &m_Lines[i] : nullptr; }
    ULONG WriteIndex() const { return m_WriteIndex; }

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p) noexcept;

private:
    // out (+)= gain x ring[index .. index + B) read circularly.
    VOID TapRing(float* out, const float* ring, ULONG index, float gain, bool add) const;
    ULONG TapPosition(ULONG tapUnits, float pre) const;
};
