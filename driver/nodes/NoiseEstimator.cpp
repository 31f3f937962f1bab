/*
 * Turns a power spectrum into one suppression gain per transform bin. Estimate smooths the
 * spectrum over frequency and supplies each bin's posterior SNR and absence estimate; Process
 * combines them with the gain and SNR kept from the previous call into a Wiener gain weighted by
 * speech presence, and FinishGains writes the result out. The working vectors run over M entries,
 * which are bands at 8 and 16 kHz and bins otherwise, while the gains handed out cover all bins of
 * the transform.
 */
#include "NoiseEstimator.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kEnergyFloorScale = 1e-5f;  // of fullScale^2
constexpr float kInitialFloorGain = 0.1f;
constexpr float kDecisionDirected = 0.92f;  // alpha
constexpr float kAbsenceSmoothing = 0.95f;
constexpr float kAbsenceLimit = 0.99f;
constexpr float kRatioLow = 0.8f, kRatioHigh = 2.4f;  // tracker posterior SNR
constexpr float kSnrLow = 0.01f, kSnrHigh = 100.0f;
constexpr float kPresenceFloor = 0.01f;
constexpr float kMaximumSuppressionHz = 8000.0f;

// The frequency kernels of the smoothing above 1000 Hz (7 taps) and above
// 3400 Hz (15 taps).
constexpr float kKernel7[7] = {0.04122f, 0.12446f, 0.21329f, 0.25195f, 0.21329f, 0.12446f, 0.04122f};
// The taps of either kernel add up to about 1.01, so a flat spectrum keeps its level almost
// exactly.
constexpr float kKernel15[15] = {0.0067553f, 0.019974f, 0.038909f, 0.061916f, 0.085955f, 0.10716f, 0.12175f, 0.12695f,
                                 0.12175f,   0.10716f,  0.085955f, 0.061916f, 0.038909f, 0.019974f, 0.0067553f};

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

BOOLEAN UsesBands(ULONG rate)
{
    return rate == 8000 || rate == 16000;
}

// Bins [from, to) of S smoothed with a kernel of `length` taps; the first
// and last half-length bins of the region are copied as they are.
VOID SmoothRegion(const float* S, float* out, ULONG from, ULONG to, const float* kernel, ULONG length)
{
    const ULONG half = length / 2;
    for (ULONG i = from; i < to; ++i) {
        // Keeps the kernel inside the region: with 7 taps over bins 21..72, bins 21..23 and 70..72
        // are copied and 24..69 are smoothed.
        if (i < from + half || i + half >= to) {
            out[i] = S[i];
            continue;
        }
        float sum = 0.0f;
        for (ULONG t = 0; t < length; ++t)
            sum += kernel[t] * S[i + t - half];
        out[i] = sum;
    }
}

}  // namespace

CNoiseEstimator::CNoiseEstimator(ULONG transformLength, ULONG rate, ULONG hop, float fullScale)
    : CNoiseEstimator(SuppressionEstimator, transformLength, rate, hop, fullScale)
{
}

// Each early return leaves m_Valid FALSE, and Process then does nothing; only Allocate sets it,
// once the smoother and tracker the kind needs exist.
CNoiseEstimator::CNoiseEstimator(ESTIMATOR_KIND kind, ULONG N, ULONG rate, ULONG hop, float fullScale)
    : m_Kind(kind), m_Valid(FALSE), m_TransformLength(N), m_Bins(N / 2 + 1), m_First(kEstimatorFirstBin), m_End(0),
      m_Rate(rate), m_EnergyFloor(fullScale * fullScale * kEnergyFloorScale), m_FloorGain(kInitialFloorGain),
      m_Noise(nullptr), m_Q0(nullptr), m_Gamma(nullptr), m_Presence(nullptr), m_GainOut(nullptr), m_Gain(nullptr),
      m_Memory(nullptr), m_PreviousGamma(nullptr), m_Absence(nullptr), m_PreviousGain(nullptr), m_Work(nullptr),
      m_Smoothed(nullptr), m_Tracker(nullptr), m_BandSmoother(nullptr), m_Bin1000(0), m_Bin3400(0)
{
    if (!rate || N < 8)
        return;
    m_Bin1000 = Bin(1000.0f);
    m_Bin3400 = Bin(3400.0f);
    if (kind == ClarityEstimator) {
        m_End = m_Bin3400;
    } else if (UsesBands(rate)) {
        m_BandSmoother = new CBandSmoother(N);
        if (!m_BandSmoother || !m_BandSmoother->IsValid())
            return;
        m_End = m_BandSmoother->Bands();
    } else {
        m_End = Bin(kMaximumSuppressionHz);
    }
    // Low rates can put the limit past the spectrum: N = 512 at 11025 Hz gives bin 372 for 8 kHz,
    // cut to 257.
    if (m_End > m_Bins)
        m_End = m_Bins;
    // At least two entries must remain, since Process treats the first and the last one
    // separately.
    if (m_End <= m_First + 1)
        return;
    if (kind == SuppressionEstimator) {
        const float hopMs = static_cast<float>(hop) * 1000.0f / static_cast<float>(rate);
        m_Tracker = new CMinimumTracker(m_End, m_First, hopMs, m_EnergyFloor);
        if (!m_Tracker || !m_Tracker->IsValid())
            return;
    }
    Allocate();
}

