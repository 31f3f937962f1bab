/*
 * Lifts speech by a route chosen from the input count: peak filters alone for one channel, a
 * mid/side spectral path for two or four, a boosted centre for five or more. Noise suppression can
 * follow on the result or run alone. Configure picks the rates and the hop; Reset then builds the
 * filters and processors, applies the level and clears the state. While m_Valid is FALSE a block
 * is copied through. In the spectral path an adaptive gain moves by a small step per hop to
 * balance the processed speech against the dry signal.
 */
#include "VoiceClarityNode.h"

#include "PlanarMix.h"
#include "SpectralVectors.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kScratchFloats = 1024;
constexpr float kMidSideScale = 0.70794578f;   // -3 dB
constexpr float kDownmixScale = 0.50118723f;   // -6 dB
constexpr float kInitialFeedGain = 0.50118723f;  // -6 dB
constexpr float kInitialWetGain = 0.50118723f;
constexpr float kInitialGainHigh = 1.12201845f;  // +1 dB
constexpr float kInitialGainLow = 0.63095734f;   // -4 dB
constexpr float kRatioThresholdDb = -10.0f;
constexpr float kMaximumLevel = 10.0f;
constexpr LONG kInitialLevel = 5;
constexpr float kEnergyFloorScale = 1e-5f;
constexpr float kPeakHz[2] = {1750.0f, 3250.0f};
constexpr float kPeakBandwidth = 2.0f;
constexpr float kPeakGainDb = 3.0f;
constexpr float kRampDownSeconds = 16.0f;
constexpr float kRampUpSeconds = 1.0f;
constexpr ULONG kSplitLatency = 256;
constexpr float kPassGain = 2.0f;  // PlanarMix's downmix divisor

// The band filter of the mid and the high-pass after the clarity processor, by rate.
struct CLARITY_RATE_FILTERS {
    ULONG Rate;
    // Coefficient count of both BandB and BandA. The fallback row uses 2, so its third entries are
    // padding.
    ULONG BandTaps;
    float BandB[3];
    float BandA[3];
    float PostB[2];
    float PostA[2];
};
// In the band rows the outer B values are equal and opposite around a 0, so the filter blocks both
// DC and the Nyquist frequency. The PostB pairs also sum to 0 and block DC.
const CLARITY_RATE_FILTERS kRateFilters[] = {
    {16000, 3, {0.48035493f, 0.0f, -0.48035493f}, {1.0f, -0.7394947f, 0.039290108f}, {0.9443111f, -0.9443111f},
     {1.0f, -0.8886221f}},
    {32000, 3, {0.2812955f, 0.0f, -0.2812955f}, {1.0f, -1.3467714f, 0.43740898f}, {0.97138214f, -0.97138214f},
     {1.0f, -0.94276434f}},
    {44100, 3, {0.21723115f, 0.0f, -0.21723115f}, {1.0f, -1.5144997f, 0.5655377f}, {0.9807407f, -0.9807407f},
     {1.0f, -0.96148145f}},
    {48000, 3, {0.21723115f, 0.0f, -0.21723115f}, {1.0f, -1.5144997f, 0.5655377f}, {0.9807407f, -0.9807407f},
     {1.0f, -0.96148145f}},
};
// Every other rate, 8000 among them: one first-order high-pass for both.
const CLARITY_RATE_FILTERS kOtherRateFilters = {
    0, 2, {0.8941682f, -0.8941682f, 0.0f}, {1.0f, -0.78833646f, 0.0f}, {0.8941682f, -0.8941682f}, {1.0f, -0.78833646f}};

const CLARITY_RATE_FILTERS& RateFilters(ULONG rate)
{
    for (const CLARITY_RATE_FILTERS& row : kRateFilters)
        if (row.Rate == rate)
            return row;
    return kOtherRateFilters;
}

float DbToGain(float db)
{
    // Amplitude decibels: -20 gives 0.1 and 6 gives about 2.
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

// Takes ownership of made and deletes the old object. A caller's new runs before the delete, so
// old and new exist together for a moment. A null made empties the slot; passing the slot's own
// pointer would leave it dangling.
template <class T>
VOID Replace(T*& slot, T* made)
{
    delete slot;
    slot = made;
}

}  // namespace

