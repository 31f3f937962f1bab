#include "SpeechEnhancer.h"

#include "ChannelNoiseTracker.h"
#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr float kDecisionDirected = 0.92f;
constexpr float kNoiseSmoothing = 0.85f;
constexpr float kMinSnr = 0.01f;
constexpr float kMaxSnr = 100.0f;
constexpr float kAbsenceLow = 0.8f;   // level ratio below: speech absent (1)
constexpr float kAbsenceHigh = 2.4f;  // above: present (0)
constexpr float kGainFloor = 0.05f;
constexpr ULONG kFirstBin = kTrackerFirstBin;
constexpr ULONG kGlobalFirstBin = 6;
constexpr float kAbsenceSmoothing = 0.05f;
constexpr float kMaxSmoothedAbsence = 0.99f;
constexpr float kPresenceFloor = 1e-6f;
constexpr float kNoiseOnlyGain = 0.3f;
constexpr float kLowGainMean = 0.15f;

// Critical bands of the warped scale (22 at 16 kHz; the first 18 at 8 kHz)
// and their presence thresholds; bands from kFirstWeighedBand on weigh q.
constexpr ULONG kBandEdges[] = {0, 3, 6, 9, 12, 16, 20, 24, 29, 34, 40, 47, 55, 64, 69, 75, 82, 91, 97, 106, 115, 125, 129};
constexpr ULONG kBandCount = sizeof(kBandEdges) / sizeof(kBandEdges[0]) - 1;
constexpr float kBandThreshold[kBandCount] = {8, 8, 8, 8, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3};
constexpr float kBandLowerBound = 2.0f;
constexpr ULONG kFirstWeighedBand = 18;

// Per-bin presence thresholds and lower bounds of the excess ratio.
constexpr float kThresholdLow = 8.0f;   // to 500 Hz
constexpr float kThresholdMid = 5.0f;   // to 4 kHz
constexpr float kThresholdHigh = 3.0f;  // above
constexpr float kLowerBoundLow = 3.0f;  // below 3.4 kHz
constexpr float kLowerBoundHigh = 2.0f;

constexpr float kPitchLowHz = 100.0f;
constexpr float kPitchStepHz = 2.0f;
constexpr float kHarmonicWeight = 0.915f;
constexpr ULONG kScoredHarmonics = 15;
constexpr float kScoreLimitHz = 1250.0f;
constexpr float kKeepLimitHz = 4000.0f;
constexpr float kLikelySpeech = 0.3f;
constexpr float kHarmonicBoost = 1.5f;

constexpr ULONG kWarpedArrays = 15;
constexpr ULONG kFullArrays = 5;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// 1 below low, 0 above high, linear between.
float FallingMap(float v, float low, float high)
{
    return v <= low ? 1.0f : (v >= high ? 0.0f : (high - v) / (high - low));
}

// 0 below low, 1 above high, linear between.
float RisingMap(float v, float low, float high)
{
    return v >= high ? 1.0f : (v <= low ? 0.0f : (v - low) / (high - low));
}

}  // namespace

