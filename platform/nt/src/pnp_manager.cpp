// PnP manager: driver loading, device arrival, stop, removal and unload.
#include "io_internal.h"

#include "nt/dbg.h"
#include "nt/devif.h"
#include "nt/pnp.h"
#include "nt/rtl.h"
#include "nt/zw.h"

#include "base/wformat.h"
#include "base/wstring.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kx::nt {

struct PnpDevice {
    PDEVICE_OBJECT physicalDevice = nullptr;
    PnpDeviceDescription description;
    PDRIVER_OBJECT driver = nullptr;
    PnpState state = PnpState::Added;
    std::u16string driverKey;
    DEVICE_POWER_STATE power = PowerDeviceD0;
    SYSTEM_POWER_STATE systemPower = PowerSystemWorking;
    bool sendingSystemIrp = false;
    bool deviceIrpRequested = false;
};

}  // namespace kx::nt

using kx::nt::PnpDevice;
using kx::nt::PnpState;

namespace {

const std::u16string kMachine = u"\\Registry\\Machine\\System\\CurrentControlSet";

struct LoadedDriver {
    NT_POOL_OWNER owner = NT_POOL_OWNER_SYSTEM;
    NT_POOL_OWNER previousDefault = NT_POOL_OWNER_SYSTEM;
    std::u16string registryPath;
    std::u16string serviceName;
};

struct Manager {
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<PnpDevice>> devices;  // arrival order; removed ones stay until reset
    std::map<PDRIVER_OBJECT, LoadedDriver> drivers;
};

Manager& Pnp()
{
    static Manager* manager = new Manager();
    return *manager;
}

std::u16string GuidText(const GUID& g)
{
    char text[40];
    kx::FormatNarrow(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                     static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                     g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return kx::Utf8ToWide(text);
}

bool ValidInstanceId(const std::u16string& id)
{
    if (id.empty() || id.size() > 200 || id.front() == u'\\' || id.back() == u'\\')
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        if (id[i] < 0x20 || id[i] == u'/' || (id[i] == u'\\' && id[i + 1] == u'\\'))
            return false;
    }
    return true;
}

ULONG WideBytes(const std::u16string& s)
{
    return static_cast<ULONG>((s.size() + 1) * sizeof(char16_t));
}

// Creates the device's hardware and software keys; a device seen before
// (same instance id) gets its old software key back.
NTSTATUS CreateDeviceKeys(PnpDevice& device, const std::u16string& service)
{
    using namespace kx::nt::detail;
    const auto& d = device.description;
    std::u16string enumKey = kMachine + u"\\Enum\\" + d.instanceId;
    std::u16string classText = GuidText(d.setupClass);
    std::u16string driverValue;
    if (!RegistryGetString(enumKey, u"Driver", &driverValue) || driverValue.size() < classText.size() + 2) {
        std::u16string classKey = kMachine + u"\\Control\\Class\\" + classText;
        ULONG next = 0;
        for (const std::u16string& name : RegistrySubkeys(classKey)) {
            const WCHAR* end = nullptr;
            unsigned long long n = kx::WideToUnsigned(name.c_str(), &end, 10);
            if (end && *end == 0 && n >= next)
                next = static_cast<ULONG>(n + 1);
        }
        WCHAR number[8];
        kx::FormatWide(number, 8, u"%04u", static_cast<unsigned>(next));
        driverValue = classText + u"\\" + number;
    }
    device.driverKey = kMachine + u"\\Control\\Class\\" + driverValue;

    std::u16string hardwareIds = d.hardwareId;
    hardwareIds.push_back(0);  // REG_MULTI_SZ: one string, then the final terminator
    NTSTATUS status = RegistryEnsureKey(enumKey + u"\\Device Parameters");
    if (NT_SUCCESS(status))
        status = RegistrySetValue(enumKey, u"HardwareID", REG_MULTI_SZ, hardwareIds.c_str(),
                                  static_cast<ULONG>((hardwareIds.size() + 1) * sizeof(char16_t)));
    if (NT_SUCCESS(status))
        status = RegistrySetValue(enumKey, u"DeviceDesc", REG_SZ, d.description.c_str(), WideBytes(d.description));
    if (NT_SUCCESS(status))
        status = RegistrySetValue(enumKey, u"Service", REG_SZ, service.c_str(), WideBytes(service));
    if (NT_SUCCESS(status))
        status = RegistrySetValue(enumKey, u"ClassGUID", REG_SZ, classText.c_str(), WideBytes(classText));
    if (NT_SUCCESS(status))
        status = RegistrySetValue(enumKey, u"Driver", REG_SZ, driverValue.c_str(), WideBytes(driverValue));
    if (NT_SUCCESS(status))
        status = RegistrySetValue(device.driverKey, u"DriverDesc", REG_SZ, d.description.c_str(),
                                  WideBytes(d.description));
    if (NT_SUCCESS(status))
        status = RegistrySetValue(device.driverKey, u"MatchingDeviceId", REG_SZ, d.hardwareId.c_str(),
                                  WideBytes(d.hardwareId));
    return status;
}

NTSTATUS SendPnp(PnpDevice& device, UCHAR minor, PDEVICE_CAPABILITIES capabilities = nullptr)
{
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device.physicalDevice);
    PIRP irp = kx::nt::detail::AllocateStackIrp(top, IRP_MJ_PNP, minor, STATUS_NOT_SUPPORTED);
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    if (irp != nullptr) {
        if (capabilities)
            IoGetNextIrpStackLocation(irp)->Parameters.DeviceCapabilities.Capabilities = capabilities;
        status = kx::nt::detail::SendAndWait(top, irp, nullptr);
    }
    ObDereferenceObject(top);
    return status;
}

