// Reverb processor: input rings, early taps and the four-line feedback
// delay network.
#include "ReverbProcessor.h"

#include "EngineAlloc.h"
#include "dsp/Vector.h"
#include "nt/ntddk.h"

#include <cmath>
#include <cstring>

namespace {

// Early-reflection taps in 1/11025 s, left and right.
constexpr ULONG kTapLeft[4] = {37, 70, 131, 175};
constexpr ULONG kTapRight[4] = {41, 83, 109, 146};
constexpr float kLineFactor[kReverbLines] = {0.477f, 0.891f, 0.153f, 0.633f};
constexpr float kSpeedOfSound = 330.0f;
constexpr float kDenormalGuard = 1e-12f;
constexpr double kMaxPassLossDb = 10.0;

}  // namespace

void* CReverbProcessor::operator new(std::size_t bytes) noexcept { return EngineAlloc(bytes); }
void CReverbProcessor::operator delete(void* p) noexcept { EngineFree(p); }

float CEarlyReflections::Jitter() const
{
    m_JitterState = m_JitterState * 214013u + 2531011u;
    const ULONG r = (m_JitterState >> 16) & 0x7FFF;
    return 1.0f + 0.05f * (2.0f * static_cast<float>(r) - 32767.0f) / 32767.0f;
}

LONG CEarlyReflections::Init(ULONG sampleRate, LONG channelHint, ULONG blockFrames)
{
    m_SampleRate = sampleRate;
    m_ChannelHint = channelHint;
    m_BlockFrames = blockFrames;
    m_LineCount = kReverbLines;
    const ULONG blocks = blockFrames ? sampleRate / blockFrames : 0;
    m_RingLength = blockFrames * blocks;
    m_LineLength = m_RingLength;
    m_LineWrite = 0;
    m_JitterState = kReverbJitterSeed;
    return 0;
}

VOID CEarlyReflections::Free() { Reset(); }

VOID CEarlyReflections::SetParameters(const REVERB_PARAMETER_BLOCK* block, ULONG*)
{
    if (block)
        m_Block = *block;
}

VOID CEarlyReflections::Reset()
{
    std::memset(m_EarlyLeft, 0, sizeof(m_EarlyLeft));
    std::memset(m_EarlyRight, 0, sizeof(m_EarlyRight));
    std::memset(m_Injection, 0, sizeof(m_Injection));
    std::memset(m_LineRead, 0, sizeof(m_LineRead));
    std::memset(m_BaseLength, 0, sizeof(m_BaseLength));
    m_LoopScale = 0.0;
    m_LineWrite = 0;
    m_WriteIndex = 0;
    m_TailBlocks = 0;
    m_TailCountdown = 0;
    m_Ring = nullptr;
    m_Lines = nullptr;
}

LONG CReverbProcessor::Init(ULONG sampleRate, LONG channelHint, ULONG blockFrames)
{
    if (sampleRate == 0 || blockFrames == 0 || blockFrames > sampleRate)
        return 5;
    CEarlyReflections::Init(sampleRate, channelHint, blockFrames);
    m_Ring = EngineAllocArray<float>(2 * static_cast<SIZE_T>(m_RingLength));
    if (!m_Ring)
        return 5;
    std::memset(m_Ring, 0, 2 * static_cast<SIZE_T>(m_RingLength) * sizeof(float));
    m_Lines = EngineAllocArray<REVERB_LINE>(kReverbLines);
    if (!m_Lines)
        return 5;
    std::memset(m_Lines, 0, kReverbLines * sizeof(REVERB_LINE));
    for (ULONG i = 0; i < kReverbLines; ++i) {
        m_Lines[i].Delay = EngineAllocArray<float>(m_LineLength);
        m_Lines[i].Block = EngineAllocArray<float>(m_BlockFrames);
        if (!m_Lines[i].Delay || !m_Lines[i].Block)
            return 5;
        std::memset(m_Lines[i].Delay, 0, m_LineLength * sizeof(float));
        std::memset(m_Lines[i].Block, 0, m_BlockFrames * sizeof(float));
    }
    return 0;
}

