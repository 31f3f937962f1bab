#include "SampleDelay.h"

#include "VoicePoolTags.h"

#include <cstring>

CSampleDelay::CSampleDelay(ULONG delay, ULONG blockLength) : m_Delay(delay), m_Capacity(delay), m_BlockLength(blockLength), m_Previous(0)
{
    m_Buffer.AllocatePool(SIZE_T(delay) + blockLength, kSampleDelayTag);
}

VOID CSampleDelay::Push(const float* block, ULONG n)
{
    if (!IsValid())
        return;
    if (n > m_BlockLength)
        n = m_BlockLength;
    float* buffer = m_Buffer.Get();
    memmove(buffer, buffer + m_Previous, SIZE_T(m_Delay) * sizeof(float));
    memcpy(buffer + m_Delay, block, SIZE_T(n) * sizeof(float));
    m_Previous = n;
}

BOOLEAN CSampleDelay::SetDelay(ULONG delay)
{
    if (!IsValid() || delay > m_Capacity)
        return FALSE;
    m_Buffer.Clear();
    m_Delay = delay;
    m_Previous = 0;
    return TRUE;
}
