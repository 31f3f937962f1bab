#include "KernelLibTopology.h"

#include "EndpointType.h"
#include "Settings.h"
#include "TopologyNotification.h"
#include "TopologyTables.h"
#include "base/wformat.h"
#include "nt/dbg.h"
#include "nt/rtl.h"

#include <cstring>

namespace {

constexpr ULONG kTopologyTag = KX_POOL_TAG("TOPO");
constexpr ULONG kNameBytes = 102;
constexpr ULONG kSettingNameChars = 50;
// Walk states of a node entry while the connections are built.
constexpr ULONG kWalkNotVisited = 0;
constexpr ULONG kWalkOnPath = 1;  // being walked: meeting it again is a cycle
constexpr ULONG kWalkDone = 2;    // its upstream connections are listed
// Selectors and mixers list at most 255 inputs (bNrInPins is 8-bit).
constexpr ULONG kMaxSources = 255;

template <typename T>
T* AllocateArray(ULONG count)
{
    return static_cast<T*>(AllocateZeroedPool(NonPagedPool, static_cast<SIZE_T>(count) * sizeof(T), kTopologyTag));
}

void FreePool(PVOID p)
{
    if (p)
        ExFreePoolWithTag(p, kTopologyTag);
}

TopologyEntry* EntryOf(PLIST_ENTRY link) { return CONTAINING_RECORD(link, TopologyEntry, links); }

BOOLEAN IsVistaOrLater() { return RtlIsNtDdiVersionAvailable(NTDDI_VISTA); }

}  // namespace

