/*
 * Adjusts the volume of each channel block by block, moving a current gain towards a target
 * derived from recent peaks. Process has either AnalyseLimiter or AnalyseLeveller set the targets,
 * then Ramp applies the gain in place and Publish reports it; the analysis must come first because
 * it measures the samples before the gain. All peak histories share one index, which moves once
 * per block after every channel is done. m_Fast asks Ramp to reach the target within the block;
 * the setters and the leveller raise it and Publish clears it. Until Init succeeds, Process does
 * nothing.
 */
#include "SmartVolume.h"

#include "EngineParameters.h"

#include <cmath>
#include <cstring>

namespace {

// Divisors of the remaining gap, giving the step per sample. The step is worked out anew each
// block, so the approach slows as it nears the target: with 480 frames the limiter's rise closes
// 480 / 10240, about 4.7%, of the gap per block.
constexpr float kLevellerRise = 204800.0f;
constexpr float kLimiterRise = 10240.0f;
constexpr float kLevellerFall = 1024.0f;
constexpr float kMinimumStepFraction = 1.0f / 8388608.0f;  // 2^-23 of the gain
// A weighted peak at or below this is near silence: the target is T^2.
constexpr float kQuietWeightedPeak = 1.0f;
// The leveller also hurries when the new target falls this far below the last.
constexpr float kHurryRatio = 1.5f;
constexpr ULONG kSettlingBlocks = 2;

float PeakAbs(const float* x, ULONG frames)
{
    float peak = 0.0f;
    for (ULONG i = 0; i < frames; ++i) {
        const float a = std::fabs(x[i]);
        peak = a > peak ? a : peak;
    }
    return peak;
}

SHORT Saturate16(float v)
{
    // Written as a negated test so that a NaN also lands here and comes out as 0.
    if (!(v < 32767.0f))
        return v >= 32767.0f ? 32767 : 0;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<SHORT>(v);
}

}  // namespace

// Every pointer starts null, so the destructor can run after an Init that failed or never
// happened. The last target starts at the cap of 8, which makes any first wanted gain below 8 /
// 1.5 = 5.33 count as a sharp fall.
CSmartVolume::CSmartVolume(ULONG channels, ULONG block, CEngineParameters* settings, ULONG vectorFlag)
    : m_Settings(settings), m_ChannelCount(channels < kChainChannels ? channels : kChainChannels), m_Block(block),
      m_Channels{}, m_Weighted{}, m_RawHistory{}, m_WeightedHistory{}, m_DelayLines{}, m_Filters{},
      m_HistoryIndex(0), m_SettlingCounter(kSettlingBlocks), m_VectorFlag(vectorFlag), m_Mode(0), m_Fast{},
      m_GainsChanged(1), m_Initialised(0), m_Taps{}
{
    for (ULONG c = 0; c < kChainChannels; ++c) {
        m_ChannelGain[c] = 1.0f;
        m_PreviousChannelGain[c] = 1.0f;
        m_CurrentGain[c] = 1.0f;
        m_TargetGain[c] = 1.0f;
        m_LastTarget[c] = kSmartVolumeGainCap;
        m_LongPeak[c] = m_WeightedPeak[c] = m_ShortPeak[c] = 0.0f;
    }
}

CSmartVolume::~CSmartVolume()
{
    for (ULONG c = 0; c < kChainChannels; ++c) {
        // The filter goes before the delay line it was created on.
        kx::dsp::DestroyFir(m_Filters[c]);
        if (m_Weighted[c])
            EngineFree(m_Weighted[c]);
        if (m_DelayLines[c])
            EngineFree(m_DelayLines[c]);
    }
}

ULONG CSmartVolume::Init(ULONG outputRate)
{
    if (m_Initialised)
        return 1;
    if (!m_Settings || m_Block == 0)
        return 0;
    const float* table = outputRate == 48000 ? g_SmartVolumeWeighting48k : g_SmartVolumeWeightingOther;
    for (ULONG k = 0; k < kSmartVolumeTaps; ++k)
        m_Taps[k] = 2.0f * table[k];
    // At 48 kHz the weighted copy also carries the undelayed signal.
    if (outputRate == 48000)
        m_Taps[0] = 1.0f;
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        m_Weighted[c] = static_cast<float*>(EngineAlloc(m_Block * sizeof(float)));
        m_DelayLines[c] = static_cast<float*>(EngineAlloc(kSmartVolumeTaps * sizeof(float)));
        // Buffers obtained so far stay in their members for the destructor to free.
        if (!m_Weighted[c] || !m_DelayLines[c])
            return 0;
        memset(m_DelayLines[c], 0, kSmartVolumeTaps * sizeof(float));
        if (kx::dsp::CreateFir(m_Taps, kSmartVolumeTaps, m_DelayLines[c], &m_Filters[c]) != kx::dsp::Status::Ok)
            return 0;
    }
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        m_Fast[c] = 1;
        m_LongPeak[c] = m_WeightedPeak[c] = m_ShortPeak[c] = 0.0f;
        memset(m_RawHistory[c], 0, sizeof(m_RawHistory[c]));
        memset(m_WeightedHistory[c], 0, sizeof(m_WeightedHistory[c]));
        // m_GainsChanged starts at 1, so equal gains here give a ratio of 1 on the first leveller
        // block unless the gains are changed before it.
        m_PreviousChannelGain[c] = m_ChannelGain[c];
        m_LastTarget[c] = kSmartVolumeGainCap;
    }
    m_HistoryIndex = 0;
    m_SettlingCounter = kSettlingBlocks;
    m_Initialised = 1;
    return 1;
}

