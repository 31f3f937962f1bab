#include "EventArray.h"

CEventArray::~CEventArray()
{
    for (PKEVENT& event : m_Events) {
        EngineFree(event);
        event = nullptr;
    }
}

BOOLEAN CEventArray::Init()
{
    for (PKEVENT& event : m_Events) {
        event = static_cast<PKEVENT>(EngineAlloc(sizeof(KEVENT)));
        if (!event)
            return FALSE;
        KeInitializeEvent(event, NotificationEvent, TRUE);
    }
    return TRUE;
}

VOID CEventArray::Set(ULONG index)
{
    if (index < kEngineEvents && m_Events[index])
        KeSetEvent(m_Events[index], 0, FALSE);
}

VOID CEventArray::Clear(ULONG index)
{
    if (index < kEngineEvents && m_Events[index])
        KeClearEvent(m_Events[index]);
}

NTSTATUS CEventArray::Wait(ULONG index)
{
    if (index >= kEngineEvents || !m_Events[index])
        return STATUS_INVALID_PARAMETER;
    return KeWaitForSingleObject(m_Events[index], Executive, KernelMode, TRUE, nullptr);
}

VOID SetEventInArray(CEventArray* events, ULONG index)
{
    if (events)
        events->Set(index);
}

VOID ClearEventInArray(CEventArray* events, ULONG index)
{
    if (events)
        events->Clear(index);
}
