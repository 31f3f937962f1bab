/*
 * Converts blocks between two rates whose ratio is a whole number, filtering at the higher rate
 * through a shared scratch buffer. The constructor fixes direction and ratio and builds both
 * filters, so one object can serve the way in and the way back. Each filter keeps its own history
 * until Clear.
 */
#include "BlockResampler.h"

#include "ButterworthTables.h"

#include <cstring>

VOID ResampleDirection(ULONG externalRate, ULONG internalRate, LONG* direction, ULONG* ratio)
{
    // The division truncates: 48000 to 16000 gives 3, 44100 to 16000 gives 2. A zero rate yields
    // ratio 1 instead of a division by zero.
    if (internalRate < externalRate) {
        *direction = NodeDecimateIn;
        *ratio = internalRate ? externalRate / internalRate : 1;
    } else if (internalRate > externalRate) {
        *direction = NodeInterpolateIn;
        *ratio = externalRate ? internalRate / externalRate : 1;
    } else {
        *direction = NodeEqualRates;
        *ratio = 1;
    }
}

CBlockResampler::CBlockResampler(ULONG externalRate, ULONG internalRate, ULONG highBlock)
    : m_Direction(NodeEqualRates), m_Ratio(1), m_HighBlock(highBlock), m_AntiAlias(nullptr), m_AntiImage(nullptr),
      m_Scratch(nullptr)
{
    ResampleDirection(externalRate, internalRate, &m_Direction, &m_Ratio);
    m_Scratch = EngineAllocArray<float>(highBlock);
    const BUTTERWORTH_SECTION* row = LowPassForRatio(m_Ratio);
    if (m_Direction == NodeEqualRates || !row)
        return;
    m_AntiAlias = new CZeroPhaseFilter(highBlock);
    m_AntiImage = new CZeroPhaseFilter(highBlock);
    if (m_AntiAlias)
        m_AntiAlias->SetCoefficients(row->B, kButterworthTaps, row->A, kButterworthTaps);
    if (m_AntiImage)
        m_AntiImage->SetCoefficients(row->B, kButterworthTaps, row->A, kButterworthTaps);
}

CBlockResampler::~CBlockResampler()
{
    delete m_AntiAlias;
    delete m_AntiImage;
    EngineFree(m_Scratch);
}

BOOLEAN CBlockResampler::IsUsable() const
{
    if (!m_Scratch)
        return FALSE;
    if (m_Direction == NodeEqualRates)
        return TRUE;
    return m_AntiAlias && m_AntiAlias->IsUsable() && m_AntiImage && m_AntiImage->IsUsable();
}

VOID CBlockResampler::Decimate(float* dst, const float* src, ULONG n)
{
    if (!IsUsable() || n > m_HighBlock)
        return;
    m_AntiAlias->Filter(m_Scratch, src, n);
    // A remainder is dropped: n = 100 at ratio 3 gives 33 outputs, the last from sample 96. Blocks
    // should be multiples of the ratio to keep the spacing even across calls.
    const ULONG outputs = n / m_Ratio;
    for (ULONG i = 0; i < outputs; ++i)
        dst[i] = m_Scratch[i * m_Ratio];
}

VOID CBlockResampler::Interpolate(float* dst, const float* src, ULONG n)
{
    const ULONG outputs = n * m_Ratio;
    // The limit applies to the output count; a refused block leaves dst untouched.
    if (!IsUsable() || outputs > m_HighBlock)
        return;
    memset(m_Scratch, 0, outputs * sizeof(float));
    for (ULONG i = 0; i < n; ++i)
        m_Scratch[i * m_Ratio] = src[i];
    m_AntiImage->Filter(dst, m_Scratch, outputs);
    // Stuffed zeros cut the average level to 1 / ratio: a constant 1 at ratio 3 averages 1/3, and
    // this brings it back to 1.
    const float level = static_cast<float>(m_Ratio);
    for (ULONG i = 0; i < outputs; ++i)
        dst[i] *= level;
}

VOID CBlockResampler::Clear()
{
    if (m_AntiAlias)
        m_AntiAlias->Clear();
    if (m_AntiImage)
        m_AntiImage->Clear();
}
