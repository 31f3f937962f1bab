#include "OutputTerminal.h"

#include "AudioControlDescriptors.h"
#include "AudioHalInterface.h"
#include "Settings.h"
#include "base/wformat.h"
#include "usb/usbaudio.h"

namespace {

constexpr ULONG kDirectionRender = 0;
constexpr ULONG kNodeTag = KX_POOL_TAG("Term");
constexpr ULONG kOutputTypeRecordBytes = 6;

USHORT Word16(const UCHAR* p) { return static_cast<USHORT>(p[0] | p[1] << 8); }

}  // namespace

CUACOutputTerminal::CUACOutputTerminal(PUNKNOWN outerUnknown, ULONG index)
    : CUACOutputTerminal(outerUnknown, index, kAudioClass10)
{
}

CUACOutputTerminal::CUACOutputTerminal(PUNKNOWN outerUnknown, ULONG index, USHORT classVersion)
    : CUACTerminalUnit(outerUnknown, uac::AC_OUTPUT_TERMINAL, index, classVersion)
{
}

CUAC2OutputTerminal::CUAC2OutputTerminal(PUNKNOWN outerUnknown, ULONG index)
    : CUACOutputTerminal(outerUnknown, index, kAudioClass20)
{
}

CUACOutputTerminal::~CUACOutputTerminal()
{
    for (JackRecord* jacks : m_Jacks)
        FreeJacks(jacks);
}

BOOLEAN CUACOutputTerminal::FindType(ULONG endpointType, ULONG* index) const
{
    for (ULONG i = 0; i < m_TypeCount; ++i) {
        if (m_Types[i] == endpointType) {
            if (index)
                *index = i;
            return TRUE;
        }
    }
    return FALSE;
}

NTSTATUS CUACOutputTerminal::SelectRawType(USHORT terminalType)
{
    UCHAR wire[2] = {static_cast<UCHAR>(terminalType), static_cast<UCHAR>(terminalType >> 8)};
    return SendRequest(URB_FUNCTION_VENDOR_INTERFACE, FALSE, kTerminalVendorGet, kTerminalOutputType, wire,
                       sizeof(wire));
}

VOID CUACOutputTerminal::PersistCurrentType()
{
    PDEVICE_OBJECT device = SettingsDevice();
    if (!device)
        return;
    WCHAR name[16];
    kx::FormatWide(name, 16, u"UACUnit%02d", static_cast<int>(m_Id));
    ULONG value = m_CurrentType;
    AccessSetting(device, SettingWrite, nullptr, name, REG_BINARY, &value, sizeof(value));
}

