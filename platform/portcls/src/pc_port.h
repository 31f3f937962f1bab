// What the topology and WaveCyclic ports share: initialisation with the
// miniport, the filter descriptor, the filter file object, property and
// event routing through the automation tables, the event list, and
// unregistration.
#pragma once

#include "pc_internal.h"

namespace kx::pc {

class CPortBase;

// A pin file object, as the port's routing sees it.
class CPinObject : public CKsObject {
public:
    ULONG m_pinId = 0;
    LIST_ENTRY m_enabledEvents;  // KSEVENT_ENTRY::OwnerEntry
    // In the port's list of open pins, under its lock.
    struct PortLink {
        LIST_ENTRY entry;  // first: the list holds &entry
        CPinObject* pin;
    } m_portLink = {{}, this};

    // The device is gone: queued packets complete with STATUS_DEVICE_REMOVED,
    // the miniport's stream goes to STOP, new packets and runs are refused;
    // only closing is left. Called once, with the port's lock held.
    virtual VOID DeviceRemoved() = 0;

    // The miniport's stream, handed as MinorTarget.
    virtual PUNKNOWN StreamUnknown() = 0;
    // Properties the port answers for a pin itself; STATUS_NOT_FOUND when
    // (set, id) is not one of them.
    virtual NTSTATUS PortProperty(const KSPROPERTY& property, ULONG verb, PVOID instance, ULONG instanceSize,
                                  PVOID value, ULONG valueSize, ULONG_PTR* information) = 0;
};

// A filter file object: one per open of the subdevice.
class CPortFilter : public CKsObject {
public:
    explicit CPortFilter(CPortBase* port);
    ~CPortFilter() override;

    NTSTATUS DeviceControl(PIRP irp, PIO_STACK_LOCATION stack) override;
    VOID Close() override;
    CPortFilter* AsFilter() override { return this; }

    // The file object's reference and one per open pin.
    VOID AddRef() { InterlockedIncrement(&m_refs); }
    VOID Release()
    {
        if (InterlockedDecrement(&m_refs) == 0)
            delete this;
    }

    CPortBase* Port() { return m_port; }
    ULONG m_pinInstances[64] = {};  // open pins per factory (first 64 factories)
    LIST_ENTRY m_enabledEvents;

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p);

private:
    CPortBase* m_port;  // counted reference
    LONG m_refs = 1;
};

class CPortBase : public CPcObject,
                  public IPcSubdevice,
                  public IPortEvents,
                  public IUnregisterSubdevice,
                  public IUnregisterPhysicalConnection,
                  public IPortClsVersion {
public:
    CPortBase();

    // IPcSubdevice
    CPortBase* Port() override { return this; }
    // IPortEvents
    STDMETHODIMP_(void) AddEventToEventList(PKSEVENT_ENTRY EventEntry) override;
    STDMETHODIMP_(void) GenerateEventList(GUID* Set, ULONG EventId, BOOL PinEvent, ULONG PinId, BOOL NodeEvent,
                                          ULONG NodeId) override;
    // IUnregisterSubdevice
    STDMETHODIMP UnregisterSubdevice(PDEVICE_OBJECT DeviceObject, PUNKNOWN Unknown) override;
    // IUnregisterPhysicalConnection
    STDMETHODIMP UnregisterPhysicalConnection(PDEVICE_OBJECT DeviceObject, PUNKNOWN FromUnknown, ULONG FromPin,
                                              PUNKNOWN ToUnknown, ULONG ToPin) override;
    // IPortClsVersion
    STDMETHODIMP_(DWORD) GetVersion() override;

    // Shared bodies of the IPort methods.
    NTSTATUS InitPort(PDEVICE_OBJECT DeviceObject, PIRP Irp, PUNKNOWN UnknownMiniport, PUNKNOWN UnknownAdapter,
                      PRESOURCELIST ResourceList);
    NTSTATUS DeviceProperty(ULONG DeviceProperty, ULONG BufferLength, PVOID PropertyBuffer, PULONG ResultLength);
    NTSTATUS RegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                         ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions,
                         PULONG Disposition);

    const PCFILTER_DESCRIPTOR* Descriptor() const { return m_descriptor; }
    PMINIPORT Miniport() { return m_miniport; }
    PDEVICE_OBJECT Device() { return m_device; }
    PKMUTEX Lock() { return &m_lock; }
    bool Initialised() const { return m_descriptor != nullptr; }

    // The pin factory's descriptor, or null for an id out of range.
    const PCPIN_DESCRIPTOR* PinDescriptor(ULONG pinId) const;

    // IRP_MJ_CREATE of the subdevice: a filter object for the file.
    NTSTATUS CreateFilter(PFILE_OBJECT file);
    // IRP_MJ_CREATE of a pin on one of its filters.
    NTSTATUS CreatePinRequest(CPortFilter* filter, PFILE_OBJECT file);
    // Power state change of the adapter: to the miniport's IPowerNotify.
    VOID PowerChange(POWER_STATE state);
    // Drops the miniport (and with it the descriptor): the port is no
    // longer a subdevice. Open files then get STATUS_DEVICE_REMOVED.
    VOID ReleaseChildren();
    // The device is gone (surprise removal, or the subdevice unregistered
    // under open pins): every open pin is told, once.
    VOID DeviceRemoved();
    LONG m_openPins = 0;

    // Routing for a filter (pin null) or a pin.
    NTSTATUS HandleProperty(PIRP irp, PIO_STACK_LOCATION stack, CPinObject* pin, CPortFilter* filter = nullptr);
    NTSTATUS HandleEnableEvent(PIRP irp, PIO_STACK_LOCATION stack, CPinObject* pin, PLIST_ENTRY owner);
    NTSTATUS HandleDisableEvent(PIRP irp, PIO_STACK_LOCATION stack, CPinObject* pin, PLIST_ENTRY owner);
    // Disables every event of a file object (at close).
    VOID DisableAllEvents(CPinObject* pin, PLIST_ENTRY owner);

    ULONG m_globalInstances[64] = {};

