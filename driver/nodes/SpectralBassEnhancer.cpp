/*
 * Makes one mono hop of harmonic-rich bass from each stereo hop. Process averages the inputs,
 * transforms them, adds up three stretched copies of the bass power, uses the result as gains over
 * a limited band, then transforms back, limits the peak and overlap-adds. It relies on the bins
 * from SetCutOff and the window built through Clear, both run by the constructor once the memory
 * is there. History and tail carry over, so hops must arrive in order.
 */
#include "SpectralBassEnhancer.h"

#include "SpectralFft.h"
#include "SpectralVectors.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kBandBoost = 2.0f;
constexpr float kInitialGain = 0.5f;
constexpr LONG kInitialCutOff = 100;
constexpr ULONG kWideBandAboveHz = 150;  // above it the band ends at fc + 150 Hz
constexpr float kMeanProductFloor = 1e-8f;

BOOLEAN PowerOfTwo(ULONG n)
{
    return n && (n & (n - 1)) == 0;
}

}  // namespace

CSpectralBassEnhancer::CSpectralBassEnhancer(ULONG rate, ULONG N, ULONG W, ULONG H, float fullScale)
    : m_Valid(FALSE), m_FullScale(fullScale), m_Rate(rate), m_N(N), m_Window(W), m_Hop(H), m_Bins(N / 2 + 1),
      m_Harmonics(rate == 8000 || rate == 11025 ? 64 : 32), m_Boost(kBandBoost), m_CutOff(0), m_CutOffBin{},
      m_FirstBandBin(0), m_LastBandBin(0), m_PeakLimit(fullScale), m_OutputGain(kInitialGain), m_Memory(nullptr),
      m_OverlapSum(nullptr), m_History(nullptr), m_Power(nullptr), m_HarmonicPower(nullptr), m_WindowShape(nullptr),
      m_Tail(nullptr), m_Re(nullptr), m_Im(nullptr), m_Mono(nullptr), m_Output(nullptr)
{
    // An overlap above H is refused because OverlapAddHop copies H - O samples and BuildWindow
    // reads the window up to 2O. After a refusal m_Valid stays FALSE and Process returns null.
    if (!rate || !PowerOfTwo(N) || N > 1024 || !H || W < H || W > N || W - H > H)
        return;
    const ULONG O = W - H, G = m_Harmonics;
    // Ten arrays share one block, so this sum, the take calls below and the size in Clear must
    // change together.
    const SIZE_T floats = static_cast<SIZE_T>(W) + O + 2 * G + W + O + 2 * static_cast<SIZE_T>(N) + 2 * H;
    m_Memory = EngineAllocArray<float>(floats);
    if (!m_Memory)
        return;
    float* next = m_Memory;
    auto take = [&next](float** v, ULONG count) {
        *v = next;
        next += count;
    };
    take(&m_OverlapSum, W);
    take(&m_History, O);
    take(&m_Power, G);
    take(&m_HarmonicPower, G);
    take(&m_WindowShape, W);
    take(&m_Tail, O);
    take(&m_Re, N);
    take(&m_Im, N);
    take(&m_Mono, H);
    take(&m_Output, H);
    m_Valid = TRUE;
    SetCutOff(kInitialCutOff);
    Clear();
}

CSpectralBassEnhancer::~CSpectralBassEnhancer()
{
    EngineFree(m_Memory);
}

ULONG CSpectralBassEnhancer::Bin(double hz) const
{
    return static_cast<ULONG>(hz * m_N / m_Rate + 0.5);
}

BOOLEAN CSpectralBassEnhancer::SetCutOff(LONG hz)
{
    if (!IsBassCutOff(hz))
        return FALSE;
    m_CutOff = hz;
    const double fc = hz;
    const double fractions[5] = {1.0, 2.0, 3.0, 4.0, 6.0};
    for (ULONG k = 0; k < 5; ++k)
        m_CutOffBin[k] = Bin(fc / fractions[k]);
    m_FirstBandBin = m_CutOffBin[1];
    const double top = hz > static_cast<LONG>(kWideBandAboveHz) ? fc + kWideBandAboveHz : 2.0 * fc;
    // Truncated, where Bin rounds: a 200 Hz cut-off ends at 350 Hz, which is 7.47 bins at 48000 Hz
    // and N = 1024, so bin 7. The clamp keeps Process inside m_HarmonicPower.
    m_LastBandBin = static_cast<ULONG>(top * m_N / m_Rate);
    if (m_LastBandBin >= m_Harmonics)
        m_LastBandBin = m_Harmonics - 1;
    m_Boost = kBandBoost;
    return TRUE;
}

VOID CSpectralBassEnhancer::BuildWindow()
{
    const ULONG O = m_Window - m_Hop;
    MakeSineWindow(m_WindowShape, O, m_Window);
    for (ULONG i = 0; i < m_Window; ++i)
        m_OverlapSum[i] = O ? m_WindowShape[i % O] + m_WindowShape[i % O + O] : 1.0f;
}

VOID CSpectralBassEnhancer::Clear()
{
    if (!m_Valid)
        return;
    const ULONG O = m_Window - m_Hop;
    // The wipe also takes the window and the overlap sums, so BuildWindow has to follow; cut-off
    // and gain are kept.
    memset(m_Memory, 0,
           (2 * static_cast<SIZE_T>(m_Window) + 2 * O + 2 * m_Harmonics + 2 * static_cast<SIZE_T>(m_N) + 2 * m_Hop) *
               sizeof(float));
    BuildWindow();
}