void FinishRemove(PnpDevice& device)
{
    SendPnp(device, IRP_MN_REMOVE_DEVICE);
    kx::nt::DeviceInterfaceDisableAll(device.physicalDevice, true);
    device.state = PnpState::Removed;
    PDEVICE_OBJECT pdo = device.physicalDevice;
    if (pdo->AttachedDevice != nullptr)
        NtVerifierReportViolation(NtViolationObject, "IRP_MN_REMOVE_DEVICE",
                                  "device %p is still attached to physical device %p after removal",
                                  static_cast<PVOID>(pdo->AttachedDevice), static_cast<PVOID>(pdo));
    pdo->DeviceObjectExtension->DeviceNode = nullptr;
    if (device.description.removed)
        device.description.removed(pdo, device.description.removedContext);
}

NTSTATUS Start(PnpDevice& device)
{
    NTSTATUS status = SendPnp(device, IRP_MN_START_DEVICE);
    if (!NT_SUCCESS(status)) {
        device.state = PnpState::StartFailed;
        DbgPrint("PnP: start of %s failed with 0x%08lx\n", kx::WideToUtf8(device.description.instanceId).c_str(),
                 static_cast<unsigned long>(status));
        FinishRemove(device);
        return status;
    }
    device.state = PnpState::Started;
    device.power = PowerDeviceD0;
    DEVICE_CAPABILITIES capabilities = {};
    capabilities.Size = sizeof(capabilities);
    capabilities.Version = 1;
    capabilities.Address = 0xFFFFFFFF;
    capabilities.UINumber = 0xFFFFFFFF;
    SendPnp(device, IRP_MN_QUERY_CAPABILITIES, &capabilities);
    return STATUS_SUCCESS;
}

bool AtPassive(PCSTR call)
{
    if (KeGetCurrentIrql() == PASSIVE_LEVEL)
        return true;
    NtVerifierReportViolation(NtViolationIrql, call, "PnP operations need PASSIVE_LEVEL");
    return false;
}

}  // namespace

namespace kx::nt {

NTSTATUS PnpLoadDriver(PDRIVER_INITIALIZE entry, PCWSTR serviceName, PDRIVER_OBJECT* driver)
{
    if (entry == nullptr || serviceName == nullptr || driver == nullptr || serviceName[0] == 0)
        return STATUS_INVALID_PARAMETER;
    if (!AtPassive("PnpLoadDriver"))
        return STATUS_INVALID_DEVICE_STATE;
    *driver = nullptr;
    PDRIVER_OBJECT object = nullptr;
    NTSTATUS status = IoCreateDriverObject(serviceName, &object);
    if (!NT_SUCCESS(status))
        return status;

    Manager& m = Pnp();
    LoadedDriver* loaded;
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        loaded = &m.drivers[object];
    }
    loaded->serviceName = serviceName;
    loaded->registryPath = kMachine + u"\\Services\\" + loaded->serviceName;
    status = detail::RegistryEnsureKey(loaded->registryPath);
    if (!NT_SUCCESS(status)) {
        IoDeleteDriverObject(object);
        return status;
    }
    loaded->owner = NtPoolCreateOwner(WideToUtf8(serviceName).c_str());
    detail::SetDriverPoolOwner(object, loaded->owner);
    loaded->previousDefault = NtPoolSetDefaultOwner(loaded->owner);
    detail::FillUnicodeString(&object->DriverExtension->ServiceKeyName, loaded->serviceName);
    object->DriverInit = entry;