VOID CReverbProcessor::Free()
{
    if (m_Lines) {
        for (ULONG i = 0; i < kReverbLines; ++i) {
            EngineFree(m_Lines[i].Delay);
            EngineFree(m_Lines[i].Block);
        }
        EngineFree(m_Lines);
    }
    EngineFree(m_Ring);
    Reset();
}

VOID CReverbProcessor::Reset() { CEarlyReflections::Reset(); }

ULONG CReverbProcessor::TapPosition(ULONG tapUnits, float pre) const
{
    const ULONG L = m_RingLength;
    const float jitter = Jitter();
    const ULONG tap = static_cast<ULONG>(static_cast<float>(m_SampleRate / 11025) * static_cast<float>(tapUnits) * jitter);
    ULONG back = tap + static_cast<ULONG>(pre);
    back %= L;  // a delay beyond the ring wraps instead of underflowing
    ULONG position = m_WriteIndex + L - back;
    if (position >= L)
        position -= L;
    return position & ~15u;
}

VOID CReverbProcessor::SetParameters(const REVERB_PARAMETER_BLOCK* block, ULONG* dirtyMask)
{
    if (!block || !dirtyMask || !m_Lines || !m_Ring)
        return;
    CEarlyReflections::SetParameters(block, dirtyMask);
    const REVERB_PARAMETER_BLOCK& w = m_Block;
    ULONG mask = *dirtyMask;
    const float rate = static_cast<float>(m_SampleRate);
    const ULONG L = m_RingLength;
    const ULONG B = m_BlockFrames;

    if (mask & kReverbDirtyRoomAgain)
        mask = (mask & ~kReverbDirtyRoomAgain) | kReverbDirtyRoom;
    mask &= ~kReverbDirtyRolloff;

    if (mask & 0x18) {
        const float t = w.DecayTime * (w.DecayHFRatio > 1.0f ? w.DecayHFRatio : 1.0f);
        LONG blocks = ReverbNearest(static_cast<double>(t) * 1.25 * rate / B);
        m_TailBlocks = blocks < 0 ? 0 : blocks;
        if (m_TailCountdown)
            m_TailCountdown = m_TailBlocks;
    }
    if (mask & kReverbDirtyReflectionsDelay) {
        const float pre = rate * w.ReflectionsDelay;
        for (ULONG i = 0; i < 4; ++i) {
            m_EarlyLeft[i].Current = m_EarlyLeft[i].Target = TapPosition(kTapLeft[i], pre);
            m_EarlyLeft[i].Active = 1;
            m_EarlyRight[i].Current = m_EarlyRight[i].Target = TapPosition(kTapRight[i], pre);
            m_EarlyRight[i].Active = 1;
        }
        mask = (mask & ~kReverbDirtyReflectionsDelay) | kReverbDirtyReverbDelay;
    }
    if (mask & kReverbDirtyReverbDelay) {
        const float pre = (w.ReverbDelay + w.ReflectionsDelay) * rate;
        for (ULONG i = 0; i < 4; ++i) {
            m_Injection[i].Current = m_Injection[i].Target = TapPosition(kTapLeft[i], pre);
            m_Injection[i].Level = 1.0f;
            m_Injection[i].Active = 1;
        }
        mask &= ~kReverbDirtyReverbDelay;
    }
    // A decay change may shorten the loops (below), so it places them again.
    if (mask & (0xCC00 | kReverbDirtyDecayTime)) {
        const bool sizeChanged = (mask & 0xCC00) != 0;
        if (sizeChanged) {
            for (ULONG i = 0; i < kReverbLines; ++i) {
                const float h = (1.0f + kLineFactor[i] * Jitter() * w.Diffusion) * rate;
                const float path = w.Size < 2.5f ? (w.Size + 1.0f) * 5.0f : w.Size + 15.0f;
                m_BaseLength[i] = ReverbNearest(static_cast<double>(path) / kSpeedOfSound * h);
            }
        }
        LONG longestLoop = 0;
        for (LONG length : m_BaseLength)
            longestLoop = length > longestLoop ? length : longestLoop;
        // A pass through a line loses 60 dB x loop / decay time. Loops long
        // against the decay leave a tail of a few separate echoes whose
        // energy falls in steps rather than along the decay; every line is
        // scaled alike (their ratios kept) so that no pass loses more than
        // kMaxPassLossDb.
        const float decay = w.DecayTime > 0.1f ? w.DecayTime : 0.1f;
        // The loop is the line's delay, the block of latency and up to 7
        // samples of read-index alignment.
        const double maxLoop = static_cast<double>(decay) * rate * kMaxPassLossDb / 60.0 - B - 8;
        const double scale = longestLoop > maxLoop && maxLoop > 0 ? maxLoop / longestLoop : 1.0;
        // A decay change alone moves the lines only when their scale changes.
        const bool place = (sizeChanged || scale != m_LoopScale) && longestLoop > 0;
        m_LoopScale = scale;
        for (ULONG i = 0; i < kReverbLines && place; ++i) {
            LONG length = ReverbNearest(m_BaseLength[i] * scale);
            // The loop must fit the line with a block to spare.
            const LONG longest = static_cast<LONG>(L - 2 * B);
            if (length > longest)
                length = longest;
            if (length < 8)
                length = 8;
            LONG read = static_cast<LONG>(m_LineWrite) - length;
            if (read < 0)
                read += static_cast<LONG>(L);
            m_LineRead[i] = static_cast<ULONG>(read) & ~7u;
        }
        mask &= ~kReverbDirtyDiffusion;
        mask |= kReverbDirtySize;  // the decay gains follow the new lengths
    }
    if (mask & kReverbDirtyMatrix) {
        m_MatrixDiagonal = 2.0f / kReverbLines - 1.0f;
        m_MatrixOther = 2.0f / kReverbLines;
    }
    if (mask & 0x41) {
        const float g = std::pow(10.0f, static_cast<float>(w.Reflections + w.Room) / 2000.0f);
        for (ULONG j = 0; j < kReverbLines; ++j) {
            const float u = Jitter() - 1.0f;
            float eL = (u + 1.0f) * g * (1.0f - (static_cast<float>(kTapLeft[j]) - 37.0f) * 0.5f / 138.0f);
            if (!(u > 0.0f))
                eL = -eL;
            const float v = Jitter() - 1.0f;
            float eR = (v + 1.0f) * g * (1.0f - (static_cast<float>(kTapRight[j]) - 41.0f) * 0.5f / 105.0f);
            if (v > 0.0f)
                eR = -eR;
            m_Lines[j].EarlyLeft = eL;
            m_Lines[j].EarlyRight = eR;
        }
        mask &= ~kReverbDirtyReflections;
    }
    if (mask & 0x101) {
        const float g = std::pow(10.0f, static_cast<float>(w.Reverb + w.Room) / 2000.0f);
        for (ULONG j = 0; j < kReverbLines; ++j)
            m_Lines[j].Injection = (j & 1) ? -g : g;
        mask &= ~0x101u;
    }
    if (mask & 0x408) {
        const float decayTime = w.DecayTime > 0.0f ? w.DecayTime : 0.1f;
        for (ULONG j = 0; j < kReverbLines; ++j) {
            const ULONG delay = (m_LineWrite + L - m_LineRead[j]) % L + B;
            m_Lines[j].Decay = std::pow(10.0f, -3.0f * static_cast<float>(delay) / rate / decayTime);
        }
        mask &= ~0x408u;
    }
    // The remaining words are carried in m_Block; nothing further uses them.
    mask = 0;
    *dirtyMask = mask;
}

