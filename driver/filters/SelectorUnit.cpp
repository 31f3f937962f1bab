#include "SelectorUnit.h"

#include "AudioControlDescriptors.h"
#include "usb/usbaudio.h"

namespace {
constexpr ULONG kSourceTag = KX_POOL_TAG("UA20");
constexpr ULONG kNodeTag = KX_POOL_TAG("UA10");
}  // namespace

CUACSelectorNode::CUACSelectorNode(PUNKNOWN outerUnknown, ULONG id, CUACSelectorUnit* unit)
    : CUACNode(outerUnknown, id, UacNodeSelector), m_Unit(unit)
{
}

CUACSelectorNode::~CUACSelectorNode()
{
    for (ULONG i = 0; i < m_ListenerCount; ++i)
        m_Listeners[i]->Release();
}

NTSTATUS CUACSelectorNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACSelector)) {
        *object = static_cast<IUACSelector*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACNode::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUACSelectorNode::Init()
{
    ULONG count = m_Unit->GetSourceCount();
    if (count) {
        auto* ids = static_cast<ULONG*>(AllocateZeroedPool(PagedPool, SIZE_T(count) * sizeof(ULONG), kSourceTag));
        if (!ids)
            return STATUS_INSUFFICIENT_RESOURCES;
        NTSTATUS status = m_Unit->GetSources(&count, ids);
        if (NT_SUCCESS(status))
            status = SetSources(count, ids);
        ExFreePoolWithTag(ids, kSourceTag);
        if (!NT_SUCCESS(status))
            return status;
    }
    ULONG input = 0;
    if (NT_SUCCESS(m_Unit->ReadSelection(&input)) && input >= 1 && input <= m_SourceCount)
        m_Selected = input;
    return STATUS_SUCCESS;
}

NTSTATUS CUACSelectorNode::Select(ULONG input)
{
    if (input < 1 || input > m_SourceCount)
        return STATUS_INVALID_PARAMETER;
    if (!m_Unit)
        return STATUS_DEVICE_NOT_CONNECTED;
    NTSTATUS status = m_Unit->WriteSelection(input);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACSelectorNode::Select: node %u input %u refused, ntStatus = %x\n", m_Id, input, status);
        return status;
    }
    m_Selected = input;
    for (ULONG i = 0; i < m_ListenerCount; ++i)
        m_Listeners[i]->SelectionChanged(input);
    return STATUS_SUCCESS;
}

NTSTATUS CUACSelectorNode::GetInputCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_SourceCount;
    return STATUS_SUCCESS;
}

NTSTATUS CUACSelectorNode::AddListener(IUACSelectorListener* listener)
{
    if (!listener)
        return STATUS_INVALID_PARAMETER;
    if (m_ListenerCount == kMaxListeners)
        return STATUS_INSUFFICIENT_RESOURCES;
    listener->AddRef();
    m_Listeners[m_ListenerCount++] = listener;
    return STATUS_SUCCESS;
}

NTSTATUS CUACSelectorNode::ApplySettings()
{
    return m_Unit ? m_Unit->WriteSelection(m_Selected) : STATUS_DEVICE_NOT_CONNECTED;
}

CUACSelectorUnit::CUACSelectorUnit(PUNKNOWN outerUnknown, ULONG index)
    : CUACSelectorUnit(outerUnknown, index, kAudioClass10)
{
}

CUACSelectorUnit::CUACSelectorUnit(PUNKNOWN outerUnknown, ULONG index, USHORT classVersion)
    : CUACUnit(outerUnknown, uac::AC_SELECTOR_UNIT, index), m_ClassVersion(classVersion)
{
}

CUAC2SelectorUnit::CUAC2SelectorUnit(PUNKNOWN outerUnknown, ULONG index)
    : CUACSelectorUnit(outerUnknown, index, kAudioClass20)
{
}

NTSTATUS CUACSelectorUnit::ReadSelection(ULONG* input)
{
    UCHAR value = 0;
    BOOLEAN v2 = m_ClassVersion == kAudioClass20;
    NTSTATUS status = GetExact(URB_FUNCTION_CLASS_INTERFACE, v2 ? uac::CUR : uac::GET_CUR,
                               v2 ? USHORT(uac::SU_SELECTOR << 8) : 0, &value, 1);
    if (NT_SUCCESS(status))
        *input = value;
    return status;
}

NTSTATUS CUACSelectorUnit::WriteSelection(ULONG input)
{
    UCHAR value = static_cast<UCHAR>(input);
    BOOLEAN v2 = m_ClassVersion == kAudioClass20;
    return SendRequest(URB_FUNCTION_CLASS_INTERFACE, FALSE, v2 ? uac::CUR : uac::SET_CUR,
                       v2 ? USHORT(uac::SU_SELECTOR << 8) : 0, &value, 1);
}

NTSTATUS CUACSelectorUnit::BuildUnitNodes()
{
    m_Type = uac::AC_SELECTOR_UNIT;
    m_Id = m_Descriptor[kAcEntityId];
    ULONG first = 0;
    ULONG count = UnitSourceCount(m_ClassVersion, m_Descriptor, &first);
    ULONG ids[255];
    for (ULONG i = 0; i < count; ++i)
        ids[i] = m_Descriptor[first + i];
    NTSTATUS status = SetSources(count, ids);
    if (!NT_SUCCESS(status))
        return status;
    auto* node = new (NonPagedPool, kNodeTag) CUACSelectorNode(nullptr, NextNodeId(), this);
    if (!node)
        return STATUS_INSUFFICIENT_RESOURCES;
    node->AddRef();
    status = node->Init();
    if (NT_SUCCESS(status))
        status = PublishNode(node);
    node->Release();
    return status;
}
