/*
 * Turns each block of a mixed signal into a per-sample gain curve that moves its loudness towards
 * a target. AnalyseBlock first has MeasureBlock fill the energy, loudness and band tracks for the
 * newest block t, then decides for block c = t - 2, so slopes and peaks can look two blocks ahead.
 * The loudness of a look-back window is gated, the window is shortened after transients and quiet
 * runs, and WantedGain maps the regated result through a curve. MoveGain limits how fast the gain
 * follows, starting from where the last block ended, so blocks must arrive in order.
 */
#include "LoudnessAnalysis.h"

#include "DspMemory.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kShortBlocks = 40;    // 400 ms
constexpr ULONG kLongBlocks = 300;    // 3 s
constexpr ULONG kRatioBlocks = 100;   // 1 s
constexpr ULONG kLongestWindow = 1000;  // 10 s
constexpr LONG64 kLookAhead = 2;
constexpr float kPeakDecayDb = 0.12f;
constexpr float kEpsilon = 2.220446e-16f;
constexpr float kRatioFloor = 3.1622777e-8f;  // 10^-7.5
constexpr float kAbsoluteGateDb = -70.0f;
constexpr float kRelativeGateDb = 8.0f;
constexpr float kLowRatio = 0.1f;
constexpr ULONG kLowRatioHoldBlocks = 200;  // 2 s
constexpr float kDeadBandDb = 1.0f;
constexpr float kMinimumGainDb = -23.0f, kMaximumGainDb = 30.0f;

float Db(float energy)
{
    return 10.0f * log10f(energy + kEpsilon);
}

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

float MeanSquare(const float* x, ULONG n)
{
    float sum = 0.0f;
    for (ULONG i = 0; i < n; ++i)
        sum += x[i] * x[i];
    return n ? sum / static_cast<float>(n) : 0.0f;
}

}  // namespace

CLoudnessAnalysis::CLoudnessAnalysis(ULONG rate, ULONG blockLength)
    : m_Rate(rate), m_N(blockLength), m_Mode(0), m_TargetDb(-23.0f), m_Memory(nullptr), m_Work(nullptr),
      m_Band(nullptr), m_Split(nullptr), m_RampUp6(nullptr), m_RampDown6(nullptr), m_RampUp3(nullptr),
      m_RampDown3(nullptr), m_Blocks(0), m_WindowStart(0), m_LowRatioCount(0), m_NonRisingCount(0),
      m_NonRisingMinimum(0.0f), m_TransientCount(0), m_TransientReference(0.0f), m_SignReset(FALSE), m_QuietSum(0.0f),
      m_QuietCount(0), m_QuietestBlock(0), m_QuietestDb(0.0f), m_Gain(1.0f), m_GainDb(0.0f), m_WantedDb(0.0f)
{
    // Every early return leaves m_Memory null, and AnalyseBlock then writes gains of 1.
    if (!rate || !blockLength)
        return;
    for (ULONG f = 0; f < LoudnessFilterCount; ++f) {
        const LOUDNESS_BIQUAD q = LoudnessBiquad(static_cast<LOUDNESS_FILTER>(f), rate);
        if (!m_Filter[f].Design(q.B, 3, q.A, 3))
            return;
    }
    const ULONG floats = LoudnessTrackCount * kLoudnessHistory + 7 * blockLength;
    m_Memory = static_cast<float*>(AllocateDspArray(floats, sizeof(float)));
    if (!m_Memory)
        return;
    memset(m_Memory, 0, static_cast<SIZE_T>(floats) * sizeof(float));
    float* next = m_Memory + LoudnessTrackCount * kLoudnessHistory;
    for (float** v : {&m_Work, &m_Band, &m_Split, &m_RampUp6, &m_RampDown6, &m_RampUp3, &m_RampDown3}) {
        *v = next;
        next += blockLength;
    }
    // Step j (1..N) of a ramp of r dB/s: 10^(j r / fs / 20).
    for (ULONG j = 1; j <= blockLength; ++j) {
        const double step = static_cast<double>(j) / rate / 20.0;
        m_RampUp6[j - 1] = static_cast<float>(std::pow(10.0, 6.0 * step));
        m_RampDown6[j - 1] = static_cast<float>(std::pow(10.0, -6.0 * step));
        m_RampUp3[j - 1] = static_cast<float>(std::pow(10.0, 3.0 * step));
        m_RampDown3[j - 1] = static_cast<float>(std::pow(10.0, -3.0 * step));
    }
}

CLoudnessAnalysis::~CLoudnessAnalysis()
{
    FreeDspMemory(m_Memory);
}

