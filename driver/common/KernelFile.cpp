#include "KernelFile.h"

#include "base/wstring.h"
#include "nt/zw.h"

NTSTATUS OpenFileForReading(PCWSTR path, HANDLE* file)
{
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    IO_STATUS_BLOCK io = {};
    return ZwCreateFile(file, GENERIC_READ, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ,
                        FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr, 0);
}

ULONG CKernelFile::Open(PCWSTR path, BOOLEAN fromSystemRoot)
{
    Close();
    if (!path)
        return 0;
    WCHAR full[kKernelFileMaxPathChars + 1] = {};
    if ((fromSystemRoot && !kx::WideCopy(full, sizeof(full) / sizeof(full[0]), u"\\SystemRoot\\")) ||
        !kx::WideAppend(full, sizeof(full) / sizeof(full[0]), path))
        return 0;
    HANDLE handle = nullptr;
    if (!NT_SUCCESS(OpenFileForReading(full, &handle)))
        return 0;
    m_Handle = handle;
    m_Position = 0;
    return 1;
}

VOID CKernelFile::Seek(LONG offset, ULONG origin)
{
    ULONGLONG end = 0;
    const ULONG base = origin == KernelFileFromCurrent ? m_Position
                       : origin == KernelFileFromEnd   ? (Size(&end) ? static_cast<ULONG>(end) : 0)
                                                       : 0;
    m_Position = base + static_cast<ULONG>(offset);
}

ULONG CKernelFile::Read(PVOID buffer, ULONG count, ULONG* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!m_Handle || (!buffer && count))
        return 0;
    IO_STATUS_BLOCK io = {};
    LARGE_INTEGER offset;
    offset.QuadPart = m_Position;
    const NTSTATUS status = ZwReadFile(m_Handle, nullptr, nullptr, nullptr, &io, buffer, count, &offset, nullptr);
    if (!NT_SUCCESS(status))
        return 0;
    const ULONG done = static_cast<ULONG>(io.Information);
    m_Position += done;
    if (bytesRead)
        *bytesRead = done;
    return 1;
}

ULONG CKernelFile::Size(ULONGLONG* bytes)
{
    if (!m_Handle || !bytes)
        return 0;
    FILE_STANDARD_INFORMATION info = {};
    IO_STATUS_BLOCK io = {};
    if (!NT_SUCCESS(ZwQueryInformationFile(m_Handle, &io, &info, sizeof(info), FileStandardInformation)) ||
        info.EndOfFile.QuadPart < 0)
        return 0;
    *bytes = static_cast<ULONGLONG>(info.EndOfFile.QuadPart);
    return 1;
}

VOID CKernelFile::Close()
{
    if (m_Handle)
        ZwClose(m_Handle);
    m_Handle = nullptr;
    m_Position = 0;
}
