// The adapter device: driver and device set-up, IRP dispatch (PnP, power,
// create/close and device control of filter and pin files), subdevice
// registration with their device interfaces, physical connections and the
// adapter's power management.
#include "pc_port.h"
#include "portcls/pcsim.h"

#include "nt/devif.h"
#include "nt/pnp.h"

#include "base/wstring.h"

#include <cstring>

namespace kx::pc {

PcDevice* PcDevice::From(PDEVICE_OBJECT device)
{
    if (device == nullptr || device->DeviceExtension == nullptr)
        return nullptr;
    PcDevice* pc = *static_cast<PcDevice**>(device->DeviceExtension);
    return pc != nullptr && pc->magic == kMagic ? pc : nullptr;
}

std::u16string SubdeviceLink(PcDevice* device, CPortBase* port)
{
    for (const Subdevice& s : device->subdevices) {
        if (s.port != port || s.links.empty())
            continue;
        const UNICODE_STRING& link = s.links.front();
        return std::u16string(link.Buffer, link.Length / sizeof(WCHAR));
    }
    return {};
}

bool FindPhysicalConnection(PcDevice* device, CPortBase* port, ULONG pin, CPortBase** otherPort, ULONG* otherPin,
                            bool* isFrom)
{
    for (const PhysicalConnection& c : device->connections) {
        if (c.fromPort == port && c.fromPin == pin) {
            *otherPort = c.toPort;
            *otherPin = c.toPin;
            *isFrom = true;
            return true;
        }
        if (c.toPort == port && c.toPin == pin) {
            *otherPort = c.fromPort;
            *otherPin = c.fromPin;
            *isFrom = false;
            return true;
        }
    }
    return false;
}

namespace {

CPortBase* PortOf(PUNKNOWN unknown)
{
    if (unknown == nullptr)
        return nullptr;
    PVOID face = nullptr;
    if (!NT_SUCCESS(unknown->QueryInterface(IID_IPcSubdevice, &face)) || face == nullptr)
        return nullptr;
    auto* subdevice = static_cast<IPcSubdevice*>(face);
    CPortBase* port = subdevice->Port();
    subdevice->Release();
    return port;
}

VOID DropLinks(Subdevice& s)
{
    for (UNICODE_STRING& link : s.links) {
        IoSetDeviceInterfaceState(&link, FALSE);
        RtlFreeUnicodeString(&link);
    }
    s.links.clear();
}

NTSTATUS SignalCompletion(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    if (irp->PendingReturned)
        IoMarkIrpPending(irp);
    KeSetEvent(static_cast<PRKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends the IRP down and waits; the IRP is ours again afterwards.
NTSTATUS ForwardAndWait(PcDevice* device, PIRP irp)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, SignalCompletion, &done, TRUE, TRUE, TRUE);
    NTSTATUS status = IoCallDriver(device->lowerDevice, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = irp->IoStatus.Status;
    }
    return status;
}

NTSTATUS Forward(PcDevice* device, PIRP irp)
{
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(device->lowerDevice, irp);
}

VOID ReleaseAll(PcDevice* device)
{
    std::vector<Subdevice> subdevices;
    std::vector<PhysicalConnection> connections;
    PADAPTERPOWERMANAGEMENT power;
    {
        MutexScope scope(&device->lock);
        subdevices.swap(device->subdevices);
        connections.swap(device->connections);
        power = device->power;
        device->power = nullptr;
    }
    for (PhysicalConnection& c : connections) {
        c.fromPort->ReleaseObject();
        c.toPort->ReleaseObject();
    }
    for (Subdevice& s : subdevices) {
        DropLinks(s);
        s.port->ReleaseChildren();
        s.port->ReleaseObject();
    }
    if (power)
        power->Release();
}

bool AnyPinOpen(PcDevice* device)
{
    MutexScope scope(&device->lock);
    for (const Subdevice& s : device->subdevices)
        if (s.port->m_openPins > 0)
            return true;
    return false;
}

VOID RemoveDeviceFromPorts(PcDevice* device)
{
    std::vector<CPortBase*> ports;
    {
        MutexScope scope(&device->lock);
        for (const Subdevice& s : device->subdevices) {
            s.port->AddRefObject();
            ports.push_back(s.port);
        }
    }
    for (CPortBase* port : ports) {
        port->DeviceRemoved();
        port->ReleaseObject();
    }
}

NTSTATUS DispatchPnp(PcDevice* device, PDEVICE_OBJECT fdo, PIRP irp, PIO_STACK_LOCATION stack)
{
    NTSTATUS status;
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
        status = ForwardAndWait(device, irp);
        if (NT_SUCCESS(status) && !device->started) {
            PRESOURCELIST resources = nullptr;
            status = PcNewResourceList(&resources, nullptr, NonPagedPool,
                                       stack->Parameters.StartDevice.AllocatedResourcesTranslated,
                                       stack->Parameters.StartDevice.AllocatedResources);
            if (NT_SUCCESS(status)) {
                status = device->startDevice(fdo, irp, resources);
                resources->Release();
            }
            device->started = NT_SUCCESS(status);
        }
        return CompleteIrp(irp, status, 0);
    }
    case IRP_MN_QUERY_STOP_DEVICE:
        if (AnyPinOpen(device))
            return CompleteIrp(irp, STATUS_DEVICE_BUSY, 0);
        irp->IoStatus.Status = STATUS_SUCCESS;
        return Forward(device, irp);
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
        irp->IoStatus.Status = STATUS_SUCCESS;
        return Forward(device, irp);
    case IRP_MN_SURPRISE_REMOVAL:
        device->removed = true;
        // Subdevices the driver left registered lose their device too.
        RemoveDeviceFromPorts(device);
        irp->IoStatus.Status = STATUS_SUCCESS;
        return Forward(device, irp);
    case IRP_MN_REMOVE_DEVICE: {
        device->removed = true;
        ReleaseAll(device);
        irp->IoStatus.Status = STATUS_SUCCESS;
        PDEVICE_OBJECT lower = device->lowerDevice;
        status = Forward(device, irp);
        IoDetachDevice(lower);
        *static_cast<PcDevice**>(fdo->DeviceExtension) = nullptr;
        device->magic = 0;
        delete device;
        IoDeleteDevice(fdo);
        return status;
    }
    case IRP_MN_QUERY_CAPABILITIES: {
        status = ForwardAndWait(device, irp);
        PDEVICE_CAPABILITIES caps = stack->Parameters.DeviceCapabilities.Capabilities;
        if (NT_SUCCESS(status) && caps != nullptr) {
            MutexScope scope(&device->lock);
            if (device->power)
                status = device->power->QueryDeviceCapabilities(caps);
        }
        return CompleteIrp(irp, status, irp->IoStatus.Information);
    }
    default:
        return Forward(device, irp);
    }
}

