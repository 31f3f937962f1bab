// CKernelLibTopology: the adapter's one topology miniport. It has no fixed
// descriptor: Init walks the unit graph of the USB audio function (through
// IAudioHal) and generates the pins, nodes and connections; the property
// and event handlers of the generated nodes and of the filter live in
// TopologyProperties.cpp, the static tables in TopologyTables.h.
#pragma once

#include "AudioHalInterface.h"
#include "SubdeviceConnection.h"
#include "UacInterfaces.h"
#include "portcls/portcls.h"

// A pin or node of the generated filter: the unit-graph node (one
// reference held) and its kernel-streaming index.
struct TopologyEntry {
    LIST_ENTRY links;
    IUACNode* node;
    ULONG index;
    ULONG walkState;  // used while the connections are built
};
static_assert(sizeof(TopologyEntry) == 32);

struct TopologyConnectionEntry {
    LIST_ENTRY links;
    PCCONNECTION_DESCRIPTOR connection;
};

// Subdevice names hold at most this many characters (and a terminator).
inline constexpr ULONG kTopologyNameMaxChars = 50;

class CKernelLibTopology : public IMiniportTopology,
                           public IPowerNotify,
                           public ISubdeviceConnection,
                           public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CKernelLibTopology(PUNKNOWN outerUnknown);
    ~CKernelLibTopology() override;

    // IMiniport
    STDMETHODIMP GetDescription(PPCFILTER_DESCRIPTOR* description) override;
    STDMETHODIMP DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange, PKSDATARANGE matchingDataRange,
                                       ULONG outputBufferLength, PVOID resultantFormat,
                                       PULONG resultantFormatLength) override;
    // IMiniportTopology
    STDMETHODIMP Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList, PPORTTOPOLOGY port) override;
    // IPowerNotify
    STDMETHODIMP_(void) PowerChangeNotify(POWER_STATE powerState) override;
    // ISubdeviceConnection
    STDMETHODIMP GetConnectionPin(ULONG* id) override;
    STDMETHODIMP GetSubdeviceName(PWSTR* name) override;

    // Lookups of the property handlers: copy the entry out, TRUE when found.
    BOOLEAN FindPinById(ULONG nodeId, TopologyEntry* entry) const;
    BOOLEAN FindNodeById(ULONG nodeId, TopologyEntry* entry) const;
    BOOLEAN FindNodeByIndex(ULONG index, TopologyEntry* entry) const;
    BOOLEAN FindPinByIndex(ULONG index, TopologyEntry* entry) const;

    ULONG GetPinCount() const { return m_PinCount; }
    ULONG GetNodeCount() const { return m_NodeCount; }
    ULONG GetPowerState() const { return m_PowerState; }
    IPortEvents* GetPortEvents() const { return m_PortEvents; }

    // KSEVENT_CONTROL_CHANGE for the node with that kernel-streaming index.
    VOID RaiseControlChange(ULONG nodeIndex);

    // Handlers of the automation tables.
    static NTSTATUS PropertyHandler_Switch(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_Level(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_MuxSource(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_DevSpecific(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_NodeKind(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_Version(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_JackDescription(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_PinInfo(PPCPROPERTY_REQUEST request);
    static NTSTATUS EventHandler_ControlChange(PPCEVENT_REQUEST request);

private:
    NTSTATUS CollectPins();
    NTSTATUS CollectNodes();
    NTSTATUS BuildDescriptor();
    NTSTATUS FillPin(TopologyEntry* entry, PCPIN_DESCRIPTOR* pin);
    NTSTATUS BuildConnections();
    NTSTATUS WalkUpstream(TopologyEntry* entry);
    NTSTATUS AddConnection(ULONG fromNode, ULONG fromPin, ULONG toNode, ULONG toPin);
    const GUID* ReadPinName(const WCHAR* valueName, ULONG pinId, GUID* buffer, const GUID* fallback);
    TopologyEntry* FindEntry(const LIST_ENTRY* list, ULONG nodeId) const;
    VOID FreeBuild();
    static VOID FreeEntries(LIST_ENTRY* list);
    static VOID ChangeCallback(PVOID context, PVOID argument1, PVOID argument2);

    PPORTTOPOLOGY m_Port = nullptr;
    IPortEvents* m_PortEvents = nullptr;
    PWSTR m_SubdeviceName = nullptr;
    PVOID m_CallbackRegistration = nullptr;
    IAudioHal* m_AudioHal = nullptr;
    PCFILTER_DESCRIPTOR* m_Descriptor = nullptr;
    PCPIN_DESCRIPTOR* m_Pins = nullptr;
    PCNODE_DESCRIPTOR* m_Nodes = nullptr;
    PCCONNECTION_DESCRIPTOR* m_Connections = nullptr;
    LIST_ENTRY m_PinList;
    LIST_ENTRY m_NodeList;
    LIST_ENTRY m_ConnectionList;
    ULONG m_PinCount = 0;
    ULONG m_NodeCount = 0;
    ULONG m_ConnectionCount = 0;
    GUID m_SpdifOutName = {};
    GUID* m_SpdifInNames = nullptr;  // one per pin, so each S/PDIF-in pin keeps its own name
    GUID* m_LineInNames = nullptr;   // one per pin, likewise
    ULONG m_PowerState = 1;
};

// Creates the miniport: its non-delegating IUnknown with one reference.
NTSTATUS CreateTopologyMiniport(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outerUnknown, POOL_TYPE poolType);