CVoiceClarityNode::CVoiceClarityNode(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
    : TEffectNodeFace<IVoiceClarity>(rate, block, inputs, outputs, gain), m_Valid(FALSE),
      m_EnergyFloor(gain * gain * kEnergyFloorScale), m_Hop(0), m_Delay(0), m_Scratch(nullptr), m_Processed(nullptr),
      m_Mid(nullptr), m_Side(nullptr), m_LeftOut(nullptr), m_RightOut(nullptr), m_Work(nullptr),
      m_LeftDelay(nullptr), m_RightDelay(nullptr), m_LeftDry(nullptr), m_RightDry(nullptr),
      m_SpeechFeedGain(kInitialFeedGain), m_AdaptiveGainHigh(kInitialGainHigh), m_ClarityProcessor(nullptr),
      m_PostFilter(nullptr), m_CentreGain(1.0f), m_WetGain(kInitialWetGain), m_Level(kInitialLevel),
      m_ClarityOn(TRUE), m_PeakFrequency{}, m_PeakGain{}, m_PeakBandwidth{kPeakBandwidth, kPeakBandwidth},
      m_PeakB{}, m_PeakA{}, m_Peak{}, m_BandFilter(nullptr), m_StepDown(1.0f), m_StepUp(1.0f),
      m_SpeechRatio(kRatioThresholdDb), m_AdaptiveGainLow(kInitialGainLow), m_AdaptiveGain(kInitialGainLow),
      m_MidEnergy(0.0f), m_SpeechEnergy(0.0f), m_AdaptiveOn(TRUE), m_SuppressionOn(FALSE), m_Suppressor{},
      m_SuppressionLevel(0)
{
    // One allocation holds all the work vectors, each 1024 floats long: m_LeftOut, the fourth,
    // starts at float 3072. The two delay vectors carry samples from one block to the next, so
    // this memory is not free for reuse between blocks.
    m_Scratch = EngineAllocArray<float>(kScratchVectors * kScratchFloats);
    if (!m_Scratch)
        return;
    float** vectors[kScratchVectors] = {&m_Processed, &m_Mid,        &m_Side,       &m_LeftOut, &m_RightOut,
                                        &m_Work,      &m_LeftDelay,  &m_RightDelay, &m_LeftDry, &m_RightDry};
    for (ULONG v = 0; v < kScratchVectors; ++v)
        *vectors[v] = m_Scratch + v * kScratchFloats;
    // Reset, called through Configure, takes this back and sets it again only if the build
    // succeeds. Without the scratch memory it is never set, and the node just copies.
    m_Valid = TRUE;
    Configure(rate, inputs, outputs, block);
}

CVoiceClarityNode::~CVoiceClarityNode()
{
    FreeObjects();
    EngineFree(m_Scratch);
}

VOID CVoiceClarityNode::FreeObjects()
{
    // The cast is needed because the template cannot deduce its type from a bare nullptr.
    Replace(m_Suppressor[0], static_cast<CSpectralFrameProcessor*>(nullptr));
    Replace(m_Suppressor[1], static_cast<CSpectralFrameProcessor*>(nullptr));
    Replace(m_ClarityProcessor, static_cast<CSpectralFrameProcessor*>(nullptr));
    Replace(m_Peak[0], static_cast<CIirFilter*>(nullptr));
    Replace(m_Peak[1], static_cast<CIirFilter*>(nullptr));
    Replace(m_BandFilter, static_cast<CIirFilter*>(nullptr));
    Replace(m_PostFilter, static_cast<CIirFilter*>(nullptr));
}

LONG CVoiceClarityNode::Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block)
{
    SetChannels(inputs, outputs);
    m_RequestedBlock = block;
    m_ExternalRate = rate;
    ULONG internalRate = rate, hop = 256;
    BOOLEAN split = FALSE;
    if (rate == 8000 || rate == 16000) {
        // Gives an 8 ms hop: 64 samples at 8000 and 128 at 16000. The other rates keep 256.
        hop = static_cast<ULONG>(rate * 0.008 + 0.5);
    } else if (rate == 11025 || rate == 22050) {
        internalRate = 44100;
    } else if (rate == 96000 || rate == 192000) {
        internalRate = 48000;
        split = TRUE;
    }
    m_InternalRate = internalRate;
    m_InternalBlock = m_Hop = hop;
    m_WindowLength = 2 * hop;
    m_TransformLength = internalRate == 8000 || internalRate == 16000 ? 2 * hop : kSpectralMaxTransform;
    // With a window of two hops this equals one hop, which is how long the dry signal waits in the
    // stereo path.
    m_Delay = m_WindowLength - m_Hop;
    m_SplitBand = split;
    SetLatency(split ? kSplitLatency : 0);
    CEffectNode::Configure();
    Reset();
    return 1;
}

