/*
 * Keeps the last d samples in front of each new block in one flat array, so the delayed signal is
 * read from its start without wrapping.
 */
#include "DelayLine.h"

#include <cstring>

CDelayLine::CDelayLine(ULONG delay, ULONG block, ULONG maximumDelay)
    : m_Delay(delay), m_MaximumDelay(maximumDelay > delay ? maximumDelay : delay), m_Block(block), m_LastPush(block),
      m_Line(nullptr)
{
    m_Line = EngineAllocArray<float>(static_cast<SIZE_T>(m_MaximumDelay) + block);
    Clear();
}

CDelayLine::~CDelayLine()
{
    EngineFree(m_Line);
}

VOID CDelayLine::Push(const float* src, ULONG n)
{
    if (!m_Line || n > m_Block)
        return;
    // The newest d samples so far move to the front.
    memmove(m_Line, m_Line + m_LastPush, m_Delay * sizeof(float));
    memcpy(m_Line + m_Delay, src, n * sizeof(float));
    // With a delay of 3 and a push of 4, the newest 3 of 7 samples start at index 4 for the next
    // Push.
    m_LastPush = n;
}

BOOLEAN CDelayLine::SetDelay(ULONG delay)
{
    if (delay > m_MaximumDelay)
        return FALSE;
    m_Delay = delay;
    Clear();
    return TRUE;
}

VOID CDelayLine::Clear()
{
    if (m_Line)
        memset(m_Line, 0, (static_cast<SIZE_T>(m_MaximumDelay) + m_Block) * sizeof(float));
    m_LastPush = m_Block;
}