CNoiseEstimator::~CNoiseEstimator()
{
    EngineFree(m_Memory);
    delete m_Tracker;
    delete m_BandSmoother;
}

ULONG CNoiseEstimator::Bin(float hz) const
{
    // Rounds to the nearest bin: 3400 Hz with N = 1024 at 48 kHz is 72.5, plus 0.5 gives bin 73.
    return static_cast<ULONG>(static_cast<float>(m_TransformLength) * hz / static_cast<float>(m_Rate) + 0.5f);
}

VOID CNoiseEstimator::Allocate()
{
    // Nine vectors of M, the gains handed out (K) and, for the band
    // smoother, a band vector of M.
    const SIZE_T M = m_End;
    m_Memory = EngineAllocArray<float>(10 * M + m_Bins);
    if (!m_Memory)
        return;
    // The vectors are views into the one block, so the destructor frees m_Memory alone.
    float* next = m_Memory;
    float** vectors[] = {&m_Noise, &m_Q0,        &m_Gamma, &m_Presence, &m_Gain,
                         &m_PreviousGamma, &m_Absence, &m_PreviousGain, &m_Work, &m_Smoothed};
    for (float** v : vectors) {
        *v = next;
        next += M;
    }
    m_GainOut = next;
    memset(m_Memory, 0, (10 * M + m_Bins) * sizeof(float));
    m_Valid = TRUE;
    // Has to follow the assignment of m_GainOut, because SetFloorGain only stores the value while
    // that is null.
    SetFloorGain(m_FloorGain);
    CNoiseEstimator::Clear();
}

VOID CNoiseEstimator::Clear()
{
    if (!m_Memory)
        return;
    for (ULONG i = 0; i < m_End; ++i) {
        // Starts from full absence and unit gain, so a bin counts as noise until its posterior
        // says otherwise. The gains already handed out stay as they are until the next Process.
        m_Presence[i] = m_PreviousGamma[i] = m_Absence[i] = m_PreviousGain[i] = 1.0f;
        m_Noise[i] = 0.0f;
    }
    if (m_Tracker)
        m_Tracker->Clear();
}

float CNoiseEstimator::GainAboveEnd() const
{
    // Suppression leaves everything above 8 kHz alone.
    return 1.0f;
}

VOID CNoiseEstimator::SetFloorGain(float gain)
{
    m_FloorGain = gain > kEstimatorMinimumFloor ? gain : kEstimatorMinimumFloor;
    if (!m_GainOut)
        return;
    // These edge bins are written here only when no band smoother is used to expand the gains;
    // FinishGains then copies lo..M-1 and leaves them standing.
    for (ULONG i = 0; i < m_First && i < m_Bins; ++i)
        m_GainOut[i] = m_FloorGain;
    // With a band smoother m_End counts bands, so it cannot serve as a bin index here.
    if (!m_BandSmoother)
        for (ULONG i = m_End; i < m_Bins; ++i)
            m_GainOut[i] = GainAboveEnd();
}

VOID CNoiseEstimator::SmoothAcrossFrequency(const float* S, float* smoothed) const
{
    // Both edges are held to m_End, as the smoothed vector has only that many entries.
    const ULONG to1000 = m_Bin1000 < m_End ? m_Bin1000 : m_End;
    const ULONG to3400 = m_Bin3400 < m_End ? m_Bin3400 : m_End;
    for (ULONG i = 0; i < to1000; ++i)
        smoothed[i] = S[i];
    SmoothRegion(S, smoothed, to1000, to3400, kKernel7, 7);
    SmoothRegion(S, smoothed, to3400, m_End, kKernel15, 15);
}