BOOLEAN CVoiceClarityNode::ReplaceProcessors()
{
    const ULONG fs = m_InternalRate, N = m_TransformLength, W = m_WindowLength, H = m_Hop;
    // One suppressor per output channel, since each works on its own channel from hop to hop.
    for (CSpectralFrameProcessor*& suppressor : m_Suppressor) {
        Replace(suppressor, new CSpectralFrameProcessor(SpectralSuppression, fs, N, W, H, m_Gain));
        if (!suppressor || !suppressor->IsValid())
            return FALSE;
    }
    // The new suppressors have not been given the stored level yet. This also sets the adaptive
    // flag again from that level.
    SetNoiseSuppressionLevel(m_SuppressionLevel);
    return TRUE;
}

BOOLEAN CVoiceClarityNode::ReplaceRateFilters()
{
    const CLARITY_RATE_FILTERS& row = RateFilters(m_InternalRate);
    Replace(m_BandFilter, new CIirFilter(row.BandB, row.BandTaps, row.BandA, row.BandTaps));
    Replace(m_PostFilter, new CIirFilter(row.PostB, 2, row.PostA, 2));
    return m_BandFilter && m_BandFilter->IsUsable() && m_PostFilter && m_PostFilter->IsUsable();
}

VOID CVoiceClarityNode::Reset()
{
    if (!m_Scratch)
        return;
    m_Valid = FALSE;
    if (!ReplaceProcessors() || !ReplaceRateFilters())
        return;
    Replace(m_ClarityProcessor, CSpectralFrameProcessor::CreateClarity(m_InternalRate, m_TransformLength,
                                                                       m_WindowLength, m_Hop, m_Gain));
    if (!m_ClarityProcessor || !m_ClarityProcessor->IsValid() || !BuildPeakFilters())
        return;
    // Must be set before SetLevel, which stops early on an invalid node and would leave the peaks
    // at their starting gain. ClearState uses the objects without null checks, so it may run only
    // after the whole build.
    m_Valid = TRUE;
    SetLevel(m_Level);
    ClearState();
}

VOID CVoiceClarityNode::ComputePeakSection(ULONG k)
{
    // Peaking section: gain G at its centre w, 1 far from it.
    const double w = m_PeakFrequency[k], G = m_PeakGain[k];
    // The bandwidth value is a divisor, so a larger one makes a narrower peak. For 1750 Hz at
    // 48000, w is 0.2291, t is 0.0573 and m is 0.8916; a 3 dB gain of 1.4125 then gives B0 =
    // 1.0224 and B2 = 0.8692. With G = 1 the B and A sets are equal and the section passes the
    // signal unchanged.
    const double t = std::tan(w / (2.0 * m_PeakBandwidth[k]));
    const double m = (1.0 - t) / (1.0 + t);
    m_PeakB[k][0] = static_cast<float>(((1.0 + m) + G * (1.0 - m)) / 2.0);
    m_PeakB[k][1] = static_cast<float>(-(1.0 + m) * std::cos(w));
    m_PeakB[k][2] = static_cast<float>(((1.0 + m) - G * (1.0 - m)) / 2.0);
    m_PeakA[k][0] = 1.0f;
    m_PeakA[k][1] = m_PeakB[k][1];
    m_PeakA[k][2] = static_cast<float>(m);
}

BOOLEAN CVoiceClarityNode::BuildPeakFilters()
{
    for (ULONG k = 0; k < 2; ++k) {
        // Centre in radians per sample at the internal rate, so the sections have to be rebuilt
        // when that rate changes.
        m_PeakFrequency[k] = static_cast<float>(2.0 * M_PI * kPeakHz[k] / m_InternalRate);
        m_PeakBandwidth[k] = kPeakBandwidth;
        m_PeakGain[k] = DbToGain(kPeakGainDb);
        ComputePeakSection(k);
        Replace(m_Peak[k], new CIirFilter(m_PeakB[k], 3, m_PeakA[k], 3));
        if (!m_Peak[k] || !m_Peak[k]->IsUsable())
            return FALSE;
    }
    return TRUE;
}