VOID CReverbProcessor::TapRing(float* out, const float* ring, ULONG index, float gain, bool add) const
{
    const ULONG L = m_RingLength;
    ULONG done = 0;
    while (done < m_BlockFrames) {
        ULONG run = m_BlockFrames - done;
        if (run > L - index)
            run = L - index;
        const float* s = ring + index;
        float* o = out + done;
        if (add)
            kx::dsp::AddProductConst(s, gain, o, static_cast<int>(run));
        else
            kx::dsp::MultiplyConst(s, gain, o, static_cast<int>(run));
        done += run;
        index += run;
        if (index >= L)
            index = 0;
    }
}

ULONG CReverbProcessor::WriteInput(const float* left, const float* right, LONG hasInput)
{
    const ULONG B = m_BlockFrames;
    float* ringLeft = m_Ring + m_WriteIndex;
    float* ringRight = m_Ring + m_RingLength + m_WriteIndex;
    if (hasInput && left && right) {
        std::memcpy(ringLeft, left, B * sizeof(float));
        std::memcpy(ringRight, right, B * sizeof(float));
        m_TailCountdown = m_TailBlocks;
    } else {
        if (m_TailCountdown)
            --m_TailCountdown;
        std::memset(ringLeft, 0, B * sizeof(float));
        std::memset(ringRight, 0, B * sizeof(float));
    }
    kx::dsp::AddConst(ringLeft, kDenormalGuard, ringLeft, static_cast<int>(B));
    kx::dsp::AddConst(ringRight, kDenormalGuard, ringRight, static_cast<int>(B));
    m_WriteIndex += B;
    if (m_WriteIndex >= m_RingLength)
        m_WriteIndex = 0;
    return m_WriteIndex;
}

