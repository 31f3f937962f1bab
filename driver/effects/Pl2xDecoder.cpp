/*
 * Turns a stereo pair into surround channels by running CPl2xCore over short runs and writing the
 * result to the caller's float buffers. The setters store clamped values, and each run packs them
 * into the core's configuration and switch words, so a change takes hold at the next run. Process
 * loads m_Work, lets the core overwrite it in place, then either mixes it into sides and backs or
 * sends it through the delay lines and the high-pass. Without the delay memory from Init, a
 * non-add Process returns with the outputs untouched.
 */
#include "Pl2xDecoder.h"

#include "ChainStages.h"
#include "EngineParameters.h"

#include <cstring>

namespace {

constexpr double kInputScale = 1.0 / 32768.0;
constexpr double kCrossoverHz = 80.0;
constexpr ULONG kMinimumRate = 8000;
constexpr ULONG kMaximumRate = 192000;
constexpr ULONG kSideLines = 0;  // delay lines 0, 1: Ls, Rs; 2, 3: Lb, Rb
constexpr ULONG kBackLines = 2;

// Side and back delays of the modes that write the outputs (ms).
struct MODE_DELAYS {
    ULONG Mode;
    ULONG SideMs;
    ULONG BackMs;
};
// Mode 3 gives the sides 10 ms and the backs 20 ms, which is 480 and 960 frames at 48 kHz. No
// entry may exceed kPl2xLongestDelayMs, since Init sizes the lines from it.
constexpr MODE_DELAYS kModeDelays[] = {{2, 0, 10}, {3, 10, 20}, {7, 10, 0}};

}  // namespace

CPl2xDecoder::CPl2xDecoder(CEngineParameters* params)
    : m_Params(params), m_OutputCode(9), m_Add(FALSE), m_Rate(48000), m_ContextChannels(8), m_Enable(0), m_Mode(3),
      m_Dimension(7), m_CentreWidth(3), m_Panorama(0), m_Layout{}, m_RateCode(kPl2xRate48000), m_OutputGain(1.0),
      m_Work{}, m_DelayMemory(nullptr), m_DelayLine{}, m_DelayCapacity(0), m_HighPass{}, m_CrossoverState(nullptr),
      m_CrossoverCount(0)
{
}

ULONG CreatePl2xDecoder(CEngineParameters* params, IPl2xDecoderStage** decoder)
{
    if (decoder)
        *decoder = new CPl2xDecoder(params);
    return 1;
}

// Restores the defaults, so earlier settings have to be sent again afterwards. A rate out of range
// returns 0 before anything is allocated; an add node returns 1 without delay or crossover memory,
// because its path in Process uses neither.
ULONG CPl2xDecoder::Init(ULONG outputCode, BOOLEAN add, ULONG rate, ULONG contextChannels)
{
    FreeBuffers();
    m_Core.Reset();
    m_OutputCode = outputCode & 0xF;
    m_Add = add;
    m_Rate = rate;
    m_ContextChannels = contextChannels;
    // Each rate other than 44100 takes the 48 kHz code, while the delays and the high-pass still
    // follow the real rate.
    m_RateCode = rate == 44100 ? kPl2xRate44100 : kPl2xRate48000;
    m_OutputGain = 1.0;
    m_Enable = 0;
    m_Mode = 3;
    m_Dimension = 7;
    m_CentreWidth = 3;
    m_Panorama = 0;
    memset(&m_Layout, 0, sizeof(m_Layout));
    memset(m_Work, 0, sizeof(m_Work));
    if (rate < kMinimumRate || rate > kMaximumRate)
        return 0;
    if (add)
        return 1;
    // 20 ms at the node's rate plus one run.
    m_DelayCapacity = kPl2xLongestDelayMs * rate / 1000 + kPl2xRunFrames;
    m_DelayMemory = EngineAllocArray<double>(static_cast<SIZE_T>(m_DelayCapacity) * 4);
    m_CrossoverCount = 4;
    m_CrossoverState = EngineAllocArray<BIQUAD_STATE>(m_CrossoverCount * 2);
    if (!m_DelayMemory || !m_CrossoverState)
        return 0;
    for (ULONG line = 0; line < 4; ++line)
        m_DelayLine[line] = m_DelayMemory + static_cast<SIZE_T>(line) * m_DelayCapacity;
    m_HighPass = DesignButterworth(TRUE, kCrossoverHz, rate);
    ClearHistories();
    return 1;
}

// Nulls the pointers after freeing, so Init can run again on the same object.
VOID CPl2xDecoder::FreeBuffers()
{
    EngineFree(m_DelayMemory);
    EngineFree(m_CrossoverState);
    m_DelayMemory = nullptr;
    m_CrossoverState = nullptr;
    m_CrossoverCount = 0;
    m_DelayCapacity = 0;
    memset(m_DelayLine, 0, sizeof(m_DelayLine));
}