NTSTATUS CreateTopologyMiniport(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outerUnknown, POOL_TYPE poolType)
{
    if (unknown == nullptr)
        return STATUS_INVALID_PARAMETER;
    *unknown = nullptr;
    auto* topology = new (NonPagedPool, kTopologyTag) CKernelLibTopology(outerUnknown);
    if (topology == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *unknown = topology->GetNonDelegatingUnknown();
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

CKernelLibTopology::CKernelLibTopology(PUNKNOWN outerUnknown) : CUnknown(outerUnknown)
{
    InitializeListHead(&m_PinList);
    InitializeListHead(&m_NodeList);
    InitializeListHead(&m_ConnectionList);
}

CKernelLibTopology::~CKernelLibTopology()
{
    if (m_CallbackRegistration && m_AudioHal)
        m_AudioHal->UnregisterCallback(m_CallbackRegistration);
    m_CallbackRegistration = nullptr;
    FreeBuild();
    if (m_PortEvents)
        m_PortEvents->Release();
    m_PortEvents = nullptr;
    if (m_Port)
        m_Port->Release();
    m_Port = nullptr;
}

NTSTATUS CKernelLibTopology::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (iid == IID_IUnknown) {
        *object = GetNonDelegatingUnknown();
    } else if (iid == IID_IMiniport || iid == IID_IMiniportTopology) {
        *object = static_cast<IMiniportTopology*>(this);
    } else if (iid == IID_ISubdeviceConnection) {
        *object = static_cast<ISubdeviceConnection*>(this);
    } else if (iid == IID_IPowerNotify) {
        *object = static_cast<IPowerNotify*>(this);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

STDMETHODIMP CKernelLibTopology::GetDescription(PPCFILTER_DESCRIPTOR* description)
{
    if (description == nullptr)
        return STATUS_INVALID_PARAMETER;
    *description = m_Descriptor;
    return m_Descriptor ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

STDMETHODIMP CKernelLibTopology::DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG)
{
    return STATUS_NOT_IMPLEMENTED;
}

STDMETHODIMP CKernelLibTopology::Init(PUNKNOWN unknownAdapter, PRESOURCELIST, PPORTTOPOLOGY port)
{
    if (unknownAdapter == nullptr || port == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (m_Port != nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    m_Port = port;
    m_Port->AddRef();

    PVOID hal = nullptr;
    NTSTATUS status = unknownAdapter->QueryInterface(IID_IAudioHal, &hal);
    if (NT_SUCCESS(status) && hal == nullptr)
        status = STATUS_UNSUCCESSFUL;
    if (NT_SUCCESS(status)) {
        m_AudioHal = static_cast<IAudioHal*>(hal);
        status = CollectPins();
    }
    if (NT_SUCCESS(status))
        status = CollectNodes();
    if (NT_SUCCESS(status))
        status = BuildDescriptor();
    if (NT_SUCCESS(status)) {
        m_SubdeviceName = static_cast<PWSTR>(AllocateZeroedPool(NonPagedPool, kNameBytes, kTopologyTag));
        if (m_SubdeviceName == nullptr)
            status = STATUS_INSUFFICIENT_RESOURCES;
        else
            kx::FormatWide(m_SubdeviceName, kTopologyNameMaxChars + 1, u"%s%s", u"Global", u"Topo");
    }
    if (NT_SUCCESS(status)) {
        PVOID events = nullptr;
        status = m_Port->QueryInterface(IID_IPortEvents, &events);
        if (NT_SUCCESS(status) && events == nullptr)
            status = STATUS_UNSUCCESSFUL;
        if (NT_SUCCESS(status))
            m_PortEvents = static_cast<IPortEvents*>(events);
    }
    if (NT_SUCCESS(status))
        status = m_AudioHal->RegisterCallback(ChangeCallback, this, &m_CallbackRegistration);
    if (!NT_SUCCESS(status)) {
        DbgPrint("Leave %s ntStatus = %x\n", "CKernelLibTopology::Init", static_cast<ULONG>(status));
        m_CallbackRegistration = nullptr;
        FreeBuild();
        if (m_PortEvents)
            m_PortEvents->Release();
        m_PortEvents = nullptr;
        m_Port->Release();
        m_Port = nullptr;
    }
    return status;
}

// Terminal nodes become pins: streaming terminals at the head (so they come
// first, newest first), connector terminals at the tail in discovery order.
NTSTATUS CKernelLibTopology::CollectPins()
{
    const ULONG count = m_AudioHal->GetUnitCount();
    for (ULONG i = 0; i < count; ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(m_AudioHal->GetUnit(i, &node)) || node == nullptr)
            continue;
        const ULONG kind = node->GetType();
        if (kind != UacNodeInputTerminal && kind != UacNodeOutputTerminal)
            continue;
        PVOID terminal = nullptr;
        if (!NT_SUCCESS(node->QueryInterface(IID_IUACTerminal, &terminal)) || terminal == nullptr)
            continue;
        ULONG type = EndpointStereoMix;
        NTSTATUS status = static_cast<IUACTerminal*>(terminal)->GetEndpointType(&type);
        static_cast<IUACTerminal*>(terminal)->Release();
        if (!NT_SUCCESS(status))
            type = EndpointStereoMix;
        auto* entry = AllocateArray<TopologyEntry>(1);
        if (entry == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        node->AddRef();
        entry->node = node;
        if (type == EndpointStream)
            InsertHeadList(&m_PinList, &entry->links);
        else
            InsertTailList(&m_PinList, &entry->links);
        m_PinCount++;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibTopology::CollectNodes()
{
    const ULONG count = m_AudioHal->GetUnitCount();
    for (ULONG i = 0; i < count; ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(m_AudioHal->GetUnit(i, &node)) || node == nullptr)
            continue;
        const ULONG kind = node->GetType();
        if (kind == UacNodeInputTerminal || kind == UacNodeOutputTerminal || kind == UacNodeClock)
            continue;
        auto* entry = AllocateArray<TopologyEntry>(1);
        if (entry == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        node->AddRef();
        entry->node = node;
        InsertTailList(&m_NodeList, &entry->links);
        m_NodeCount++;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibTopology::BuildDescriptor()
{
    m_Descriptor = AllocateArray<PCFILTER_DESCRIPTOR>(1);
    if (m_Descriptor == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    if (m_PinCount) {
        m_Pins = AllocateArray<PCPIN_DESCRIPTOR>(m_PinCount);
        m_SpdifInNames = AllocateArray<GUID>(m_PinCount);
        m_LineInNames = AllocateArray<GUID>(m_PinCount);
        if (m_Pins == nullptr || m_SpdifInNames == nullptr || m_LineInNames == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
    }
    ULONG pinId = 0;
    for (PLIST_ENTRY link = m_PinList.Flink; link != &m_PinList; link = link->Flink, ++pinId) {
        TopologyEntry* entry = EntryOf(link);
        entry->index = pinId;
        NTSTATUS status = FillPin(entry, &m_Pins[pinId]);
        if (!NT_SUCCESS(status))
            return status;
    }

    if (m_NodeCount) {
        m_Nodes = AllocateArray<PCNODE_DESCRIPTOR>(m_NodeCount);
        if (m_Nodes == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
    }
    ULONG nodeId = 0;
    for (PLIST_ENTRY link = m_NodeList.Flink; link != &m_NodeList; link = link->Flink, ++nodeId) {
        TopologyEntry* entry = EntryOf(link);
        const TopologyNodeRow* row = FindTopologyNodeRow(entry->node->GetType(), entry->node->GetSourceCount());
        if (row == nullptr)
            return STATUS_INVALID_PARAMETER;
        m_Nodes[nodeId].Flags = 0;
        m_Nodes[nodeId].Type = row->type;
        m_Nodes[nodeId].Name = row->name;
        m_Nodes[nodeId].AutomationTable = row->automation;
        entry->index = nodeId;
    }

    NTSTATUS status = BuildConnections();
    if (!NT_SUCCESS(status))
        return status;
    if (m_ConnectionCount) {
        m_Connections = AllocateArray<PCCONNECTION_DESCRIPTOR>(m_ConnectionCount);
        if (m_Connections == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        ULONG i = 0;
        for (PLIST_ENTRY link = m_ConnectionList.Flink; link != &m_ConnectionList; link = link->Flink)
            m_Connections[i++] = CONTAINING_RECORD(link, TopologyConnectionEntry, links)->connection;
    }

    m_Descriptor->Version = 0;
    m_Descriptor->AutomationTable = &kTopologyFilterAutomation;
    m_Descriptor->PinSize = sizeof(PCPIN_DESCRIPTOR);
    m_Descriptor->PinCount = m_PinCount;
    m_Descriptor->Pins = m_Pins;
    m_Descriptor->NodeSize = sizeof(PCNODE_DESCRIPTOR);
    m_Descriptor->NodeCount = m_NodeCount;
    m_Descriptor->Nodes = m_Nodes;
    m_Descriptor->ConnectionCount = m_ConnectionCount;
    m_Descriptor->Connections = m_Connections;
    m_Descriptor->CategoryCount = kTopologyCategoryCount;
    m_Descriptor->Categories = kTopologyCategories;
    return STATUS_SUCCESS;
}

NTSTATUS CKernelLibTopology::FillPin(TopologyEntry* entry, PCPIN_DESCRIPTOR* pin)
{
    ULONG type = EndpointStereoMix;
    PVOID terminal = nullptr;
    if (NT_SUCCESS(entry->node->QueryInterface(IID_IUACTerminal, &terminal)) && terminal != nullptr) {
        if (!NT_SUCCESS(static_cast<IUACTerminal*>(terminal)->GetEndpointType(&type)))
            type = EndpointStereoMix;
        static_cast<IUACTerminal*>(terminal)->Release();
    }
    if (type >= kTopologyPinRowCount)
        return STATUS_INVALID_PARAMETER;
    const TopologyPinRow& row = kTopologyPinRows[type];
    const bool output = entry->node->GetType() == UacNodeOutputTerminal;
    const bool vista = IsVistaOrLater() != FALSE;

    KSPIN_DESCRIPTOR& ks = pin->KsPinDescriptor;
    ks.DataRangesCount = 1;
    ks.DataRanges = const_cast<PKSDATARANGE*>(kTopologyBridgeRanges);
    ks.DataFlow = output ? KSPIN_DATAFLOW_OUT : KSPIN_DATAFLOW_IN;
    ks.Communication = KSPIN_COMMUNICATION_NONE;
    ks.Category = vista ? row.category : row.categoryBeforeVista;
    switch (row.nameSource) {
    case PinNameSpdif:
        ks.Name = output ? ReadPinName(kSpdifOutNameSetting, ULONG(-1), &m_SpdifOutName, &PINNAME_TopologySpdifOut)
                         : ReadPinName(kSpdifInNameSetting, entry->index, &m_SpdifInNames[entry->index],
                                       &PINNAME_TopologySpdifIn);
        break;
    case PinNameLineIn:
        ks.Name = output ? nullptr
                         : ReadPinName(kLineInNameSetting, entry->index, &m_LineInNames[entry->index], nullptr);
        break;
    case PinNameFixed:
        ks.Name = vista ? row.name : row.nameBeforeVista;
        break;
    }
    return STATUS_SUCCESS;
}

// Reads a 16-byte pin name from the settings ("<value>" or, with a pin id,
// "<value>_<id>"); without one the fallback stands.
const GUID* CKernelLibTopology::ReadPinName(const WCHAR* valueName, ULONG pinId, GUID* buffer, const GUID* fallback)
{
    PDEVICE_OBJECT device = m_AudioHal->GetDeviceObject();
    if (device == nullptr)
        return fallback;
    WCHAR name[kSettingNameChars + 1] = {};
    if (pinId == ULONG(-1))
        kx::FormatWide(name, kSettingNameChars + 1, u"%s", valueName);
    else
        kx::FormatWide(name, kSettingNameChars + 1, u"%s_%02d", valueName, static_cast<int>(pinId));
    GUID value = {};
    if (!NT_SUCCESS(AccessSetting(device, SettingRead, nullptr, name, REG_BINARY, &value, sizeof(value))))
        return fallback;
    *buffer = value;
    return buffer;
}

TopologyEntry* CKernelLibTopology::FindEntry(const LIST_ENTRY* list, ULONG nodeId) const
{
    for (PLIST_ENTRY link = list->Flink; link != list; link = link->Flink) {
        if (EntryOf(link)->node->GetId() == nodeId)
            return EntryOf(link);
    }
    return nullptr;
}

// Walks upstream from every output terminal pin.
NTSTATUS CKernelLibTopology::BuildConnections()
{
    for (PLIST_ENTRY link = m_NodeList.Flink; link != &m_NodeList; link = link->Flink)
        EntryOf(link)->walkState = kWalkNotVisited;
    for (PLIST_ENTRY link = m_PinList.Flink; link != &m_PinList; link = link->Flink) {
        TopologyEntry* pin = EntryOf(link);
        if (pin->node->GetType() != UacNodeOutputTerminal)
            continue;
        ULONG count = 1;
        ULONG source = 0;
        NTSTATUS status = pin->node->GetSources(&count, &source);
        if (!NT_SUCCESS(status))
            return status;
        if (count == 0)
            return STATUS_UNSUCCESSFUL;
        if (TopologyEntry* node = FindEntry(&m_NodeList, source)) {
            status = WalkUpstream(node);
            if (NT_SUCCESS(status))
                status = AddConnection(node->index, 0, PCFILTER_NODE, pin->index);
        } else if (TopologyEntry* input = FindEntry(&m_PinList, source)) {
            status = AddConnection(PCFILTER_NODE, input->index, PCFILTER_NODE, pin->index);
        } else {
            status = STATUS_UNSUCCESSFUL;
        }
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

// Lists the connections into a node, walking each upstream node first. A
// node already walked adds nothing new (its connections would be dropped as
// duplicates), so it is not walked again; meeting a node that is still
// being walked means the graph is cyclic, which fails the build.
NTSTATUS CKernelLibTopology::WalkUpstream(TopologyEntry* entry)
{
    if (entry->walkState == kWalkDone)
        return STATUS_SUCCESS;
    if (entry->walkState == kWalkOnPath)
        return STATUS_UNSUCCESSFUL;
    IUACNode* node = entry->node;
    ULONG count = node->GetSourceCount();
    if (count == 0) {
        TopologyEntry* input = FindEntry(&m_PinList, node->GetId());
        if (input == nullptr)
            return STATUS_UNSUCCESSFUL;
        entry->walkState = kWalkDone;
        return AddConnection(PCFILTER_NODE, input->index, entry->index, 1);
    }
    if (count > kMaxSources)
        return STATUS_UNSUCCESSFUL;
    ULONG* sources = AllocateArray<ULONG>(count);
    if (sources == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    entry->walkState = kWalkOnPath;
    NTSTATUS status = node->GetSources(&count, sources);
    for (ULONG i = 0; NT_SUCCESS(status) && i < count; ++i) {
        if (TopologyEntry* upstream = FindEntry(&m_NodeList, sources[i])) {
            status = WalkUpstream(upstream);
            if (NT_SUCCESS(status))
                status = AddConnection(upstream->index, 0, entry->index, i + 1);
        } else if (TopologyEntry* input = FindEntry(&m_PinList, sources[i])) {
            status = AddConnection(PCFILTER_NODE, input->index, entry->index, i + 1);
        } else {
            status = STATUS_UNSUCCESSFUL;
        }
    }
    FreePool(sources);
    entry->walkState = kWalkDone;
    return status;
}

// A connection already listed is dropped; new ones go to the head.
NTSTATUS CKernelLibTopology::AddConnection(ULONG fromNode, ULONG fromPin, ULONG toNode, ULONG toPin)
{
    for (PLIST_ENTRY link = m_ConnectionList.Flink; link != &m_ConnectionList; link = link->Flink) {
        const PCCONNECTION_DESCRIPTOR& c = CONTAINING_RECORD(link, TopologyConnectionEntry, links)->connection;
        if (c.FromNode == fromNode && c.FromNodePin == fromPin && c.ToNode == toNode && c.ToNodePin == toPin)
            return STATUS_SUCCESS;
    }
    auto* entry = AllocateArray<TopologyConnectionEntry>(1);
    if (entry == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    entry->connection = {fromNode, fromPin, toNode, toPin};
    InsertHeadList(&m_ConnectionList, &entry->links);
    m_ConnectionCount++;
    return STATUS_SUCCESS;
}

VOID CKernelLibTopology::FreeEntries(LIST_ENTRY* list)
{
    while (!IsListEmpty(list)) {
        TopologyEntry* entry = EntryOf(RemoveHeadList(list));
        if (entry->node)
            entry->node->Release();
        FreePool(entry);
    }
}

VOID CKernelLibTopology::FreeBuild()
{
    FreePool(m_Descriptor);
    FreePool(m_Pins);
    FreePool(m_Nodes);
    FreePool(m_Connections);
    FreePool(m_SpdifInNames);
    FreePool(m_LineInNames);
    m_Descriptor = nullptr;
    m_Pins = nullptr;
    m_Nodes = nullptr;
    m_Connections = nullptr;
    m_SpdifInNames = nullptr;
    m_LineInNames = nullptr;
    while (!IsListEmpty(&m_ConnectionList))
        FreePool(CONTAINING_RECORD(RemoveHeadList(&m_ConnectionList), TopologyConnectionEntry, links));
    FreeEntries(&m_NodeList);
    FreeEntries(&m_PinList);
    m_PinCount = m_NodeCount = m_ConnectionCount = 0;
    FreePool(m_SubdeviceName);
    m_SubdeviceName = nullptr;
    if (m_AudioHal)
        m_AudioHal->Release();
    m_AudioHal = nullptr;
}

STDMETHODIMP_(void) CKernelLibTopology::PowerChangeNotify(POWER_STATE powerState)
{
    const ULONG state = powerState.DeviceState;
    if (state >= 1 && state <= 4 && state != m_PowerState)
        m_PowerState = state;
}

STDMETHODIMP CKernelLibTopology::GetConnectionPin(ULONG* id)
{
    if (id == nullptr)
        return STATUS_INVALID_PARAMETER;
    TopologyEntry entry;
    if (!FindPinById(*id, &entry)) {
        *id = 0;
        return STATUS_UNSUCCESSFUL;
    }
    *id = entry.index;
    return STATUS_SUCCESS;
}

STDMETHODIMP CKernelLibTopology::GetSubdeviceName(PWSTR* name)
{
    if (name == nullptr)
        return STATUS_INVALID_PARAMETER;
    *name = m_SubdeviceName;
    return m_SubdeviceName ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

BOOLEAN CKernelLibTopology::FindPinById(ULONG nodeId, TopologyEntry* entry) const
{
    TopologyEntry* found = FindEntry(&m_PinList, nodeId);
    if (found == nullptr)
        return FALSE;
    *entry = *found;
    return TRUE;
}

BOOLEAN CKernelLibTopology::FindNodeById(ULONG nodeId, TopologyEntry* entry) const
{
    TopologyEntry* found = FindEntry(&m_NodeList, nodeId);
    if (found == nullptr)
        return FALSE;
    *entry = *found;
    return TRUE;
}

BOOLEAN CKernelLibTopology::FindNodeByIndex(ULONG index, TopologyEntry* entry) const
{
    if (index >= m_NodeCount)
        return FALSE;
    for (PLIST_ENTRY link = m_NodeList.Flink; link != &m_NodeList; link = link->Flink) {
        if (EntryOf(link)->index == index) {
            *entry = *EntryOf(link);
            return TRUE;
        }
    }
    return FALSE;
}

BOOLEAN CKernelLibTopology::FindPinByIndex(ULONG index, TopologyEntry* entry) const
{
    if (index >= m_PinCount)
        return FALSE;
    for (PLIST_ENTRY link = m_PinList.Flink; link != &m_PinList; link = link->Flink) {
        if (EntryOf(link)->index == index) {
            *entry = *EntryOf(link);
            return TRUE;
        }
    }
    return FALSE;
}

VOID CKernelLibTopology::RaiseControlChange(ULONG nodeIndex)
{
    if (m_PortEvents == nullptr)
        return;
    m_PortEvents->GenerateEventList(const_cast<GUID*>(&KSEVENTSETID_AudioControlChange), KSEVENT_CONTROL_CHANGE,
                                    FALSE, ULONG(-1), TRUE, nodeIndex);
}

// Device status changes: a node whose state changed gets its control-change
// event; other notifications and ids outside the filter are ignored.
VOID CKernelLibTopology::ChangeCallback(PVOID context, PVOID argument1, PVOID)
{
    auto* topology = static_cast<CKernelLibTopology*>(context);
    const auto* notification = static_cast<const AudioHalNotification*>(argument1);
    if (topology == nullptr || notification == nullptr)
        return;
    if (notification->kind != AudioHalNotifyControl || notification->subKind != AudioHalNotifyNodeChanged)
        return;
    TopologyEntry entry;
    if (topology->FindNodeById(notification->value, &entry))
        topology->RaiseControlChange(entry.index);
}
