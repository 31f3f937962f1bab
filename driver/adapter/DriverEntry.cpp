#include "DriverEntry.h"

#include "AsioPrivate.h"
#include "DeviceExtension.h"
#include "SubdeviceConnection.h"
#include "base/wformat.h"
#include "nt/devif.h"

namespace {

constexpr ULONG kAdapterTag = KX_POOL_TAG("PcCr");
constexpr ULONG kNameTag = KX_POOL_TAG("Temp");
constexpr SIZE_T kNameBytes = 102;
constexpr ULONG kMinimumPortClassVersion = 11;
constexpr ULONG kWindowsXp = 0x05010000;

DriverComponents g_Components = {};

UNICODE_STRING g_AsioReference;
UNICODE_STRING g_AsioFileName;
UNICODE_STRING g_EnumReference;
UNICODE_STRING g_EnumFileName;

bool IsAsioFile(PIO_STACK_LOCATION stack)
{
    return stack->FileObject &&
           RtlCompareUnicodeString(&stack->FileObject->FileName, &g_AsioFileName, TRUE) == 0;
}

NTSTATUS QueryAsio(DeviceExtensionRecord* record, IASIOPrivate** asio)
{
    *asio = nullptr;
    if (!record->adapter)
        return STATUS_UNSUCCESSFUL;
    return record->adapter->QueryInterface(IID_IASIOPrivate, reinterpret_cast<void**>(asio));
}

// The version the framework reports must be 11 or later.
NTSTATUS CheckPortClassVersion()
{
    PPORT port = nullptr;
    NTSTATUS status = PcNewPort(&port, CLSID_PortWaveCyclic);
    if (!NT_SUCCESS(status))
        return status;
    PPORTCLSVERSION version = nullptr;
    status = port->QueryInterface(IID_IPortClsVersion, reinterpret_cast<void**>(&version));
    if (NT_SUCCESS(status)) {
        if (version->GetVersion() < kMinimumPortClassVersion)
            status = STATUS_UNSUCCESSFUL;
        version->Release();
    } else {
        status = STATUS_UNSUCCESSFUL;
    }
    port->Release();
    return status;
}

// Names, connects and installs the subdevice of every stream.
NTSTATUS InstallStreams(PDEVICE_OBJECT deviceObject, PIRP irp, IAudioHal* adapter, PPORT topologyPort,
                        PUNKNOWN topologyMiniport, PWSTR name, bool* anyAsio)
{
    DeviceExtensionRecord* record = GetDeviceRecord(deviceObject);
    ULONG count = adapter->GetStreamCount();
    for (ULONG i = 0; i < count; ++i) {
        IStreamEngine* stream = nullptr;
        NTSTATUS status = adapter->GetStream(i, &stream);
        if (!NT_SUCCESS(status))
            return status;
        ULONG direction = stream->GetDirection();
        ULONG type = stream->GetEndpointType();
        const WCHAR* typeName = EndpointTypeName(type);
        if (!typeName) {
            DbgPrint("StartAdapterDevice stream %u has endpoint type %u past the table\n", i, type);
            return STATUS_INVALID_PARAMETER;
        }
        UCHAR* counters = direction == StreamRender ? record->renderNameCounters : record->captureNameCounters;
        ULONG number = counters[type]++;
        if (kx::FormatWide(name, kNameBytes / sizeof(WCHAR), direction == StreamRender ? u"%sOut%02d" : u"%sIn%02d",
                           typeName, number) < 0)
            return STATUS_INVALID_PARAMETER;
        status = stream->SetName(name);
        if (NT_SUCCESS(status))
            status = stream->SetMiniportCreator(g_Components.createWaveMiniport, CLSID_PortWaveCyclic);
        if (NT_SUCCESS(status))
            status = stream->SetTopology(topologyPort, topologyMiniport);
        if (NT_SUCCESS(status))
            status = stream->InstallSubdevice(deviceObject, irp, adapter);
        if (!NT_SUCCESS(status))
            return status;
        CapabilityRecord capabilities = {};
        if (NT_SUCCESS(adapter->GetStreamCapabilities(i, &capabilities)) && (capabilities.features & kCapAsio))
            *anyAsio = true;
        DbgPrint("StartAdapterDevice installed %S\n", name);
    }
    return STATUS_SUCCESS;
}

// Removes every stream's subdevice; the first failure ends the walk.
VOID RemoveStreamSubdevices(PDEVICE_OBJECT deviceObject, IAudioHal* adapter, bool report)
{
    for (ULONG i = 0;; ++i) {
        IStreamEngine* stream = nullptr;
        if (!NT_SUCCESS(adapter->GetStream(i, &stream)))
            return;
        if (!NT_SUCCESS(stream->RemoveSubdevice(deviceObject))) {
            if (report)
                DbgPrint("Remove Miniport Failed StreamEngine ulIdx = %d\n", i);
            return;
        }
    }
}

VOID DisableInterface(PUNICODE_STRING link, BOOLEAN* enabled)
{
    if (*enabled) {
        IoSetDeviceInterfaceState(link, FALSE);
        *enabled = FALSE;
    }
}

VOID FreeInterfaceLink(PUNICODE_STRING link, BOOLEAN* registered)
{
    if (*registered) {
        RtlFreeUnicodeString(link);
        *registered = FALSE;
    }
}

}  // namespace