    UNICODE_STRING path;
    detail::FillUnicodeString(&path, loaded->registryPath);
    status = entry(object, &path);
    if (!NT_SUCCESS(status)) {
        if (object->DeviceObject != nullptr)
            NtVerifierReportViolation(NtViolationObject, "DriverEntry",
                                      "failed with 0x%08lx but left device objects", static_cast<unsigned long>(status));
        NtVerifierCheckNoLeaks(loaded->owner, "DriverEntry");
        NtPoolSetDefaultOwner(loaded->previousDefault);
        {
            std::lock_guard<std::recursive_mutex> lock(m.lock);
            m.drivers.erase(object);
        }
        if (object->DeviceObject == nullptr)
            IoDeleteDriverObject(object);
        return status;
    }
    *driver = object;
    return status;
}

NTSTATUS PnpUnloadDriver(PDRIVER_OBJECT driver)
{
    if (!AtPassive("PnpUnloadDriver"))
        return STATUS_INVALID_DEVICE_STATE;
    Manager& m = Pnp();
    LoadedDriver loaded;
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        auto it = m.drivers.find(driver);
        if (it == m.drivers.end())
            return STATUS_INVALID_PARAMETER;
        loaded = it->second;
    }
    if (driver->DeviceObject != nullptr) {
        NtVerifierReportViolation(NtViolationObject, "DriverUnload",
                                  "driver %s still has device object %p; it is not unloaded",
                                  WideToUtf8(loaded.serviceName).c_str(), static_cast<PVOID>(driver->DeviceObject));
        return STATUS_UNSUCCESSFUL;
    }
    if (driver->DriverUnload)
        driver->DriverUnload(driver);
    BOOLEAN clean = NtVerifierCheckNoLeaks(loaded.owner, "DriverUnload");
    NtPoolSetDefaultOwner(loaded.previousDefault);
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        m.drivers.erase(driver);
    }
    IoDeleteDriverObject(driver);
    return clean ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NT_POOL_OWNER PnpDriverPoolOwner(PDRIVER_OBJECT driver)
{
    return detail::DriverPoolOwner(driver);
}

NTSTATUS PnpAddDevice(PDEVICE_OBJECT physicalDevice, const PnpDeviceDescription& description,
                      PDRIVER_OBJECT functionDriver, PnpDevice** device)
{
    if (device)
        *device = nullptr;
    if (physicalDevice == nullptr || physicalDevice->DeviceObjectExtension == nullptr || functionDriver == nullptr ||
        device == nullptr || !ValidInstanceId(description.instanceId))
        return STATUS_INVALID_PARAMETER;
    if (!AtPassive("PnpAddDevice"))
        return STATUS_INVALID_DEVICE_STATE;
    if (functionDriver->DriverExtension == nullptr || functionDriver->DriverExtension->AddDevice == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    Manager& m = Pnp();
    std::u16string service;
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        if (physicalDevice->DeviceObjectExtension->DeviceNode != nullptr)
            return STATUS_OBJECT_NAME_COLLISION;
        for (const auto& d : m.devices)
            if (d->state != PnpState::Removed && Hive::NamesEqual(d->description.instanceId, description.instanceId))
                return STATUS_OBJECT_NAME_COLLISION;
        auto it = m.drivers.find(functionDriver);
        service = it != m.drivers.end() ? it->second.serviceName : std::u16string();
    }

    auto record = std::make_unique<PnpDevice>();
    record->physicalDevice = physicalDevice;
    record->description = description;
    record->driver = functionDriver;
    NTSTATUS status = CreateDeviceKeys(*record, service);
    if (!NT_SUCCESS(status))
        return status;
    PnpDevice* d = record.get();
    {
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        m.devices.push_back(std::move(record));
        physicalDevice->DeviceObjectExtension->DeviceNode = d;
    }
    physicalDevice->Flags |= DO_BUS_ENUMERATED_DEVICE;
    physicalDevice->Flags &= ~DO_DEVICE_INITIALIZING;

    status = functionDriver->DriverExtension->AddDevice(functionDriver, physicalDevice);
    if (!NT_SUCCESS(status)) {
        DbgPrint("PnP: AddDevice for %s failed with 0x%08lx\n", WideToUtf8(description.instanceId).c_str(),
                 static_cast<unsigned long>(status));
        DeviceInterfaceDisableAll(physicalDevice, true);
        d->state = PnpState::Removed;
        physicalDevice->DeviceObjectExtension->DeviceNode = nullptr;
        return status;
    }
    *device = d;
    return Start(*d);
}

