#include "IniImport.h"

#include "IniReader.h"
#include "KernelFile.h"
#include "Settings.h"
#include "nt/zw.h"

namespace {

constexpr ULONG kIniTag = KX_POOL_TAG("Ini ");
const WCHAR kIniPath[] = u"\\SystemRoot\\KELVANEX.INI";
const WCHAR kIniVersionValue[] = u"IniVersion";

// Reads the whole file into paged pool; null when absent, empty or too
// large, or (*status set) when memory ran out.
CHAR* ReadIniFile(SIZE_T* length, NTSTATUS* result)
{
    HANDLE file = nullptr;
    NTSTATUS status = OpenFileForReading(kIniPath, &file);
    if (!NT_SUCCESS(status)) {
        DbgPrint("ImportIniSettings: no KELVANEX.INI (ntStatus = %x)\n", status);
        if (status == STATUS_INSUFFICIENT_RESOURCES)
            *result = status;
        return nullptr;
    }
    CHAR* text = nullptr;
    IO_STATUS_BLOCK io = {};
    FILE_STANDARD_INFORMATION info = {};
    status = ZwQueryInformationFile(file, &io, &info, sizeof(info), FileStandardInformation);
    LONGLONG size = NT_SUCCESS(status) ? info.EndOfFile.QuadPart : -1;
    if (size <= 0 || size > kIniMaxFileBytes) {
        DbgPrint("ImportIniSettings: KELVANEX.INI skipped, size %d\n", static_cast<LONG>(size));
    } else {
        text = static_cast<CHAR*>(ExAllocatePoolWithTag(PagedPool, static_cast<SIZE_T>(size), kIniTag));
        LARGE_INTEGER offset;
        offset.QuadPart = 0;
        if (!text) {
            DbgPrint("ImportIniSettings: no memory for KELVANEX.INI\n");
            *result = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            status = ZwReadFile(file, nullptr, nullptr, nullptr, &io, text, static_cast<ULONG>(size), &offset, nullptr);
            if (!NT_SUCCESS(status) || io.Information != static_cast<ULONG_PTR>(size)) {
                DbgPrint("ImportIniSettings: read failed (ntStatus = %x)\n", status);
                ExFreePoolWithTag(text, kIniTag);
                text = nullptr;
            }
        }
        *length = static_cast<SIZE_T>(size);
    }
    ZwClose(file);
    return text;
}

bool FindVersion(const CHAR* text, SIZE_T length, IniRecord* record, ULONG* version)
{
    CIniReader reader(text, length);
    while (reader.Next(record)) {
        if (record->kind == IniRecordVersion) {
            *version = record->version;
            return true;
        }
    }
    return false;
}

void ApplyValues(PDEVICE_OBJECT deviceObject, const CHAR* text, SIZE_T length, IniRecord* record)
{
    CIniReader reader(text, length);
    while (reader.Next(record)) {
        if (record->kind == IniRecordMalformed) {
            DbgPrint("ImportIniSettings: KELVANEX.INI line %u skipped: %s\n", record->lineNumber, record->reason);
            continue;
        }
        if (record->kind != IniRecordValue)
            continue;
        NTSTATUS status = AccessSetting(deviceObject, SettingWrite, record->subKey[0] ? record->subKey : nullptr,
                                        record->name, record->type, record->data, record->dataLength);
        if (!NT_SUCCESS(status))
            DbgPrint("ImportIniSettings: KELVANEX.INI line %u not stored (ntStatus = %x)\n", record->lineNumber,
                     status);
    }
}

}  // namespace

NTSTATUS ImportIniSettings(PDEVICE_OBJECT deviceObject)
{
    PAGED_CODE();
    SIZE_T length = 0;
    NTSTATUS readStatus = STATUS_SUCCESS;
    CHAR* text = ReadIniFile(&length, &readStatus);
    if (!text)
        return readStatus;
    auto* record = static_cast<IniRecord*>(ExAllocatePoolWithTag(PagedPool, sizeof(IniRecord), kIniTag));
    if (!record) {
        ExFreePoolWithTag(text, kIniTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    NTSTATUS status = STATUS_SUCCESS;
    ULONG version = 0;
    ULONG imported = 0;
    if (!FindVersion(text, length, record, &version)) {
        DbgPrint("ImportIniSettings: KELVANEX.INI has no [Version]; nothing imported\n");
    } else if (NT_SUCCESS(AccessSetting(deviceObject, SettingRead, nullptr, kIniVersionValue, REG_DWORD, &imported,
                                        sizeof(imported))) &&
               imported == version) {
        DbgPrint("ImportIniSettings: version %u already imported\n", version);
    } else {
        ApplyValues(deviceObject, text, length, record);
        status = AccessSetting(deviceObject, SettingWrite, nullptr, kIniVersionValue, REG_DWORD, &version,
                               sizeof(version));
        DbgPrint("ImportIniSettings: imported version %u\n", version);
    }
    ExFreePoolWithTag(record, kIniTag);
    ExFreePoolWithTag(text, kIniTag);
    return status;
}