VOID NotifySubdevices(PcDevice* device, POWER_STATE state)
{
    std::vector<CPortBase*> ports;
    {
        MutexScope scope(&device->lock);
        for (const Subdevice& s : device->subdevices) {
            s.port->AddRefObject();
            ports.push_back(s.port);
        }
    }
    for (CPortBase* port : ports) {
        port->PowerChange(state);
        port->ReleaseObject();
    }
}

VOID NotifyAdapter(PcDevice* device, POWER_STATE state)
{
    PADAPTERPOWERMANAGEMENT power;
    {
        MutexScope scope(&device->lock);
        power = device->power;
        if (power)
            power->AddRef();
    }
    if (power) {
        power->PowerChangeState(state);
        power->Release();
    }
}

NTSTATUS DispatchPower(PcDevice* device, PDEVICE_OBJECT fdo, PIRP irp, PIO_STACK_LOCATION stack)
{
    PoStartNextPowerIrp(irp);
    bool deviceIrp = stack->Parameters.Power.Type == DevicePowerState;
    POWER_STATE state = stack->Parameters.Power.State;
    if (deviceIrp && stack->MinorFunction == IRP_MN_QUERY_POWER) {
        PADAPTERPOWERMANAGEMENT power;
        {
            MutexScope scope(&device->lock);
            power = device->power;
            if (power)
                power->AddRef();
        }
        NTSTATUS status = STATUS_SUCCESS;
        if (power) {
            status = power->QueryPowerChangeState(state);
            power->Release();
        }
        if (!NT_SUCCESS(status))
            return CompleteIrp(irp, status, 0);
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoSkipCurrentIrpStackLocation(irp);
        return PoCallDriver(device->lowerDevice, irp);
    }
    if (deviceIrp && stack->MinorFunction == IRP_MN_SET_POWER && state.DeviceState != device->powerState &&
        state.DeviceState >= PowerDeviceD0 && state.DeviceState <= PowerDeviceD3) {
        if (state.DeviceState < device->powerState) {
            // Up: the bus first, then the adapter, then the miniports.
            NTSTATUS status = ForwardAndWait(device, irp);
            if (NT_SUCCESS(status)) {
                NotifyAdapter(device, state);
                NotifySubdevices(device, state);
                device->powerState = state.DeviceState;
                PoSetPowerState(fdo, DevicePowerState, state);
            }
            return CompleteIrp(irp, status, 0);
        }
        // Down: the miniports, then the adapter, then the bus.
        NotifySubdevices(device, state);
        NotifyAdapter(device, state);
        device->powerState = state.DeviceState;
        PoSetPowerState(fdo, DevicePowerState, state);
    }
    if (stack->MinorFunction == IRP_MN_SET_POWER || stack->MinorFunction == IRP_MN_QUERY_POWER)
        irp->IoStatus.Status = STATUS_SUCCESS;
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(device->lowerDevice, irp);
}