NTSTATUS KelvanexDriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                             const DriverComponents* components)
{
    if (!RtlIsNtDdiVersionAvailable(kWindowsXp))
        return STATUS_UNSUCCESSFUL;
    if (components)
        g_Components = *components;
    NTSTATUS status = PcInitializeAdapterDriver(driverObject, registryPath, AddDevice);
    if (NT_SUCCESS(status)) {
        driverObject->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
        driverObject->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
        driverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
        driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    }
    RtlInitUnicodeString(&g_AsioReference, u"TDASIOPrivateInterface");
    RtlInitUnicodeString(&g_AsioFileName, u"\\TDASIOPrivateInterface");
    RtlInitUnicodeString(&g_EnumReference, u"TDEnumPrivateInterface");
    RtlInitUnicodeString(&g_EnumFileName, u"\\TDEnumPrivateInterface");
    return status;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT physicalDevice)
{
    PAGED_CODE();
    PDEVICE_OBJECT lower = IoGetAttachedDeviceReference(physicalDevice);
    NTSTATUS status =
        PcAddAdapterDevice(driverObject, physicalDevice, StartAdapterDevice, kMaxSubdevices, kDeviceExtensionBytes);
    if (!NT_SUCCESS(status)) {
        ObDereferenceObject(lower);
        return status;
    }
    PDEVICE_OBJECT functional = IoGetAttachedDeviceReference(physicalDevice);
    DeviceExtensionRecord* record = GetDeviceRecord(functional);
    RtlZeroMemory(record, sizeof(*record));
    record->functionalDevice = functional;
    record->lowerDevice = lower;
    record->physicalDevice = physicalDevice;
    KeInitializeMutex(&record->mutex, 0);
    ObDereferenceObject(functional);

    if (NT_SUCCESS(IoRegisterDeviceInterface(physicalDevice, &GUID_TDEnumPrivateInterface, &g_EnumReference,
                                             &record->enumLink)))
        record->enumRegistered = TRUE;
    // Failing add-device here would strand the device object the framework
    // just attached: a device without the ASIO interface still plays.
    status = IoRegisterDeviceInterface(physicalDevice, &GUID_TDASIOPrivateInterface, &g_AsioReference,
                                       &record->asioLink);
    if (NT_SUCCESS(status))
        record->asioRegistered = TRUE;
    else
        DbgPrint("AddDevice ASIO interface not registered ntStatus = %x\n", status);
    return STATUS_SUCCESS;
}

