// Port creation, resource lists, registry keys, device properties, the
// version, content forwarding and time intervals.
#include "pc_dma.h"
#include "pc_port.h"

#include "nt/pnp.h"
#include "portcls/pcsim.h"

#include <cstring>

namespace kx::pc {

using namespace kx::nt;

namespace {

DWORD g_version = kVersionWindowsVista;

// Port-class keys are kernel handles used from kernel mode, where Windows
// checks no handle access: whatever access was asked for, the key can be
// read and written.
constexpr ACCESS_MASK KernelKeyAccess(ACCESS_MASK desired)
{
    return desired | KEY_ALL_ACCESS;
}

class CResourceList final : public CPcObject, public IResourceList {
public:
    CResourceList(PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated)
        : m_translated(translated), m_untranslated(untranslated)
    {
    }

    KX_PC_UNKNOWN

    // The stand-in's resource lists carry no descriptors: a USB function
    // gets no ports, interrupts or memory.
    STDMETHODIMP_(ULONG) NumberOfEntries() override { return 0; }
    STDMETHODIMP_(ULONG) NumberOfEntriesOfType(UCHAR Type) override { return 0; }
    STDMETHODIMP_(PCM_RESOURCE_LIST) TranslatedList() override { return m_translated; }
    STDMETHODIMP_(PCM_RESOURCE_LIST) UntranslatedList() override { return m_untranslated; }

private:
    ~CResourceList() override = default;
    PVOID FindInterface(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IResourceList)
            return static_cast<IResourceList*>(this);
        return nullptr;
    }

    PCM_RESOURCE_LIST m_translated;
    PCM_RESOURCE_LIST m_untranslated;
};

class CRegistryKey final : public CPcObject, public IRegistryKey {
public:
    explicit CRegistryKey(HANDLE key) : m_key(key) {}

    KX_PC_UNKNOWN

    STDMETHODIMP QueryKey(KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation, ULONG Length,
                          PULONG ResultLength) override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        return ZwQueryKey(m_key, KeyInformationClass, KeyInformation, Length, ResultLength);
    }
    STDMETHODIMP EnumerateKey(ULONG Index, KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation,
                              ULONG Length, PULONG ResultLength) override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        return ZwEnumerateKey(m_key, Index, KeyInformationClass, KeyInformation, Length, ResultLength);
    }
    STDMETHODIMP QueryValueKey(PUNICODE_STRING ValueName, KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                               PVOID KeyValueInformation, ULONG Length, PULONG ResultLength) override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        return ZwQueryValueKey(m_key, ValueName, KeyValueInformationClass, KeyValueInformation, Length,
                               ResultLength);
    }
    STDMETHODIMP EnumerateValueKey(ULONG Index, KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                                   PVOID KeyValueInformation, ULONG Length, PULONG ResultLength) override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        return ZwEnumerateValueKey(m_key, Index, KeyValueInformationClass, KeyValueInformation, Length,
                                   ResultLength);
    }
    STDMETHODIMP SetValueKey(PUNICODE_STRING ValueName, ULONG Type, PVOID Data, ULONG DataSize) override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        return ZwSetValueKey(m_key, ValueName, 0, Type, Data, DataSize);
    }
    STDMETHODIMP DeleteValueKey(PUNICODE_STRING ValueName) override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        return ZwDeleteValueKey(m_key, ValueName);
    }
    STDMETHODIMP NewSubKey(PREGISTRYKEY* RegistrySubKey, PUNKNOWN OuterUnknown, ACCESS_MASK DesiredAccess,
                           PUNICODE_STRING SubKeyName, ULONG CreateOptions, PULONG Disposition) override
    {
        if (RegistrySubKey == nullptr || SubKeyName == nullptr)
            return STATUS_INVALID_PARAMETER;
        *RegistrySubKey = nullptr;
        if (m_deleted)
            return STATUS_KEY_DELETED;
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, SubKeyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, m_key, nullptr);
        HANDLE key = nullptr;
        NTSTATUS status =
            ZwCreateKey(&key, KernelKeyAccess(DesiredAccess), &attributes, 0, nullptr, CreateOptions, Disposition);
        if (!NT_SUCCESS(status))
            return status;
        return Wrap(key, RegistrySubKey);
    }
    STDMETHODIMP DeleteKey() override
    {
        if (m_deleted)
            return STATUS_KEY_DELETED;
        NTSTATUS status = ZwDeleteKey(m_key);
        if (NT_SUCCESS(status))
            m_deleted = true;
        return status;
    }

    static NTSTATUS Wrap(HANDLE key, PREGISTRYKEY* out)
    {
        auto* k = new (std::nothrow) CRegistryKey(key);
        if (k == nullptr) {
            ZwClose(key);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        *out = k;
        return STATUS_SUCCESS;
    }

private:
    ~CRegistryKey() override { ZwClose(m_key); }
    PVOID FindInterface(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IRegistryKey)
            return static_cast<IRegistryKey*>(this);
        return nullptr;
    }

    HANDLE m_key;
    bool m_deleted = false;
};