NTSTATUS DispatchCreate(PcDevice* device, PIRP irp, PIO_STACK_LOCATION stack)
{
    PFILE_OBJECT file = stack->FileObject;
    if (file == nullptr)
        return CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
    if (device->removed)
        return CompleteIrp(irp, STATUS_DEVICE_REMOVED, 0);
    CKsObject* related = CKsObject::FromFile(file->RelatedFileObject);
    if (related != nullptr) {
        CPortFilter* filter = related->AsFilter();
        NTSTATUS status = filter ? filter->Port()->CreatePinRequest(filter, file) : STATUS_INVALID_DEVICE_REQUEST;
        return CompleteIrp(irp, status, 0);
    }
    const WCHAR* name = file->FileName.Buffer;
    size_t length = file->FileName.Length / sizeof(WCHAR);
    if (name != nullptr && length > 0 && name[0] == u'\\') {
        ++name;
        --length;
    }
    if (name == nullptr || length == 0)
        return CompleteIrp(irp, STATUS_OBJECT_NAME_NOT_FOUND, 0);
    std::u16string wanted(name, length);
    CPortBase* port = nullptr;
    {
        MutexScope scope(&device->lock);
        for (const Subdevice& s : device->subdevices)
            if (WideCompareInsensitive(s.name.c_str(), wanted.c_str()) == 0) {
                port = s.port;
                port->AddRefObject();
                break;
            }
    }
    if (port == nullptr)
        return CompleteIrp(irp, STATUS_OBJECT_NAME_NOT_FOUND, 0);
    NTSTATUS status = port->CreateFilter(file);
    port->ReleaseObject();
    return CompleteIrp(irp, status, 0);
}

// Has no driver-wide state to free: each device's state goes at its removal.
VOID PcDriverUnload(PDRIVER_OBJECT) {}

}  // namespace

}  // namespace kx::pc

using namespace kx::pc;