// The peak histories are kept; settling starts again and every channel is made to reach its next
// target within one block.
VOID CSmartVolume::SetMode(LONG mode)
{
    m_Mode = mode;
    m_SettlingCounter = kSettlingBlocks;
    for (ULONG& fast : m_Fast)
        fast = 1;
}

VOID CSmartVolume::SetChannelGains(const float* gains)
{
    for (ULONG c = 0; c < m_ChannelCount; ++c)
        m_ChannelGain[c] = gains[c];
    // The leveller must follow the change as a ratio, worked out in its next analysis. The
    // limiter's target already contains the channel gain, so moving there quickly is enough.
    if (m_Mode != 0)
        m_GainsChanged = 1;
    else
        for (ULONG& fast : m_Fast)
            fast = 1;
}

float CSmartVolume::Remember(float (*history)[kSmartVolumeHistory], ULONG channel, float peak, ULONG blocks) const
{
    // The slot at the index held the peak of 200 blocks ago; this block's
    // peak takes it first, so the maximum covers exactly `blocks` blocks.
    float* slots = history[channel];
    slots[m_HistoryIndex] = peak;
    float maximum = peak;
    for (ULONG age = 1; age < blocks; ++age) {
        // Adding the history length keeps the unsigned subtraction from going below zero. With
        // index 3 and 20 blocks the walk reads slots 2, 1, 0, then 199 down to 184.
        const float v = slots[(m_HistoryIndex + kSmartVolumeHistory - age) % kSmartVolumeHistory];
        maximum = v > maximum ? v : maximum;
    }
    return maximum;
}

VOID CSmartVolume::AdvanceHistory()
{
    m_HistoryIndex = m_HistoryIndex + 1 == kSmartVolumeHistory ? 0 : m_HistoryIndex + 1;
}

VOID CSmartVolume::AnalyseLimiter(ULONG frames)
{
    const float level = static_cast<float>(m_Settings->m_TargetLevel);
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        const float p = PeakAbs(m_Channels[c], frames);
        const float shortPeak = Remember(m_RawHistory, c, p, kSmartVolumeShortHistory);
        m_ShortPeak[c] = m_LongPeak[c] = shortPeak;
        const float gain = m_ChannelGain[c];
        float target;
        // With a target level of 0 or more, a silent channel takes this branch, so the division
        // below never meets a zero peak. For level 16000, gain 1 and peak 32000 the other branch
        // gives 0.5.
        if (level >= gain * shortPeak)
            target = gain < 0.0f ? 0.0f : gain;
        else
            target = level / shortPeak;
        m_TargetGain[c] = target;
        m_LastTarget[c] = target;
    }
    AdvanceHistory();
}

