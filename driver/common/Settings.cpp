#include "Settings.h"

#include "PoolNew.h"
#include "base/wformat.h"
#include "portcls/portcls.h"

#include <cstring>

namespace {

constexpr ULONG kReadBufferTag = KX_POOL_TAG("hlep");
constexpr size_t kIndexedNameChars = 50;  // 49 characters and the terminator
// Values are read and written through the sub-keys, so they are opened for both.
constexpr ACCESS_MASK kSettingsAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

bool IsSupportedType(ULONG type) { return type == REG_SZ || type == REG_BINARY || type == REG_DWORD; }

NTSTATUS OpenSubKey(PREGISTRYKEY parent, PCWSTR name, PREGISTRYKEY* subKey)
{
    UNICODE_STRING keyName;
    RtlInitUnicodeString(&keyName, name);
    ULONG disposition = 0;
    return parent->NewSubKey(subKey, nullptr, kSettingsAccess, &keyName, 0, &disposition);
}

NTSTATUS ReadValue(PREGISTRYKEY key, PCWSTR valueName, PVOID buffer, ULONG length)
{
    const SIZE_T bytes = static_cast<SIZE_T>(length) + 16;
    auto* info = static_cast<KEY_VALUE_PARTIAL_INFORMATION*>(ExAllocatePoolWithTag(PagedPool, bytes, kReadBufferTag));
    if (!info)
        return STATUS_INSUFFICIENT_RESOURCES;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, valueName);
    ULONG resultLength = 0;
    NTSTATUS status =
        key->QueryValueKey(&name, KeyValuePartialInformation, info, static_cast<ULONG>(bytes), &resultLength);
    if (status == STATUS_BUFFER_OVERFLOW || status == STATUS_BUFFER_TOO_SMALL) {
        status = STATUS_UNSUCCESSFUL;  // stored value longer than the caller's buffer
    } else if (NT_SUCCESS(status)) {
        if (info->DataLength > length)
            status = STATUS_UNSUCCESSFUL;
        else
            std::memcpy(buffer, info->Data, info->DataLength);
    }
    ExFreePoolWithTag(info, kReadBufferTag);
    return status;
}

}  // namespace

NTSTATUS AccessSetting(PDEVICE_OBJECT deviceObject, ULONG operation, PCWSTR subKeyName, PCWSTR valueName,
                       ULONG valueType, PVOID buffer, ULONG length)
{
    PAGED_CODE();
    if (!IsSupportedType(valueType))
        return STATUS_UNSUCCESSFUL;
    if (!valueName || (!buffer && length != 0))
        return STATUS_INVALID_PARAMETER;

    PREGISTRYKEY driverKey = nullptr;
    PREGISTRYKEY settingsKey = nullptr;
    PREGISTRYKEY namedKey = nullptr;
    NTSTATUS status = PcNewRegistryKey(&driverKey, nullptr, DriverRegistryKey, KEY_ALL_ACCESS, deviceObject, nullptr,
                                       nullptr, 0, nullptr);
    if (NT_SUCCESS(status))
        status = OpenSubKey(driverKey, u"Settings", &settingsKey);
    if (NT_SUCCESS(status) && subKeyName)
        status = OpenSubKey(settingsKey, subKeyName, &namedKey);

    if (NT_SUCCESS(status)) {
        PREGISTRYKEY valueKey = namedKey ? namedKey : settingsKey;
        if (operation == SettingRead) {
            status = ReadValue(valueKey, valueName, buffer, length);
        } else if (operation == SettingWrite) {
            UNICODE_STRING name;
            RtlInitUnicodeString(&name, valueName);
            status = valueKey->SetValueKey(&name, valueType, buffer, length);
        }
    }

    if (namedKey)
        namedKey->Release();
    if (settingsKey)
        settingsKey->Release();
    if (driverKey)
        driverKey->Release();
    return status;
}

NTSTATUS AccessIndexedSetting(PDEVICE_OBJECT deviceObject, ULONG operation, PVOID buffer, ULONG length,
                              PCWSTR prefix, LONG index)
{
    if (!prefix)
        return STATUS_INVALID_PARAMETER;
    WCHAR name[kIndexedNameChars];
    // A name that does not fit would address another value: refuse it.
    if (kx::FormatWide(name, kIndexedNameChars, u"%s%d", prefix, index) < 0)
        return STATUS_INVALID_PARAMETER;
    return AccessSetting(deviceObject, operation, nullptr, name, REG_BINARY, buffer, length);
}