VOID CPl2xDecoder::Destroy()
{
    FreeBuffers();
    delete this;
}

VOID CPl2xDecoder::ClearHistories()
{
    memset(m_Work, 0, sizeof(m_Work));
    if (m_DelayMemory)
        memset(m_DelayMemory, 0, static_cast<SIZE_T>(m_DelayCapacity) * 4 * sizeof(double));
    if (m_CrossoverState)
        memset(static_cast<void*>(m_CrossoverState), 0, m_CrossoverCount * 2 * sizeof(BIQUAD_STATE));
}

// Clears only on the change from off to on: old delayed sound is not replayed, and a repeated
// enable does not cut into running audio.
ULONG CPl2xDecoder::SetEnable(LONG on)
{
    if (!m_Enable && on)
        ClearHistories();
    m_Enable = on;
    return 1;
}

ULONG CPl2xDecoder::SetMode(ULONG mode)
{
    m_Mode = mode > kPl2xMaximumMode ? kPl2xMaximumMode : mode;
    return 1;
}

ULONG CPl2xDecoder::SetDimension(ULONG value)
{
    m_Dimension = value > kPl2xMaximumDimension ? kPl2xMaximumDimension : value;
    if (m_Dimension == kPl2xMaximumDimension)
        m_Core.ClearLookAhead();
    return 1;
}

ULONG CPl2xDecoder::SetCenterWidth(ULONG value)
{
    m_CentreWidth = value > kPl2xMaximumCentreWidth ? kPl2xMaximumCentreWidth : value;
    return 1;
}

ULONG CPl2xDecoder::SetPanorama(ULONG flag)
{
    m_Panorama = flag ? 1 : 0;
    return 1;
}

ULONG CPl2xDecoder::SetOutputLayout(const PL2X_LAYOUT* layout)
{
    if (layout)
        m_Layout = *layout;
    return 1;
}

// With the defaults of Init the zeroed layout sets the autobalance-off bit, centre width 3 adds
// 0x30 and dimension 7 adds 0x700, giving 0x0731.
USHORT CPl2xDecoder::SwitchWord() const
{
    ULONG word = 0;
    if (!m_Layout.Autobalance)
        word |= kPl2xSwitchAutobalanceOff;
    if (m_Layout.ShelfFilter)
        word |= kPl2xSwitchShelf;
    if (m_Layout.InvertRightSurround)
        word |= kPl2xSwitchInvertRightSurround;
    if (m_Panorama)
        word |= kPl2xSwitchPanorama;
    word |= (m_CentreWidth & 0xF) << kPl2xSwitchCentreWidthShift;
    word |= (m_Dimension & 0xF) << kPl2xSwitchDimensionShift;
    word |= (static_cast<ULONG>(m_Layout.InvertedMatrix) & 0xF) << kPl2xSwitchInvertedShift;
    return static_cast<USHORT>(word);
}

// Expects at most 128 frames, the width of m_Work, and a multiple of eight, because SubBlocks is a
// whole division.
VOID CPl2xDecoder::RunCore(float* const* input, ULONG frames)
{
    for (ULONG i = 0; i < frames; ++i) {
        m_Work[Pl2xL][i] = input[0][i] * kInputScale;
        m_Work[Pl2xR][i] = input[1][i] * kInputScale;
    }
    PL2X_CORE_PARAMS p;
    for (ULONG c = 0; c < kPl2xCoreChannels; ++c) {
        p.Input[c] = p.Output[c] = m_Work[c];
        p.InputStride[c] = p.OutputStride[c] = 1;
    }
    p.Config = Pl2xConfigWord(m_OutputCode, m_Mode, m_RateCode);
    p.Switches = SwitchWord();
    p.SubBlocks = frames / kPl2xSubBlock;
    p.OutputGain = m_OutputGain;
    m_Core.Run(p);
}