CSpeechEnhancer::CSpeechEnhancer(ULONG rate, ULONG points, float hopMs, float scale)
    : m_Rate(rate),
      m_Points(points),
      m_Bins(points / 2 + 1),
      m_Warped(0),
      m_Full2000(0),
      m_Full4000(0),
      m_WarpedBands(0),
      m_NoiseFloor(scale * scale * 1e-6f),
      m_GainFloor(kGainFloor),
      m_Pitch(0.0f),
      m_Started(FALSE),
      m_Valid(FALSE)
{
    if (rate == 0 || points < 16)
        return;
    m_Full2000 = FullBinOf(2000.0f);
    m_Full4000 = FullBinOf(4000.0f);
    if (m_Full4000 > m_Bins - 1)
        m_Full4000 = m_Bins - 1;
    m_Warped = m_Full2000 + (m_Full4000 - m_Full2000) / 2 + (m_Bins - 1 - m_Full4000) / 4 + 1;
    for (m_WarpedBands = 0; m_WarpedBands < kBandCount && kBandEdges[m_WarpedBands + 1] <= m_Warped; ++m_WarpedBands) {
    }
    for (CChannelNoiseTracker*& t : m_Tracker) {
        t = new (NonPagedPool, kNoiseCancellerTag) CChannelNoiseTracker(m_Warped, hopMs, m_NoiseFloor);
        if (t == nullptr || !t->IsValid())
            return;
    }
    if (!m_Block.AllocatePool(SIZE_T(kWarpedArrays) * m_Warped + SIZE_T(kFullArrays) * m_Bins, kNoiseCancellerTag))
        return;
    float* at = m_Block.Get();
    for (float** v : {&m_P1, &m_P2, &m_Posteriori, &m_Priori, &m_Gain, &m_Noise, &m_Absence, &m_BinAbsence,
                      &m_SmoothedAbsence, &m_Threshold, &m_LowerBound, &m_Presence, &m_Excess1, &m_Excess2, &m_Work}) {
        *v = at;
        at += m_Warped;
    }
    for (float** v : {&m_Kept, &m_FullAbsence, &m_PreviousGains, &m_Harmonic, &m_FullWork}) {
        *v = at;
        at += m_Bins;
    }
    m_Valid = TRUE;
    Reset();
}

CSpeechEnhancer::~CSpeechEnhancer()
{
    for (CChannelNoiseTracker* t : m_Tracker)
        delete t;
}

ULONG CSpeechEnhancer::FullBinOf(float hz) const
{
    return ULONG(double(hz) * m_Points / m_Rate + 0.5);
}

ULONG CSpeechEnhancer::WarpedBinOf(float hz) const
{
    const double perHz = double(m_Points) / m_Rate;
    ULONG w;
    if (hz <= 2000.0f)
        w = ULONG(hz * perHz + 0.5);
    else if (hz <= 4000.0f)
        w = m_Full2000 + ULONG((hz - 2000.0) * perHz / 2.0 + 0.5);
    else
        w = m_Full2000 + (m_Full4000 - m_Full2000) / 2 + ULONG((hz - 4000.0) * perHz / 4.0 + 0.5);
    return w < m_Warped ? w : m_Warped - 1;
}

VOID CSpeechEnhancer::Reset()
{
    if (!m_Valid)
        return;
    m_Block.Clear();
    for (CChannelNoiseTracker* t : m_Tracker)
        t->Reset();
    const ULONG w500 = WarpedBinOf(500.0f), w4000 = WarpedBinOf(4000.0f), w3400 = WarpedBinOf(3400.0f);
    for (ULONG w = 0; w < m_Warped; ++w) {
        m_Threshold[w] = w < w500 ? kThresholdLow : (w < w4000 ? kThresholdMid : kThresholdHigh);
        m_LowerBound[w] = w < w3400 ? kLowerBoundLow : kLowerBoundHigh;
        m_Posteriori[w] = 1.0f;
        m_Gain[w] = 1.0f;
    }
    m_Pitch = 0.0f;
    m_Started = FALSE;
}

// Full bins 0 .. b2000-1 one each, then pairs to b4000, quads, and the last
// bin alone.
VOID CSpeechEnhancer::Warp(const float* full, float* warped) const
{
    ULONG w = 0, i = 0;
    for (; i < m_Full2000; ++i)
        warped[w++] = full[i];
    for (; i + 2 <= m_Full4000; i += 2)
        warped[w++] = 0.5f * (full[i] + full[i + 1]);
    for (; i + 4 <= m_Bins - 1; i += 4)
        warped[w++] = 0.25f * (full[i] + full[i + 1] + full[i + 2] + full[i + 3]);
    warped[m_Warped - 1] = full[m_Bins - 1];
}