VOID CVoiceClarityNode::ClearState()
{
    ClearBuffers();
    for (CSpectralFrameProcessor* p : {m_Suppressor[0], m_Suppressor[1], m_ClarityProcessor})
        p->Clear();
    for (CIirFilter* f : {m_Peak[0], m_Peak[1], m_BandFilter, m_PostFilter})
        f->Clear();
    // Equal energies at the floor and a ratio at the threshold put the adaptive gain in its hold
    // zone, so it does not move before the signal itself shifts the ratio.
    m_MidEnergy = m_SpeechEnergy = m_EnergyFloor;
    m_SpeechRatio = kRatioThresholdDb;
    // This also empties the dry delay lines, which would otherwise play samples from before the
    // reset.
    memset(m_Scratch, 0, kScratchVectors * kScratchFloats * sizeof(float));
}

// The level is stored even while the node is invalid, and Reset applies it once the build
// succeeds. Values above 10 act as 10 and values below 0 as 0, though GetLevel-style users of
// m_Level see the raw number.
VOID CVoiceClarityNode::SetLevel(LONG level)
{
    m_Level = level;
    m_ClarityOn = level > 0;
    if (!m_Valid)
        return;
    const float c = Clamp(static_cast<float>(level), 0.0f, kMaximumLevel);
    float boostDb;
    if (m_Inputs > 2) {
        // Level 5 with more than two inputs gives 3 dB at the peaks and 6 dB on the centre.
        boostDb = 6.0f * c / 10.0f;
        m_CentreGain = DbToGain(1.2f * c);
    } else {
        // Levels up to 3 share a 3 dB boost, which then climbs to 6 dB at level 10; level 5 gives
        // about 3.86 dB. The same level 5 sets the wet gain to -10 dB and the feed to -17 dB.
        boostDb = 3.0f + 3.0f * ((c > 3.0f ? c : 3.0f) - 3.0f) / 7.0f;
        m_WetGain = DbToGain(2.0f * c - 20.0f);
        m_SpeechFeedGain = DbToGain(1.4f * c - 24.0f);
    }
    for (ULONG k = 0; k < 2; ++k) {
        m_PeakGain[k] = DbToGain(boostDb);
        ComputePeakSection(k);
        m_Peak[k]->ReplaceCoefficients(m_PeakB[k], 3, m_PeakA[k], 3);
        m_Peak[k]->Clear();
    }
    // Level 5 spans +1 dB down to -4 dB, level 10 spans +6 dB down to 0 dB. At level 0 both ends
    // are -4 dB. The high end is never below the low one, so the range computed next is zero or
    // negative.
    m_AdaptiveGainHigh = DbToGain(c - 4.0f);
    m_AdaptiveGainLow = DbToGain(c - 10.0f > -4.0f ? c - 10.0f : -4.0f);
    // Across the whole range in 16 s downwards and 1 s upwards.
    const float hops = static_cast<float>(m_InternalRate) / static_cast<float>(m_Hop);
    // The steps are factors applied once per hop. At 48000 with a hop of 256 there are 187.5 hops
    // a second, and the 5 dB of level 5 make the range -0.25: StepDown is about 0.99981 and StepUp
    // about 1.0031.
    const double range = std::log10(m_AdaptiveGainLow / m_AdaptiveGainHigh);
    m_StepDown = static_cast<float>(std::pow(10.0, range / (kRampDownSeconds * hops)));
    m_StepUp = static_cast<float>(std::pow(10.0, -range / (kRampUpSeconds * hops)));
}

VOID CVoiceClarityNode::SetNoiseSuppressionLevel(LONG level)
{
    m_SuppressionLevel = level;
    m_SuppressionOn = level > 0;
    // With suppression on, the adaptive gain stops following the signal and UpdateAdaptiveGain
    // pins it to its high end.
    m_AdaptiveOn = !m_SuppressionOn;
    // A level of 0 or less is not sent: ProcessBlock simply leaves the suppressors out. The null
    // test covers a build that stopped halfway.
    if (level > 0)
        for (CSpectralFrameProcessor* suppressor : m_Suppressor)
            if (suppressor)
                suppressor->SetSuppressionLevel(level);
}