NTSTATUS InstallTopologySubdevice(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN adapter, PPORT* port,
                                  PUNKNOWN* miniport)
{
    PAGED_CODE();
    *port = nullptr;
    *miniport = nullptr;
    if (!g_Components.createTopologyMiniport)
        return STATUS_UNSUCCESSFUL;
    IAudioHal* hal = nullptr;
    NTSTATUS status = adapter->QueryInterface(IID_IAudioHal, reinterpret_cast<void**>(&hal));
    if (!NT_SUCCESS(status))
        return status;
    PPORT topologyPort = nullptr;
    PUNKNOWN topologyMiniport = nullptr;
    PSUBDEVICECONNECTION connection = nullptr;
    PWSTR name = nullptr;
    status = PcNewPort(&topologyPort, CLSID_PortTopology);
    if (NT_SUCCESS(status))
        status = g_Components.createTopologyMiniport(&topologyMiniport, CLSID_PortTopology, nullptr, NonPagedPool);
    if (NT_SUCCESS(status))
        status = topologyPort->Init(deviceObject, irp, topologyMiniport, adapter, nullptr);
    if (NT_SUCCESS(status))
        status = topologyMiniport->QueryInterface(IID_ISubdeviceConnection, reinterpret_cast<void**>(&connection));
    if (NT_SUCCESS(status))
        status = connection->GetSubdeviceName(&name);
    if (NT_SUCCESS(status))
        status = PcRegisterSubdevice(deviceObject, name, topologyPort);
    if (NT_SUCCESS(status)) {
        DbgPrint("StartAdapterDevice installed %S\n", name);
        status = topologyPort->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(port));
        *miniport = topologyMiniport;  // the port holds the miniport
    }
    if (connection)
        connection->Release();
    if (topologyMiniport)
        topologyMiniport->Release();
    if (topologyPort)
        topologyPort->Release();
    hal->Release();
    return status;
}

NTSTATUS StartAdapterDevice(PDEVICE_OBJECT deviceObject, PIRP irp, PRESOURCELIST resources)
{
    PAGED_CODE();
    DeviceExtensionRecord* record = GetDeviceRecord(deviceObject);
    NTSTATUS status = CheckPortClassVersion();
    if (!NT_SUCCESS(status)) {
        DbgPrint("StartAdapterDevice port-class version check failed ntStatus = %x\n", status);
        return status;
    }
    auto* adapter = new (NonPagedPool, kAdapterTag) CUSBAudioAdapter(g_Components.createFunction);
    if (!adapter)
        return STATUS_INSUFFICIENT_RESOURCES;
    IAudioHal* creation = adapter;
    creation->AddRef();

    IAudioHal* hal = nullptr;
    PWSTR name = nullptr;
    PPORT topologyPort = nullptr;
    PUNKNOWN topologyMiniport = nullptr;
    bool anyAsio = false;
    status = creation->QueryInterface(IID_IAudioHal, reinterpret_cast<void**>(&hal));
    if (NT_SUCCESS(status)) {
        status = hal->Init(resources, deviceObject, record->lowerDevice, record->physicalDevice);
        DbgPrint("StartAdapterDevice adapter initialised ntStatus = %x\n", status);
    }
    if (NT_SUCCESS(status))
        status = PcRegisterAdapterPowerManagement(hal, deviceObject);
    if (NT_SUCCESS(status)) {
        name = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, kNameBytes, kNameTag));
        if (!name)
            status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status))
        status = InstallTopologySubdevice(deviceObject, irp, hal, &topologyPort, &topologyMiniport);
    if (NT_SUCCESS(status))
        status = InstallStreams(deviceObject, irp, hal, topologyPort, topologyMiniport, name, &anyAsio);
    if (NT_SUCCESS(status))
        status = hal->Start();
    if (NT_SUCCESS(status) && anyAsio && record->asioRegistered &&
        NT_SUCCESS(IoSetDeviceInterfaceState(&record->asioLink, TRUE)))
        record->asioEnabled = TRUE;
    if (NT_SUCCESS(status)) {
        status = record->enumRegistered ? IoSetDeviceInterfaceState(&record->enumLink, TRUE) : STATUS_UNSUCCESSFUL;
        if (NT_SUCCESS(status)) {
            record->enumEnabled = TRUE;
            record->adapter = hal;
            hal->AddRef();
        }
    }
    DbgPrint("StartAdapterDevice done ntStatus = %x\n", status);

    if (hal)
        hal->Release();
    creation->Release();
    if (name)
        ExFreePoolWithTag(name, kNameTag);
    if (topologyPort)
        topologyPort->Release();
    return status;
}