VOID CReverbProcessor::MixLines()
{
    const ULONG B = m_BlockFrames;
    const ULONG L = m_RingLength;
    const float* ringLeft = m_Ring;
    const float* ringRight = m_Ring + L;
    for (ULONG j = 0; j < kReverbLines; ++j) {
        TapRing(m_Lines[j].Block, ringLeft, m_Injection[j].Current, m_Lines[j].Injection, true);
        TapRing(m_Lines[j].Block, ringRight, m_Injection[j].Current, m_Lines[j].Injection, true);
        m_Injection[j].Current = (m_Injection[j].Current + B) % L;
    }
    // Householder: y_k = a x_k + b sum_{l != k} x_l = (a - b) x_k + b sum x.
    const float a = m_MatrixDiagonal;
    const float b = m_MatrixOther;
    const float* b0 = m_Lines[0].Block;
    const float* b1 = m_Lines[1].Block;
    const float* b2 = m_Lines[2].Block;
    const float* b3 = m_Lines[3].Block;
    float* d0 = m_Lines[0].Delay + m_LineWrite;
    float* d1 = m_Lines[1].Delay + m_LineWrite;
    float* d2 = m_Lines[2].Delay + m_LineWrite;
    float* d3 = m_Lines[3].Delay + m_LineWrite;
    const float ab = a - b;
    for (ULONG i = 0; i < B; ++i) {
        const float sum = b * (b0[i] + b1[i] + b2[i] + b3[i]);
        d0[i] = ab * b0[i] + sum;
        d1[i] = ab * b1[i] + sum;
        d2[i] = ab * b2[i] + sum;
        d3[i] = ab * b3[i] + sum;
    }
}

ULONG CReverbProcessor::DecayLines()
{
    const ULONG B = m_BlockFrames;
    for (ULONG j = 0; j < kReverbLines; ++j) {
        float* d = m_Lines[j].Delay + m_LineWrite;
        kx::dsp::MultiplyConst(d, m_Lines[j].Decay, d, static_cast<int>(B));
    }
    m_LineWrite += B;
    if (m_LineWrite >= m_LineLength)
        m_LineWrite = 0;
    return m_LineWrite;
}

VOID CReverbProcessor::ReadLines()
{
    for (ULONG j = 0; j < kReverbLines; ++j) {
        TapRing(m_Lines[j].Block, m_Lines[j].Delay, m_LineRead[j], 1.0f, false);
        m_LineRead[j] = (m_LineRead[j] + m_BlockFrames) % m_LineLength;
    }
}

