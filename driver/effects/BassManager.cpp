/*
 * Moves the bass of small speakers to the LFE channel and delays the nearer speakers, in place,
 * block by block. Init must succeed first: it fixes the layout and rate, allocates the delay rings
 * and applies defaults. Set re-reads the parameters when they are marked dirty, and Configure and
 * ConfigureCompensation turn them into filters, a list of small speakers and delays in samples.
 * Process uses only those results, with the crossover before the delays.
 */
#include "BassManager.h"

#include "EngineParameters.h"

#include <cmath>
#include <cstring>

namespace {

// Covers what ReadSettings fetches. A setting read there without its bit here would not make Set
// notice a change to it.
constexpr ULONG kBassSettings = kBassModeBit | kBassCornerBit | kBassGainBit | kSpeakerSizesBit |
                                kSpeakerCompensationBit | kBassOptionBit | kSpeakerDelaysBit;

// Main speakers of a layout by count, in engine channels.
constexpr ULONG kStereoMain[] = {ChFrontLeft, ChFrontRight};
constexpr ULONG kQuadMain[] = {ChFrontLeft, ChFrontRight, ChSideLeft, ChSideRight};
constexpr ULONG kFiveOneMain[] = {ChFrontLeft, ChFrontRight, ChCentre, ChSideLeft, ChSideRight};
constexpr ULONG kSevenOneMain[] = {ChFrontLeft, ChFrontRight, ChCentre, ChSideLeft, ChSideRight, ChBackLeft, ChBackRight};

// The channels compensation may delay, each with its delay.
constexpr ULONG kDelayedChannels[] = {ChCentre, ChSideLeft, ChSideRight, ChBackLeft, ChBackRight};

}  // namespace

// Uses the bilinear transform with Q = 0.7071 and divides by a0, so BIQUAD needs no a0. At 0 Hz
// the low pass has a gain of 1 and the high pass, whose b1 is -2 b0, a gain of 0. Each section is
// 3 dB down at the corner, so the two in cascade are 6 dB down.
BIQUAD DesignButterworth(BOOLEAN highPass, double corner, double rate)
{
    const double w = 2.0 * M_PI * corner / rate;
    const double alpha = std::sin(w) / (2.0 * M_SQRT1_2);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    BIQUAD q;
    if (highPass) {
        q.b0 = static_cast<float>((1.0 + c) / 2.0 / a0);
        q.b1 = static_cast<float>(-(1.0 + c) / a0);
    } else {
        q.b0 = static_cast<float>((1.0 - c) / 2.0 / a0);
        q.b1 = static_cast<float>((1.0 - c) / a0);
    }
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2.0 * c / a0);
    q.a2 = static_cast<float>((1.0 - alpha) / a0);
    return q;
}

