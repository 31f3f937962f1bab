#include "FractionalDelay.h"

#include "SampleDelay.h"
#include "VoicePoolTags.h"
#include "dsp/Vector.h"

#include <cstring>

CFractionalDelay::CFractionalDelay(float delay, ULONG blockLength, ULONG taps, LONG copy)
    : m_History(nullptr),
      m_BlockLength(blockLength),
      m_Whole(0),
      m_BeforeCentre(taps / 2),
      m_AfterCentre((taps + 1) / 2),
      m_HistoryLength(0),
      m_Copy(copy),
      m_Valid(FALSE)
{
    if (!(delay >= 0.0f) || delay > 1e6f || blockLength == 0 || taps == 0)
        return;
    m_Whole = ULONG(delay);
    const double f = double(delay) - m_Whole;
    m_HistoryLength = m_AfterCentre + (m_BeforeCentre > m_Whole ? m_BeforeCentre : m_Whole);
    const ULONG points = m_BeforeCentre + m_AfterCentre + 1;
    m_History = new (NonPagedPool, kSampleDelayTag) CSampleDelay(m_HistoryLength, blockLength);
    if (m_History == nullptr || !m_History->IsValid() || !m_Weights.AllocatePool(points, kSampleDelayTag) ||
        !m_Interpolated.AllocatePool(blockLength, kSampleDelayTag) ||
        !m_Copied.AllocatePool(blockLength, kSampleDelayTag))
        return;
    const LONG low = -LONG(m_BeforeCentre);
    const LONG high = LONG(m_AfterCentre);
    for (LONG j = low; j <= high; ++j) {
        double w = 1.0;
        for (LONG k = low; k <= high; ++k)
            if (k != j)
                w *= (f - k) / double(j - k);
        m_Weights[SIZE_T(j - low)] = float(w);
    }
    m_Valid = TRUE;
}

CFractionalDelay::~CFractionalDelay()
{
    delete m_History;
}

ULONG CFractionalDelay::Process(const float* input, ULONG n)
{
    if (!m_Valid)
        return 0;
    if (n > m_BlockLength)
        n = m_BlockLength;
    m_History->Push(input, n);
    const float* history = m_History->Delayed();
    // Input sample i sits at L + i; point j of output i at L + i - h1 + j.
    const ULONG points = m_BeforeCentre + m_AfterCentre + 1;
    const float* first = history + (m_HistoryLength - m_AfterCentre - m_BeforeCentre);
    for (ULONG i = 0; i < n; ++i)
        kx::dsp::DotProduct(m_Weights.Get(), first + i, LONG(points), &m_Interpolated[i]);
    if (m_Copy)
        memcpy(m_Copied.Get(), history + (m_HistoryLength - m_AfterCentre - m_Whole), SIZE_T(n) * sizeof(float));
    return n;
}
