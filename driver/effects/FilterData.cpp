#include "FilterData.h"

#include "EngineAlloc.h"
#include "KernelFile.h"

#include <cstring>

namespace {

constexpr ULONG kMaxFileNameChars = 64;
const WCHAR* const kSystemFolders[] = {u"System\\", u"System32\\"};

// "<folder><fileName>" for a plain ASCII file name; FALSE when it is not one.
BOOLEAN SystemPath(const WCHAR* folder, PCSTR fileName, WCHAR* path, ULONG capacity)
{
    ULONG n = 0;
    for (; folder[n]; ++n)
        path[n] = folder[n];
    for (ULONG i = 0; fileName[i]; ++i) {
        const UCHAR c = static_cast<UCHAR>(fileName[i]);
        if (i >= kMaxFileNameChars || n + 1 >= capacity || c < 0x20 || c >= 0x7F || c == '\\' || c == '/')
            return FALSE;
        path[n++] = c;
    }
    path[n] = 0;
    return TRUE;
}

ULONG OpenInSystemFolder(CKernelFile* file, PCSTR fileName)
{
    for (const WCHAR* folder : kSystemFolders) {
        WCHAR path[kKernelFileMaxPathChars];
        if (SystemPath(folder, fileName, path, kKernelFileMaxPathChars) && file->Open(path, TRUE))
            return 1;
    }
    return 0;
}

// Reads exactly `count` bytes.
BOOLEAN ReadWhole(CKernelFile* file, PVOID buffer, ULONG count)
{
    ULONG got = 0;
    return file->Read(buffer, count, &got) && got == count ? TRUE : FALSE;
}

// Reads and descrambles the 13 records behind the file position into the
// table; FALSE at the first record that is not whole inside the file.
BOOLEAN ReadRecords(CKernelFile* file, ULONGLONG remaining, FILTER_DATA_TABLE* table)
{
    ULONGLONG stream = 0;
    for (UCHAR*& entry : table->Records) {
        UCHAR header[kFilterHeaderBytes];
        if (!ReadWhole(file, header, kFilterHeaderBytes))
            return FALSE;
        ApplyRunningKey(header, kFilterHeaderBytes, stream);
        // Every record must lie inside the file, so a length never asks for
        // more than the file holds (nor wraps the allocator's size).
        const ULONG length = FilterRecordLength(header);
        if (length < kFilterHeaderBytes || length > remaining)
            return FALSE;
        auto* record = static_cast<UCHAR*>(EngineAlloc(length));
        if (!record)
            return FALSE;
        entry = record;
        memcpy(record, header, kFilterHeaderBytes);
        const ULONG body = length - kFilterHeaderBytes;
        if (body && !ReadWhole(file, record + kFilterHeaderBytes, body))
            return FALSE;
        ApplyRunningKey(record + kFilterHeaderBytes, body, stream + kFilterHeaderBytes);
        stream += length;
        remaining -= length;
    }
    return TRUE;
}

}  // namespace

ULONG LoadFilterData(FILTER_DATA_TABLE* table, PCSTR fileName)
{
    if (!table || !fileName)
        return 0;
    if (FilterDataPresent(table))
        return 1;
    CKernelFile file;
    if (!OpenInSystemFolder(&file, fileName))
        return 0;
    ULONGLONG fileBytes = 0;
    if (!file.Size(&fileBytes) || fileBytes < kFilterDataOffset) {
        file.Close();
        return 0;
    }
    file.Seek(kFilterDataOffset, KernelFileFromStart);
    const BOOLEAN whole = ReadRecords(&file, fileBytes - kFilterDataOffset, table);
    file.Close();
    if (whole)
        return 1;
    FreeFilterData(table);
    return 0;
}

FILTER_DATA_TABLE* ClearFilterData(FILTER_DATA_TABLE* table)
{
    if (table)
        for (UCHAR*& record : table->Records)
            record = nullptr;
    return table;
}

ULONG CopyFilterData(const FILTER_DATA_TABLE* source, FILTER_DATA_TABLE* target)
{
    if (!target)
        return 0;
    if (!FilterDataPresent(source)) {
        ClearFilterData(target);
        return 0;
    }
    *target = *source;
    return 1;
}

VOID FreeFilterData(FILTER_DATA_TABLE* table)
{
    if (!table)
        return;
    for (UCHAR*& record : table->Records) {
        if (record)
            EngineFree(record);
        record = nullptr;
    }
}
