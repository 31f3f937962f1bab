/*
 * Turns five channels plus LFE into two ear signals, one 512-sample block at a time, by
 * multiplying spectra with filter tables and overlap-adding the result. Process drives the whole
 * path: old spectra through the second partition, new spectra through the first, one inverse
 * transform, then optional diffusion and limiting. Its order matters because m_Spectra carries the
 * previous block until the forward transforms overwrite it. Start sets the mode and clears the
 * histories; Process falls back to InitFallback when that has not happened.
 */
#include "HrtfConvolver.h"

#include "BlockIirFilter.h"
#include "ChainStages.h"

#include <cstring>

namespace surround {

// Each stage starts where the one before has its partner region: on the left 0 + 173 = 173, then
// 173 + 223 = 396. A stage therefore works on what its predecessor just wrote there.
const DIFFUSION_STAGE g_DiffusionStages[2][kDiffusionStages] = {
    {{0, 173, 0.8f, 1.0f}, {173, 223, 0.7f, 0.95f}, {396, 311, 0.6f, 0.9f}, {707, 382, 0.5f, 0.85f},
     {1089, 443, 0.4f, 0.8f}},
    {{0, 163, 0.8f, 1.0f}, {163, 191, 0.7f, 0.95f}, {354, 337, 0.6f, 0.9f}, {691, 439, 0.5f, 0.85f},
     {1130, 701, 0.4f, 0.8f}},
};

namespace {

constexpr float kInverseScale = 1.0f / static_cast<float>(kSurroundFftLength);
constexpr float kCrossReadOut = 0.707f;
constexpr float kLoopFeed = 0.2f;
// Inputs in table order: FL, FR, side L, side R, C.
constexpr ULONG kInputChannel[kHrtfInputs] = {ChFrontLeft, ChFrontRight, ChSideLeft, ChSideRight, ChCentre};

// Complex multiply that adds to acc, so inputs and partitions sum in one accumulator. With a = 1 +
// 2i and b = 3 + 4i it adds -5 and 10.
VOID MultiplyAccumulate(const float* a, const float* b, float* acc)
{
    for (ULONG k = 0; k < kHrtfPartitionFloats; k += 2) {
        acc[k] += a[k] * b[k] - a[k + 1] * b[k + 1];
        acc[k + 1] += a[k] * b[k + 1] + a[k + 1] * b[k];
    }
}

// The partner region of an ear's last enabled stage: where its read-out lies.
ULONG ReadOutStart(const DIFFUSION_STAGE* stages)
{
    // With the tables above this gives 1089 + 443 = 1532 for the left ear and 1130 + 701 = 1831
    // for the right; with no stage enabled it gives 0.
    ULONG start = 0;
    for (ULONG s = 0; s < kDiffusionStages; ++s)
        if (stages[s].Start < kDiffusionStageOff)
            start = stages[s].Start + stages[s].Delay;
    return start;
}

}  // namespace

BOOLEAN CHrtfConvolver::Init()
{
    Start(SurroundFftSpec(), TRUE, TRUE, FALSE);
    // On FALSE the magic word is set all the same, so Process does not try the fallback but writes
    // silence.
    return m_Fft ? TRUE : FALSE;
}

VOID CHrtfConvolver::InitFallback()
{
    Start(ExistingSurroundFftSpec(), FALSE, TRUE, TRUE);
}

VOID CHrtfConvolver::Start(const kx::dsp::FftSetup* fft, BOOLEAN wideScale, BOOLEAN diffusion, BOOLEAN limiter)
{
    m_Fft = fft;
    m_WideScale = wideScale;
    m_Diffusion = diffusion;
    m_Limiter = limiter;
    m_Inputs = kHrtfInputs;
    // Has to follow the mode words, since the limiter's reset reads m_WideScale.
    Restart();
    m_Magic = kMagic;
}

VOID CHrtfConvolver::Restart()
{
    Clear();
    m_PeakLimiter.Reset(m_WideScale);
}

VOID CHrtfConvolver::Clear()
{
    memset(m_Spectra, 0, sizeof(m_Spectra));
    memset(m_Accumulators, 0, sizeof(m_Accumulators));
    memset(m_Overlap, 0, sizeof(m_Overlap));
    memset(m_DiffusionBuffer, 0, sizeof(m_DiffusionBuffer));
    memset(m_LoopState, 0, sizeof(m_LoopState));
}

// Two real blocks in one complex transform (a the real part, b the
// imaginary; b may be null), each zero-padded to 1024; their bins 0..512
// come apart by the transform's symmetry.
VOID CHrtfConvolver::ForwardFftPair(const float* a, const float* b, float* spectrumA, float* spectrumB)
{
    // b is null for the centre, the fifth input, which has no partner.
    for (ULONG t = 0; t < kSurroundBlock; ++t)
        m_Time[t] = {a[t], b ? b[t] : 0.0f};
    memset(&m_Time[kSurroundBlock], 0, kSurroundBlock * sizeof(kx::dsp::Complex));
    kx::dsp::FftForward(m_Fft, m_Time, m_Time, m_FftWork);
    for (ULONG k = 0; k < kHrtfBins; ++k) {
        const kx::dsp::Complex z = m_Time[k];
        // The remainder matters at k = 0, where 1024 - 0 would index one past the end; bin 512
        // pairs with itself.
        const kx::dsp::Complex w = m_Time[(kSurroundFftLength - k) % kSurroundFftLength];  // its conjugate pairs with z
        spectrumA[2 * k] = 0.5f * (z.re + w.re);
        spectrumA[2 * k + 1] = 0.5f * (z.im - w.im);
        if (spectrumB) {
            spectrumB[2 * k] = 0.5f * (z.im + w.im);
            spectrumB[2 * k + 1] = -0.5f * (z.re - w.re);
        }
    }
}

// Both ears back to time in one complex transform (left the real part,
// right the imaginary), each half's bins extended by conjugate symmetry;
// added into the ears' overlap buffers.
VOID CHrtfConvolver::InverseFftOverlapAdd()
{
    const float* l = m_Accumulators[0];
    const float* r = m_Accumulators[1];
    for (ULONG k = 0; k < kHrtfBins; ++k)
        m_Time[k] = {l[2 * k] - r[2 * k + 1], l[2 * k + 1] + r[2 * k]};
    // Bins 0 and 512 are their own mirrors, so this loop fills just 513..1023.
    for (ULONG k = 1; k < kSurroundBlock; ++k)
        m_Time[kSurroundFftLength - k] = {l[2 * k] + r[2 * k + 1], r[2 * k] - l[2 * k + 1]};
    kx::dsp::FftInverse(m_Fft, m_Time, m_Time, m_FftWork);
    // A 512-sample block through 512 taps spans 1023 samples, so nothing wraps in 1024. The first
    // half completes this block's output, the second waits for the next.
    for (ULONG t = 0; t < kSurroundFftLength; ++t) {
        m_Overlap[0][t] += m_Time[t].re * kInverseScale;
        m_Overlap[1][t] += m_Time[t].im * kInverseScale;
    }
}

VOID CHrtfConvolver::Process(float* const* block, float* left, float* right)
{
    if (!IsInitialised())
        InitFallback();
    if (!m_Fft) {
        memset(left, 0, kSurroundBlock * sizeof(float));
        memset(right, 0, kSurroundBlock * sizeof(float));
        return;
    }
    // 1. The LFE joins both fronts.
    for (ULONG i = 0; i < kSurroundBlock; ++i) {
        block[ChFrontLeft][i] += block[ChLfe][i];
        block[ChFrontRight][i] += block[ChLfe][i];
    }
    float* const ears[2] = {left, right};
    for (ULONG e = 0; e < 2; ++e) {
        // 2. The overlap ages by one block.
        memmove(m_Overlap[e], m_Overlap[e] + kSurroundBlock, kSurroundBlock * sizeof(float));
        memset(m_Overlap[e] + kSurroundBlock, 0, kSurroundBlock * sizeof(float));
        memset(m_Accumulators[e], 0, sizeof(m_Accumulators[e]));
    }
    // The bound keeps the loops below inside m_Spectra and kInputChannel.
    const ULONG inputs = m_Inputs < kHrtfInputs ? m_Inputs : kHrtfInputs;
    // 3. The blocks before through the filters' second partition,
    for (ULONG i = 0; i < inputs; ++i)
        for (ULONG e = 0; e < 2; ++e)
            MultiplyAccumulate(m_Spectra[i], g_HrtfTables[2 * i + e][1], m_Accumulators[e]);
    // 4. this block's spectra, two inputs to a transform,
    for (ULONG i = 0; i < inputs; i += 2)
        ForwardFftPair(block[kInputChannel[i]], i + 1 < inputs ? block[kInputChannel[i + 1]] : nullptr, m_Spectra[i],
                       i + 1 < inputs ? m_Spectra[i + 1] : nullptr);
    // 5. through the first partition.
    for (ULONG i = 0; i < inputs; ++i)
        for (ULONG e = 0; e < 2; ++e)
            MultiplyAccumulate(m_Spectra[i], g_HrtfTables[2 * i + e][0], m_Accumulators[e]);
    // 6. Back to time, both ears in one transform, added to what the blocks
    // before left.
    InverseFftOverlapAdd();
    // The ears get copies, so diffusion and limiting never enter the overlap carried to the next
    // block.
    for (ULONG e = 0; e < 2; ++e)
        memcpy(ears[e], m_Overlap[e], kSurroundBlock * sizeof(float));
    // 7. Ambience.
    if (m_Diffusion)
        DiffusionNetwork(left, right);
    // 8. Limiter.
    if (m_Limiter)
        m_PeakLimiter.Run(left, right, left, right, kSurroundBlock);
}

VOID CHrtfConvolver::DiffusionNetwork(float* left, float* right)
{
    float* const ears[2] = {left, right};
    float readOut[2][kDiffusionSubBlock];
    for (ULONG sub = 0; sub < kSurroundBlock; sub += kDiffusionSubBlock) {
        for (ULONG e = 0; e < 2; ++e) {
            float* x = m_DiffusionBuffer[e];
            for (const DIFFUSION_STAGE& stage : g_DiffusionStages[e]) {
                // Skips a stage that is off or whose partner region would run past the buffer; the
                // furthest in the tables ends at 1831 + 128 = 1959 of 2048.
                if (stage.Start >= kDiffusionStageOff || stage.Start + stage.Delay + kDiffusionSubBlock > kDiffusionBuffer)
                    continue;
                for (ULONG j = stage.Start; j < stage.Start + kDiffusionSubBlock; ++j) {
                    // For the first left stage, x[j] = 1 and x[j + 173] = 0.5 give v = 1.4 and
                    // leave -0.9 in the partner. Delays of at least 128 keep the two regions
                    // apart.
                    const float v = x[j + stage.Delay] * stage.Gain + x[j];
                    x[j] = v;
                    x[j + stage.Delay] -= v * stage.Feedback;
                }
            }
            const float* region = x + ReadOutStart(g_DiffusionStages[e]);
            // A higher index is an older sample, so reading backwards restores time order.
            for (ULONG i = 0; i < kDiffusionSubBlock; ++i)
                readOut[e][i] = region[kDiffusionSubBlock - 1 - i];
        }
        // A separate loop, because each ear needs the other's finished read-out.
        for (ULONG e = 0; e < 2; ++e) {
            float* y = ears[e] + sub;
            for (ULONG i = 0; i < kDiffusionSubBlock; ++i)
                y[i] += readOut[e][i] + kCrossReadOut * readOut[1 - e][i];
        }
        for (ULONG e = 0; e < 2; ++e) {
            float* x = m_DiffusionBuffer[e];
            // Runs after the read-outs were mixed in, so the refilled head carries the ambience
            // back into the network.
            memmove(x + kDiffusionSubBlock, x, (kDiffusionBuffer - kDiffusionSubBlock) * sizeof(float));
            const BLOCK_IIR_FILTER loop = {ears[e] + sub, g_DiffusionLoopLowPass, m_LoopState[e], m_LoopInput, 2,
                                           kDiffusionSubBlock};
            BlockIirFilter(loop);
            for (ULONG i = 0; i < kDiffusionSubBlock; ++i)
                x[kDiffusionSubBlock - 1 - i] = kLoopFeed * m_LoopInput[i];
        }
    }
}

}  // namespace surround