// Reads a string value of the device's hardware key.
NTSTATUS EnumKeyString(PnpDevice* device, PCWSTR valueName, std::u16string* out)
{
    std::u16string path = u"\\Registry\\Machine\\System\\CurrentControlSet\\Enum\\" + PnpInstanceId(device);
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path.c_str());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key = nullptr;
    NTSTATUS status = ZwOpenKey(&key, KEY_READ, &attributes);
    if (!NT_SUCCESS(status))
        return status;
    UNICODE_STRING value;
    RtlInitUnicodeString(&value, valueName);
    ULONG needed = 0;
    status = ZwQueryValueKey(key, &value, KeyValuePartialInformation, nullptr, 0, &needed);
    std::u16string text;
    if (needed >= FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data)) {
        std::vector<BYTE> buffer(needed);
        status = ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer.data(), needed, &needed);
        if (NT_SUCCESS(status)) {
            auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer.data());
            ULONG chars = info->DataLength / sizeof(WCHAR);
            if (chars > 0 && info->DataLength <= needed - FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data)) {
                text.resize(chars);
                std::memcpy(text.data(), info->Data, chars * sizeof(WCHAR));
                while (!text.empty() && text.back() == 0)
                    text.pop_back();
            }
        }
    }
    ZwClose(key);
    if (NT_SUCCESS(status))
        *out = text;
    return status;
}

}  // namespace

DWORD ReportedVersion()
{
    return g_version;
}

NTSTATUS CPortBase::DeviceProperty(ULONG DeviceProperty, ULONG BufferLength, PVOID PropertyBuffer,
                                   PULONG ResultLength)
{
    PcDevice* device = PcDevice::From(m_device);
    if (device == nullptr || ResultLength == nullptr)
        return STATUS_INVALID_PARAMETER;
    PnpDevice* pnp = PnpFindDevice(device->physicalDevice);
    if (pnp == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    std::u16string text;
    NTSTATUS status = STATUS_SUCCESS;
    switch (DeviceProperty) {
    case PcDevicePropertyDeviceDescription:
        status = EnumKeyString(pnp, u"DeviceDesc", &text);
        break;
    case PcDevicePropertyHardwareId:
        status = EnumKeyString(pnp, u"HardwareID", &text);
        break;
    case PcDevicePropertyDriverKeyName:
        text = PnpDriverKeyPath(pnp);
        break;
    case PcDevicePropertyInstanceId:
        text = PnpInstanceId(pnp);
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    if (!NT_SUCCESS(status))
        return status;
    ULONG size = static_cast<ULONG>((text.size() + 1) * sizeof(WCHAR));
    *ResultLength = size;
    if (BufferLength < size || PropertyBuffer == nullptr)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(PropertyBuffer, text.c_str(), size);
    return STATUS_SUCCESS;
}

NTSTATUS CPortBase::RegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                                ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions,
                                PULONG Disposition)
{
    return PcNewRegistryKey(OutRegistryKey, OuterUnknown, RegistryKeyType, DesiredAccess, m_device, nullptr,
                            ObjectAttributes, CreateOptions, Disposition);
}

}  // namespace kx::pc

using namespace kx::pc;

VOID PcSimSetVersion(DWORD version)
{
    g_version = version;
}

