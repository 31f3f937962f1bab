// Driver objects, device objects and device stacks.
#include "io_internal.h"

#include "nt/ob.h"
#include "nt/rtl.h"

#include "base/wstring.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr CSHORT kDeviceType = 3;
constexpr CSHORT kDriverType = 4;
constexpr ULONG kDeviceTag = KX_POOL_TAG("Devo");
constexpr ULONG kDeviceNameTag = KX_POOL_TAG("DevN");
constexpr ULONG kDeviceDeleted = 0x1;  // DEVOBJ_EXTENSION::ExtensionFlags

struct DriverInfo {
    std::u16string name;
    NT_POOL_OWNER owner = NT_POOL_OWNER_SYSTEM;
    DRIVER_EXTENSION extension = {};
};

std::mutex& DriversLock()
{
    static std::mutex lock;
    return lock;
}

std::map<PDRIVER_OBJECT, DriverInfo>& Drivers()
{
    static std::map<PDRIVER_OBJECT, DriverInfo> drivers;
    return drivers;
}

// Guards AttachedDevice/AttachedTo links and the drivers' device lists.
KSPIN_LOCK& StackLock()
{
    static KSPIN_LOCK lock = [] {
        KSPIN_LOCK l;
        KeInitializeSpinLock(&l);
        return l;
    }();
    return lock;
}

NTSTATUS InvalidDeviceRequest(PDEVICE_OBJECT, PIRP Irp)
{
    Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    Irp->IoStatus.Information = 0;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

VOID DeleteDeviceObject(PVOID object)
{
    auto* device = static_cast<PDEVICE_OBJECT>(object);
    if (device->DeviceName.Buffer)
        ExFreePoolWithTag(device->DeviceName.Buffer, kDeviceNameTag);
    device->Type = 0;
    ExFreePoolWithTag(device, kDeviceTag);
}

OBJECT_TYPE g_deviceObjectType = {"Device", DeleteDeviceObject};

bool IsLiveDevice(PDEVICE_OBJECT device)
{
    return device != nullptr && device->Type == kDeviceType;
}

}  // namespace

POBJECT_TYPE g_ioDeviceObjectTypePointer = &g_deviceObjectType;
POBJECT_TYPE* IoDeviceObjectType = &g_ioDeviceObjectTypePointer;

namespace kx::nt {

NTSTATUS IoCreateDriverObject(PCWSTR name, PDRIVER_OBJECT* driver)
{
    if (driver == nullptr || name == nullptr)
        return STATUS_INVALID_PARAMETER;
    auto* object = new DRIVER_OBJECT();
    object->Type = kDriverType;
    object->Size = sizeof(DRIVER_OBJECT);
    for (PDRIVER_DISPATCH& entry : object->MajorFunction)
        entry = InvalidDeviceRequest;
    std::lock_guard<std::mutex> lock(DriversLock());
    DriverInfo& info = Drivers()[object];
    info.name = u"\\Driver\\";
    info.name += name;
    info.extension.DriverObject = object;
    object->DriverExtension = &info.extension;
    detail::FillUnicodeString(&object->DriverName, info.name);
    *driver = object;
    return STATUS_SUCCESS;
}

VOID IoDeleteDriverObject(PDRIVER_OBJECT driver)
{
    if (driver == nullptr)
        return;
    if (driver->DeviceObject != nullptr)
        NtVerifierReportViolation(NtViolationObject, "IoDeleteDriverObject",
                                  "driver object %p deleted with device objects left", static_cast<PVOID>(driver));
    {
        std::lock_guard<std::mutex> lock(DriversLock());
        Drivers().erase(driver);
    }
    delete driver;
}

namespace detail {

NT_POOL_OWNER DriverPoolOwner(PDRIVER_OBJECT driver)
{
    std::lock_guard<std::mutex> lock(DriversLock());
    auto it = Drivers().find(driver);
    return it == Drivers().end() ? NT_POOL_OWNER_SYSTEM : it->second.owner;
}

VOID SetDriverPoolOwner(PDRIVER_OBJECT driver, NT_POOL_OWNER owner)
{
    std::lock_guard<std::mutex> lock(DriversLock());
    auto it = Drivers().find(driver);
    if (it != Drivers().end())
        it->second.owner = owner;
}

std::u16string ToWide(PCUNICODE_STRING s)
{
    if (s == nullptr || s->Buffer == nullptr)
        return {};
    return std::u16string(s->Buffer, s->Length / sizeof(WCHAR));
}

VOID FillUnicodeString(PUNICODE_STRING s, const std::u16string& text)
{
    s->Buffer = const_cast<PWSTR>(text.c_str());
    s->Length = static_cast<USHORT>(text.size() * sizeof(WCHAR));
    s->MaximumLength = static_cast<USHORT>(s->Length + sizeof(WCHAR));
}

}  // namespace detail
}  // namespace kx::nt