NTSTATUS PnpRebalance(PnpDevice* device, bool otherDeviceVetoes)
{
    if (device == nullptr || device->state != PnpState::Started)
        return STATUS_INVALID_DEVICE_STATE;
    NTSTATUS status = SendPnp(*device, IRP_MN_QUERY_STOP_DEVICE);
    if (!NT_SUCCESS(status) || otherDeviceVetoes) {
        SendPnp(*device, IRP_MN_CANCEL_STOP_DEVICE);
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    }
    SendPnp(*device, IRP_MN_STOP_DEVICE);
    device->state = PnpState::Stopped;
    return Start(*device);
}

NTSTATUS PnpQueryRemove(PnpDevice* device, bool otherDeviceVetoes)
{
    if (device == nullptr || (device->state != PnpState::Started && device->state != PnpState::Stopped))
        return STATUS_INVALID_DEVICE_STATE;
    if (device->physicalDevice->ReferenceCount != 0)
        return STATUS_DEVICE_BUSY;  // vetoed: a file is still open on the device
    NTSTATUS status = SendPnp(*device, IRP_MN_QUERY_REMOVE_DEVICE);
    if (!NT_SUCCESS(status) || otherDeviceVetoes) {
        SendPnp(*device, IRP_MN_CANCEL_REMOVE_DEVICE);
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    }
    FinishRemove(*device);
    return STATUS_SUCCESS;
}

NTSTATUS PnpSurpriseRemove(PnpDevice* device)
{
    if (device == nullptr || device->state == PnpState::Removed || device->state == PnpState::SurpriseRemoved)
        return STATUS_INVALID_DEVICE_STATE;
    SendPnp(*device, IRP_MN_SURPRISE_REMOVAL);
    device->state = PnpState::SurpriseRemoved;
    DeviceInterfaceDisableAll(device->physicalDevice, false);
    if (device->physicalDevice->ReferenceCount == 0)
        FinishRemove(*device);
    return STATUS_SUCCESS;
}

VOID PnpFileClosed(PDEVICE_OBJECT anyDeviceOfStack)
{
    PDEVICE_OBJECT bottom = detail::BottomOfStack(anyDeviceOfStack);
    PnpDevice* device = PnpFindDevice(bottom);
    if (device && device->state == PnpState::SurpriseRemoved && bottom->ReferenceCount == 0)
        FinishRemove(*device);
}

PnpState PnpGetState(const PnpDevice* device)
{
    return device->state;
}

PDEVICE_OBJECT PnpPhysicalDevice(const PnpDevice* device)
{
    return device->physicalDevice;
}

DEVICE_POWER_STATE PnpDevicePowerState(const PnpDevice* device)
{
    return device->power;
}

PnpDevice* PnpFindDevice(PDEVICE_OBJECT physicalDevice)
{
    if (physicalDevice == nullptr || physicalDevice->DeviceObjectExtension == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(Pnp().lock);
    return static_cast<PnpDevice*>(physicalDevice->DeviceObjectExtension->DeviceNode);
}

std::u16string PnpDriverKeyPath(const PnpDevice* device)
{
    return device->driverKey;
}

std::u16string PnpInstanceId(const PnpDevice* device)
{
    return device->description.instanceId;
}

VOID PnpReset()
{
    Manager& m = Pnp();
    std::lock_guard<std::recursive_mutex> lock(m.lock);
    m.devices.clear();
    m.drivers.clear();
}

}  // namespace kx::nt

// ---------------------------------------------------------------------------
// Power

namespace {

struct PowerRequest {
    PDEVICE_OBJECT target;  // the device the request was made for
    PDEVICE_OBJECT top;     // referenced
    UCHAR minor;
    POWER_STATE state;
    PREQUEST_POWER_COMPLETE completion;
    PVOID context;
};

NTSTATUS PowerRequestDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* request = static_cast<PowerRequest*>(context);
    IO_STATUS_BLOCK status = irp->IoStatus;
    if (request->completion)
        request->completion(request->target, request->minor, request->state, request->context, &status);
    {
        kx::nt::detail::SystemPoolScope system;
        IoFreeIrp(irp);
    }
    ObDereferenceObject(request->top);
    delete request;
    return STATUS_MORE_PROCESSING_REQUIRED;
}