NTSTATUS PcNewPort(PPORT* OutPort, REFCLSID ClassId)
{
    if (OutPort == nullptr)
        return STATUS_INVALID_PARAMETER;
    *OutPort = nullptr;
    if (ClassId == CLSID_PortTopology)
        return NewTopologyPort(OutPort);
    if (ClassId == CLSID_PortWaveCyclic)
        return NewWaveCyclicPort(OutPort);
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS PcNewResourceList(PRESOURCELIST* OutResourceList, PUNKNOWN OuterUnknown, POOL_TYPE PoolType,
                           PCM_RESOURCE_LIST TranslatedResources, PCM_RESOURCE_LIST UntranslatedResources)
{
    if (OutResourceList == nullptr)
        return STATUS_INVALID_PARAMETER;
    *OutResourceList = nullptr;
    auto* list = new (std::nothrow) CResourceList(TranslatedResources, UntranslatedResources);
    if (list == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *OutResourceList = list;
    return STATUS_SUCCESS;
}

NTSTATUS PcNewRegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                          ACCESS_MASK DesiredAccess, PVOID DeviceObject, PVOID SubDevice,
                          POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions, PULONG Disposition)
{
    if (OutRegistryKey == nullptr)
        return STATUS_INVALID_PARAMETER;
    *OutRegistryKey = nullptr;
    HANDLE key = nullptr;
    NTSTATUS status;
    if (RegistryKeyType == GeneralRegistryKey) {
        if (ObjectAttributes == nullptr)
            return STATUS_INVALID_PARAMETER;
        status =
            ZwCreateKey(&key, KernelKeyAccess(DesiredAccess), ObjectAttributes, 0, nullptr, CreateOptions, Disposition);
    } else {
        PcDevice* device = PcDevice::From(static_cast<PDEVICE_OBJECT>(DeviceObject));
        if (device == nullptr)
            return STATUS_INVALID_PARAMETER;
        ULONG which;
        switch (RegistryKeyType) {
        case DeviceRegistryKey: which = PLUGPLAY_REGKEY_DEVICE; break;
        case DriverRegistryKey: which = PLUGPLAY_REGKEY_DRIVER; break;
        case HwProfileRegistryKey: which = PLUGPLAY_REGKEY_DEVICE | PLUGPLAY_REGKEY_CURRENT_HWPROFILE; break;
        default: return STATUS_INVALID_PARAMETER;
        }
        status = IoOpenDeviceRegistryKey(device->physicalDevice, which, KernelKeyAccess(DesiredAccess), &key);
        if (NT_SUCCESS(status) && Disposition)
            *Disposition = REG_OPENED_EXISTING_KEY;
    }
    if (!NT_SUCCESS(status))
        return status;
    return CRegistryKey::Wrap(key, OutRegistryKey);
}

NTSTATUS PcForwardContentToDeviceObject(ULONG ContentId, PVOID Reserved, PCDRMFORWARD DrmForward)
{
    if (DrmForward == nullptr || DrmForward->DeviceObject == nullptr)
        return STATUS_INVALID_PARAMETER;
    struct {
        KSPROPERTY property;
        KSDRMAUDIOSTREAM_CONTENTID content;
    } request{};
    request.property.Set = KSPROPSETID_DrmAudioStream;
    request.property.Id = KSPROPERTY_DRMAUDIOSTREAM_CONTENTID;
    request.property.Flags = KSPROPERTY_TYPE_SET;
    request.content = {ContentId, DrmForward->FileObject, DrmForward->Context};
    DRMRIGHTS rights{};
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK iosb{};
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_KS_PROPERTY, DrmForward->DeviceObject, &request, sizeof(request),
                                             &rights, sizeof(rights), FALSE, &done, &iosb);
    if (irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->FileObject = DrmForward->FileObject;
    NTSTATUS status = IoCallDriver(DrmForward->DeviceObject, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = iosb.Status;
    }
    return status;
}

ULONGLONG PcGetTimeInterval(ULONGLONG Since)
{
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    ULONGLONG current = static_cast<ULONGLONG>(now.QuadPart);
    return current >= Since ? current - Since : 0;
}