ULONG CPl2xDecoder::Process(float* const* input, float* const* output, ULONG frames, BOOLEAN add)
{
    if (!input || !output || !input[0] || !input[1])
        return 1;
    for (ULONG c = 0; c < kChainChannels; ++c)
        if (!output[c])
            return 1;
    if (!add && !m_DelayMemory)
        return 1;  // Init failed or was not called
    const float x = m_Params && m_Params->m_DecoderBoost ? kPl2xBoostedScale : kPl2xOutputScale;
    // Stays null for a mode outside the table; ApplyDelays is then skipped and the outputs are not
    // filled from m_Work.
    const MODE_DELAYS* delays = nullptr;
    for (const MODE_DELAYS& d : kModeDelays)
        if (d.Mode == m_Mode)
            delays = &d;
    // The condition guarantees at least eight frames, so rounding down never yields an empty run
    // and the loop always advances. 200 frames are taken as 128 and then 72.
    for (ULONG done = 0; done + kPl2xSubBlock <= frames;) {
        ULONG run = frames - done < kPl2xRunFrames ? frames - done : kPl2xRunFrames;
        run -= run % kPl2xSubBlock;
        float* const in[2] = {input[0] + done, input[1] + done};
        float* out[kChainChannels];
        for (ULONG c = 0; c < kChainChannels; ++c)
            out[c] = output[c] + done;
        RunCore(in, run);
        if (add) {
            for (ULONG i = 0; i < run; ++i) {
                // The sides are replaced but the backs accumulate, so the backs must hold valid
                // samples beforehand.
                out[ChSideLeft][i] = x * static_cast<float>(m_Work[Pl2xL][i]);
                out[ChSideRight][i] = x * static_cast<float>(m_Work[Pl2xR][i]);
                out[ChBackLeft][i] += x * static_cast<float>(m_Work[Pl2xLs][i]);
                out[ChBackRight][i] += x * static_cast<float>(m_Work[Pl2xRs][i]);
            }
        } else {
            if (delays)
                ApplyDelays(out, run, delays->SideMs, delays->BackMs, x);
            Crossover(out, run);
        }
        done += run;
    }
    return 1;
}

// The first delay values of a line are its history, and new samples go right behind them. With
// delay 480 and 128 frames, the input lands at 480 to 607, 0 to 127 are played, and 128 to 607
// move to the front. delay + frames must stay within m_DelayCapacity.
VOID CPl2xDecoder::Delay(ULONG line, const double* source, float* destination, ULONG frames, ULONG delay, float scale)
{
    double* d = m_DelayLine[line];
    memcpy(d + delay, source, frames * sizeof(double));
    for (ULONG i = 0; i < frames; ++i)
        destination[i] = scale * static_cast<float>(d[i]);
    // The two ranges overlap whenever delay exceeds frames, which memcpy does not allow.
    memmove(d, d + frames, delay * sizeof(double));
}

VOID CPl2xDecoder::ApplyDelays(float* const* out, ULONG frames, ULONG sideMs, ULONG backMs, float x)
{
    for (ULONG i = 0; i < frames; ++i) {
        out[ChFrontLeft][i] = x * static_cast<float>(m_Work[Pl2xL][i]);
        out[ChFrontRight][i] = x * static_cast<float>(m_Work[Pl2xR][i]);
        out[ChCentre][i] = x * static_cast<float>(m_Work[Pl2xC][i]);
        out[ChLfe][i] = 0.0f;
    }
    struct PAIR {
        ULONG ms, firstLine, left, right, coreLeft, coreRight;
    };
    const PAIR side = {sideMs, kSideLines, ChSideLeft, ChSideRight, Pl2xLs, Pl2xRs};
    const PAIR back = {backMs, kBackLines, ChBackLeft, ChBackRight, Pl2xLb, Pl2xRb};
    const BOOLEAN withBacks = m_ContextChannels == kChainChannels && m_OutputCode == 9;
    for (const PAIR* p : {&side, withBacks ? &back : nullptr}) {
        if (!p)
            continue;
        const ULONG d = p->ms * m_Rate / 1000;
        const ULONG channels[2] = {p->left, p->right}, core[2] = {p->coreLeft, p->coreRight};
        for (ULONG s = 0; s < 2; ++s) {
            if (d == 0) {
                for (ULONG i = 0; i < frames; ++i)
                    out[channels[s]][i] = x * static_cast<float>(m_Work[core[s]][i]);
            } else {
                Delay(p->firstLine + s, m_Work[core[s]], out[channels[s]], frames, d, x);
            }
        }
    }
}

// Runs the same section twice in place. Channel k owns states 2k and 2k + 1, which carry over
// between runs so that the borders stay seamless. The backs are left out when IsDecoderNeeded
// returns true.
VOID CPl2xDecoder::Crossover(float* const* out, ULONG frames)
{
    const BOOLEAN backs = m_Params ? !m_Params->IsDecoderNeeded() : TRUE;
    const ULONG channels[4] = {ChSideLeft, ChSideRight, ChBackLeft, ChBackRight};
    const ULONG count = backs ? 4 : 2;
    for (ULONG k = 0; k < count && k < m_CrossoverCount; ++k) {
        float* y = out[channels[k]];
        BIQUAD_STATE* s = &m_CrossoverState[2 * k];
        for (ULONG i = 0; i < frames; ++i)
            y[i] = s[1].Run(m_HighPass, s[0].Run(m_HighPass, y[i]));
    }
}