// The device's list: a 2-byte count, then 6 bytes per type whose first
// word is the terminal type. Fewer than two types: the descriptor's type.
NTSTATUS CUACOutputTerminal::ReadOutputTypes()
{
    m_TypeCount = 1;
    m_RawTypes[0] = TerminalType();
    m_Types[0] = OutputEndpointType(m_RawTypes[0]);
    UCHAR head[2] = {};
    if (!NT_SUCCESS(GetExact(URB_FUNCTION_VENDOR_INTERFACE, kTerminalVendorGetOutputTypes, kTerminalOutputType, head,
                             sizeof(head))))
        return STATUS_SUCCESS;
    ULONG count = Word16(head);
    if (count < 2)
        return STATUS_SUCCESS;
    if (count > CUACTerminalNode::kMaxEndpointTypes) {
        DbgPrint("CUACOutputTerminal::ReadOutputTypes: terminal %u lists %u types, %u kept\n", m_Id, count,
                 CUACTerminalNode::kMaxEndpointTypes);
        count = CUACTerminalNode::kMaxEndpointTypes;
    }
    UCHAR list[2 + kOutputTypeRecordBytes * CUACTerminalNode::kMaxEndpointTypes] = {};
    ULONG bytes = 2 + count * kOutputTypeRecordBytes;
    if (!NT_SUCCESS(GetExact(URB_FUNCTION_VENDOR_INTERFACE, kTerminalVendorGetOutputTypes, kTerminalOutputType, list,
                             bytes)))
        return STATUS_SUCCESS;
    for (ULONG i = 0; i < count; ++i) {
        m_RawTypes[i] = Word16(list + 2 + i * kOutputTypeRecordBytes);
        m_Types[i] = OutputEndpointType(m_RawTypes[i]);
    }
    m_TypeCount = count;
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputTerminal::BuildUnitNodes()
{
    m_Type = uac::AC_OUTPUT_TERMINAL;
    m_Id = m_Descriptor[kAcEntityId];
    ULONG source = m_Descriptor[7];
    NTSTATUS status = SetSources(1, &source);
    if (!NT_SUCCESS(status))
        return status;
    USHORT terminalType = TerminalType();
    m_CurrentType = OutputEndpointType(terminalType);
    PDEVICE_OBJECT device = SettingsDevice();
    ULONG persisted = 0, bySelection = 0;
    BOOLEAN havePersisted = FALSE;
    if (device) {
        WCHAR name[16];
        kx::FormatWide(name, 16, u"UACUnit%02d", static_cast<int>(m_Id));
        havePersisted = NT_SUCCESS(AccessSetting(device, SettingRead, nullptr, name, REG_BINARY, &persisted,
                                                 sizeof(persisted)));
        AccessSetting(device, SettingRead, nullptr, u"INITOTTYPEBYSEL", REG_DWORD, &bySelection, sizeof(bySelection));
    }
    if (terminalType == uac::TT_USB_STREAMING) {
        m_TypeCount = 1;
        m_Types[0] = m_CurrentType;
        m_RawTypes[0] = terminalType;
        return CreateNodes();
    }
    UCHAR current[2] = {};
    BOOLEAN haveDevice = NT_SUCCESS(
        GetExact(URB_FUNCTION_VENDOR_INTERFACE, kTerminalVendorGet, kTerminalOutputType, current, sizeof(current)));
    ReadOutputTypes();
    if (bySelection && haveDevice)
        m_CurrentType = OutputEndpointType(Word16(current));
    else if (havePersisted)
        m_CurrentType = persisted;
    if (!FindType(m_CurrentType, nullptr))
        m_CurrentType = m_Types[0];
    for (ULONG i = 0; i < m_TypeCount; ++i) {
        if (m_TypeCount > 1)
            SelectRawType(m_RawTypes[i]);
        status = ReadJacks(&m_Jacks[i], &m_JackCounts[i]);
        if (!NT_SUCCESS(status))
            return status;
    }
    ULONG index = 0;
    if (m_TypeCount > 1 && FindType(m_CurrentType, &index))
        SelectRawType(m_RawTypes[index]);
    return CreateNodes();
}

NTSTATUS CUACOutputTerminal::CreateNodes()
{
    ULONG next = NextNodeId();
    ULONG source = m_Descriptor[7];
    for (ULONG i = 0; i < m_TypeCount; ++i) {
        CapabilityRecord record = {};
        m_Function->GetAudioHal()->GetCapabilityRecord(kDirectionRender, m_Types[i], &record);
        record.direction = kDirectionRender;
        auto* node = new (NonPagedPool, kNodeTag) CUACTerminalNode(nullptr, next, UacNodeOutputTerminal);
        if (!node)
            return STATUS_INSUFFICIENT_RESOURCES;
        node->AddRef();
        NTSTATUS status = node->InitTerminal(1, &m_Types[i], this, record);
        if (NT_SUCCESS(status))
            status = node->SetSources(1, &source);
        if (NT_SUCCESS(status))
            status = PublishNode(node);
        node->Release();
        if (!NT_SUCCESS(status))
            return status;
        ++next;
    }
    if (m_TypeCount < 2)
        return STATUS_SUCCESS;
    auto* selector = new (NonPagedPool, kNodeTag) CUACOutputTypeNode(nullptr, next, this);
    if (!selector)
        return STATUS_INSUFFICIENT_RESOURCES;
    selector->AddRef();
    NTSTATUS status = selector->SetSources(1, &source);
    if (NT_SUCCESS(status))
        status = PublishNode(selector);
    selector->Release();
    if (NT_SUCCESS(status)) {
        m_OutputTypeNodeId = next;
        m_HasOutputTypeNode = TRUE;
    }
    return status;
}

ULONG CUACOutputTerminal::JackCountOf(ULONG endpointType)
{
    ULONG index = 0;
    return FindType(endpointType, &index) ? m_JackCounts[index] : 0;
}

NTSTATUS CUACOutputTerminal::CopyJacksOf(ULONG endpointType, ULONG bytes, PVOID buffer)
{
    ULONG index = 0;
    if (!buffer || !bytes || !FindType(endpointType, &index) || !m_JackCounts[index])
        return STATUS_INVALID_PARAMETER;
    if (endpointType == m_CurrentType) {
        MarkConnected(m_Jacks[index], m_JackCounts[index], ReadJackPresence());
    } else {
        ULONG connect = 0;
        PDEVICE_OBJECT device = SettingsDevice();
        if (device)
            AccessSetting(device, SettingRead, nullptr, u"SetJackConnect", REG_DWORD, &connect, sizeof(connect));
        for (ULONG j = 0; j < m_JackCounts[index]; ++j)
            m_Jacks[index][j].connected = connect ? 1 : 0;
    }
    return CopyRecords(m_Jacks[index], m_JackCounts[index], bytes, buffer);
}

VOID CUACOutputTerminal::RefreshTerminalNodes()
{
    for (ULONG i = 0; i < GetNodeCount(); ++i) {
        IUACNode* node = GetNode(i);
        if (node->GetType() == UacNodeOutputTerminal || node->GetType() == UacNodeOutputType)
            node->Refresh();
    }
}

NTSTATUS CUACOutputTerminal::SelectEndpointType(ULONG endpointType)
{
    if (endpointType == m_CurrentType)
        return STATUS_SUCCESS;
    ULONG index = 0;
    if (!FindType(endpointType, &index))
        return STATUS_UNSUCCESSFUL;
    NTSTATUS status = SelectRawType(m_RawTypes[index]);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUACOutputTerminal::SelectEndpointType: terminal %u type %u refused, ntStatus = %x\n", m_Id,
                 endpointType, status);
        return status;
    }
    m_CurrentType = endpointType;
    PersistCurrentType();
    RefreshTerminalNodes();
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputTerminal::GetNodeId(ULONG a, ULONG b, ULONG* nodeId)
{
    if (!nodeId || !GetNodeCount())
        return STATUS_UNSUCCESSFUL;
    UCHAR current[2] = {};
    if (m_TypeCount > 1 && NT_SUCCESS(GetExact(URB_FUNCTION_VENDOR_INTERFACE, kTerminalVendorGet, kTerminalOutputType,
                                               current, sizeof(current)))) {
        ULONG type = OutputEndpointType(Word16(current));
        if (type != m_CurrentType && FindType(type, nullptr)) {
            m_CurrentType = type;
            PersistCurrentType();
            RefreshTerminalNodes();
        }
    }
    ULONG first = 0;
    GetOutputNodeId(&first);
    *nodeId = m_HasOutputTypeNode ? m_OutputTypeNodeId : first;
    return STATUS_SUCCESS;
}