// Needs the tracker, which the constructor makes only for SuppressionEstimator. The second
// spectrum is not used.
VOID CNoiseEstimator::Estimate(const float* S, const float*)
{
    if (m_BandSmoother)
        m_BandSmoother->Smooth(S, m_Smoothed);
    else
        SmoothAcrossFrequency(S, m_Smoothed);
    m_Tracker->Update(m_Smoothed);
    const float* posterior = m_Tracker->PosteriorSnr();
    const float* noise = m_Tracker->Noise();
    for (ULONG i = m_First; i < m_End; ++i) {
        const float r = posterior[i];
        // Absence falls linearly from 1 at a ratio of 0.8 to 0 at 2.4; a steady noise bin at 1
        // gives 0.875.
        m_Q0[i] = r > kRatioHigh ? 0.0f : r < kRatioLow ? 1.0f : (kRatioHigh - r) / (kRatioHigh - kRatioLow);
        m_Noise[i] = noise[i];
        m_Gamma[i] = r;
    }
}

VOID CNoiseEstimator::Process(const float* spectrum1, const float* spectrum2)
{
    if (!m_Valid)
        return;
    const ULONG lo = m_First, M = m_End;
    Estimate(spectrum1, spectrum2);
    const float floor = m_FloorGain;
    for (ULONG i = lo; i < M; ++i) {
        float absence = kAbsenceSmoothing * m_Absence[i] + (1.0f - kAbsenceSmoothing) * m_Q0[i];
        // The limit leaves at least 0.01 for presence, so a long stretch of noise cannot lock a
        // bin out.
        m_Absence[i] = absence = absence < kAbsenceLimit ? absence : kAbsenceLimit;
        const float gamma = Clamp(m_Gamma[i], kSnrLow, kSnrHigh);
        const float excess = gamma - 1.0f > 0.0f ? gamma - 1.0f : 0.0f;
        // Decision-directed prior SNR. With previous gain 0.1 and previous gamma 1, an onset at
        // gamma 11 gives 0.0092 + 0.8 = 0.81 and a Wiener gain of about 0.45. It must read
        // m_PreviousGamma before the next statement replaces it.
        const float xi = Clamp(kDecisionDirected * m_PreviousGain[i] * m_PreviousGain[i] * m_PreviousGamma[i] +
                                   (1.0f - kDecisionDirected) * excess,
                               kSnrLow, kSnrHigh);
        m_PreviousGamma[i] = gamma;
        float wiener = xi / (xi + 1.0f);
        if (m_Kind == ClarityEstimator)
            wiener *= 1.0f - m_Q0[i];
        const float limited = wiener > floor ? wiener : floor;
        // The feedback takes the gain before the presence weighting, so a low presence does not
        // also pull down the next prior SNR.
        m_PreviousGain[i] = limited;
        // Bayes' rule for presence. On the first call after Clear, gamma 1, xi 0.92 and absence
        // 0.99 give about 0.01 / 1.19 = 0.008, so the bin ends at the floor.
        float denominator = 1.0f - absence + (1.0f + xi) * absence * expf(-gamma * wiener);
        if (denominator < kPresenceFloor)
            denominator = kPresenceFloor;
        m_Work[i] = (1.0f - absence) / denominator;
        m_Gain[i] = limited;  // times the smoothed presence below
    }
    // Presence smoothed across frequency; the end bins keep theirs.
    m_Presence[lo] = m_Work[lo];
    m_Presence[M - 1] = m_Work[M - 1];
    // Reads both neighbours' raw presence, so it needs the loop above finished and a vector apart
    // from m_Work.
    for (ULONG i = lo + 1; i + 1 < M; ++i)
        m_Presence[i] = 0.2f * m_Work[i - 1] + 0.6f * m_Work[i] + 0.2f * m_Work[i + 1];
    for (ULONG i = lo; i < M; ++i) {
        const float g = m_Presence[i] * m_Gain[i];
        // The floor applies again because the product with the presence can drop below it.
        m_Gain[i] = g > floor ? g : floor;
    }
    // The band smoother is handed the whole vector, so the entries below lo need a value too.
    for (ULONG i = 0; i < lo; ++i)
        m_Gain[i] = floor;
    FinishGains();
}

VOID CNoiseEstimator::FinishGains()
{
    if (m_BandSmoother) {
        m_BandSmoother->Expand(m_Gain, m_GainOut);
        return;
    }
    memcpy(m_GainOut + m_First, m_Gain + m_First, (m_End - m_First) * sizeof(float));
}