NTSTATUS DispatchCreateOrClose(PDEVICE_OBJECT deviceObject, PIRP irp, bool create)
{
    DeviceExtensionRecord* record = GetDeviceRecord(deviceObject);
    if (record->adapter)
        record->adapter->PreDispatchIrp(irp);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (!IsAsioFile(stack))
        return PcDispatchIrp(deviceObject, irp);

    IASIOPrivate* asio = nullptr;
    NTSTATUS status = QueryAsio(record, &asio);
    if (NT_SUCCESS(status))
        status = create ? asio->OpenClient(stack->FileObject) : asio->CloseClient(stack->FileObject);
    if (asio)
        asio->Release();
    irp->IoStatus.Status = NT_SUCCESS(status) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(status))
        status = STATUS_UNSUCCESSFUL;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT deviceObject, PIRP irp) { return DispatchCreateOrClose(deviceObject, irp, true); }

NTSTATUS DispatchClose(PDEVICE_OBJECT deviceObject, PIRP irp) { return DispatchCreateOrClose(deviceObject, irp, false); }

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    DeviceExtensionRecord* record = GetDeviceRecord(deviceObject);
    if (record->adapter)
        record->adapter->PreDispatchIrp(irp);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (!IsAsioFile(stack))
        return PcDispatchIrp(deviceObject, irp);

    irp->IoStatus.Information = 0;
    IASIOPrivate* asio = nullptr;
    NTSTATUS status = QueryAsio(record, &asio);
    if (!NT_SUCCESS(status)) {
        status = STATUS_INVALID_PARAMETER;
    } else {
        ULONG outputLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
        ULONG_PTR returned = 0;
        status = asio->DeviceControl(stack->FileObject, stack->Parameters.DeviceIoControl.IoControlCode,
                                     irp->AssociatedIrp.SystemBuffer,
                                     stack->Parameters.DeviceIoControl.InputBufferLength, outputLength, &returned);
        // Never report more than the output holds.
        irp->IoStatus.Information = returned < outputLength ? returned : outputLength;
        asio->Release();
    }
    irp->IoStatus.Status = status;
    if (status != STATUS_PENDING)
        IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchPnp(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    DeviceExtensionRecord* record = GetDeviceRecord(deviceObject);
    UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    if (minor != IRP_MN_START_DEVICE && record->adapter)
        record->adapter->PreDispatchIrp(irp);

    if (minor == IRP_MN_REMOVE_DEVICE) {
        DisableInterface(&record->asioLink, &record->asioEnabled);
        FreeInterfaceLink(&record->asioLink, &record->asioRegistered);
        DisableInterface(&record->enumLink, &record->enumEnabled);
        FreeInterfaceLink(&record->enumLink, &record->enumRegistered);
        if (record->adapter) {
            record->adapter->Stop();
            PUNKNOWN unknown = nullptr;
            if (NT_SUCCESS(record->adapter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
                RemoveStreamSubdevices(deviceObject, record->adapter, true);
                unknown->Release();
            }
        }
        IAudioHal* adapter = record->adapter;
        PDEVICE_OBJECT lower = record->lowerDevice;
        NTSTATUS status = PcDispatchIrp(deviceObject, irp);
        // The device object (and this record) may be gone now.
        if (NT_SUCCESS(status)) {
            // The adapter unconfigures the device through the lower device:
            // it goes first.
            if (adapter)
                adapter->Release();
            if (lower)
                ObDereferenceObject(lower);
        }
        return status;
    }
    if (minor == IRP_MN_SURPRISE_REMOVAL) {
        if (record->adapter) {
            PUNKNOWN unknown = nullptr;
            if (NT_SUCCESS(record->adapter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
                record->adapter->Stop();
                RemoveStreamSubdevices(deviceObject, record->adapter, false);
                unknown->Release();
            }
        }
        NTSTATUS status = PcDispatchIrp(deviceObject, irp);
        DisableInterface(&record->asioLink, &record->asioEnabled);
        DisableInterface(&record->enumLink, &record->enumEnabled);
        return status;
    }
    return PcDispatchIrp(deviceObject, irp);
}
