/*
 * Adds generated bass to a delayed copy of the input, the delay being matched to the bass
 * processor so that both arrive together. The frame does the channel mixing, the dry delay and the
 * rebuilds; the derived nodes pick the rates, make the processor and run it. Configure chooses the
 * rates, then the latency, then rebuilds through Reset. A block is copied through until that build
 * has succeeded. Level and cut-off live in the frame, so they outlast the processor that a rebuild
 * replaces.
 */
#include "VirtualBassNodes.h"

#include "PlanarMix.h"

#include <cstring>

namespace {

constexpr ULONG kBlock = 256;
constexpr float kFilterBankLevel = 5.0f;  // generator gain 0.5
constexpr LONG kFilterBankCutOff = 200;
constexpr float kBlockLevel = 1.0f;       // the enhancer's gain (a set level of 10)
constexpr LONG kBlockCutOff = 100;

BOOLEAN SplitRate(ULONG rate)
{
    return rate == 96000 || rate == 192000;
}

}  // namespace

// --- the shared frame ---------------------------------------------------------

CVirtualBassFrame::CVirtualBassFrame(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
    : CEffectNode(rate, block, inputs, outputs, gain), m_MixGain(kVirtualBassMixGain), m_Level(0.0f), m_CutOff(0),
      m_Mix(nullptr), m_DryLine{}, m_Ready(FALSE)
{
}

// Frees only the frame's own memory. The derived part is already gone by now, so each node's
// destructor has to call FreeProcessor itself.
CVirtualBassFrame::~CVirtualBassFrame()
{
    FreeFrame();
}

VOID CVirtualBassFrame::FreeFrame()
{
    EngineFree(m_Mix);
    m_Mix = nullptr;
    for (CDelayLine*& line : m_DryLine) {
        delete line;
        line = nullptr;
    }
}

LONG CVirtualBassFrame::Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block)
{
    SetChannels(inputs, outputs);
    m_RequestedBlock = block;
    m_ExternalRate = rate;
    // The delays below depend on the internal rate and block, so the rates must be chosen before
    // them.
    ChooseRates(rate);
    m_LatencyCapacity = m_SplitBand ? MaximumProcessorDelay() : 0;
    SetLatency(m_SplitBand ? ProcessorDelay() : 0);
    CEffectNode::Configure();
    Reset();
    return 1;
}

// A failed step returns with m_Ready FALSE and leaves what was built so far in place; the next
// Reset or the destructors free it.
VOID CVirtualBassFrame::Reset()
{
    FreeFrame();
    FreeProcessor();
    m_Ready = FALSE;
    if (PassesThrough() || !MakeProcessor())
        return;
    for (ULONG c = 0; c < m_Inputs; ++c) {
        m_DryLine[c] = new CDelayLine(ProcessorDelay(), m_InternalBlock, MaximumProcessorDelay());
        if (!m_DryLine[c] || !m_DryLine[c]->IsUsable())
            return;
    }
    m_Mix = EngineAllocArray<float>(2 * static_cast<SIZE_T>(m_InternalBlock));
    if (!m_Mix)
        return;
    ClearBuffers();
    ClearProcessor();
    m_Ready = TRUE;
}

VOID CVirtualBassFrame::FollowProcessorDelay()
{
    // Lines are null after a build that failed or was skipped, and a cut-off can still be set
    // then.
    for (CDelayLine* line : m_DryLine)
        if (line)
            line->SetDelay(ProcessorDelay());
    SetLatency(m_SplitBand ? ProcessorDelay() : 0);
}

VOID CVirtualBassFrame::ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    if (!m_Ready || n > m_InternalBlock) {
        PlanarCopyChannels(out, nOut, in, nIn, n);
        return;
    }
    // The bass is taken from in after out has been written, so the two must not share buffers, or
    // the processor would receive the delayed signal.
    for (ULONG c = 0; c < nIn; ++c) {
        m_DryLine[c]->Push(in[c], n);
        if (c < nOut)
            memcpy(out[c], m_DryLine[c]->Output(), n * sizeof(float));
    }
    // With 2 inputs and 6 outputs, four outputs remain for this call. The test keeps the unsigned
    // difference from wrapping when there are fewer outputs than inputs.
    PlanarCopyChannels(out + nIn, nOut > nIn ? nOut - nIn : 0, in, 0, n);
    const float* bass = nullptr;
    float gain = 1.0f;
    // Input counts of 3, 5 and 7 match no case: bass stays null and the block leaves with the
    // delayed dry signal alone.
    if (nIn == 1) {
        bass = RunProcessor(in[0], in[0], n);
    } else if (nIn == 2) {
        bass = RunProcessor(in[0], in[1], n);
    } else if (nIn == 4 || nIn == 6 || nIn == 8) {
        for (ULONG i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (ULONG c = 0; c < nIn; ++c)
                sum += in[c][i];
            // Four channels at 0.2 sum to 0.8 and give 0.4 here. The mix gain comes after the
            // processor and applies to this case only.
            m_Mix[i] = 0.5f * sum;
        }
        bass = RunProcessor(m_Mix, m_Mix, n);
        gain = m_MixGain;
    }
    if (!bass)
        return;
    // Only the front pair receives the bass (a mono block its one channel).
    const ULONG pair = nIn == 1 || nOut == 1 ? 1 : 2;
    for (ULONG c = 0; c < pair; ++c)
        for (ULONG i = 0; i < n; ++i)
            out[c][i] += gain * bass[i];
}

// --- the filter bank (mode 0) -----------------------------------------------------