NTSTATUS IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize, PUNICODE_STRING DeviceName,
                        DEVICE_TYPE DeviceType, ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                        PDEVICE_OBJECT* DeviceObject)
{
    if (DriverObject == nullptr || DeviceObject == nullptr)
        return STATUS_INVALID_PARAMETER;
    *DeviceObject = nullptr;
    const size_t base = ALIGN_UP_BY(sizeof(DEVICE_OBJECT) + sizeof(DEVOBJ_EXTENSION), 16);
    if (DeviceExtensionSize > 0x10000000u)
        return STATUS_INVALID_PARAMETER;
    const size_t size = base + ALIGN_UP_BY(DeviceExtensionSize, 16);

    kx::nt::detail::SystemPoolScope charge(kx::nt::detail::DriverPoolOwner(DriverObject));
    auto* device = static_cast<PDEVICE_OBJECT>(ExAllocatePoolWithTag(NonPagedPoolNx, size, kDeviceTag));
    if (device == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(device, 0, size);
    if (DeviceName && DeviceName->Length) {
        auto* name = static_cast<PWSTR>(
            ExAllocatePoolWithTag(NonPagedPoolNx, DeviceName->Length + sizeof(WCHAR), kDeviceNameTag));
        if (name == nullptr) {
            ExFreePoolWithTag(device, kDeviceTag);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        std::memcpy(name, DeviceName->Buffer, DeviceName->Length);
        name[DeviceName->Length / sizeof(WCHAR)] = 0;
        device->DeviceName = {DeviceName->Length, static_cast<USHORT>(DeviceName->Length + sizeof(WCHAR)), name};
        device->Flags |= DO_DEVICE_HAS_NAME;
    }
    device->Type = kDeviceType;
    device->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT) + DeviceExtensionSize);
    device->DriverObject = DriverObject;
    device->DeviceType = DeviceType;
    device->Characteristics = DeviceCharacteristics;
    device->StackSize = 1;
    device->Flags |= DO_DEVICE_INITIALIZING | (Exclusive ? DO_EXCLUSIVE : 0);
    device->DeviceObjectExtension = reinterpret_cast<PDEVOBJ_EXTENSION>(device + 1);
    device->DeviceObjectExtension->DeviceObject = device;
    device->DeviceObjectExtension->PowerState = PowerDeviceD0;
    device->DeviceExtension = DeviceExtensionSize ? reinterpret_cast<PUCHAR>(device) + base : nullptr;

    NTSTATUS status = ObRegisterObject(device, &g_deviceObjectType);
    if (!NT_SUCCESS(status)) {
        DeleteDeviceObject(device);
        return status;
    }
    KIRQL irql;
    KeAcquireSpinLock(&StackLock(), &irql);
    device->NextDevice = DriverObject->DeviceObject;
    DriverObject->DeviceObject = device;
    KeReleaseSpinLock(&StackLock(), irql);
    *DeviceObject = device;
    return STATUS_SUCCESS;
}

