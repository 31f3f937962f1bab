// Port-class audio framework: the adapter-driver entry points, the port and
// miniport interfaces of the topology and WaveCyclic ports, service groups,
// DMA channels, registry keys, power management and the filter descriptor
// tables a miniport hands to its port.
//
// Interfaces are COM-style abstract classes: QueryInterface answers an
// interface by IID with one reference added; every status is an NTSTATUS.
#pragma once

#include "base/unknwn.h"
#include "ks/ks.h"
#include "ks/ksmedia.h"
#include "nt/ntddk.h"
#include "nt/io.h"
#include "nt/zw.h"

typedef IUnknown* PUNKNOWN;

// The inner, non-delegating face of an aggregatable object: the outer
// object's IUnknown forwards to it.
struct INonDelegatingUnknown {
    virtual NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};
typedef INonDelegatingUnknown* PNONDELEGATINGUNKNOWN;

// ---------------------------------------------------------------------------
// Class and interface identifiers

KX_DEFINE_GUID(CLSID_PortTopology, 0xB4C90A32, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(CLSID_PortWaveCyclic, 0xB4C90A2A, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);

KX_DEFINE_GUID(IID_IPort, 0xB4C90A25, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IMiniport, 0xB4C90A24, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IPortTopology, 0xB4C90A30, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IMiniportTopology, 0xB4C90A31, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IPortWaveCyclic, 0xB4C90A26, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IMiniportWaveCyclic, 0xB4C90A27, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IMiniportWaveCyclicStream, 0xB4C90A28, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
KX_DEFINE_GUID(IID_IResourceList, 0x22C6AC60, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
KX_DEFINE_GUID(IID_IDmaChannel, 0x22C6AC61, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
KX_DEFINE_GUID(IID_IServiceSink, 0x22C6AC64, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
KX_DEFINE_GUID(IID_IServiceGroup, 0x22C6AC65, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
KX_DEFINE_GUID(IID_IRegistryKey, 0xE8DA4302, 0xF304, 0x11D0, 0x95, 0xF8, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3);
KX_DEFINE_GUID(IID_IPortEvents, 0xA80F29C4, 0x5498, 0x11D2, 0x95, 0xD9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3);
KX_DEFINE_GUID(IID_IAdapterPowerManagement, 0x793417D0, 0x35FE, 0x11D1, 0xAD, 0x08, 0x00, 0xA0, 0xC9, 0x0A, 0xB1, 0xB0);
KX_DEFINE_GUID(IID_IPowerNotify, 0x3DD648B8, 0x969F, 0x11D1, 0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3);
KX_DEFINE_GUID(IID_IUnregisterSubdevice, 0x16738177, 0xE199, 0x41F9, 0x9A, 0x87, 0xAB, 0xB2, 0xA5, 0x43, 0x2F, 0x21);
KX_DEFINE_GUID(IID_IUnregisterPhysicalConnection, 0x6C38E231, 0x2A0D, 0x428D, 0x81, 0xF8, 0x07, 0xCC, 0x42, 0x8B, 0xB0, 0x7E);
KX_DEFINE_GUID(IID_IPortClsVersion, 0x7D89A7BB, 0x869B, 0x4567, 0x8D, 0xBE, 0x1E, 0x16, 0x8C, 0xC8, 0x53, 0xDE);
KX_DEFINE_GUID(IID_IDrmAudioStream, 0x1915C967, 0x3299, 0x48CB, 0xA3, 0xE4, 0x69, 0xFD, 0x1D, 0x1B, 0x30, 0x6E);

// ---------------------------------------------------------------------------
// Automation tables: properties, methods and events of a filter, pin or node

struct PCPROPERTY_ITEM;
struct PCMETHOD_ITEM;
struct PCEVENT_ITEM;

// A property request as the port hands it to the miniport's handler. The
// handler sets ValueSize to the bytes it wrote (or the size it needs).
struct PCPROPERTY_REQUEST {
    PUNKNOWN MajorTarget;  // the miniport
    PUNKNOWN MinorTarget;  // the miniport's stream for pin requests, else null
    ULONG Node;            // ULONG(-1) when not a node request
    const PCPROPERTY_ITEM* PropertyItem;
    ULONG Verb;  // KSPROPERTY_TYPE_GET, _SET or _BASICSUPPORT (plus modifiers)
    ULONG InstanceSize;
    PVOID Instance;
    ULONG ValueSize;
    PVOID Value;
    PIRP Irp;
};
typedef PCPROPERTY_REQUEST* PPCPROPERTY_REQUEST;
typedef NTSTATUS (*PCPFNPROPERTY_HANDLER)(PPCPROPERTY_REQUEST PropertyRequest);

inline constexpr ULONG PCPROPERTY_ITEM_FLAG_GET = KSPROPERTY_TYPE_GET;
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_SET = KSPROPERTY_TYPE_SET;
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_BASICSUPPORT = KSPROPERTY_TYPE_BASICSUPPORT;
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_DEFAULTVALUES = KSPROPERTY_TYPE_DEFAULTVALUES;

struct PCPROPERTY_ITEM {
    const GUID* Set;
    ULONG Id;
    ULONG Flags;
    PCPFNPROPERTY_HANDLER Handler;
};
typedef PCPROPERTY_ITEM* PPCPROPERTY_ITEM;
static_assert(sizeof(PCPROPERTY_ITEM) == 24);

struct PCMETHOD_REQUEST {
    PUNKNOWN MajorTarget;
    PUNKNOWN MinorTarget;
    ULONG Node;
    const PCMETHOD_ITEM* MethodItem;
    ULONG Verb;
};
typedef PCMETHOD_REQUEST* PPCMETHOD_REQUEST;
typedef NTSTATUS (*PCPFNMETHOD_HANDLER)(PPCMETHOD_REQUEST MethodRequest);

struct PCMETHOD_ITEM {
    const GUID* Set;
    ULONG Id;
    ULONG Flags;
    PCPFNMETHOD_HANDLER Handler;
};
static_assert(sizeof(PCMETHOD_ITEM) == 24);

// An enabled event. The port creates one per enable request and hands it
// to the miniport's handler (verb ADD), which files it with
// IPortEvents::AddEventToEventList; GenerateEventList then signals it.
struct KSEVENT_ENTRY {
    LIST_ENTRY ListEntry;   // link in the port's event list while added
    LIST_ENTRY OwnerEntry;  // link in the list of its file object
    PVOID Object;           // the filter or pin it was enabled on
    PKSEVENTDATA EventData;  // the client's record; identifies the event
    ULONG NotificationType;
    ULONG Flags;  // KSEVENT_TYPE_ENABLE or KSEVENT_TYPE_ONESHOT
    GUID EventSet;
    ULONG EventId;
    ULONG PinId;   // ULONG(-1) for a filter event
    ULONG NodeId;  // ULONG(-1) when not a node event
    BOOLEAN Added;
    BOOLEAN Fired;  // a one-shot that fired
    ULONG SignalCount;
    PVOID Signal;  // the referenced event or semaphore to signal, or the DPC
};
typedef KSEVENT_ENTRY* PKSEVENT_ENTRY;

inline constexpr ULONG PCEVENT_VERB_NONE = 0;
inline constexpr ULONG PCEVENT_VERB_ADD = 1;
inline constexpr ULONG PCEVENT_VERB_REMOVE = 2;
inline constexpr ULONG PCEVENT_VERB_SUPPORT = 4;

struct PCEVENT_REQUEST {
    PUNKNOWN MajorTarget;
    PUNKNOWN MinorTarget;
    ULONG Node;
    const PCEVENT_ITEM* EventItem;
    PKSEVENT_ENTRY EventEntry;
    ULONG Verb;
    PIRP Irp;
};
typedef PCEVENT_REQUEST* PPCEVENT_REQUEST;
typedef NTSTATUS (*PCPFNEVENT_HANDLER)(PPCEVENT_REQUEST EventRequest);

inline constexpr ULONG PCEVENT_ITEM_FLAG_ENABLE = KSEVENT_TYPE_ENABLE;
inline constexpr ULONG PCEVENT_ITEM_FLAG_ONESHOT = KSEVENT_TYPE_ONESHOT;
inline constexpr ULONG PCEVENT_ITEM_FLAG_BASICSUPPORT = KSEVENT_TYPE_BASICSUPPORT;

struct PCEVENT_ITEM {
    const GUID* Set;
    ULONG Id;
    ULONG Flags;
    PCPFNEVENT_HANDLER Handler;
};
typedef PCEVENT_ITEM* PPCEVENT_ITEM;
static_assert(sizeof(PCEVENT_ITEM) == 24);

// Item sizes may exceed the item structures (miniports may append data);
// the port steps through the arrays by the given sizes.
struct PCAUTOMATION_TABLE {
    ULONG PropertyItemSize;
    ULONG PropertyCount;
    const PCPROPERTY_ITEM* Properties;
    ULONG MethodItemSize;
    ULONG MethodCount;
    const PCMETHOD_ITEM* Methods;
    ULONG EventItemSize;
    ULONG EventCount;
    const PCEVENT_ITEM* Events;
    ULONG Reserved;
};
typedef PCAUTOMATION_TABLE* PPCAUTOMATION_TABLE;
static_assert(sizeof(PCAUTOMATION_TABLE) == 56);

// ---------------------------------------------------------------------------
// Filter descriptor
//
// The port answers these requests itself from the descriptor: on a filter,
// KSPROPSETID_Pin (CTYPES, CINSTANCES, GLOBALCINSTANCES, NECESSARYINSTANCES,
// DATAFLOW, COMMUNICATION, CATEGORY, NAME as the text of the Name GUID (else
// the Category's), DATARANGES, INTERFACES, MEDIUMS, DATAINTERSECTION through
// IMiniport::DataRangeIntersection, PHYSICALCONNECTION) and
// KSPROPSETID_Topology (CATEGORIES, NODES, CONNECTIONS, NAME); on a pin,
// KSPROPSETID_Connection STATE and DATAFORMAT and KSPROPSETID_Audio POSITION.
// Every other request goes to an automation table: a node request
// (KSPROPERTY_TYPE_TOPOLOGY) to its node's table, a node id past the last
// node to the first node table that has the property; a pin request to the
// pin's table, then the filter's; a filter request to the filter's.

struct PCPIN_DESCRIPTOR {
    ULONG MaxGlobalInstanceCount;  // ULONG(-1): no limit
    ULONG MaxFilterInstanceCount;
    ULONG MinFilterInstanceCount;
    const PCAUTOMATION_TABLE* AutomationTable;
    KSPIN_DESCRIPTOR KsPinDescriptor;
};
typedef PCPIN_DESCRIPTOR* PPCPIN_DESCRIPTOR;
static_assert(sizeof(PCPIN_DESCRIPTOR) == 112);
static_assert(offsetof(PCPIN_DESCRIPTOR, KsPinDescriptor) == 24);

struct PCNODE_DESCRIPTOR {
    ULONG Flags;
    const PCAUTOMATION_TABLE* AutomationTable;
    const GUID* Type;
    const GUID* Name;
};
typedef PCNODE_DESCRIPTOR* PPCNODE_DESCRIPTOR;
static_assert(sizeof(PCNODE_DESCRIPTOR) == 32);

inline constexpr ULONG PCFILTER_NODE = KSFILTER_NODE;

struct PCCONNECTION_DESCRIPTOR {
    ULONG FromNode;
    ULONG FromNodePin;
    ULONG ToNode;
    ULONG ToNodePin;
};
typedef PCCONNECTION_DESCRIPTOR* PPCCONNECTION_DESCRIPTOR;
static_assert(sizeof(PCCONNECTION_DESCRIPTOR) == 16);

struct PCFILTER_DESCRIPTOR {
    ULONG Version;
    const PCAUTOMATION_TABLE* AutomationTable;
    ULONG PinSize;
    ULONG PinCount;
    const PCPIN_DESCRIPTOR* Pins;
    ULONG NodeSize;
    ULONG NodeCount;
    const PCNODE_DESCRIPTOR* Nodes;
    ULONG ConnectionCount;
    const PCCONNECTION_DESCRIPTOR* Connections;
    ULONG CategoryCount;
    const GUID* Categories;
};
typedef PCFILTER_DESCRIPTOR* PPCFILTER_DESCRIPTOR;
static_assert(sizeof(PCFILTER_DESCRIPTOR) == 80);
static_assert(offsetof(PCFILTER_DESCRIPTOR, Pins) == 24 && offsetof(PCFILTER_DESCRIPTOR, Categories) == 72);

// ---------------------------------------------------------------------------
// Resource lists (a USB function has no hardware resources)

struct IResourceList : IUnknown {
    STDMETHOD_(ULONG, NumberOfEntries)() PURE;
    STDMETHOD_(ULONG, NumberOfEntriesOfType)(UCHAR Type) PURE;
    STDMETHOD_(PCM_RESOURCE_LIST, TranslatedList)() PURE;
    STDMETHOD_(PCM_RESOURCE_LIST, UntranslatedList)() PURE;
};
typedef IResourceList* PRESOURCELIST;

// ---------------------------------------------------------------------------
// Registry keys

enum PC_REGISTRY_KEY_TYPE : ULONG {
    GeneralRegistryKey = 0,   // ObjectAttributes names the key
    DeviceRegistryKey = 1,    // the device's hardware key ("Device Parameters")
    DriverRegistryKey = 2,    // the device's software key
    HwProfileRegistryKey = 3,
};

struct IRegistryKey;
typedef IRegistryKey* PREGISTRYKEY;

struct IRegistryKey : IUnknown {
    STDMETHOD(QueryKey)(KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation, ULONG Length,
                        PULONG ResultLength) PURE;
    STDMETHOD(EnumerateKey)(ULONG Index, KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation,
                            ULONG Length, PULONG ResultLength) PURE;
    STDMETHOD(QueryValueKey)(PUNICODE_STRING ValueName, KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                             PVOID KeyValueInformation, ULONG Length, PULONG ResultLength) PURE;
    STDMETHOD(EnumerateValueKey)(ULONG Index, KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                                 PVOID KeyValueInformation, ULONG Length, PULONG ResultLength) PURE;
    STDMETHOD(SetValueKey)(PUNICODE_STRING ValueName, ULONG Type, PVOID Data, ULONG DataSize) PURE;
    STDMETHOD(DeleteValueKey)(PUNICODE_STRING ValueName) PURE;
    STDMETHOD(NewSubKey)(PREGISTRYKEY* RegistrySubKey, PUNKNOWN OuterUnknown, ACCESS_MASK DesiredAccess,
                         PUNICODE_STRING SubKeyName, ULONG CreateOptions, PULONG Disposition) PURE;
    STDMETHOD(DeleteKey)() PURE;
};

// ---------------------------------------------------------------------------
// Service groups: a miniport's DPC-level notifications to the port

struct IServiceSink : IUnknown {
    // Called at DISPATCH_LEVEL.
    STDMETHOD_(void, RequestService)() PURE;
};
typedef IServiceSink* PSERVICESINK;

struct IServiceGroup : IServiceSink {
    STDMETHOD(AddMember)(PSERVICESINK ServiceSink) PURE;
    STDMETHOD_(void, RemoveMember)(PSERVICESINK ServiceSink) PURE;
    STDMETHOD_(void, SupportDelayedService)() PURE;
    // Delay in 100 ns units, negative relative (as KeSetTimer); needs
    // SupportDelayedService first.
    STDMETHOD_(void, RequestDelayedService)(ULONGLONG ullDelay) PURE;
    STDMETHOD_(void, CancelDelayedService)() PURE;
};
typedef IServiceGroup* PSERVICEGROUP;

// ---------------------------------------------------------------------------
// DMA channels: the cyclic buffer between the port and the miniport

struct IDmaChannel : IUnknown {
    STDMETHOD(AllocateBuffer)(ULONG BufferSize, PPHYSICAL_ADDRESS PhysicalAddressConstraint) PURE;
    STDMETHOD_(void, FreeBuffer)() PURE;
    STDMETHOD_(ULONG, TransferCount)() PURE;
    STDMETHOD_(ULONG, MaximumBufferSize)() PURE;
    STDMETHOD_(ULONG, AllocatedBufferSize)() PURE;
    STDMETHOD_(ULONG, BufferSize)() PURE;
    STDMETHOD_(void, SetBufferSize)(ULONG BufferSize) PURE;
    STDMETHOD_(PVOID, SystemAddress)() PURE;
    STDMETHOD_(PHYSICAL_ADDRESS, PhysicalAddress)(PPHYSICAL_ADDRESS PhysicalAddress) PURE;
    STDMETHOD_(PVOID, GetAdapterObject)() PURE;
    STDMETHOD_(void, CopyTo)(PVOID Destination, PVOID Source, ULONG ByteCount) PURE;
    STDMETHOD_(void, CopyFrom)(PVOID Destination, PVOID Source, ULONG ByteCount) PURE;
};
typedef IDmaChannel* PDMACHANNEL;

// ---------------------------------------------------------------------------
// Ports and miniports

struct IPort : IUnknown {
    STDMETHOD(Init)(PDEVICE_OBJECT DeviceObject, PIRP Irp, PUNKNOWN UnknownMiniport, PUNKNOWN UnknownAdapter,
                    PRESOURCELIST ResourceList) PURE;
    // Device properties of the adapter's physical device (PC_DEVICE_PROPERTY).
    STDMETHOD(GetDeviceProperty)(ULONG DeviceProperty, ULONG BufferLength, PVOID PropertyBuffer,
                                 PULONG ResultLength) PURE;
    STDMETHOD(NewRegistryKey)(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                              ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions,
                              PULONG Disposition) PURE;
};
typedef IPort* PPORT;

// Device properties IPort::GetDeviceProperty answers, as wide strings.
enum PC_DEVICE_PROPERTY : ULONG {
    PcDevicePropertyDeviceDescription = 0,
    PcDevicePropertyHardwareId = 1,
    PcDevicePropertyDriverKeyName = 2,
    PcDevicePropertyInstanceId = 3,
};

struct IMiniport : IUnknown {
    STDMETHOD(GetDescription)(PPCFILTER_DESCRIPTOR* Description) PURE;
    // STATUS_NOT_IMPLEMENTED lets the port intersect the ranges itself.
    STDMETHOD(DataRangeIntersection)(ULONG PinId, PKSDATARANGE DataRange, PKSDATARANGE MatchingDataRange,
                                     ULONG OutputBufferLength, PVOID ResultantFormat,
                                     PULONG ResultantFormatLength) PURE;
};
typedef IMiniport* PMINIPORT;

struct IPortTopology : IPort {};
typedef IPortTopology* PPORTTOPOLOGY;

struct IMiniportTopology : IMiniport {
    STDMETHOD(Init)(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTTOPOLOGY Port) PURE;
};
typedef IMiniportTopology* PMINIPORTTOPOLOGY;

struct IMiniportWaveCyclicStream : IUnknown {
    STDMETHOD(SetFormat)(PKSDATAFORMAT DataFormat) PURE;
    // Returns the interval (ms) the stream will notify at.
    STDMETHOD_(ULONG, SetNotificationFreq)(ULONG Interval, PULONG FramingSize) PURE;
    STDMETHOD(SetState)(KSSTATE State) PURE;
    // Byte offset in the cyclic buffer up to which the device has consumed
    // (render) or produced (capture) data.
    STDMETHOD(GetPosition)(PULONG Position) PURE;
    STDMETHOD(NormalizePhysicalPosition)(PLONGLONG PhysicalPosition) PURE;
    STDMETHOD_(void, Silence)(PVOID Buffer, ULONG ByteCount) PURE;
};
typedef IMiniportWaveCyclicStream* PMINIPORTWAVECYCLICSTREAM;

struct IPortWaveCyclic : IPort {
    // Same as ServiceGroup->RequestService().
    STDMETHOD_(void, Notify)(PSERVICEGROUP ServiceGroup) PURE;
    // A cyclic DMA channel over system memory.
    STDMETHOD(NewMasterDmaChannel)(PDMACHANNEL* DmaChannel, PUNKNOWN OuterUnknown, PRESOURCELIST ResourceList,
                                   ULONG MaximumLength, BOOLEAN Dma32BitAddresses, BOOLEAN Dma64BitAddresses,
                                   ULONG DmaWidth, ULONG DmaSpeed) PURE;
};
typedef IPortWaveCyclic* PPORTWAVECYCLIC;

struct IMiniportWaveCyclic : IMiniport {
    STDMETHOD(Init)(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTWAVECYCLIC Port) PURE;
    STDMETHOD(NewStream)(PMINIPORTWAVECYCLICSTREAM* Stream, PUNKNOWN OuterUnknown, POOL_TYPE PoolType, ULONG Pin,
                         BOOLEAN Capture, PKSDATAFORMAT DataFormat, PDMACHANNEL* DmaChannel,
                         PSERVICEGROUP* ServiceGroup) PURE;
};
typedef IMiniportWaveCyclic* PMINIPORTWAVECYCLIC;

struct IPortEvents : IUnknown {
    STDMETHOD_(void, AddEventToEventList)(PKSEVENT_ENTRY EventEntry) PURE;
    // Signals every listed event that matches. A null Set or an EventId of
    // ULONG(-1) matches any; pin and node ids are compared only when
    // PinEvent / NodeEvent is set.
    STDMETHOD_(void, GenerateEventList)(GUID* Set, ULONG EventId, BOOL PinEvent, ULONG PinId, BOOL NodeEvent,
                                        ULONG NodeId) PURE;
};
typedef IPortEvents* PPORTEVENTS;

struct IUnregisterSubdevice : IUnknown {
    STDMETHOD(UnregisterSubdevice)(PDEVICE_OBJECT DeviceObject, PUNKNOWN Unknown) PURE;
};
typedef IUnregisterSubdevice* PUNREGISTERSUBDEVICE;

struct IUnregisterPhysicalConnection : IUnknown {
    STDMETHOD(UnregisterPhysicalConnection)(PDEVICE_OBJECT DeviceObject, PUNKNOWN FromUnknown, ULONG FromPin,
                                            PUNKNOWN ToUnknown, ULONG ToPin) PURE;
};
typedef IUnregisterPhysicalConnection* PUNREGISTERPHYSICALCONNECTION;

// ---------------------------------------------------------------------------
// Power

struct IAdapterPowerManagement : IUnknown {
    STDMETHOD_(void, PowerChangeState)(POWER_STATE NewState) PURE;
    STDMETHOD(QueryPowerChangeState)(POWER_STATE NewStateQuery) PURE;
    STDMETHOD(QueryDeviceCapabilities)(PDEVICE_CAPABILITIES PowerDeviceCaps) PURE;
};
typedef IAdapterPowerManagement* PADAPTERPOWERMANAGEMENT;

struct IPowerNotify : IUnknown {
    STDMETHOD_(void, PowerChangeNotify)(POWER_STATE PowerState) PURE;
};
typedef IPowerNotify* PPOWERNOTIFY;

// ---------------------------------------------------------------------------
// Version and content protection

enum PC_VERSION : DWORD {
    kVersionInvalid = 0xFFFFFFFF,
    kVersionWinXP = 9,
    kVersionWinXPSP1 = 10,
    kVersionWinServer2003 = 11,
    kVersionWin2K_UAAQFE = 12,
    kVersionWinXP_UAAQFE = 13,
    kVersionWinServer2003_UAAQFE = 14,
    kVersionWindowsVista = 15,
};

struct IPortClsVersion : IUnknown {
    STDMETHOD_(DWORD, GetVersion)() PURE;
};
typedef IPortClsVersion* PPORTCLSVERSION;

struct IDrmAudioStream : IUnknown {
    STDMETHOD(SetContentId)(ULONG ContentId, PCDRMRIGHTS DrmRights) PURE;
};
typedef IDrmAudioStream* PDRMAUDIOSTREAM;

// Where PcForwardContentToDeviceObject sends a content id.
struct DRMFORWARD {
    ULONG Flags;
    PDEVICE_OBJECT DeviceObject;
    PFILE_OBJECT FileObject;
    PVOID Context;
};
typedef DRMFORWARD* PDRMFORWARD;
typedef const DRMFORWARD* PCDRMFORWARD;

// ---------------------------------------------------------------------------
// Adapter driver entry points

// The framework's share of a device extension; the miniport's part follows.
inline constexpr ULONG PORT_CLASS_DEVICE_EXTENSION_SIZE = 64 * sizeof(ULONG_PTR);

typedef NTSTATUS (*PCPFNSTARTDEVICE)(PDEVICE_OBJECT DeviceObject, PIRP Irp, PRESOURCELIST ResourceList);

// Takes the driver object's dispatch table and AddDevice entry.
NTSTATUS PcInitializeAdapterDriver(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPathName,
                                   PDRIVER_ADD_DEVICE AddDevice);
// Creates the functional device with room for MaxObjects subdevices and
// attaches it to the physical device's stack; StartDevice runs at start.
NTSTATUS PcAddAdapterDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject,
                            PCPFNSTARTDEVICE StartDevice, ULONG MaxObjects, ULONG DeviceExtensionSize);
NTSTATUS PcDispatchIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS PcCompleteIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp, NTSTATUS Status);

NTSTATUS PcNewPort(PPORT* OutPort, REFCLSID ClassId);
NTSTATUS PcNewServiceGroup(PSERVICEGROUP* OutServiceGroup, PUNKNOWN OuterUnknown);
NTSTATUS PcNewResourceList(PRESOURCELIST* OutResourceList, PUNKNOWN OuterUnknown, POOL_TYPE PoolType,
                           PCM_RESOURCE_LIST TranslatedResources, PCM_RESOURCE_LIST UntranslatedResources);

// Publishes a port (with its initialised miniport) as a filter named Name:
// one device interface per category of the filter descriptor, with the
// name as reference string.
NTSTATUS PcRegisterSubdevice(PDEVICE_OBJECT DeviceObject, PCWSTR Name, PUNKNOWN Unknown);
NTSTATUS PcRegisterPhysicalConnection(PDEVICE_OBJECT DeviceObject, PUNKNOWN FromUnknown, ULONG FromPin,
                                      PUNKNOWN ToUnknown, ULONG ToPin);
// Unknown offers IAdapterPowerManagement; pvContext1 is the device object.
NTSTATUS PcRegisterAdapterPowerManagement(PUNKNOWN Unknown, PVOID pvContext1);
NTSTATUS PcUnregisterAdapterPowerManagement(PDEVICE_OBJECT DeviceObject);

// DeviceObject is the adapter's device (RegistryKeyType other than
// GeneralRegistryKey) and may be null for a general key; SubDevice is unused.
NTSTATUS PcNewRegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                          ACCESS_MASK DesiredAccess, PVOID DeviceObject, PVOID SubDevice,
                          POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions, PULONG Disposition);

// Sends KSPROPERTY_DRMAUDIOSTREAM_CONTENTID to the forward target.
NTSTATUS PcForwardContentToDeviceObject(ULONG ContentId, PVOID Reserved, PCDRMFORWARD DrmForward);

// 100 ns units elapsed since `Since` (a KeQuerySystemTime value).
ULONGLONG PcGetTimeInterval(ULONGLONG Since);