VOID CVoiceClarityNode::ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG hop)
{
    if (!m_Valid || hop > m_Hop) {
        PlanarCopyChannels(out, nOut, in, nIn, hop);
        return;
    }
    if (m_ClarityOn) {
        ApplyClarity(out, nOut, in, nIn, hop);
        // Suppression runs in place on the clarity result, so the output count serves as its input
        // count too.
        if (m_SuppressionOn)
            ApplyNoiseSuppression(out, nOut, out, nOut, hop);
    } else if (m_SuppressionOn) {
        ApplyNoiseSuppression(out, nOut, in, nIn, hop);
    } else {
        PlanarMix(out, nOut, in, nIn, hop, kPassGain);
    }
}

// Testing the first gain is enough because SetLevel gives both sections the same one.
VOID CVoiceClarityNode::RunPeaks(float* x, ULONG n)
{
    // Every level above 0 boosts, so the sections always run.
    if (m_PeakGain[0] < 1.0f)
        return;
    m_Peak[0]->Filter(x, x, n);
    m_Peak[1]->Filter(x, x, n);
}

VOID CVoiceClarityNode::ApplyClarity(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    if (nIn == 1) {
        // A single channel gets the peaks only, with no spectral path and so no added delay. The
        // subtraction below needs at least one output.
        m_Peak[0]->Filter(out[0], in[0], n);
        m_Peak[1]->Filter(out[0], out[0], n);
        PlanarCopyChannels(out + 1, nOut - 1, in + 1, 0, n);
    } else if (nIn == 2 || nIn == 4) {
        ApplyStereoClarity(out, nOut, in, nIn, n);
    } else if (nIn >= 5) {
        ApplyCentreClarity(out, nOut, in, nIn, n);
    } else {
        PlanarCopyChannels(out, nOut, in, nIn, n);
    }
}

VOID CVoiceClarityNode::ApplyStereoClarity(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    const float* L = in[0];
    const float* R = in[1];
    // Mid is the scaled sum of left and right, side their scaled difference. The mid is used
    // twice: filtered as a feed into the dry signal, and whole as input to the clarity processor.
    MixVectors(L, R, kMidSideScale, kMidSideScale, m_Mid, n);
    MixVectors(L, R, kMidSideScale, -kMidSideScale, m_Side, n);
    m_BandFilter->Filter(m_Work, m_Mid, n);
    RunPeaks(m_Work, n);
    ScaleVector(m_Work, m_SpeechFeedGain, m_Work, n);
    // The same speech feed is added to left and right, so it sits in the centre of the stereo
    // image.
    MultiplyAddVector(m_Work, L, 1.0f, m_LeftDry, n);
    MultiplyAddVector(m_Work, R, 1.0f, m_RightDry, n);
    m_ClarityProcessor->ProcessHop(m_Processed, m_Mid, m_Side);
    m_PostFilter->Filter(m_Processed, m_Processed, n);
    // The energy is measured before the gain is applied; measured after it, the gain would react
    // to its own changes.
    UpdateAdaptiveGain(m_Mid, m_Processed, n);
    ScaleVector(m_Processed, m_AdaptiveGain, m_Processed, n);
    // The dry sums wait for the spectral path: the lines hold the last
    // `delay` samples of the previous sums.
    const ULONG d = m_Delay < n ? m_Delay : n;
    float* dry[2] = {m_LeftDry, m_RightDry};
    float* line[2] = {m_LeftDelay, m_RightDelay};
    float* result[2] = {m_LeftOut, m_RightOut};
    for (ULONG c = 0; c < 2; ++c) {
        // For a full hop d equals n, so each output sample comes from the line, that is from the
        // previous block's dry sum. The line may be overwritten only after this loop has read it.
        for (ULONG i = 0; i < n; ++i) {
            const float delayed = i < d ? line[c][i] : dry[c][i - d];
            result[c][i] = delayed + m_WetGain * m_Processed[i];
        }
        memcpy(line[c], dry[c] + n - d, d * sizeof(float));
    }
    memcpy(out[0], m_LeftOut, n * sizeof(float));
    if (nOut > 1)
        memcpy(out[1], m_RightOut, n * sizeof(float));
    // The input count is at least 2 on this path, so nIn - 2 cannot wrap.
    if (nOut > 2)
        PlanarCopyChannels(out + 2, nOut - 2, in + 2, nIn - 2, n);
}

