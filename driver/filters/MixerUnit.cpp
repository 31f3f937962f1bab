#include "MixerUnit.h"

#include "AudioControlDescriptors.h"
#include "usb/usbaudio.h"

namespace {
constexpr ULONG kSourceTag20 = KX_POOL_TAG("UA20");
constexpr ULONG kNodeTag10 = KX_POOL_TAG("UA10");
}  // namespace

CUACMixerNode::CUACMixerNode(PUNKNOWN outerUnknown, ULONG id) : CUACNode(outerUnknown, id, UacNodeMixer) {}

NTSTATUS CUACMixerNode::Init(IUACNode* unit)
{
    ULONG count = unit->GetSourceCount();
    if (!count)
        return SetSources(0, nullptr);
    auto* ids = static_cast<ULONG*>(AllocateZeroedPool(PagedPool, SIZE_T(count) * sizeof(ULONG), kSourceTag20));
    if (!ids)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = unit->GetSources(&count, ids);
    if (NT_SUCCESS(status))
        status = SetSources(count, ids);
    ExFreePoolWithTag(ids, kSourceTag20);
    return status;
}

CUACMixerUnit::CUACMixerUnit(PUNKNOWN outerUnknown, ULONG index)
    : CUACMixerUnit(outerUnknown, uac::AC_MIXER_UNIT, index, kAudioClass10, kNodeTag10)
{
}

CUACMixerUnit::CUACMixerUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index, USHORT classVersion, ULONG nodeTag)
    : CUACUnit(outerUnknown, subtype, index), m_ClassVersion(classVersion), m_NodeTag(nodeTag)
{
}

CUAC2MixerUnit::CUAC2MixerUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index)
    : CUACMixerUnit(outerUnknown, subtype, index, kAudioClass20, kSourceTag20)
{
}

NTSTATUS CUACMixerUnit::BuildUnitNodes()
{
    m_Type = m_Subtype;
    m_Id = m_Descriptor[kAcEntityId];
    ULONG first = 0;
    ULONG count = UnitSourceCount(m_ClassVersion, m_Descriptor, &first);
    NTSTATUS status = STATUS_SUCCESS;
    if (count) {
        auto* ids = static_cast<ULONG*>(AllocateZeroedPool(PagedPool, SIZE_T(count) * sizeof(ULONG), kSourceTag20));
        if (!ids)
            return STATUS_INSUFFICIENT_RESOURCES;
        for (ULONG i = 0; i < count; ++i)
            ids[i] = m_Descriptor[first + i];
        status = SetSources(count, ids);
        ExFreePoolWithTag(ids, kSourceTag20);
    }
    if (!NT_SUCCESS(status))
        return status;
    auto* node = new (NonPagedPool, m_NodeTag) CUACMixerNode(nullptr, NextNodeId());
    if (!node)
        return STATUS_INSUFFICIENT_RESOURCES;
    node->AddRef();
    status = node->Init(this);
    if (NT_SUCCESS(status))
        status = PublishNode(node);
    node->Release();
    return status;
}
