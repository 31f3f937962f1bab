/*
 * Filters a signal hop by hop in the frequency domain, with one gain per bin supplied by an
 * estimator. Build checks the sizes, cuts the buffers from one block and sets m_Valid last, so an
 * object that failed to build still works as a plain copy. ProcessHop then runs analysis,
 * estimator, gains, inverse transform and overlap-add. The histories, the tail and the estimator's
 * state link successive hops, and Clear resets them together.
 */
#include "SpectralFrameProcessor.h"

#include "SpectralFft.h"
#include "SpectralVectors.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kInitialFloorGain = 0.031622777f;  // 10^(-1.5), 30 dB
constexpr LONG kLowestSuppressionDb = 6;
constexpr LONG kClaritySuppressionDb = 20;

BOOLEAN PowerOfTwo(ULONG n)
{
    return n && (n & (n - 1)) == 0;
}

}  // namespace

CSpectralFrameProcessor::CSpectralFrameProcessor(SPECTRAL_KIND kind, CNoiseEstimator* estimator, ULONG N, ULONG W,
                                                 ULONG H)
    : m_Kind(kind), m_Valid(FALSE), m_Estimator(estimator), m_N(N), m_Window(W), m_Hop(H), m_Bins(N / 2 + 1),
      m_Overlap(W >= H ? W - H : 0), m_FloorGain(kInitialFloorGain), m_Block(nullptr), m_Spectrum1(nullptr),
      m_Spectrum2(nullptr), m_WindowShape(nullptr), m_Re1(nullptr), m_Im1(nullptr), m_Re2(nullptr), m_Im2(nullptr),
      m_Tail(nullptr), m_History1(nullptr), m_History2(nullptr)
{
    Build();
}

CSpectralFrameProcessor::CSpectralFrameProcessor(SPECTRAL_KIND kind, ULONG rate, ULONG N, ULONG W, ULONG H,
                                                 float fullScale)
    : CSpectralFrameProcessor(kind,
                              kind == SpectralClarity ? new CClarityEstimator(N, rate, H, fullScale)
                                                      : new CNoiseEstimator(N, rate, H, fullScale),
                              N, W, H)
{
}

VOID CSpectralFrameProcessor::Build()
{
    // The overlap-add below needs H <= W <= N and O <= H.
    const ULONG N = m_N, W = m_Window, H = m_Hop;
    if (!PowerOfTwo(N) || N > kSpectralMaxTransform || !H || W < H || W > N || m_Overlap > H)
        return;
    // The estimator stays owned even when Build stops here; the destructor deletes it either way.
    if (!m_Estimator || !m_Estimator->IsValid())
        return;
    const SIZE_T O = m_Overlap, K = m_Bins;
    // Must match the slices laid out below and the size wiped in Clear.
    const SIZE_T floats = 3 * O + 4 * static_cast<SIZE_T>(N) + 2 * K + W;
    m_Block = EngineAllocArray<float>(floats);
    if (!m_Block)
        return;
    m_Spectrum1 = m_Block;
    m_Spectrum2 = m_Spectrum1 + K;
    m_WindowShape = m_Spectrum2 + K;
    m_Re1 = m_WindowShape + W;
    m_Im1 = m_Re1 + N;
    m_Re2 = m_Im1 + N;
    m_Im2 = m_Re2 + N;
    m_Tail = m_Im2 + N;
    m_History1 = m_Tail + O;
    m_History2 = m_History1 + O;
    // Set before Clear, which returns at once on an invalid object and would leave the window
    // unbuilt.
    m_Valid = TRUE;
    m_Estimator->SetFloorGain(m_FloorGain);
    if (m_Kind == SpectralClarity)
        SetSuppressionLevel(kClaritySuppressionDb);
    Clear();
}

CSpectralFrameProcessor::~CSpectralFrameProcessor()
{
    delete m_Estimator;
    EngineFree(m_Block);
}

CSpectralFrameProcessor* CSpectralFrameProcessor::CreateClarity(ULONG rate, ULONG N, ULONG W, ULONG H,
                                                                float fullScale)
{
    return new CSpectralFrameProcessor(SpectralClarity, rate, N, W, H, fullScale);
}

VOID CSpectralFrameProcessor::SetSuppressionLevel(LONG level)
{
    // Levels under 6 dB count as 6, so 0 gives a floor gain of about 0.501, while 20 gives 0.1.
    const LONG db = level > kLowestSuppressionDb ? level : kLowestSuppressionDb;
    m_FloorGain = static_cast<float>(std::pow(10.0, -static_cast<double>(db) / 20.0));
    if (m_Estimator)
        m_Estimator->SetFloorGain(m_FloorGain);
}

VOID CSpectralFrameProcessor::Clear()
{
    if (!m_Valid)
        return;
    memset(m_Block, 0, (3 * static_cast<SIZE_T>(m_Overlap) + 4 * static_cast<SIZE_T>(m_N) + 2 * m_Bins + m_Window) *
                           sizeof(float));
    // The window lies in the block just wiped and has to be made again before the next hop.
    MakeSineWindow(m_WindowShape, m_Overlap, m_Window);
    m_Estimator->Clear();
}

VOID CSpectralFrameProcessor::Analyse(const float* in, float* history, float* re, float* im, float* spectrum)
{
    AnalyseHop(in, history, m_WindowShape, re, im, m_N, m_Window, m_Hop);
    PowerSpectrum(re, im, spectrum, m_Bins);
}

VOID CSpectralFrameProcessor::ProcessHop(float* out, const float* in1, const float* in2)
{
    // The input passes through without the O samples of delay that a valid processor adds.
    if (!m_Valid) {
        if (out != in1)
            memmove(out, in1, m_Hop * sizeof(float));
        return;
    }
    const ULONG N = m_N, K = m_Bins;
    Analyse(in1, m_History1, m_Re1, m_Im1, m_Spectrum1);
    // Each input has its own history, as its frames overlap only with its own past. Without in2
    // the clarity kind analyses in1 twice; the suppression kind ignores in2.
    if (m_Kind == SpectralClarity)
        Analyse(in2 ? in2 : in1, m_History2, m_Re2, m_Im2, m_Spectrum2);
    m_Estimator->Process(m_Spectrum1, m_Kind == SpectralClarity ? m_Spectrum2 : nullptr);
    const float* gains = m_Estimator->Gains();
    // The same real gain on both parts changes a bin's magnitude and keeps its phase.
    MultiplyVectors(m_Re1, gains, m_Re1, K);
    MultiplyVectors(m_Im1, gains, m_Im1, K);
    // Bins above N/2 mirror the scaled ones as conjugates, so the inverse is real: with N = 512,
    // bin 257 copies bin 255.
    for (ULONG k = K; k < N; ++k) {
        m_Re1[k] = m_Re1[N - k];
        m_Im1[k] = -m_Im1[N - k];
    }
    InverseFft(m_Re1, m_Im1, N);
    // Only the first W samples go on; what the gains spread into the zero padding is dropped. By
    // now in1 has been copied into m_Re1, so out may overwrite it.
    MultiplyVectors(m_Re1, m_WindowShape, m_Re1, m_Window);
    OverlapAddHop(m_Re1, m_Tail, out, m_Window, m_Hop);
}
