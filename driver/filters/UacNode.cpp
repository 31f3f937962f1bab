#include "UacNode.h"

#include <cstring>

namespace {
constexpr ULONG kSourceTag = KX_POOL_TAG("Topo");
}

BOOLEAN IsChainedNodeKind(ULONG kind)
{
    switch (kind) {
    case UacNodeOutputTerminal:
    case UacNodeMute:
    case UacNodeVolume:
    case UacNodeAgc:
    case UacNodeLoudness:
    case UacNodeDeviceLevel:
    case UacNodeBass:
    case UacNodeMid:
    case UacNodeTreble:
    case UacNodeOutputType:
    case UacNodeDeviceSwitch:
        return TRUE;
    default:
        return FALSE;
    }
}

CUACNode::CUACNode(PUNKNOWN outerUnknown, ULONG id, ULONG type) : CUnknown(outerUnknown), m_Id(id), m_Type(type) {}

CUACNode::~CUACNode()
{
    if (m_Sources)
        ExFreePoolWithTag(m_Sources, kSourceTag);
}

NTSTATUS CUACNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACNode)) {
        *object = static_cast<IUACNode*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUACNode::GetSources(ULONG* count, ULONG* ids)
{
    if (!count || !ids)
        return STATUS_INVALID_PARAMETER;
    ULONG n = *count < m_SourceCount ? *count : m_SourceCount;
    if (n)
        std::memcpy(ids, m_Sources, n * sizeof(ULONG));
    *count = n;
    return STATUS_SUCCESS;
}

NTSTATUS CUACNode::SetSources(ULONG count, const ULONG* ids)
{
    if (count && !ids)
        return STATUS_INVALID_PARAMETER;
    ULONG* list = nullptr;
    if (count) {
        list = static_cast<ULONG*>(AllocateZeroedPool(NonPagedPool, SIZE_T(count) * sizeof(ULONG), kSourceTag));
        if (!list)
            return STATUS_INSUFFICIENT_RESOURCES;
        std::memcpy(list, ids, count * sizeof(ULONG));
    }
    if (m_Sources)
        ExFreePoolWithTag(m_Sources, kSourceTag);
    m_Sources = list;
    m_SourceCount = count;
    return STATUS_SUCCESS;
}

NTSTATUS CUACNode::SetFirstSource(ULONG id)
{
    if (!m_SourceCount)
        return SetSources(1, &id);
    m_Sources[0] = id;
    return STATUS_SUCCESS;
}