VOID IoDeleteDevice(PDEVICE_OBJECT DeviceObject)
{
    if (!IsLiveDevice(DeviceObject) || (DeviceObject->DeviceObjectExtension->ExtensionFlags & kDeviceDeleted)) {
        NtVerifierReportViolation(NtViolationObject, "IoDeleteDevice", "%p is not a live device object",
                                  static_cast<PVOID>(DeviceObject));
        return;
    }
    KIRQL irql;
    KeAcquireSpinLock(&StackLock(), &irql);
    PDEVICE_OBJECT attached = DeviceObject->AttachedDevice;
    PDEVICE_OBJECT below = DeviceObject->DeviceObjectExtension->AttachedTo;
    KeReleaseSpinLock(&StackLock(), irql);
    if (attached != nullptr) {
        NtVerifierReportViolation(NtViolationObject, "IoDeleteDevice",
                                  "device %p deleted while device %p is still attached to it",
                                  static_cast<PVOID>(DeviceObject), static_cast<PVOID>(attached));
        return;
    }
    if (below != nullptr) {
        NtVerifierReportViolation(NtViolationObject, "IoDeleteDevice",
                                  "device %p deleted while still attached to device %p (IoDetachDevice first)",
                                  static_cast<PVOID>(DeviceObject), static_cast<PVOID>(below));
        return;
    }
    if (DeviceObject->DeviceObjectExtension->DeviceNode != nullptr) {
        NtVerifierReportViolation(NtViolationObject, "IoDeleteDevice",
                                  "physical device %p deleted while the PnP manager still has it (remove it first)",
                                  static_cast<PVOID>(DeviceObject));
        return;
    }
    KeAcquireSpinLock(&StackLock(), &irql);
    PDEVICE_OBJECT* link = &DeviceObject->DriverObject->DeviceObject;
    while (*link && *link != DeviceObject)
        link = &(*link)->NextDevice;
    if (*link)
        *link = DeviceObject->NextDevice;
    DeviceObject->NextDevice = nullptr;
    DeviceObject->DeviceObjectExtension->ExtensionFlags |= kDeviceDeleted;
    KeReleaseSpinLock(&StackLock(), irql);
    ObDereferenceObject(DeviceObject);
}

PDEVICE_OBJECT IoGetAttachedDevice(PDEVICE_OBJECT DeviceObject)
{
    KIRQL irql;
    KeAcquireSpinLock(&StackLock(), &irql);
    PDEVICE_OBJECT top = DeviceObject;
    while (top->AttachedDevice)
        top = top->AttachedDevice;
    KeReleaseSpinLock(&StackLock(), irql);
    return top;
}

PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject)
{
    KIRQL irql;
    KeAcquireSpinLock(&StackLock(), &irql);
    PDEVICE_OBJECT top = DeviceObject;
    while (top->AttachedDevice)
        top = top->AttachedDevice;
    ObReferenceObject(top);
    KeReleaseSpinLock(&StackLock(), irql);
    return top;
}

PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice, PDEVICE_OBJECT TargetDevice)
{
    if (!IsLiveDevice(SourceDevice) || !IsLiveDevice(TargetDevice)) {
        NtVerifierReportViolation(NtViolationObject, "IoAttachDeviceToDeviceStack", "not a device object");
        return nullptr;
    }
    KIRQL irql;
    KeAcquireSpinLock(&StackLock(), &irql);
    PDEVICE_OBJECT top = TargetDevice;
    while (top->AttachedDevice)
        top = top->AttachedDevice;
    if (top->DeviceObjectExtension->ExtensionFlags & kDeviceDeleted) {
        KeReleaseSpinLock(&StackLock(), irql);
        return nullptr;
    }
    top->AttachedDevice = SourceDevice;
    SourceDevice->DeviceObjectExtension->AttachedTo = top;
    SourceDevice->StackSize = static_cast<CCHAR>(top->StackSize + 1);
    if (top->AlignmentRequirement > SourceDevice->AlignmentRequirement)
        SourceDevice->AlignmentRequirement = top->AlignmentRequirement;
    KeReleaseSpinLock(&StackLock(), irql);
    return top;
}

VOID IoDetachDevice(PDEVICE_OBJECT TargetDevice)
{
    KIRQL irql;
    KeAcquireSpinLock(&StackLock(), &irql);
    PDEVICE_OBJECT above = TargetDevice->AttachedDevice;
    if (above == nullptr) {
        KeReleaseSpinLock(&StackLock(), irql);
        NtVerifierReportViolation(NtViolationObject, "IoDetachDevice", "nothing is attached to device %p",
                                  static_cast<PVOID>(TargetDevice));
        return;
    }
    above->DeviceObjectExtension->AttachedTo = nullptr;
    TargetDevice->AttachedDevice = nullptr;
    KeReleaseSpinLock(&StackLock(), irql);
}

PDEVICE_OBJECT IoGetRelatedDeviceObject(PFILE_OBJECT FileObject)
{
    return IoGetAttachedDevice(FileObject->DeviceObject);
}

POWER_STATE PoSetPowerState(PDEVICE_OBJECT DeviceObject, POWER_STATE_TYPE Type, POWER_STATE State)
{
    POWER_STATE old;
    old.DeviceState = PowerDeviceUnspecified;
    if (Type == DevicePowerState && IsLiveDevice(DeviceObject)) {
        old.DeviceState = DeviceObject->DeviceObjectExtension->PowerState;
        DeviceObject->DeviceObjectExtension->PowerState = State.DeviceState;
    }
    return old;
}