CVirtualBassFilterBank::CVirtualBassFilterBank(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
    : CVirtualBassFrame(rate, block, inputs, outputs, gain), m_Generator(nullptr)
{
    // Configure is called here and not in the frame's constructor, where a virtual call cannot
    // reach this class yet. Level and cut-off are set first because the delay and the new
    // generator are taken from them.
    m_Level = kFilterBankLevel;
    m_CutOff = kFilterBankCutOff;
    Configure(rate, inputs, outputs, block);
}

CVirtualBassFilterBank::~CVirtualBassFilterBank()
{
    FreeProcessor();
}

VOID CVirtualBassFilterBank::ChooseRates(ULONG rate)
{
    m_InternalRate = rate == 8000 || rate == 16000     ? 32000
                     : rate == 11025 || rate == 22050 ? 44100
                     : SplitRate(rate)                 ? 48000
                                                       : rate;
    m_InternalBlock = kBlock;
    m_SplitBand = SplitRate(rate);
}

BOOLEAN CVirtualBassFilterBank::MakeProcessor()
{
    m_Generator = new CBassHarmonicGenerator(m_InternalRate, m_Gain);
    if (!m_Generator || !m_Generator->IsValid())
        return FALSE;
    // The new generator gets the stored settings, otherwise a rate change would lose them.
    m_Generator->SetCutOff(m_CutOff);
    m_Generator->SetLevel(m_Level);
    return TRUE;
}

VOID CVirtualBassFilterBank::FreeProcessor()
{
    delete m_Generator;
    m_Generator = nullptr;
}

VOID CVirtualBassFilterBank::ClearProcessor()
{
    m_Generator->Reset();
}

ULONG CVirtualBassFilterBank::ProcessorDelay() const
{
    return CBassHarmonicGenerator::DelayOf(m_InternalRate, m_CutOff);
}

ULONG CVirtualBassFilterBank::MaximumProcessorDelay() const
{
    return CBassHarmonicGenerator::LongestDelay(m_InternalRate);
}

VOID CVirtualBassFilterBank::SetLevel(float level)
{
    m_Level = level;
    if (m_Generator)
        m_Generator->SetLevel(level);
}

// A refused cut-off changes nothing. An accepted one goes to the generator, and then the dry lines
// and the latency follow, which keeps the dry signal aligned with the bass.
BOOLEAN CVirtualBassFilterBank::SetCutOff(LONG hz)
{
    if (!IsBassCutOff(hz))
        return FALSE;
    m_CutOff = hz;
    if (m_Generator)
        m_Generator->SetCutOff(hz);
    FollowProcessorDelay();
    return TRUE;
}

const float* CVirtualBassFilterBank::RunProcessor(const float* left, const float* right, ULONG n)
{
    // Passing the same pointer twice marks a mono signal. Two buffers with equal content still
    // take the stereo path.
    return left == right ? m_Generator->ProcessMono(left, n) : m_Generator->ProcessStereo(left, right, n);
}

// --- the block node (mode 1) --------------------------------------------------------

CVirtualBassBlock::CVirtualBassBlock(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
    : CVirtualBassFrame(rate, block, inputs, outputs, gain), m_Enhancer(nullptr)
{
    m_Level = kBlockLevel;
    m_CutOff = kBlockCutOff;
    Configure(rate, inputs, outputs, block);
}

CVirtualBassBlock::~CVirtualBassBlock()
{
    FreeProcessor();
}

VOID CVirtualBassBlock::ChooseRates(ULONG rate)
{
    ULONG hop = kBlock, window = 2 * kBlock, transform = 4 * kBlock;
    // The hop shrinks at low rates to keep its duration short: 64 samples at 8000 and 128 at 16000
    // are both 8 ms, where 256 samples at 8000 would last 32 ms. The window is two hops in each
    // case.
    if (rate == 8000 || rate == 11025) {
        hop = 64, window = 128, transform = 512;
    } else if (rate == 16000 || rate == 22050) {
        hop = 128, window = 256, transform = 512;
    }
    m_InternalRate = SplitRate(rate) ? 48000 : rate;
    m_InternalBlock = hop;
    m_WindowLength = window;
    m_TransformLength = transform;
    m_SplitBand = SplitRate(rate);
}

BOOLEAN CVirtualBassBlock::MakeProcessor()
{
    m_Enhancer = new CSpectralBassEnhancer(m_InternalRate, m_TransformLength, m_WindowLength, m_InternalBlock, m_Gain);
    if (!m_Enhancer || !m_Enhancer->IsValid())
        return FALSE;
    m_Enhancer->SetCutOff(m_CutOff);
    m_Enhancer->SetGain(m_Level);
    return TRUE;
}

VOID CVirtualBassBlock::FreeProcessor()
{
    delete m_Enhancer;
    m_Enhancer = nullptr;
}

VOID CVirtualBassBlock::ClearProcessor()
{
    m_Enhancer->Clear();
}

VOID CVirtualBassBlock::SetLevel(float level)
{
    // Stored already divided: a level of 5 is kept as 0.5, and Level returns that tenth, while the
    // filter bank keeps the level as given.
    m_Level = level / 10.0f;
    if (m_Enhancer)
        m_Enhancer->SetGain(m_Level);
}

BOOLEAN CVirtualBassBlock::SetCutOff(LONG hz)
{
    if (!IsBassCutOff(hz))
        return FALSE;
    m_CutOff = hz;
    if (m_Enhancer)
        m_Enhancer->SetCutOff(hz);
    // The dry lines need no update here, as this node's delay is its hop whatever the cut-off.
    return TRUE;
}

const float* CVirtualBassBlock::RunProcessor(const float* left, const float* right, ULONG n)
{
    return m_Enhancer->Process(left, right, n);
}