float& CLoudnessAnalysis::At(LOUDNESS_TRACK track, LONG64 block) const
{
    // Slots are reused modulo the history length. Decisions read back to t - 1001 (c - 999 with c
    // = t - 2), so the history needs at least 1002 entries. Negative blocks read block 0.
    return Row(track)[(block < 0 ? 0 : block) % kLoudnessHistory];
}

float CLoudnessAnalysis::Track(LOUDNESS_TRACK track, ULONG back) const
{
    // A back of 0 is the newest measured block. Tracks written at block c trail it by two, so
    // their latest value is at back 2.
    return m_Memory && m_Blocks > static_cast<LONG64>(back) ? At(track, m_Blocks - 1 - back) : 0.0f;
}

float CLoudnessAnalysis::MeanOf(LOUDNESS_TRACK track, LONG64 to, ULONG count) const
{
    const LONG64 available = to + 1;
    const LONG64 n = available < count ? available : count;
    float sum = 0.0f;
    for (LONG64 b = to - n + 1; b <= to; ++b)
        sum += At(track, b);
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

float CLoudnessAnalysis::MaxOf(LOUDNESS_TRACK track, LONG64 from, LONG64 to) const
{
    float best = -1e30f;
    for (LONG64 b = from < 0 ? 0 : from; b <= to; ++b)
        best = At(track, b) > best ? At(track, b) : best;
    return best;
}

float CLoudnessAnalysis::CurveGainDb(float a, LONG mode, float targetDb)
{
    float w;
    if (a < -70.0f)
        w = a + 20.0f;
    else if (a < -46.0f)
        w = mode ? a + 20.0f : (a + 70.0f) * 0.625f - 50.0f;
    else if (a < -23.0f)
        w = mode ? (a + 46.0f) * 3.0f / 23.0f - 26.0f : (a + 46.0f) * 12.0f / 23.0f - 35.0f;
    else if (a < 0.0f)
        w = mode ? (a + 23.0f) * 3.0f / 23.0f - 23.0f : (a + 23.0f) * 12.0f / 23.0f - 23.0f;
    else
        w = mode ? a - 20.0f : a - 11.0f;
    // Here a is the measured loudness and w the wanted one for a target of -23; the segments meet
    // at their ends. In mode 0, a = -46 gives w = -35 and a gain of 11 dB; a target of -16 adds 7
    // dB to that.
    return Clamp(w + (targetDb + 23.0f) - a, kMinimumGainDb, kMaximumGainDb);
}

VOID CLoudnessAnalysis::MeasureBlock(const float* mix)
{
    const LONG64 t = m_Blocks;
    const ULONG N = m_N;
    // The filters keep state between blocks, so each must run exactly once per block, on blocks in
    // order; m_Work holds the weighted signal that all bands start from.
    m_Filter[KWeightingShelf].Filter(m_Work, mix, N);
    m_Filter[KWeightingHighPass].Filter(m_Work, m_Work, N);
    // Bands: below 1 kHz, 1..2 kHz, 2..4 kHz, above 4 kHz.
    m_Filter[LowPass1000].Filter(m_Band, m_Work, N);
    At(static_cast<LOUDNESS_TRACK>(TrackBand0), t) = MeanSquare(m_Band, N);
    m_Filter[HighPass1000].Filter(m_Split, m_Work, N);
    m_Filter[LowPass2000].Filter(m_Band, m_Split, N);
    At(static_cast<LOUDNESS_TRACK>(TrackBand0 + 1), t) = MeanSquare(m_Band, N);
    m_Filter[HighPass2000].Filter(m_Split, m_Work, N);
    m_Filter[LowPass4000].Filter(m_Band, m_Split, N);
    At(static_cast<LOUDNESS_TRACK>(TrackBand0 + 2), t) = MeanSquare(m_Band, N);
    m_Filter[HighPass4000].Filter(m_Band, m_Work, N);
    At(static_cast<LOUDNESS_TRACK>(TrackBand0 + 3), t) = MeanSquare(m_Band, N);

    const float energy = MeanSquare(m_Work, N);
    At(TrackBlockEnergy, t) = energy;
    const float loudness = Db(energy);
    At(TrackBlockLoudness, t) = loudness;
    const float held = t > 0 ? At(TrackPeakHold, t - 1) - kPeakDecayDb : loudness;
    At(TrackPeakHold, t) = loudness > held ? loudness : held;
    At(TrackShortEnergy, t) = MeanOf(TrackBlockEnergy, t, kShortBlocks);
    At(TrackShortLoudness, t) = Db(At(TrackShortEnergy, t));
    At(TrackLongLoudness, t) = Db(MeanOf(TrackBlockEnergy, t, kLongBlocks));
    // The bands' low-energy ratios, weighted by their mean energies.
    float weighted = 0.0f, total = 0.0f;
    for (ULONG b = 0; b < kLoudnessBands; ++b) {
        const float mean = MeanOf(static_cast<LOUDNESS_TRACK>(TrackBand0 + b), t, kRatioBlocks);
        weighted += mean * BandRatio(b);
        total += mean;
    }
    // A louder band counts for more: two bands with means 3 and 1 and ratios 0.2 and 0.6 give (0.6
    // + 0.6) / 4 = 0.3. With no energy the ratio is 0, which AnalyseBlock counts as steady.
    At(TrackCombinedRatio, t) = total > 0.0f ? weighted / total : 0.0f;
}

float CLoudnessAnalysis::BandRatio(ULONG band) const
{
    // The share of the last second's blocks below half the band's mean energy.
    const LOUDNESS_TRACK track = static_cast<LOUDNESS_TRACK>(TrackBand0 + band);
    const LONG64 t = m_Blocks;
    const LONG64 n = t + 1 < kRatioBlocks ? t + 1 : kRatioBlocks;
    const float half = 0.5f * MeanOf(track, t, kRatioBlocks);
    ULONG low = 0;
    for (LONG64 b = t - n + 1; b <= t; ++b) {
        const float e = At(track, b);
        // With 50 blocks at 1 and 50 at 0.1 the mean is 0.55, so the 50 below 0.275 give a ratio
        // of 0.5. Energies under the floor count as the floor, so a band whose half mean lies
        // below it gives 0.
        if (half > (e > kRatioFloor ? e : kRatioFloor))
            ++low;
    }
    return static_cast<float>(low) / static_cast<float>(n);
}

float CLoudnessAnalysis::GatedLoudness(LONG64 c) const
{
    // Two passes: the first averages blocks whose short loudness is over -70 dB, the second those
    // above a threshold 8 dB below that average. When a gate lets nothing through, the mean of the
    // step before is used, so an all-quiet window still gives its ungated loudness.
    float sum = 0.0f, all = 0.0f;
    ULONG count = 0, blocks = 0;
    for (LONG64 b = m_WindowStart; b <= c; ++b) {
        const float e = At(TrackBlockEnergy, b);
        all += e;
        ++blocks;
        if (At(TrackShortLoudness, b) > kAbsoluteGateDb) {
            sum += e;
            ++count;
        }
    }
    if (!count)
        return Db(blocks ? all / blocks : 0.0f);
    const float threshold = Db(sum / count) - kRelativeGateDb;
    float gated = 0.0f;
    ULONG passed = 0;
    for (LONG64 b = m_WindowStart; b <= c; ++b)
        if (At(TrackShortLoudness, b) > threshold) {
            gated += At(TrackBlockEnergy, b);
            ++passed;
        }
    return passed ? Db(gated / passed) : Db(sum / count);
}

VOID CLoudnessAnalysis::FollowTransient(LONG64 c, float excess)
{
    // The slope track holds twice the rise in dB per block, so 3 means 1.5 dB per block at some
    // point in the last eight blocks.
    const BOOLEAN rising = MaxOf(TrackShortSlope, c - 7, c) > 3.0f;
    // Between the start and end conditions the count neither grows nor resets, so a transient
    // lasts until the gated loudness exceeds the short loudness of blocks c to c + 2.
    if (excess > 15.0f || (excess > 12.0f && rising)) {
        if (!m_TransientCount) {
            m_TransientReference = MeanOf(TrackGatedLoudness, c, 9);
            m_SignReset = FALSE;
        }
        ++m_TransientCount;
    } else if (m_TransientCount && At(TrackGatedLoudness, c) > MaxOf(TrackShortLoudness, c, c + kLookAhead)) {
        m_TransientCount = 0;
        m_TransientReference = 0.0f;
    }
}

VOID CLoudnessAnalysis::ShortenWindow(LONG64 c, float gated)
{
    LONG64 length = c - m_WindowStart + 1;
    const float excess = MaxOf(TrackPeakHold, c, c + kLookAhead) - gated;
    // After a transient (or far above the window's loudness) the window
    // closes in on the newest blocks.
    const float y = excess <= 9.0f ? 0.0f : Clamp((excess - 9.0f) / 11.0f, 0.0f, 1.0f);
    const float held = Clamp(static_cast<float>(m_TransientCount) / 20.0f, 0.0f, 1.0f);
    // Without a transient, an excess of 14.5 dB gives y = 0.5 and a window of 500 blocks. From 20
    // transient blocks on the product is 0, and the count itself becomes the longest window
    // allowed.
    LONG64 z = static_cast<LONG64>(std::lround(kLongestWindow * (1.0f - held) * (1.0f - y)));
    z = z > static_cast<LONG64>(m_TransientCount) ? z : static_cast<LONG64>(m_TransientCount);
    z = z > 1 ? z : 1;
    if (length > z)
        m_WindowStart = c - z + 1, length = z;
    // A quiet run shortens it by how far and how long it stayed below.
    float difference = At(TrackShortLoudness, c) - gated;
    difference = difference > -70.0f ? difference : -70.0f;
    if (difference <= -kDeadBandDb) {
        if (!m_QuietCount || At(TrackShortLoudness, c) < m_QuietestDb) {
            m_QuietestBlock = c;
            m_QuietestDb = At(TrackShortLoudness, c);
        }
        m_QuietSum += difference;
        ++m_QuietCount;
    } else {
        m_QuietSum = 0.0f;
        m_QuietCount = 0;
    }
    if (m_QuietCount && !m_NonRisingCount) {
        const float mean = m_QuietSum / static_cast<float>(m_QuietCount);
        const float divisor = mean < -40.0f ? -1000.0f : mean < -30.0f ? -1500.0f : -2000.0f;
        // Fifty blocks at 20 dB below sum to -1000; the divisor for a mean of -20 is -2000, so f
        // is 0.5 and 500 blocks are kept.
        const float f = Clamp(m_QuietSum / divisor, 0.0f, 1.0f);
        LONG64 keep = static_cast<LONG64>(std::lround(kLongestWindow * (1.0f - f)));
        keep = keep > c - m_QuietestBlock + 1 ? keep : c - m_QuietestBlock + 1;
        if (length > keep)
            m_WindowStart = c - keep + 1;
    }
}

float CLoudnessAnalysis::WantedGain(LONG64 c, float gated) const
{
    float wanted = CurveGainDb(gated, m_Mode, m_TargetDb);
    if (m_TransientCount) {
        const float peak = MaxOf(TrackPeakHold, c, c + kLookAhead);
        // The gain may exceed the curve's value for the peak by 9 dB when the peak is 12 dB over
        // the reference, and by nothing from 21 dB on.
        const float rise = Clamp(peak - m_TransientReference, 12.0f, 21.0f);
        const float limit = CurveGainDb(peak, m_Mode, m_TargetDb) + (21.0f - rise);
        wanted = limit < wanted ? limit : wanted;
    }
    return Clamp(wanted, kMinimumGainDb, kMaximumGainDb);
}

VOID CLoudnessAnalysis::RampInDb(float fromDb, float toDb, float* gains)
{
    for (ULONG j = 0; j < m_N; ++j) {
        const float db = fromDb + (toDb - fromDb) * static_cast<float>(j + 1) / static_cast<float>(m_N);
        gains[j] = powf(10.0f, db / 20.0f);
    }
    m_Gain = gains[m_N - 1];
}

VOID CLoudnessAnalysis::RampTowards(float target, const float* up, const float* down, float* gains)
{
    const ULONG last = m_N - 1;
    const float* table = target > m_Gain ? up : down;
    // The tables give the largest step one block may take; a target within it is reached by a ramp
    // in dB that ends there, so the gain does not overshoot.
    const BOOLEAN outOfReach = target > m_Gain ? m_Gain * up[last] < target : m_Gain * down[last] > target;
    if (outOfReach) {
        const float from = m_Gain;
        for (ULONG j = 0; j < m_N; ++j)
            gains[j] = from * table[j];
        m_Gain = gains[last];
        return;
    }
    RampInDb(m_GainDb, 20.0f * log10f(target), gains);
}

VOID CLoudnessAnalysis::MoveGain(float wantedDb, float* gains)
{
    const LONG64 c = m_Blocks - 1 - kLookAhead;
    const float wantedFactor = powf(10.0f, wantedDb / 20.0f);
    if (m_TransientCount) {
        float last = m_GainDb;
        // Applies once per transient, for a change of sign either way; FollowTransient clears the
        // flag when the next one starts.
        if (!m_SignReset && last != 0.0f && (wantedDb < 0.0f) != (last < 0.0f)) {
            last = 0.0f;  // a boost turning into a cut starts from unity
            m_SignReset = TRUE;
        }
        float next = last;
        if (fabsf(wantedDb - last) > kDeadBandDb) {
            const float slope = Clamp(At(TrackSlopePeak, c), 3.0f, 10.0f);
            // Slopes of 3 to 10 map to falls of 1 to 6 dB per block, 6.5 giving 3.5, while a rise
            // is held to 0.25 dB: sharp onsets are cut quickly and recovery is slow.
            const float fall = 1.0f + (slope - 3.0f) * 5.0f / 7.0f;
            next = wantedDb > last ? (wantedDb < last + 0.25f ? wantedDb : last + 0.25f)
                                   : (wantedDb > last - fall ? wantedDb : last - fall);
        }
        RampInDb(last, next, gains);
    } else if (m_LowRatioCount && wantedFactor > 1.0f) {
        // Steady material is not raised: held for 2 s, then back to unity.
        if (m_LowRatioCount < kLowRatioHoldBlocks)
            for (ULONG j = 0; j < m_N; ++j)
                gains[j] = m_Gain;
        else
            RampTowards(1.0f, m_RampUp3, m_RampDown3, gains);
    } else if (fabsf(wantedDb - m_GainDb) <= kDeadBandDb) {
        for (ULONG j = 0; j < m_N; ++j)
            gains[j] = m_Gain;
    } else {
        RampTowards(wantedFactor, m_RampUp6, m_RampDown6, gains);
    }
    // Keeps the dB copy in step with m_Gain, as the next block's ramps start from either one.
    m_GainDb = 20.0f * log10f(m_Gain + kEpsilon);
}

VOID CLoudnessAnalysis::AnalyseBlock(const float* mix, float* gains)
{
    if (!m_Memory) {
        for (ULONG j = 0; j < m_N; ++j)
            gains[j] = 1.0f;
        return;
    }
    // Must precede the increment: MeasureBlock and BandRatio take m_Blocks as the current block,
    // while MoveGain takes it as one past.
    MeasureBlock(mix);
    const LONG64 t = m_Blocks++;
    const LONG64 c = t - kLookAhead;
    // The first two blocks have no decision yet and keep the starting gain.
    if (c < 0) {
        for (ULONG j = 0; j < m_N; ++j)
            gains[j] = m_Gain;
        return;
    }
    // Slopes at the current block over c - 2 .. c + 2.
    float shortSlope = 0.0f, longSlope = 0.0f;
    // Weighted by distance from c, the sum is the least-squares slope times 10; loudness rising 1
    // dB per block gives 10, stored as 2.
    for (LONG64 i = -2; i <= 2; ++i) {
        shortSlope += static_cast<float>(i) * At(TrackShortLoudness, c + i);
        longSlope += static_cast<float>(i) * At(TrackLongLoudness, c + i);
    }
    At(TrackShortSlope, c) = 2.0f * shortSlope / 10.0f;
    At(TrackLongSlope, c) = 2.0f * longSlope / 10.0f;
    const float slopeHeld = c > 0 ? At(TrackSlopePeak, c - 1) - kPeakDecayDb : At(TrackShortSlope, c);
    At(TrackSlopePeak, c) = At(TrackShortSlope, c) > slopeHeld ? At(TrackShortSlope, c) : slopeHeld;
    // Counters: steady material, and a long-term loudness that does not rise.
    m_LowRatioCount = At(TrackCombinedRatio, t) < kLowRatio ? m_LowRatioCount + 1 : 0;
    const float shortLoudness = At(TrackShortLoudness, c);
    if (At(TrackLongSlope, c) <= 0.0f) {
        if (!m_NonRisingCount || shortLoudness < m_NonRisingMinimum)
            m_NonRisingMinimum = shortLoudness;
        ++m_NonRisingCount;
    } else {
        m_NonRisingCount = 0;
    }
    // A steep onset, a near-silent block or a climb of more than 3 dB over the run's minimum ends
    // the run, which lets ShortenWindow act on quiet stretches again.
    if (At(TrackShortSlope, c) > 6.0f || At(TrackBlockLoudness, c) < -70.0f ||
        shortLoudness > m_NonRisingMinimum + 3.0f)
        m_NonRisingCount = 0;
    // The look-back window: at most 10 s, shortened after transients and
    // quiet runs; the gated loudness over what remains.
    if (c - m_WindowStart + 1 > static_cast<LONG64>(kLongestWindow))
        m_WindowStart = c - kLongestWindow + 1;
    // The gated loudness is computed twice: FollowTransient and ShortenWindow need the value for
    // the old window, and the gain needs it for the window they leave.
    const float before = GatedLoudness(c);
    At(TrackGatedLoudness, c) = before;
    FollowTransient(c, MaxOf(TrackPeakHold, c, c + kLookAhead) - before);
    ShortenWindow(c, before);
    const float gated = GatedLoudness(c);
    At(TrackGatedLoudness, c) = gated;
    m_WantedDb = WantedGain(c, gated);
    MoveGain(m_WantedDb, gains);
}