NTSTATUS PcInitializeAdapterDriver(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPathName,
                                   PDRIVER_ADD_DEVICE AddDevice)
{
    if (DriverObject == nullptr || AddDevice == nullptr || DriverObject->DriverExtension == nullptr)
        return STATUS_INVALID_PARAMETER;
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_CLEANUP, IRP_MJ_DEVICE_CONTROL, IRP_MJ_PNP, IRP_MJ_POWER,
                        IRP_MJ_SYSTEM_CONTROL})
        DriverObject->MajorFunction[major] = PcDispatchIrp;
    DriverObject->DriverExtension->AddDevice = AddDevice;
    DriverObject->DriverUnload = PcDriverUnload;
    return STATUS_SUCCESS;
}

NTSTATUS PcAddAdapterDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject,
                            PCPFNSTARTDEVICE StartDevice, ULONG MaxObjects, ULONG DeviceExtensionSize)
{
    if (DriverObject == nullptr || PhysicalDeviceObject == nullptr || StartDevice == nullptr || MaxObjects == 0)
        return STATUS_INVALID_PARAMETER;
    if (DeviceExtensionSize == 0)
        DeviceExtensionSize = PORT_CLASS_DEVICE_EXTENSION_SIZE;
    if (DeviceExtensionSize < PORT_CLASS_DEVICE_EXTENSION_SIZE)
        return STATUS_INVALID_PARAMETER;
    PDEVICE_OBJECT fdo = nullptr;
    NTSTATUS status = IoCreateDevice(DriverObject, DeviceExtensionSize, nullptr, FILE_DEVICE_KS,
                                     FILE_DEVICE_SECURE_OPEN, FALSE, &fdo);
    if (!NT_SUCCESS(status))
        return status;
    RtlZeroMemory(fdo->DeviceExtension, DeviceExtensionSize);
    auto* device = new (std::nothrow) PcDevice();
    if (device == nullptr) {
        IoDeleteDevice(fdo);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    KeInitializeMutex(&device->lock, 0);
    device->functionalDevice = fdo;
    device->physicalDevice = PhysicalDeviceObject;
    device->startDevice = StartDevice;
    device->maxSubdevices = MaxObjects;
    device->lowerDevice = IoAttachDeviceToDeviceStack(fdo, PhysicalDeviceObject);
    if (device->lowerDevice == nullptr) {
        delete device;
        IoDeleteDevice(fdo);
        return STATUS_NO_SUCH_DEVICE;
    }
    *static_cast<PcDevice**>(fdo->DeviceExtension) = device;
    fdo->Flags |= DO_POWER_PAGABLE;
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

NTSTATUS PcDispatchIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PcDevice* device = PcDevice::From(DeviceObject);
    if (device == nullptr)
        return CompleteIrp(Irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    switch (stack->MajorFunction) {
    case IRP_MJ_PNP:
        return DispatchPnp(device, DeviceObject, Irp, stack);
    case IRP_MJ_POWER:
        return DispatchPower(device, DeviceObject, Irp, stack);
    case IRP_MJ_CREATE:
        return DispatchCreate(device, Irp, stack);
    case IRP_MJ_CLOSE: {
        CKsObject* object = CKsObject::FromFile(stack->FileObject);
        if (object) {
            stack->FileObject->FsContext = nullptr;
            object->Close();
        }
        return CompleteIrp(Irp, STATUS_SUCCESS, 0);
    }
    case IRP_MJ_CLEANUP: {
        CKsObject* object = CKsObject::FromFile(stack->FileObject);
        if (object)
            object->Cleanup();
        return CompleteIrp(Irp, STATUS_SUCCESS, 0);
    }
    case IRP_MJ_DEVICE_CONTROL: {
        CKsObject* object = CKsObject::FromFile(stack->FileObject);
        if (object == nullptr)
            return CompleteIrp(Irp, STATUS_INVALID_DEVICE_REQUEST, 0);
        return object->DeviceControl(Irp, stack);
    }
    case IRP_MJ_SYSTEM_CONTROL:
        return Forward(device, Irp);
    default:
        return CompleteIrp(Irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

NTSTATUS PcCompleteIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp, NTSTATUS Status)
{
    if (Irp == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (Status == STATUS_PENDING)
        return Status;
    return CompleteIrp(Irp, Status, Irp->IoStatus.Information);
}

NTSTATUS PcRegisterSubdevice(PDEVICE_OBJECT DeviceObject, PCWSTR Name, PUNKNOWN Unknown)
{
    PcDevice* device = PcDevice::From(DeviceObject);
    CPortBase* port = PortOf(Unknown);
    if (device == nullptr || port == nullptr || Name == nullptr || Name[0] == 0)
        return STATUS_INVALID_PARAMETER;
    if (!port->Initialised())
        return STATUS_INVALID_DEVICE_REQUEST;
    size_t length = kx::WideLengthBounded(Name, 256);
    if (length >= 256)
        return STATUS_INVALID_PARAMETER;

    MutexScope scope(&device->lock);
    if (device->subdevices.size() >= device->maxSubdevices)
        return STATUS_INSUFFICIENT_RESOURCES;
    for (const Subdevice& s : device->subdevices)
        if (s.port == port || kx::WideCompareInsensitive(s.name.c_str(), Name) == 0)
            return STATUS_OBJECT_NAME_COLLISION;

    Subdevice subdevice;
    subdevice.name.assign(Name, length);
    subdevice.port = port;
    const PCFILTER_DESCRIPTOR* descriptor = port->Descriptor();
    UNICODE_STRING reference;
    RtlInitUnicodeString(&reference, subdevice.name.c_str());
    for (ULONG i = 0; descriptor->Categories != nullptr && i < descriptor->CategoryCount; ++i) {
        UNICODE_STRING link{};
        NTSTATUS status =
            IoRegisterDeviceInterface(device->physicalDevice, &descriptor->Categories[i], &reference, &link);
        if (NT_SUCCESS(status)) {
            status = IoSetDeviceInterfaceState(&link, TRUE);
            if (!NT_SUCCESS(status))
                RtlFreeUnicodeString(&link);
        }
        if (!NT_SUCCESS(status)) {
            DropLinks(subdevice);
            return status;
        }
        // The audio category's link names the filter; keep it first.
        if (descriptor->Categories[i] == KSCATEGORY_AUDIO)
            subdevice.links.insert(subdevice.links.begin(), link);
        else
            subdevice.links.push_back(link);
    }
    port->AddRefObject();
    device->subdevices.push_back(std::move(subdevice));
    return STATUS_SUCCESS;
}

NTSTATUS PcRegisterPhysicalConnection(PDEVICE_OBJECT DeviceObject, PUNKNOWN FromUnknown, ULONG FromPin,
                                      PUNKNOWN ToUnknown, ULONG ToPin)
{
    PcDevice* device = PcDevice::From(DeviceObject);
    CPortBase* from = PortOf(FromUnknown);
    CPortBase* to = PortOf(ToUnknown);
    if (device == nullptr || from == nullptr || to == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (from->Initialised() && from->PinDescriptor(FromPin) == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (to->Initialised() && to->PinDescriptor(ToPin) == nullptr)
        return STATUS_INVALID_PARAMETER;
    MutexScope scope(&device->lock);
    for (const PhysicalConnection& c : device->connections)
        if (c.fromPort == from && c.fromPin == FromPin && c.toPort == to && c.toPin == ToPin)
            return STATUS_OBJECT_NAME_COLLISION;
    from->AddRefObject();
    to->AddRefObject();
    device->connections.push_back({from, FromPin, to, ToPin});
    return STATUS_SUCCESS;
}

NTSTATUS PcRegisterAdapterPowerManagement(PUNKNOWN Unknown, PVOID pvContext1)
{
    PcDevice* device = PcDevice::From(static_cast<PDEVICE_OBJECT>(pvContext1));
    if (device == nullptr || Unknown == nullptr)
        return STATUS_INVALID_PARAMETER;
    PVOID power = nullptr;
    NTSTATUS status = Unknown->QueryInterface(IID_IAdapterPowerManagement, &power);
    if (!NT_SUCCESS(status) || power == nullptr)
        return NT_SUCCESS(status) ? STATUS_INVALID_PARAMETER : status;
    PADAPTERPOWERMANAGEMENT old;
    {
        MutexScope scope(&device->lock);
        old = device->power;
        device->power = static_cast<PADAPTERPOWERMANAGEMENT>(power);
    }
    if (old)
        old->Release();
    return STATUS_SUCCESS;
}

NTSTATUS PcUnregisterAdapterPowerManagement(PDEVICE_OBJECT DeviceObject)
{
    PcDevice* device = PcDevice::From(DeviceObject);
    if (device == nullptr)
        return STATUS_INVALID_PARAMETER;
    PADAPTERPOWERMANAGEMENT old;
    {
        MutexScope scope(&device->lock);
        old = device->power;
        device->power = nullptr;
    }
    if (old == nullptr)
        return STATUS_NOT_FOUND;
    old->Release();
    return STATUS_SUCCESS;
}

namespace kx::pc {

STDMETHODIMP CPortBase::UnregisterSubdevice(PDEVICE_OBJECT DeviceObject, PUNKNOWN Unknown)
{
    PcDevice* device = PcDevice::From(DeviceObject);
    CPortBase* port = PortOf(Unknown);
    if (device == nullptr || port == nullptr)
        return STATUS_INVALID_PARAMETER;
    Subdevice removed;
    bool found = false;
    {
        MutexScope scope(&device->lock);
        for (auto it = device->subdevices.begin(); it != device->subdevices.end(); ++it) {
            if (it->port == port) {
                removed = std::move(*it);
                device->subdevices.erase(it);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return STATUS_NOT_FOUND;
    DropLinks(removed);
    removed.port->ReleaseChildren();
    removed.port->ReleaseObject();
    return STATUS_SUCCESS;
}

STDMETHODIMP CPortBase::UnregisterPhysicalConnection(PDEVICE_OBJECT DeviceObject, PUNKNOWN FromUnknown,
                                                     ULONG FromPin, PUNKNOWN ToUnknown, ULONG ToPin)
{
    PcDevice* device = PcDevice::From(DeviceObject);
    CPortBase* from = PortOf(FromUnknown);
    CPortBase* to = PortOf(ToUnknown);
    if (device == nullptr || from == nullptr || to == nullptr)
        return STATUS_INVALID_PARAMETER;
    PhysicalConnection removed{};
    bool found = false;
    {
        MutexScope scope(&device->lock);
        for (auto it = device->connections.begin(); it != device->connections.end(); ++it) {
            if (it->fromPort == from && it->fromPin == FromPin && it->toPort == to && it->toPin == ToPin) {
                removed = *it;
                device->connections.erase(it);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return STATUS_NOT_FOUND;
    removed.fromPort->ReleaseObject();
    removed.toPort->ReleaseObject();
    return STATUS_SUCCESS;
}

}  // namespace kx::pc

NTSTATUS PcSimGetSubdeviceMiniport(PDEVICE_OBJECT DeviceObject, PCWSTR Name, PMINIPORT* Miniport)
{
    if (Miniport == nullptr)
        return STATUS_INVALID_PARAMETER;
    *Miniport = nullptr;
    PcDevice* device = PcDevice::From(DeviceObject);
    if (device == nullptr || Name == nullptr)
        return STATUS_INVALID_PARAMETER;
    MutexScope scope(&device->lock);
    for (const Subdevice& s : device->subdevices) {
        if (kx::WideCompareInsensitive(s.name.c_str(), Name) != 0 || s.port->Miniport() == nullptr)
            continue;
        *Miniport = s.port->Miniport();
        (*Miniport)->AddRef();
        return STATUS_SUCCESS;
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}