// Adds to what earlier calls left, so overlapping harmonics sum. With factor 2, from 1, to 2 and
// powers 4, 8, 6 in bins 1 to 3, positions 2 to 6 gain 4, 6, 8, 7, 6. Bin to + 1 is read, so it
// must be filled.
VOID CSpectralBassEnhancer::Stretch(ULONG from, ULONG to, ULONG factor)
{
    // Source bin i lands on i x factor; the factor - 1 positions after it
    // take the line between it and the next bin.
    for (ULONG i = from; i <= to; ++i) {
        const float p = m_Power[i], step = (m_Power[i + 1] - p) / static_cast<float>(factor);
        m_HarmonicPower[i * factor] += p;
        for (ULONG j = 1; j < factor; ++j)
            m_HarmonicPower[i * factor + j] += p + static_cast<float>(j) * step;
    }
    m_HarmonicPower[(to + 1) * factor] += m_Power[to + 1];
}

const float* CSpectralBassEnhancer::Process(const float* left, const float* right, ULONG n)
{
    if (!m_Valid || n != m_Hop)
        return nullptr;
    const ULONG N = m_N, W = m_Window, H = m_Hop, K = m_Bins, G = m_Harmonics;
    const ULONG fcBin = m_CutOffBin[0], halfBin = m_CutOffBin[1], thirdBin = m_CutOffBin[2],
                quarterBin = m_CutOffBin[3], sixthBin = m_CutOffBin[4];
    for (ULONG i = 0; i < H; ++i)
        m_Mono[i] = 0.5f * (left[i] + right[i]);
    AnalyseHop(m_Mono, m_History, m_WindowShape, m_Re, m_Im, N, W, H);
    // Bass power; the stretches reach up to (fc bin + 1) x 2 and (fc/2 bin
    // + 1) x 4, (fc/3 bin + 1) x 6, all below G for the five cut-offs.
    memset(m_Power, 0, G * sizeof(float));
    for (ULONG k = sixthBin; k <= fcBin + 1 && k < G; ++k)
        m_Power[k] = m_Re[k] * m_Re[k] + m_Im[k] * m_Im[k];
    memset(m_HarmonicPower, 0, G * sizeof(float));
    Stretch(quarterBin, fcBin, 2);
    Stretch(sixthBin, halfBin, 4);
    Stretch(sixthBin, thirdBin, 6);
    // The band reshaped by the harmonics' magnitudes at twice its mean magnitude.
    const ULONG first = m_FirstBandBin, last = m_LastBandBin;
    const float width = static_cast<float>(last - first + 1);
    float sumProduct = 0.0f, sumMagnitude = 0.0f;
    for (ULONG k = first; k <= last; ++k) {
        const float harmonic = sqrtf(m_HarmonicPower[k]);
        const float magnitude = sqrtf(m_Re[k] * m_Re[k] + m_Im[k] * m_Im[k]);
        m_HarmonicPower[k] = harmonic;  // now the harmonic magnitude
        sumProduct += magnitude * harmonic;
        sumMagnitude += magnitude;
    }
    float meanProduct = sumProduct / width;
    // In silence both sums are zero; the floor avoids 0 / 0 and the scale becomes 0.
    if (meanProduct < kMeanProductFloor)
        meanProduct = kMeanProductFloor;
    // Makes the band's mean magnitude m_Boost times what it was. Magnitudes 1 and 3 with harmonics
    // 2 and 1 give a mean product of 2.5 and a scale of 2 x 2 / 2.5 = 1.6; the results 3.2 and 4.8
    // average 4, twice the old mean of 2.
    const float scale = (sumMagnitude / width) * m_Boost / meanProduct;
    for (ULONG k = 0; k < K; ++k) {
        if (k < first || k > last) {
            m_Re[k] = m_Im[k] = 0.0f;
            continue;
        }
        const float g = m_HarmonicPower[k] * scale;
        m_Re[k] *= g;
        m_Im[k] *= g;
    }
    for (ULONG k = K; k < N; ++k) {
        m_Re[k] = m_Re[N - k];
        m_Im[k] = -m_Im[N - k];
    }
    InverseFft(m_Re, m_Im, N);
    // Peak control: the windowed overlap-add of this frame stays below the limit.
    float peak = 0.0f;
    // With W = 2H, samples i and i + O share one window sum, so limiting each frame by it also
    // bounds the two windowed halves added together. A peak of 1.6 against a limit of 1 scales the
    // whole frame by 0.625.
    for (ULONG k = 0; k < W; ++k) {
        const float v = fabsf(m_OverlapSum[k] * m_Re[k]);
        peak = v > peak ? v : peak;
    }
    if (peak > m_PeakLimit)
        ScaleVector(m_Re, m_PeakLimit / peak, m_Re, W);
    MultiplyVectors(m_Re, m_WindowShape, m_Re, W);
    OverlapAddHop(m_Re, m_Tail, m_Output, W, H);
    ScaleVector(m_Output, m_OutputGain, m_Output, H);
    return m_Output;
}