VOID CSmartVolume::AnalyseLeveller(ULONG frames)
{
    const float level = static_cast<float>(m_Settings->m_TargetLevel);
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        const float gain = m_ChannelGain[c];
        float ratio = 1.0f;
        if (m_GainsChanged) {
            // A muted channel's previous gain is 0: no ratio to follow.
            const float previous = m_PreviousChannelGain[c];
            // If the trim goes from 1.0 to 0.5 the ratio is 0.5, and the gain in use is scaled by
            // it below.
            ratio = previous > 0.0f && gain >= 0.0f ? gain / previous : 1.0f;
            m_PreviousChannelGain[c] = gain;
        }
        // The filter runs even on the block whose weighted peak is ignored, so its delay line
        // holds current samples for the next one.
        kx::dsp::FirProcess(m_Filters[c], m_Channels[c], m_Weighted[c], static_cast<int>(frames));
        const float p = PeakAbs(m_Channels[c], frames);
        // On the first block after a start or mode change the delay line may hold zeros or old
        // samples, so its peak counts as 0.
        const float q = m_SettlingCounter == kSettlingBlocks ? 0.0f : PeakAbs(m_Weighted[c], frames);
        m_ShortPeak[c] = Remember(m_RawHistory, c, p, kSmartVolumeShortHistory);
        // Storing the same peak twice is harmless, since Remember does not move the index.
        m_LongPeak[c] = Remember(m_RawHistory, c, p, kSmartVolumeHistory);
        const float weighted = Remember(m_WeightedHistory, c, q, kSmartVolumeHistory);
        m_WeightedPeak[c] = weighted;
        float target;
        if (weighted > kQuietWeightedPeak) {
            // With level 8000 and gain 1, a weighted peak of 2000 gives sqrt(4) = 2 and one of
            // 32000 gives sqrt(0.25) = 0.5.
            const float wanted = static_cast<float>(
                std::sqrt(static_cast<double>(level) * gain * gain / static_cast<double>(weighted)));
            // The limit keeps the loudest raw sample of the long history at or below the level: a
            // peak of 10000 against 8000 allows 0.8.
            const float limit = m_LongPeak[c] > 0.0f ? level / m_LongPeak[c] : kSmartVolumeGainCap;
            if (limit >= wanted) {
                target = wanted;
                if (m_LastTarget[c] / kHurryRatio > wanted)
                    m_Fast[c] = 1;
            } else {
                target = limit;
                // A gain above the limit must come down within this block, as the slow fall would
                // let peaks pass the level for many blocks.
                if (m_CurrentGain[c] > limit)
                    m_Fast[c] = 1;
            }
            if (target > kSmartVolumeGainCap)
                target = kSmartVolumeGainCap;
            if (ratio != 1.0f) {
                const float followed = ratio * m_CurrentGain[c];
                // Taking the smaller value lets a lowered trim act at once, while a raised one
                // cannot push the gain past the target.
                target = followed < target ? followed : target;
                m_Fast[c] = 1;
            }
        } else {
            target = gain * gain;
        }
        if (m_SettlingCounter > 0)
            m_Fast[c] = 1;
        m_TargetGain[c] = target;
        m_LastTarget[c] = target;
    }
    AdvanceHistory();
    // Counted down after the loop so that all channels see the same settling state.
    if (m_SettlingCounter > 0)
        --m_SettlingCounter;
    m_GainsChanged = 0;
}

VOID CSmartVolume::Ramp(ULONG channel, ULONG frames)
{
    float g = m_CurrentGain[channel];
    const float t = m_TargetGain[channel];
    float* x = m_Channels[channel];
    if (g == t) {
        if (g != 1.0f)
            for (ULONG i = 0; i < frames; ++i)
                x[i] *= g;
        return;
    }
    const BOOLEAN fast = m_Fast[channel] ? TRUE : FALSE;
    const BOOLEAN rising = t > g;
    // Within the block: fast, and every fall of the limiter.
    const BOOLEAN withinBlock = fast || (!rising && m_Mode == 0);
    float step;
    // A step sized to cover the whole gap in this block. By contrast, a leveller fall from 1.0 to
    // 0.5 over 480 frames moves only 480 x 0.5 / 1024, ending near 0.766.
    if (withinBlock)
        step = (rising ? t - g : g - t) / static_cast<float>(frames);
    else if (rising)
        step = (t - g) / (m_Mode != 0 ? kLevellerRise : kLimiterRise);
    else
        step = (g - t) / kLevellerFall;
    // Since the step shrinks with the gap, the gain would creep towards the target almost without
    // end; this least step makes it arrive, and the test in the loop stops it from overshooting.
    const float floor = g * kMinimumStepFraction;
    step = step > floor ? step : floor;
    // Sample i takes g0 +- i steps: the same walk as adding one step per
    // sample, without the rounding a float sum of tiny steps piles up.
    const float start = g;
    const float signedStep = rising ? step : -step;
    for (ULONG i = 0; i < frames; ++i) {
        // The gain is applied before it moves, so the first sample continues from where the last
        // block ended.
        x[i] *= g;
        g = start + static_cast<float>(i + 1) * signedStep;
        if (rising ? g > t : g < t)
            g = t;
    }
    // A ramp meant to finish here is set exactly to the target, dropping any rounding left over.
    m_CurrentGain[channel] = withinBlock ? t : g;
}

VOID CSmartVolume::Publish(ULONG channel)
{
    const float g = m_CurrentGain[channel];
    m_Settings->m_SmartVolumeGain[channel] = g;
    // An estimate: the highest raw peak of the last 20 blocks times the gain at the end of this
    // one.
    m_Settings->m_OutputPeaks[channel] = Saturate16(m_ShortPeak[channel] * g);
    m_Fast[channel] = 0;
}

VOID CSmartVolume::Process(float* const* channels, ULONG frames)
{
    if (!m_Initialised || frames == 0)
        return;
    // m_Weighted holds m_Block samples per channel, so a longer block would overrun it.
    if (frames > m_Block)
        frames = m_Block;
    for (ULONG c = 0; c < m_ChannelCount; ++c)
        m_Channels[c] = channels[c];
    if (m_Mode == 0)
        AnalyseLimiter(frames);
    else
        AnalyseLeveller(frames);
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        Ramp(c, frames);
        Publish(c);
    }
}
