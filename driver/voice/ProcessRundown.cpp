#include "ProcessRundown.h"

namespace {

constexpr LONG kOpenBit = 1;
constexpr LONG kCallUnit = 2;

}  // namespace

CProcessRundown::CProcessRundown() : m_Word(0)
{
    KeInitializeEvent(&m_Drained, NotificationEvent, FALSE);
}

VOID CProcessRundown::Open()
{
    InterlockedOr(&m_Word, kOpenBit);
}

BOOLEAN CProcessRundown::Enter()
{
    LONG word = ReadAcquire(&m_Word);
    while (word & kOpenBit) {
        const LONG seen = InterlockedCompareExchange(&m_Word, word + kCallUnit, word);
        if (seen == word)
            return TRUE;
        word = seen;
    }
    return FALSE;
}

VOID CProcessRundown::Leave()
{
    // The last call out of a closed rundown wakes the closer.
    if (InterlockedAdd(&m_Word, -kCallUnit) == 0)
        KeSetEvent(&m_Drained, 0, FALSE);
}

VOID CProcessRundown::Close()
{
    KeClearEvent(&m_Drained);
    const LONG before = InterlockedAnd(&m_Word, ~kOpenBit);
    if ((before & ~kOpenBit) == 0)
        return;
    KeWaitForSingleObject(&m_Drained, Executive, KernelMode, FALSE, nullptr);
}

BOOLEAN CProcessRundown::IsOpen() const
{
    return (ReadAcquire(&m_Word) & kOpenBit) ? TRUE : FALSE;
}