protected:
    ~CPortBase() override;

    PVOID FindInterface(REFIID iid) override;
    // Queries the miniport for the port's miniport interface and calls its
    // Init; sets m_miniport (counted) on success.
    virtual NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) = 0;
    // A pin of this port's kind; the topology port has none.
    virtual NTSTATUS NewPin(CPortFilter* filter, PFILE_OBJECT file, const KSPIN_CONNECT& connect,
                            PKSDATAFORMAT format)
    {
        return STATUS_INVALID_DEVICE_REQUEST;
    }

    PDEVICE_OBJECT m_device = nullptr;
    PMINIPORT m_miniport = nullptr;
    LIST_ENTRY m_pins;  // CPinObject::m_portLink.entry of the open pins, under m_lock
    bool m_removed = false;
    PPOWERNOTIFY m_powerNotify = nullptr;
    PPCFILTER_DESCRIPTOR m_descriptor = nullptr;

private:
    NTSTATUS FilterProperty(CPortFilter* filter, const KSPROPERTY& property, ULONG verb, PVOID instance,
                            ULONG instanceSize, PVOID value, ULONG valueSize, ULONG_PTR* information);
    NTSTATUS PinSetProperty(CPortFilter* filter, ULONG id, ULONG verb, PVOID instance, ULONG instanceSize,
                            PVOID value, ULONG valueSize, ULONG_PTR* information);
    NTSTATUS TopologySetProperty(ULONG id, ULONG verb, PVOID instance, ULONG instanceSize, PVOID value,
                                 ULONG valueSize, ULONG_PTR* information);
    NTSTATUS DataIntersection(ULONG pinId, PVOID ranges, ULONG rangesSize, PVOID value, ULONG valueSize,
                              ULONG_PTR* information);
    const PCEVENT_ITEM* FindEventItem(const KSEVENT& event, bool topology, ULONG node, CPinObject* pin);
    VOID FreeEventEntry(PKSEVENT_ENTRY entry);

    KMUTEX m_lock;  // serialises the miniport's handlers and stream creation
    KSPIN_LOCK m_eventLock;
    LIST_ENTRY m_events;  // KSEVENT_ENTRY::ListEntry of added events
};

// The PCPROPERTY_ITEM of `table` for (set, id), or null.
const PCPROPERTY_ITEM* FindPropertyItem(const PCAUTOMATION_TABLE* table, const GUID& set, ULONG id);
const PCEVENT_ITEM* FindEventItemIn(const PCAUTOMATION_TABLE* table, const GUID& set, ULONG id);

// The default answer to a basic-support request of an item that has no
// handler for it: the item's access flags.
NTSTATUS DefaultBasicSupport(ULONG accessFlags, PVOID value, ULONG valueSize, ULONG_PTR* information);

// The version IPortClsVersion reports (kVersionWindowsVista unless changed
// by PcSimSetVersion).
DWORD ReportedVersion();

}  // namespace kx::pc
