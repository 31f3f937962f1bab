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

LONG CEventArray::Set(ULONG index)
{
    if (index < kEngineEvents && m_Events[index])
        return KeSetEvent(m_Events[index], 0, FALSE);
    return 0;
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

LONG SetEventInArray(CEventArray* events, ULONG index)
{
    return events ? events->Set(index) : 0;
}

VOID ClearEventInArray(CEventArray* events, ULONG index)
{
    if (events)
        events->Clear(index);
}
