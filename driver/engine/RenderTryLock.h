// A try-lock shared by the render period (DISPATCH_LEVEL, never waits) and
// the settings paths (PASSIVE_LEVEL). The period tries once and skips what
// the lock guards for that frame when it is held; a settings path spins,
// which is short because the period never holds the lock across a wait.
#pragma once

#include "nt/ntddk.h"

class CRenderTryLock {
public:
    BOOLEAN TryAcquire() { return InterlockedCompareExchange(&m_Word, 1, 0) == 0 ? TRUE : FALSE; }
    VOID Acquire()
    {
        while (!TryAcquire())
            __builtin_ia32_pause();
    }
    VOID Release() { InterlockedExchange(&m_Word, 0); }

private:
    LONG volatile m_Word = 0;
};
