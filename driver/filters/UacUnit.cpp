#include "UacUnit.h"

#include "AudioControlDescriptors.h"
#include "AudioHalInterface.h"
#include "AudioHal.h"

#include <cstring>

namespace {
constexpr ULONG kUnitTag = KX_POOL_TAG("AUAT");
}

CUACUnit::CUACUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index)
    : CUACNode(outerUnknown, 0, subtype), m_Subtype(subtype), m_Index(index)
{
}

CUACUnit::~CUACUnit()
{
    if (m_Descriptor)
        ExFreePoolWithTag(m_Descriptor, kUnitTag);
    if (m_Nodes) {
        PVOID entry = nullptr;
        while (m_Nodes->RemoveHead(&entry)) {
            // Every node on the list was made by this unit: a CUACNode.
            static_cast<CUACNode*>(static_cast<IUACNode*>(entry))->DetachOwner();
            static_cast<IUACNode*>(entry)->Release();
        }
        delete m_Nodes;
    }
}

NTSTATUS CUACUnit::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACUnit)) {
        *object = static_cast<IUACUnit*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACNode::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUACUnit::InitBase(const UCHAR* descriptor, IUSBAudioFunction* function)
{
    if (!descriptor || !function || descriptor[kAcType] != kCsInterface || descriptor[kAcSubtype] != m_Subtype ||
        descriptor[kAcLength] < 4)
        return STATUS_INVALID_PARAMETER;
    ULONG length = descriptor[kAcLength];
    m_Descriptor = static_cast<UCHAR*>(AllocateZeroedPool(NonPagedPool, length, kUnitTag));
    m_Nodes = m_Descriptor ? new (NonPagedPool, kUnitTag) CObjectList : nullptr;
    if (!m_Nodes) {
        if (m_Descriptor)
            ExFreePoolWithTag(m_Descriptor, kUnitTag);
        m_Descriptor = nullptr;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    std::memcpy(m_Descriptor, descriptor, length);
    m_Function = function;
    m_Id = descriptor[kAcEntityId];
    return STATUS_SUCCESS;
}

NTSTATUS CUACUnit::Init(const UCHAR* descriptor, IUSBAudioFunction* function)
{
    NTSTATUS status = InitBase(descriptor, function);
    if (NT_SUCCESS(status))
        status = BuildUnitNodes();
    if (NT_SUCCESS(status))
        LinkNodes();
    else
        DbgPrint("CUACUnit::Init: unit %u (subtype %u) failed, ntStatus = %x\n", m_Id, m_Subtype, status);
    return status;
}

ULONG CUACUnit::NextNodeId() const { return m_Function->GetAudioHal()->GetUnitCount(); }

PDEVICE_OBJECT CUACUnit::SettingsDevice() const { return m_Function->GetAudioHal()->GetDeviceObject(); }

IUACNode* CUACUnit::GetNode(ULONG index) const
{
    PVOID entry = nullptr;
    if (!m_Nodes || !m_Nodes->GetAt(static_cast<LONG>(index), &entry))
        return nullptr;
    return static_cast<IUACNode*>(entry);
}

NTSTATUS CUACUnit::AddNode(IUACNode* node)
{
    node->AddRef();
    if (!m_Nodes->InsertBefore(nullptr, node)) {
        node->Release();
        return STATUS_UNSUCCESSFUL;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUACUnit::PublishNode(IUACNode* node)
{
    // The function's unit list is a CAudioHal's: every function class is one.
    NTSTATUS status = static_cast<CAudioHal*>(m_Function->GetAudioHal())->AddUnit(node);
    if (NT_SUCCESS(status))
        status = AddNode(node);
    return status;
}

VOID CUACUnit::LinkNodes()
{
    if (GetNodeCount() < 2)
        return;
    ObjectListNode* pos = m_Nodes->GetHeadPosition();
    PVOID entry = nullptr;
    m_Nodes->GetNext(&pos, &entry);
    ULONG previous = static_cast<IUACNode*>(entry)->GetId();
    while (m_Nodes->GetNext(&pos, &entry)) {
        auto* node = static_cast<CUACNode*>(static_cast<IUACNode*>(entry));
        ULONG kind = node->GetType();
        if (IsChainedNodeKind(kind))
            node->SetFirstSource(previous);
        if (kind != UacNodeOutputTerminal)
            previous = node->GetId();
    }
}

NTSTATUS CUACUnit::GetOutputNodeId(ULONG* nodeId)
{
    if (!nodeId)
        return STATUS_INVALID_PARAMETER;
    ULONG count = GetNodeCount();
    if (!count)
        return STATUS_UNSUCCESSFUL;
    *nodeId = GetNode(count - 1)->GetId();
    return STATUS_SUCCESS;
}

NTSTATUS CUACUnit::SetInputSources(ULONG count, const ULONG* ids)
{
    IUACNode* head = GetNodeCount() ? GetNode(0) : nullptr;
    if (!head)
        return STATUS_UNSUCCESSFUL;
    if (!ids || !count)
        return STATUS_INVALID_PARAMETER;
    auto* node = static_cast<CUACNode*>(head);
    ULONG kind = node->GetType();
    if (kind == UacNodeSelector || kind == UacNodeMixer)
        return count == node->GetSourceCount() ? node->SetSources(count, ids) : STATUS_SUCCESS;
    if (IsChainedNodeKind(kind))
        return node->SetFirstSource(ids[0]);
    return STATUS_SUCCESS;
}

NTSTATUS CUACUnit::GetNodeId(ULONG a, ULONG b, ULONG* nodeId)
{
    if (!nodeId || GetNodeCount() != 1)
        return STATUS_UNSUCCESSFUL;
    *nodeId = GetNode(0)->GetId();
    return STATUS_SUCCESS;
}

NTSTATUS CUACUnit::SendRequest(USHORT urbFunction, BOOLEAN in, UCHAR request, USHORT value, PVOID buffer,
                               ULONG length, ULONG* transferred)
{
    if (transferred)
        *transferred = 0;
    IUSBDeviceIo* io = nullptr;
    NTSTATUS status = m_Function->GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    if (in && buffer && length)
        std::memset(buffer, 0, length);
    URB urb;
    std::memset(&urb, 0, sizeof(urb));
    USHORT index = static_cast<USHORT>((m_Id & 0xFF) << 8 | io->GetInterfaceNumber());
    UsbBuildVendorClassRequest(&urb, urbFunction, in ? USBD_TRANSFER_DIRECTION_IN : USBD_TRANSFER_DIRECTION_OUT,
                               buffer, length, request, value, index);
    status = io->SubmitUrbSynchronously(&urb);
    io->Release();
    if (NT_SUCCESS(status) && transferred) {
        ULONG moved = urb.UrbControlVendorClassRequest.TransferBufferLength;
        *transferred = moved < length ? moved : length;
    }
    return status;
}

NTSTATUS CUACUnit::GetExact(USHORT urbFunction, UCHAR request, USHORT value, PVOID buffer, ULONG length)
{
    ULONG moved = 0;
    NTSTATUS status = SendRequest(urbFunction, TRUE, request, value, buffer, length, &moved);
    if (NT_SUCCESS(status) && moved != length)
        status = STATUS_DEVICE_DATA_ERROR;
    return status;
}