CBassManager::CBassManager()
    : m_Params(nullptr), m_MainCount(0), m_Main{}, m_HasLfe(FALSE), m_Enabled(FALSE), m_LfeLowPass(TRUE),
      m_Rate(48000.0), m_Corner(0.0), m_BassGain(1.0f), m_SmallCount(0), m_Small{}, m_HighState{}, m_LowState{},
      m_LfeState{}, m_DelayMemory(nullptr), m_DelayLine{}, m_DelayCapacity(0), m_DelayPosition(0), m_Delay{},
      m_Delaying(FALSE)
{
    // These coefficients pass the signal unchanged. The starting m_Corner of 0 lies outside the
    // allowed range, so the first Configure sees a change and designs the real filters.
    m_Low = m_High = BIQUAD{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

CBassManager::~CBassManager()
{
    if (m_DelayMemory)
        EngineFree(m_DelayMemory);
}

BOOLEAN CBassManager::Init(CEngineParameters* params, ULONG mainChannels, BOOLEAN hasLfe, ULONG, float rate, LONG,
                           LONG, ULONG)
{
    const ULONG* main = mainChannels == 2 ? kStereoMain
                        : mainChannels == 4 ? kQuadMain
                        : mainChannels == 5 ? kFiveOneMain
                        : mainChannels == 7 ? kSevenOneMain
                                            : nullptr;
    // Written as a negated range test so that a NaN rate is refused too. Existing delay memory
    // also refuses the call, since a second Init would lose the first allocation.
    if (!(rate >= 8000.0f && rate <= 192000.0f) || !main || m_DelayMemory)
        return FALSE;
    m_Params = params;
    m_MainCount = mainChannels;
    memcpy(m_Main, main, mainChannels * sizeof(ULONG));
    m_HasLfe = hasLfe;
    m_Rate = rate;
    // The longest delay, and one sample for the one being written.
    m_DelayCapacity = static_cast<ULONG>(std::ceil(m_Rate * kBassMaximumDelayMs / 1000.0)) + 1;
    // At 48 kHz a ring holds 1440 + 1 = 1441 samples, and the five rings share one block of 28820
    // bytes.
    const ULONG delayed = sizeof(kDelayedChannels) / sizeof(kDelayedChannels[0]);
    m_DelayMemory = static_cast<float*>(EngineAlloc(delayed * m_DelayCapacity * sizeof(float)));
    if (!m_DelayMemory)
        return FALSE;
    memset(m_DelayMemory, 0, delayed * m_DelayCapacity * sizeof(float));
    for (ULONG k = 0; k < delayed; ++k)
        m_DelayLine[kDelayedChannels[k]] = m_DelayMemory + k * m_DelayCapacity;
    // All zeros mark every speaker small, which has no effect while the first argument is FALSE.
    const LONG noSizes[kChainChannels] = {};
    Configure(FALSE, kBassCrossoverHz, 0.0f, noSizes);
    if (m_Params)
        ReadSettings();
    return TRUE;
}

VOID CBassManager::Set()
{
    if (m_Params && m_Params->IsBassDirty(kBassSettings))
        ReadSettings();
}

VOID CBassManager::ReadSettings()
{
    LONG mode[3];
    m_Params->GetBassMode(mode, kEffectChainBit);
    const double corner = m_Params->GetBassCornerFrequency(kEffectChainBit);
    const float gain = m_Params->GetBassGain(kEffectChainBit);
    LONG sizes[kChainChannels];
    m_Params->GetSpeakerSizes(sizes, kEffectChainBit);
    Configure(mode[0] != 0, corner, gain, sizes);
    SetLfeLowPass(m_Params->GetBassOption(kEffectChainBit) == 0);
    SPEAKER_DELAYS delays;
    const BOOLEAN compensation = m_Params->GetSpeakerCompensation(kEffectChainBit) != 0;
    m_Params->GetSpeakerDelays(&delays.Centre, &delays.Side, &delays.Back, kEffectChainBit);
    ConfigureCompensation(compensation, delays);
}

VOID CBassManager::Configure(BOOLEAN enabled, double corner, float gainDb, const LONG* speakerSizes)
{
    // The negated test also catches NaN, which fails both comparisons and ends at
    // kBassCrossoverHz; 20 becomes 40 and 300 becomes 250. The gain below is not clamped: +15 dB
    // becomes 0 dB.
    if (!(corner >= kBassMinimumCornerHz && corner <= kBassMaximumCornerHz))
        corner = corner < kBassMinimumCornerHz ? kBassMinimumCornerHz
                 : corner > kBassMaximumCornerHz ? kBassMaximumCornerHz
                                                 : kBassCrossoverHz;
    if (!(gainDb >= -12.0f && gainDb <= 12.0f))
        gainDb = 0.0f;
    if (corner != m_Corner) {
        m_Corner = corner;
        m_Low = DesignButterworth(FALSE, corner, m_Rate);
        m_High = DesignButterworth(TRUE, corner, m_Rate);
    }
    m_BassGain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    // RunCrossover writes to the LFE buffer, so it must not run for a layout without one.
    m_Enabled = enabled && m_HasLfe;
    m_SmallCount = 0;
    for (ULONG k = 0; k < m_MainCount; ++k)
        if (speakerSizes[m_Main[k]] == 0)
            m_Small[m_SmallCount++] = m_Main[k];
}

VOID CBassManager::ConfigureCompensation(BOOLEAN enabled, const SPEAKER_DELAYS& delays)
{
    auto samples = [this](LONG ms) {
        ms = ms < 0 ? 0 : ms > kBassMaximumDelayMs ? kBassMaximumDelayMs : ms;
        // Rounds halves up: 5 ms at 44.1 kHz is 220.5 samples, giving 221. The clamp to 30 ms
        // keeps the result below m_DelayCapacity, as RunDelays requires.
        return static_cast<ULONG>(std::lround(m_Rate * ms / 1000.0));
    };
    const BOOLEAN wasDelaying = m_Delaying;
    memset(m_Delay, 0, sizeof(m_Delay));
    m_Delaying = FALSE;
    if (!enabled || !m_DelayMemory)
        return;
    for (ULONG k = 0; k < m_MainCount; ++k) {
        const ULONG channel = m_Main[k];
        if (channel == ChCentre)
            m_Delay[channel] = samples(delays.Centre);
        else if (channel == ChSideLeft || channel == ChSideRight)
            m_Delay[channel] = samples(delays.Side);
        else if (channel == ChBackLeft || channel == ChBackRight)
            m_Delay[channel] = samples(delays.Back);
        if (m_Delay[channel])
            m_Delaying = TRUE;
    }
    // The rings stood still while nothing was delayed: start them silent.
    if (m_Delaying && !wasDelaying)
        memset(m_DelayMemory, 0, sizeof(kDelayedChannels) / sizeof(kDelayedChannels[0]) * m_DelayCapacity * sizeof(float));
}

// The LFE's own content is filtered and scaled before any speaker's bass is added. In the other
// order that bass would pass the low-pass and the gain twice.
VOID CBassManager::RunCrossover(float* const* work, ULONG frames)
{
    float* lfe = work[ChLfe];
    for (ULONG i = 0; i < frames; ++i) {
        const float own = m_LfeLowPass ? m_LfeState[1].Run(m_Low, m_LfeState[0].Run(m_Low, lfe[i])) : lfe[i];
        lfe[i] = own * m_BassGain;
    }
    for (ULONG s = 0; s < m_SmallCount; ++s) {
        const ULONG channel = m_Small[s];
        float* x = work[channel];
        BIQUAD_STATE* high = m_HighState[channel];
        BIQUAD_STATE* low = m_LowState[channel];
        for (ULONG i = 0; i < frames; ++i) {
            // Both filters need the original sample, which the high-passed one overwrites below.
            const float in = x[i];
            lfe[i] += low[1].Run(m_Low, low[0].Run(m_Low, in)) * m_BassGain;
            x[i] = high[1].Run(m_High, high[0].Run(m_High, in));
        }
    }
}

VOID CBassManager::RunDelays(float* const* work, ULONG frames)
{
    // Every ring advances together; a channel reads `delay` samples back.
    const ULONG start = m_DelayPosition;
    // All five channels are run, so `work` needs a buffer for each, even those the layout lacks;
    // their delay stays 0.
    for (ULONG channel : kDelayedChannels) {
        float* ring = m_DelayLine[channel];
        float* x = work[channel];
        const ULONG delay = m_Delay[channel];
        ULONG write = start;
        for (ULONG i = 0; i < frames; ++i) {
            // Writing before reading makes a delay of 0 return the sample just written.
            ring[write] = x[i];
            // With capacity 1441 and delay 240, write 500 reads 260, and write 100 wraps to 1301.
            const ULONG read = write >= delay ? write - delay : write + m_DelayCapacity - delay;
            x[i] = ring[read];
            write = write + 1 == m_DelayCapacity ? 0 : write + 1;
        }
    }
    // Moves once, after every channel has used the same start: 1400 + 480 frames gives 439 of
    // 1441.
    m_DelayPosition = (start + frames) % m_DelayCapacity;
}

VOID CBassManager::Process(float* const* work, ULONG frames)
{
    if (m_Enabled)
        RunCrossover(work, frames);
    if (m_Delaying)
        RunDelays(work, frames);
}