CUACOutputTypeNode::CUACOutputTypeNode(PUNKNOWN outerUnknown, ULONG id, CUACOutputTerminal* terminal)
    : CUACNode(outerUnknown, id, UacNodeOutputType), m_Terminal(terminal)
{
}

NTSTATUS CUACOutputTypeNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACOutputType)) {
        *object = static_cast<IUACOutputType*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACNode::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUACOutputTypeNode::GetOutputType(ULONG* endpointType)
{
    if (!m_Terminal)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (!endpointType)
        return STATUS_INVALID_PARAMETER;
    *endpointType = m_Terminal->CurrentEndpointType();
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputTypeNode::SetOutputType(ULONG endpointType)
{
    return m_Terminal ? m_Terminal->SelectEndpointType(endpointType) : STATUS_DEVICE_NOT_CONNECTED;
}

NTSTATUS CUACOutputTypeNode::GetOutputTypeCount(ULONG* count)
{
    if (!m_Terminal)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_Terminal->EndpointTypeCount();
    return STATUS_SUCCESS;
}

NTSTATUS CUACOutputTypeNode::GetOutputTypes(ULONG capacity, ULONG* types, ULONG* count)
{
    if (!m_Terminal)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (!types || !count)
        return STATUS_INVALID_PARAMETER;
    ULONG n = m_Terminal->EndpointTypeCount();
    n = n < capacity ? n : capacity;
    for (ULONG i = 0; i < n; ++i)
        types[i] = m_Terminal->EndpointTypeAt(i);
    *count = n;
    return STATUS_SUCCESS;
}
