#include "TerminalNode.h"

#include "TerminalUnit.h"

CUACTerminalNode::CUACTerminalNode(PUNKNOWN outerUnknown, ULONG id, ULONG kind) : CUACNode(outerUnknown, id, kind) {}

NTSTATUS CUACTerminalNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACTerminal)) {
        *object = static_cast<IUACTerminal*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACNode::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUACTerminalNode::InitTerminal(ULONG count, const ULONG* types, CUACTerminalUnit* unit,
                                        const CapabilityRecord& record)
{
    if (!count || count > kMaxEndpointTypes || !types || !unit)
        return STATUS_INVALID_PARAMETER;
    for (ULONG i = 0; i < count; ++i)
        m_Types[i] = types[i];
    m_TypeCount = count;
    m_Unit = unit;
    m_Record = record;
    m_Record.endpointType = types[0];
    return STATUS_SUCCESS;
}

NTSTATUS CUACTerminalNode::GetEndpointType(ULONG* type)
{
    if (!type)
        return STATUS_INVALID_PARAMETER;
    *type = m_Types[0];
    return STATUS_SUCCESS;
}

NTSTATUS CUACTerminalNode::GetEndpointTypeCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_TypeCount;
    return STATUS_SUCCESS;
}

NTSTATUS CUACTerminalNode::GetEndpointTypes(ULONG* types)
{
    if (!types)
        return STATUS_INVALID_PARAMETER;
    for (ULONG i = 0; i < m_TypeCount; ++i)
        types[i] = m_Types[i];
    return STATUS_SUCCESS;
}

NTSTATUS CUACTerminalNode::SetEndpointType(ULONG type)
{
    for (ULONG i = 0; i < m_TypeCount; ++i)
        if (m_Types[i] == type)
            return m_Unit ? m_Unit->SelectEndpointType(type) : STATUS_UNSUCCESSFUL;
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CUACTerminalNode::GetJackCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_Unit ? m_Unit->JackCountOf(m_Types[0]) : 0;
    return STATUS_SUCCESS;
}

NTSTATUS CUACTerminalNode::GetJacks(ULONG bytes, PVOID buffer)
{
    if (!m_Unit)
        return STATUS_INVALID_PARAMETER;
    return m_Unit->CopyJacksOf(m_Types[0], bytes, buffer);
}

NTSTATUS CUACTerminalNode::GetPinInfo(CapabilityRecord* record)
{
    if (!record)
        return STATUS_INVALID_PARAMETER;
    *record = m_Record;
    return STATUS_SUCCESS;
}