PIRP PowerIrp(PDEVICE_OBJECT top, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state)
{
    PIRP irp = kx::nt::detail::AllocateStackIrp(top, IRP_MJ_POWER, minor, STATUS_NOT_SUPPORTED);
    if (irp == nullptr)
        return nullptr;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->Parameters.Power.Type = type;
    stack->Parameters.Power.State = state;
    bool sleeping = type == SystemPowerState ? state.SystemState != PowerSystemWorking
                                             : state.DeviceState != PowerDeviceD0;
    stack->Parameters.Power.ShutdownType = sleeping ? PowerActionSleep : PowerActionNone;
    return irp;
}

}  // namespace

NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction, POWER_STATE PowerState,
                           PREQUEST_POWER_COMPLETE CompletionFunction, PVOID Context, PIRP* Irp)
{
    if (DeviceObject == nullptr || (MinorFunction != IRP_MN_SET_POWER && MinorFunction != IRP_MN_QUERY_POWER))
        return STATUS_INVALID_PARAMETER_2;
    if (PowerState.DeviceState < PowerDeviceD0 || PowerState.DeviceState > PowerDeviceD3)
        return STATUS_INVALID_PARAMETER_3;
    if (PnpDevice* device = kx::nt::PnpFindDevice(kx::nt::detail::BottomOfStack(DeviceObject))) {
        if (device->sendingSystemIrp)
            device->deviceIrpRequested = true;
        if (MinorFunction == IRP_MN_SET_POWER)
            device->power = PowerState.DeviceState;
    }
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(DeviceObject);
    PIRP irp = PowerIrp(top, MinorFunction, DevicePowerState, PowerState);
    if (irp == nullptr) {
        ObDereferenceObject(top);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    auto* request = new PowerRequest{DeviceObject, top, MinorFunction, PowerState, CompletionFunction, Context};
    IoSetCompletionRoutine(irp, PowerRequestDone, request, TRUE, TRUE, TRUE);
    if (Irp)
        *Irp = irp;
    IoCallDriver(top, irp);
    return STATUS_PENDING;
}

namespace kx::nt {

NTSTATUS PnpSendPowerIrp(PnpDevice* device, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state)
{
    if (device == nullptr)
        return STATUS_INVALID_PARAMETER;
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device->physicalDevice);
    PIRP irp = PowerIrp(top, minor, type, state);
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    if (irp != nullptr)
        status = detail::SendAndWait(top, irp, nullptr);
    ObDereferenceObject(top);
    if (NT_SUCCESS(status) && minor == IRP_MN_SET_POWER) {
        if (type == DevicePowerState)
            device->power = state.DeviceState;
        else
            device->systemPower = state.SystemState;
    }
    return status;
}

NTSTATUS PnpSetSystemPower(SYSTEM_POWER_STATE state)
{
    if (!AtPassive("PnpSetSystemPower"))
        return STATUS_INVALID_DEVICE_STATE;
    if (state != PowerSystemWorking && state != PowerSystemSleeping3)
        return STATUS_INVALID_PARAMETER;
    std::vector<PnpDevice*> started;
    {
        Manager& m = Pnp();
        std::lock_guard<std::recursive_mutex> lock(m.lock);
        for (const auto& d : m.devices)
            if (d->state == PnpState::Started && d->systemPower != state)
                started.push_back(d.get());
    }
    POWER_STATE system;
    system.SystemState = state;
    POWER_STATE deviceState;
    deviceState.DeviceState = state == PowerSystemWorking ? PowerDeviceD0 : PowerDeviceD3;

    if (state != PowerSystemWorking) {
        for (PnpDevice* d : started) {
            NTSTATUS status = PnpSendPowerIrp(d, IRP_MN_QUERY_POWER, SystemPowerState, system);
            if (!NT_SUCCESS(status) && status != STATUS_NOT_SUPPORTED)
                return status;
        }
    } else {
        std::reverse(started.begin(), started.end());
    }
    NTSTATUS result = STATUS_SUCCESS;
    for (PnpDevice* d : started) {
        d->sendingSystemIrp = true;
        d->deviceIrpRequested = false;
        NTSTATUS status = PnpSendPowerIrp(d, IRP_MN_SET_POWER, SystemPowerState, system);
        d->sendingSystemIrp = false;
        d->systemPower = state;
        if (!d->deviceIrpRequested)
            status = PnpSendPowerIrp(d, IRP_MN_SET_POWER, DevicePowerState, deviceState);
        if (!NT_SUCCESS(status) && status != STATUS_NOT_SUPPORTED && NT_SUCCESS(result))
            result = status;
    }
    return result;
}

}  // namespace kx::nt
