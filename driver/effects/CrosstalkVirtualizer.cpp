#include "CrosstalkVirtualizer.h"

#include "ChainStages.h"

#include <cstring>

namespace surround {

namespace {

constexpr float kCentreGain = 0.707f;
constexpr float kHistoryLimit = 1073741824.0f;  // keeps the integer history defined for any input

LONG TruncatedSample(float x)
{
    x = x > kHistoryLimit ? kHistoryLimit : x < -kHistoryLimit ? -kHistoryLimit : x;
    return x == x ? static_cast<LONG>(x) : 0;
}
constexpr ULONG kFramedInputs[4] = {ChFrontLeft, ChFrontRight, ChSideLeft, ChSideRight};

// y[n] += sum(k) h[k] x[n + 32 - k] over n = 0..511: x holds 32 samples of
// history before the block (the scatter out[i + k] += h[k] x[i] over the
// 544 framed samples, in gather form).
VOID FirAccumulate32(const float* h, const float* x, float* y)
{
    // Tap by tap over the block, so the inner loop runs over contiguous samples.
    for (ULONG k = 0; k < kCrosstalkTaps; ++k) {
        const float g = h[k];
        const float* at = x + kCrosstalkTaps - k;
        for (ULONG n = 0; n < kSurroundBlock; ++n)
            y[n] += g * at[n];
    }
}

}  // namespace

CCrosstalkVirtualizer::CCrosstalkVirtualizer()
{
    memset(static_cast<void*>(this), 0, sizeof(*this));
    memcpy(m_Cancel, g_CrosstalkCancellerMasters, sizeof(m_Cancel));
}

VOID CCrosstalkVirtualizer::Clear()
{
    memset(m_InputHistory, 0, sizeof(m_InputHistory));
    memset(m_EarHistory, 0, sizeof(m_EarHistory));
}

VOID CCrosstalkVirtualizer::Restart()
{
    Clear();
    m_PeakLimiter.Reset(m_WideScale);
}

VOID CCrosstalkVirtualizer::Init()
{
    Start(TRUE, TRUE, FALSE, TRUE);
}

VOID CCrosstalkVirtualizer::InitFallback()
{
    Start(FALSE, TRUE, TRUE, FALSE);
}

VOID CCrosstalkVirtualizer::Start(BOOLEAN centreGetsLfe, BOOLEAN canceller, BOOLEAN limiter, BOOLEAN wideScale)
{
    m_CentreGetsLfe = centreGetsLfe;
    m_Canceller = canceller;
    m_Limiter = limiter;
    m_WideScale = wideScale;
    m_Inputs = 5;
    Restart();
    m_Magic = kMagic;
}

VOID CCrosstalkVirtualizer::FrameWithHistory(const float* x, ULONG input)
{
    for (ULONG k = 0; k < kCrosstalkTaps; ++k)
        m_Framed[k] = static_cast<float>(m_InputHistory[input][k]);
    memcpy(m_Framed + kCrosstalkTaps, x, kSurroundBlock * sizeof(float));
}

VOID CCrosstalkVirtualizer::Process(float* const* block, float spread, float* left, float* right)
{
    if (!IsInitialised())
        InitFallback();
    // 1. Spread, as a factor 0..1 of the 0..10 setting.
    float v = spread / kSpreadMaximum;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    if (v != 0.0f)
        for (ULONG i = 0; i < kSurroundBlock; ++i) {
            const float fl = block[ChFrontLeft][i], fr = block[ChFrontRight][i];
            block[ChFrontLeft][i] = (1.0f - v) * fl;
            block[ChFrontRight][i] = (1.0f - v) * fr;
            block[ChSideLeft][i] += v * fl;
            block[ChSideRight][i] += v * fr;
        }
    // 2. Centre, with its share of the LFE.
    float* c = block[ChCentre];
    for (ULONG i = 0; i < kSurroundBlock; ++i)
        c[i] = kCentreGain * c[i] + (m_CentreGetsLfe ? kCentreGain * block[ChLfe][i] : 0.0f);
    // 3. The four inputs through the ear filters into both ears.
    float* ear[2] = {m_Ears[0] + kCrosstalkTaps, m_Ears[1] + kCrosstalkTaps};
    memset(ear[0], 0, kSurroundBlock * sizeof(float));
    memset(ear[1], 0, kSurroundBlock * sizeof(float));
    for (ULONG input = 0; input < 4; ++input) {
        const ULONG side = input & 1;  // 0 left input, 1 right input
        const BOOLEAN surround = input >= 2;
        const float* ipsi = g_CrosstalkEarFilters[surround ? EarSurroundIpsilateral : EarFrontIpsilateral];
        const float* contra = g_CrosstalkEarFilters[surround ? EarSurroundContralateral : EarFrontContralateral];
        FrameWithHistory(block[kFramedInputs[input]], input);
        FirAccumulate32(ipsi, m_Framed, ear[side]);
        FirAccumulate32(contra, m_Framed, ear[1 - side]);
    }
    // 4. The canceller: left = Hd left + Hx right, right = Hd right + Hx left.
    if (m_Canceller) {
        for (ULONG e = 0; e < 2; ++e)
            memcpy(m_Ears[e], m_EarHistory[e], sizeof(m_EarHistory[e]));
        memset(left, 0, kSurroundBlock * sizeof(float));
        memset(right, 0, kSurroundBlock * sizeof(float));
        FirAccumulate32(m_Cancel[0], m_Ears[0], left);
        FirAccumulate32(m_Cancel[1], m_Ears[1], left);
        FirAccumulate32(m_Cancel[0], m_Ears[1], right);
        FirAccumulate32(m_Cancel[1], m_Ears[0], right);
        for (ULONG e = 0; e < 2; ++e)
            memcpy(m_EarHistory[e], m_Ears[e] + kSurroundBlock, sizeof(m_EarHistory[e]));
    } else {
        memcpy(left, ear[0], kSurroundBlock * sizeof(float));
        memcpy(right, ear[1], kSurroundBlock * sizeof(float));
    }
    // 5. The centre to both speakers.
    for (ULONG i = 0; i < kSurroundBlock; ++i) {
        left[i] += c[i];
        right[i] += c[i];
    }
    // 6. The inputs' last samples are the next block's history.
    for (ULONG input = 0; input < 4; ++input) {
        const float* x = block[kFramedInputs[input]] + kSurroundBlock - kCrosstalkTaps;
        for (ULONG k = 0; k < kCrosstalkTaps; ++k)
            m_InputHistory[input][k] = TruncatedSample(x[k]);
    }
    // 7. Limiter.
    if (m_Limiter)
        m_PeakLimiter.Run(left, right, left, right, kSurroundBlock);
}

}  // namespace surround