VOID CSpeechEnhancer::Expand(const float* warped, float* full) const
{
    ULONG w = 0, i = 0;
    for (; i < m_Full2000; ++i)
        full[i] = warped[w++];
    for (; i + 2 <= m_Full4000; i += 2, ++w)
        full[i] = full[i + 1] = warped[w];
    for (; i + 4 <= m_Bins - 1; i += 4, ++w)
        full[i] = full[i + 1] = full[i + 2] = full[i + 3] = warped[w];
    full[m_Bins - 1] = warped[m_Warped - 1];
}

VOID CSpeechEnhancer::SmoothWarped(float* v, ULONG from, ULONG to) const
{
    if (from < 1)
        from = 1;
    if (to > m_Warped - 2)
        to = m_Warped - 2;
    for (ULONG w = from - 1; w <= to + 1; ++w)
        m_Work[w] = v[w];
    for (ULONG w = from; w <= to; ++w)
        v[w] = 0.25f * m_Work[w - 1] + 0.5f * m_Work[w] + 0.25f * m_Work[w + 1];
}

VOID CSpeechEnhancer::Update(const float* output, const float* reference, BOOLEAN noiseOnly, float* gains)
{
    if (!m_Valid)
        return;
    for (ULONG i = 0; i < m_Bins; ++i)
        m_Kept[i] = output[i];
    Warp(output, m_Work);
    m_Tracker[0]->Update(m_Work);
    Warp(reference, m_Work);
    m_Tracker[1]->Update(m_Work);
    const float* l1 = m_Tracker[0]->Noise();
    const float* l2 = m_Tracker[1]->Noise();
    for (ULONG w = 0; w < m_Warped; ++w) {
        m_P1[w] = m_Tracker[0]->Smoothed()[w];
        m_P2[w] = m_Tracker[1]->Smoothed()[w];
    }
    const ULONG w500 = WarpedBinOf(500.0f);
    const ULONG wTop = WarpedBinOf(m_Rate > 8000 ? 6000.0f : 3400.0f);
    SmoothWarped(m_P1, w500, wTop);
    SmoothWarped(m_P2, w500, wTop);
    if (!m_Started) {
        for (ULONG w = 0; w < m_Warped; ++w)
            m_Noise[w] = l1[w];
        m_Started = TRUE;
    }

    // SNRs, then absence.
    for (ULONG w = kFirstBin; w < m_Warped; ++w) {
        const float noise = m_Noise[w] > m_NoiseFloor ? m_Noise[w] : m_NoiseFloor;
        const float gamma = Clamp(m_P1[w] / noise, kMinSnr, kMaxSnr);
        const float excess = gamma > 1.0f ? gamma - 1.0f : 0.0f;
        m_Priori[w] = Clamp(kDecisionDirected * m_Gain[w] * m_Gain[w] * m_Posteriori[w] +
                                (1.0f - kDecisionDirected) * excess,
                            kMinSnr, kMaxSnr);
        m_Posteriori[w] = gamma;
    }
    UpdateAbsence(l1, l2);

    // Gains and presence.
    for (ULONG w = kFirstBin; w < m_Warped; ++w) {
        const float xi = m_Priori[w];
        const float wiener = (1.0f - m_Absence[w]) * xi / (1.0f + xi);
        m_Gain[w] = wiener > 1.0f ? 1.0f : (wiener < m_GainFloor ? m_GainFloor : wiener);
        const float v = m_Posteriori[w] * wiener;
        const float qt = m_SmoothedAbsence[w];
        const float denominator = (1.0f - qt) + qt * (1.0f + xi) * std::exp(-v);
        m_Work[w] = (1.0f - qt) / (denominator > kPresenceFloor ? denominator : kPresenceFloor);
    }
    for (ULONG w = kFirstBin; w < m_Warped; ++w) {
        const BOOLEAN inside = w > kFirstBin && w + 1 < m_Warped;
        m_Presence[w] = inside ? 0.2f * m_Work[w - 1] + 0.6f * m_Work[w] + 0.2f * m_Work[w + 1] : m_Work[w];
    }

    // Noise: recursive, bounded below by the first tracker.
    for (ULONG w = kFirstBin; w < m_Warped; ++w) {
        const float a = kNoiseSmoothing + (1.0f - kNoiseSmoothing) * m_Presence[w];
        const float noise = (1.0f - a) * m_P1[w] + a * m_Noise[w];
        const float over = noise - l1[w];
        m_Noise[w] = l1[w] + (over > 0.0f ? over : 0.0f) * m_Absence[w];
    }
    SmoothWarped(m_Noise, w500, m_Warped - 2);

    // Full-resolution gains.
    for (ULONG w = 0; w < m_Warped; ++w)
        m_Work[w] = w < kFirstBin ? m_GainFloor : m_Gain[w] * m_Presence[w];
    Expand(m_Work, gains);
    Expand(m_BinAbsence, m_FullAbsence);
    const ULONG b500 = FullBinOf(500.0f), b2000 = m_Full2000;
    if (noiseOnly)
        for (ULONG i = b500; i < b2000 && i < m_Bins; ++i)
            gains[i] *= kNoiseOnlyGain;
    for (ULONG i = 0; i < m_Bins; ++i)
        gains[i] = gains[i] > m_GainFloor ? gains[i] : m_GainFloor;
    const ULONG lowBands = (MeanGain(gains, 100.0f, 500.0f) < kLowGainMean ? 1 : 0) +
                           (MeanGain(gains, 500.0f, 2000.0f) < kLowGainMean ? 1 : 0) +
                           (MeanGain(gains, 2000.0f, 4000.0f) < kLowGainMean ? 1 : 0);
    m_Pitch = 0.0f;
    if (lowBands >= 2) {
        for (ULONG i = b500; i < m_Bins; ++i)
            gains[i] = m_GainFloor;
    } else if (!noiseOnly) {
        SearchPitch(gains);
    }
    SmoothGains(gains, m_Pitch > 0.0f);
}

