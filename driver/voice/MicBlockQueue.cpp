/*
 * Keeps one allocation across repeated Allocate calls, clearing samples and position each time,
 * and drops it in Free so that Allocate can start afresh.
 */
#include "MicBlockQueue.h"

BOOLEAN CMicBlockQueue::Allocate()
{
    if (!m_Memory) {
        m_Memory = EngineAlloc(sizeof(BLOCKS));
        if (!m_Memory)
            return FALSE;
        m_Blocks = static_cast<BLOCKS*>(m_Memory);
    }
    memset(m_Blocks, 0, sizeof(BLOCKS));
    m_Position = 0;
    return TRUE;
}

VOID CMicBlockQueue::Free()
{
    EngineFree(m_Memory);
    m_Memory = nullptr;
    m_Blocks = nullptr;
    m_Position = 0;
}