VOID CVoiceClarityNode::ApplyCentreClarity(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    // Node order FL FR C LFE BL BR (SL SR).
    ScaleVector(in[2], m_CentreGain, m_Work, n);
    RunPeaks(m_Work, n);
    if (nOut == 2) {
        const BOOLEAN sides = nIn >= 8;
        for (ULONG i = 0; i < n; ++i) {
            // The boosted centre goes to both sides at -3 dB and the channel at index 3 at full
            // weight, then the sum is lowered by 6 dB: a centre sample of 1.0 comes out as about
            // 0.355 on each side.
            const float common = in[3][i] + kMidSideScale * m_Work[i];
            float l = in[0][i] + in[4][i] + common;
            float r = in[1][i] + in[5][i] + common;
            if (sides) {
                l += in[6][i];
                r += in[7][i];
            }
            out[0][i] = kDownmixScale * l;
            out[1][i] = kDownmixScale * r;
        }
        return;
    }
    // The copy comes first, as it also fills the centre output, which the processed centre then
    // replaces.
    PlanarCopyChannels(out, nOut, in, nIn, n);
    if (nOut > 2)
        memcpy(out[2], m_Work, n * sizeof(float));
}

// Suppresses at most two channels. One input is processed once and copied to the other outputs,
// while a layout with more inputs and an output count other than 2 is passed on without
// suppression.
VOID CVoiceClarityNode::ApplyNoiseSuppression(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    if (nIn == 1) {
        m_Suppressor[0]->ProcessHop(out[0], in[0], nullptr);
        for (ULONG c = 1; c < nOut; ++c)
            memcpy(out[c], out[0], n * sizeof(float));
    } else if (nIn == 2) {
        m_Suppressor[0]->ProcessHop(out[0], in[0], nullptr);
        if (nOut > 1)
            m_Suppressor[1]->ProcessHop(out[1], in[1], nullptr);
    } else if (nOut == 2) {
        // Reached only with clarity off, since after clarity a two-channel output counts as two
        // inputs. The stereo path's output vectors are therefore free to hold the downmix.
        PlanarDownmixToStereoPair(m_LeftOut, m_RightOut, in, nIn, n, kPassGain);
        m_Suppressor[0]->ProcessHop(out[0], m_LeftOut, nullptr);
        m_Suppressor[1]->ProcessHop(out[1], m_RightOut, nullptr);
    } else {
        PlanarCopyChannels(out, nOut, in, nIn, n);
    }
}

VOID CVoiceClarityNode::UpdateAdaptiveGain(const float* mid, const float* processed, ULONG n)
{
    if (!m_AdaptiveOn) {
        m_AdaptiveGain = m_AdaptiveGainHigh;
        return;
    }
    float em = 0.0f, ep = 0.0f;
    for (ULONG i = 0; i < n; ++i) {
        em += mid[i] * mid[i];
        ep += processed[i] * processed[i];
    }
    // Both energies take three quarters from the new hop, so they follow the signal within a few
    // hops and stay comparable.
    m_MidEnergy = 0.25f * m_MidEnergy + 0.75f * em;
    m_SpeechEnergy = 0.75f * ep + 0.25f * m_SpeechEnergy;
    const float residual = m_MidEnergy - m_SpeechEnergy;
    // Speech energy against the rest of the mid, in dB, with the floor keeping the divisor above
    // zero and the residual from going negative. Mid 1.0 and speech 0.1 leave 0.9 and give about
    // -9.5 dB.
    const float r = 10.0f * log10f(m_SpeechEnergy / (residual > m_EnergyFloor ? residual : m_EnergyFloor));
    // The ratio jumps up at once but falls slowly: from 0 dB, a hop at -20 dB lowers it only to
    // -0.4 dB. Short pauses between words thus hardly move it.
    m_SpeechRatio = r > m_SpeechRatio ? r : 0.02f * r + 0.98f * m_SpeechRatio;
    // Below -11 dB the speech is weak and the gain climbs; above -9 dB it is strong and the gain
    // sinks. In between it holds, so it does not waver around the threshold. Each step is limited
    // to the ends set by the level.
    if (m_SpeechRatio < kRatioThresholdDb - 1.0f) {
        const float up = m_AdaptiveGain * m_StepUp;
        m_AdaptiveGain = up < m_AdaptiveGainHigh ? up : m_AdaptiveGainHigh;
    } else if (m_SpeechRatio > kRatioThresholdDb + 1.0f) {
        const float down = m_AdaptiveGain * m_StepDown;
        m_AdaptiveGain = down > m_AdaptiveGainLow ? down : m_AdaptiveGainLow;
    }
}