VOID CSpeechEnhancer::UpdateAbsence(const float* l1, const float* l2)
{
    const ULONG w2000 = WarpedBinOf(2000.0f);
    double power = 0.0, noise = 0.0;
    for (ULONG w = kGlobalFirstBin; w <= w2000; ++w) {
        power += m_P1[w];
        noise += l1[w];
    }
    const float global = FallingMap(float(power / (noise > m_NoiseFloor ? noise : m_NoiseFloor)), kAbsenceLow, kAbsenceHigh);
    for (ULONG w = kFirstBin; w < m_Warped; ++w) {
        const float own = FallingMap(m_P1[w] / (l1[w] > m_NoiseFloor ? l1[w] : m_NoiseFloor), kAbsenceLow, kAbsenceHigh);
        m_BinAbsence[w] = own > global ? own : global;
        const float d1 = m_P1[w] - l1[w];
        const float d2 = m_P2[w] - l2[w];
        m_Excess1[w] = d1 > 0.0f ? d1 : 0.0f;
        m_Excess2[w] = d2 > m_NoiseFloor ? d2 : m_NoiseFloor;
        const float presence = RisingMap(m_Excess1[w] / m_Excess2[w], m_LowerBound[w], m_Threshold[w]);
        const float q = 1.0f - presence;
        m_Absence[w] = q > m_BinAbsence[w] ? q : m_BinAbsence[w];
    }
    for (ULONG band = kFirstWeighedBand; band < m_WarpedBands; ++band) {
        double e1 = 0.0, e2 = 0.0;
        for (ULONG w = kBandEdges[band]; w < kBandEdges[band + 1]; ++w) {
            e1 += m_Excess1[w];
            e2 += m_Excess2[w];
        }
        const float ratio = float((m_NoiseFloor + e1) / (m_NoiseFloor + e2));
        const float presence = RisingMap(ratio, kBandLowerBound, kBandThreshold[band]);
        for (ULONG w = kBandEdges[band]; w < kBandEdges[band + 1]; ++w)
            m_Absence[w] = 1.0f - (1.0f - m_Absence[w]) * presence;
    }
    for (ULONG w = kFirstBin; w < m_Warped; ++w) {
        const float s = kAbsenceSmoothing * m_Absence[w] + (1.0f - kAbsenceSmoothing) * m_SmoothedAbsence[w];
        m_SmoothedAbsence[w] = s < kMaxSmoothedAbsence ? s : kMaxSmoothedAbsence;
    }
}

