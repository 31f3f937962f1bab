// CEventArray: the engine's three notification events. Event 0 is clear
// while a render period runs, event 1 while the effect chain processes a
// buffer, event 2 while a microphone effect processes a block; graph
// changes wait on them.
#pragma once

#include "EngineAlloc.h"

inline constexpr ULONG kEngineEvents = 3;
inline constexpr ULONG kRenderEvent = 0;
inline constexpr ULONG kEffectChainEvent = 1;
inline constexpr ULONG kMicEffectEvent = 2;

class CEventArray {
public:
    CEventArray() : m_Events{} {}
    ~CEventArray();
    CEventArray(const CEventArray&) = delete;
    CEventArray& operator=(const CEventArray&) = delete;

    static void* operator new(SIZE_T bytes) noexcept { return EngineAlloc(bytes); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    // Three signalled notification events; FALSE when one cannot be made
    // (those made so far go with the destructor).
    BOOLEAN Init();
    // Render-time operations: no wait. Set returns the event's previous
    // state (0 for an index outside the array).
    LONG Set(ULONG index);
    VOID Clear(ULONG index);
    // PASSIVE_LEVEL: waits without a time-out.
    NTSTATUS Wait(ULONG index);

private:
    PKEVENT m_Events[kEngineEvents];
};

// The operations on event i as the effect chain and the microphone objects
// call them; SetEventInArray returns the previous state (0 without an array).
LONG SetEventInArray(CEventArray* events, ULONG index);
VOID ClearEventInArray(CEventArray* events, ULONG index);