VOID CReverbProcessor::RenderStereo(float* outLeft, float* outRight)
{
    const ULONG B = m_BlockFrames;
    if (!m_TailCountdown) {
        std::memset(outLeft, 0, B * sizeof(float));
        std::memset(outRight, 0, B * sizeof(float));
        return;
    }
    const float* ringLeft = m_Ring;
    const float* ringRight = m_Ring + m_RingLength;
    for (ULONG j = 0; j < 4; ++j) {
        TapRing(outLeft, ringLeft, m_EarlyLeft[j].Current, m_Lines[j].EarlyLeft, j != 0);
        TapRing(outRight, ringRight, m_EarlyRight[j].Current, m_Lines[j].EarlyRight, j != 0);
    }
    for (ULONG i = 0; i < B; ++i) {
        outLeft[i] += m_Lines[0].Block[i] + m_Lines[1].Block[i];
        outRight[i] += m_Lines[2].Block[i] + m_Lines[3].Block[i];
    }
}

VOID CReverbProcessor::RenderQuad(float* out0, float* out1, float* out2, float* out3, LONG accumulate)
{
    const ULONG B = m_BlockFrames;
    if (!m_TailCountdown) {
        if (!accumulate) {
            std::memset(out0, 0, B * sizeof(float));
            std::memset(out1, 0, B * sizeof(float));
            std::memset(out2, 0, B * sizeof(float));
            std::memset(out3, 0, B * sizeof(float));
        }
        return;
    }
    const float* ringLeft = m_Ring;
    const float* ringRight = m_Ring + m_RingLength;
    const bool add = accumulate != 0;
    TapRing(out0, ringLeft, m_EarlyLeft[0].Current, m_Lines[0].EarlyLeft, add);
    TapRing(out1, ringRight, m_EarlyRight[0].Current, m_Lines[0].EarlyRight, add);
    TapRing(out2, ringLeft, m_EarlyLeft[2].Current, m_Lines[2].EarlyLeft, add);
    TapRing(out3, ringRight, m_EarlyRight[2].Current, m_Lines[2].EarlyRight, add);
    TapRing(out0, ringLeft, m_EarlyLeft[1].Current, m_Lines[1].EarlyLeft, true);
    TapRing(out1, ringRight, m_EarlyRight[1].Current, m_Lines[1].EarlyRight, true);
    TapRing(out2, ringLeft, m_EarlyLeft[3].Current, m_Lines[3].EarlyLeft, true);
    TapRing(out3, ringRight, m_EarlyRight[3].Current, m_Lines[3].EarlyRight, true);
    const float* b0 = m_Lines[0].Block;
    const float* b1 = m_Lines[1].Block;
    const float* b2 = m_Lines[2].Block;
    const float* b3 = m_Lines[3].Block;
    const int n = static_cast<int>(B);
    kx::dsp::Add(out0, b0, out0, n);
    kx::dsp::Add(out2, b1, out2, n);
    kx::dsp::Add(out3, b2, out3, n);
    kx::dsp::Add(out1, b3, out1, n);
}

LONG CReverbProcessor::ProcessBlock(CReverbProcessor* processor, const float* left, const float* right,
                                    LONG hasInput, float* out0, float* out1, float* out2, float* out3,
                                    LONG accumulate)
{
    if (!processor || !processor->m_Lines || !processor->m_Ring)
        return 0;
    processor->WriteInput(left, right, hasInput);
    if (processor->m_TailCountdown) {
        processor->MixLines();
        processor->DecayLines();
    }
    processor->RenderQuad(out0, out1, out2, out3, accumulate);
    const ULONG B = processor->m_BlockFrames;
    const ULONG L = processor->m_RingLength;
    if (processor->m_TailCountdown) {
        processor->ReadLines();
    } else {
        // Silent blocks keep the injection taps in step with the ring.
        for (ULONG i = 0; i < 4; ++i)
            processor->m_Injection[i].Current = (processor->m_Injection[i].Current + B) % L;
    }
    for (ULONG i = 0; i < 4; ++i) {
        processor->m_EarlyLeft[i].Current = (processor->m_EarlyLeft[i].Current + B) % L;
        processor->m_EarlyRight[i].Current = (processor->m_EarlyRight[i].Current + B) % L;
    }
    return processor->m_TailCountdown != 0;
}