float CSpeechEnhancer::MeanGain(const float* gains, float fromHz, float toHz) const
{
    const ULONG from = FullBinOf(fromHz);
    ULONG to = FullBinOf(toHz);
    to = to < m_Bins ? to : m_Bins;
    if (to <= from)
        return 1.0f;
    double sum = 0.0;
    for (ULONG i = from; i < to; ++i)
        sum += gains[i];
    return float(sum / (to - from));
}

VOID CSpeechEnhancer::SearchPitch(float* gains)
{
    float* weighted = m_FullWork;
    for (ULONG i = 0; i < m_Bins; ++i)
        weighted[i] = m_Kept[i] * gains[i];
    const double perHz = double(m_Points) / m_Rate;
    ULONG best = 0;
    double bestScore = -1.0;
    for (ULONG c = 0; c < kPitchCandidates; ++c) {
        const float f0 = kPitchLowHz + kPitchStepHz * c;
        double score = 0.0, weight = 1.0;
        for (ULONG j = 1; j <= kScoredHarmonics && j * f0 <= kScoreLimitHz; ++j, weight *= kHarmonicWeight) {
            const ULONG bin = ULONG(j * f0 * perHz + 0.5);
            if (bin < m_Bins)
                score += weight * weighted[bin];
        }
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    const float f0 = kPitchLowHz + kPitchStepHz * best;
    const ULONG harmonics = ULONG(kKeepLimitHz / f0 + 0.5f) - 1;
    for (ULONG i = 0; i < m_Bins; ++i)
        m_Harmonic[i] = 0.0f;
    ULONG last = 0;
    for (ULONG h = 1; h <= harmonics; ++h) {
        const ULONG o = ULONG(h * f0 * perHz + 0.5);
        if (o + 1 >= m_Bins)
            break;
        if (m_FullAbsence[o] < kLikelySpeech)
            gains[o] = 1.0f;
        m_Harmonic[o - 1] = m_Harmonic[o] = m_Harmonic[o + 1] = 1.0f;
        last = o + 1;
    }
    for (ULONG i = kFirstBin; i <= last; ++i)
        if (m_Harmonic[i] == 0.0f)
            gains[i] = m_GainFloor;
    m_Pitch = f0;
}

VOID CSpeechEnhancer::SmoothGains(float* gains, BOOLEAN pitchFound)
{
    for (ULONG i = 0; i < m_Bins; ++i) {
        gains[i] = 0.5f * (gains[i] + m_PreviousGains[i]);
        m_PreviousGains[i] = gains[i];
        m_FullWork[i] = gains[i];
    }
    const ULONG b500 = FullBinOf(500.0f);
    for (ULONG i = b500 > 0 ? b500 : 1; i + 1 < m_Bins; ++i)
        gains[i] = 0.1f * m_FullWork[i - 1] + 0.8f * m_FullWork[i] + 0.1f * m_FullWork[i + 1];
    if (pitchFound) {
        for (ULONG i = m_Full2000; i < m_Full4000; ++i) {
            const float boosted = (1.0f - m_Harmonic[i]) * gains[i] + kHarmonicBoost * m_Harmonic[i] * gains[i];
            gains[i] = boosted < 1.0f ? boosted : 1.0f;
        }
    }
    for (ULONG i = 0; i < kFirstBin && i < m_Bins; ++i)
        gains[i] = m_GainFloor;
}
