// CKernelFile: a read-only kernel file, read at a position of its own.
// Open, Seek, Read and Size run at PASSIVE_LEVEL; the destructor closes a
// file still open.
#pragma once

#include "nt/ntddk.h"

// Opens an existing file (full kernel path) for synchronous reading,
// shared for reading: the status of the open.
NTSTATUS OpenFileForReading(PCWSTR path, HANDLE* file);

inline constexpr ULONG kKernelFileMaxPathChars = 260;

enum KERNEL_FILE_ORIGIN : ULONG {
    KernelFileFromStart = 0,
    KernelFileFromCurrent = 1,
    KernelFileFromEnd = 2,
};

class CKernelFile {
public:
    CKernelFile() : m_Handle(nullptr), m_Position(0) {}
    ~CKernelFile() { Close(); }
    CKernelFile(const CKernelFile&) = delete;
    CKernelFile& operator=(const CKernelFile&) = delete;

    // Opens an existing file for reading, shared for reading; `path` gets
    // "\SystemRoot\" in front when fromSystemRoot. 1 on success, 0 on
    // failure (also for a path longer than kKernelFileMaxPathChars).
    ULONG Open(PCWSTR path, BOOLEAN fromSystemRoot);
    // Sets the read position (32-bit) from the start, the current position
    // or the end of the file.
    VOID Seek(LONG offset, ULONG origin);
    // Reads up to `count` bytes at the position and advances it by what
    // was read; 1 on success (also for a read that ended early, with
    // *bytesRead telling how much), 0 on failure or at the end of the file.
    ULONG Read(PVOID buffer, ULONG count, ULONG* bytesRead);
    // The file's length in bytes; 0 when it cannot be had.
    ULONG Size(ULONGLONG* bytes);
    VOID Close();

private:
    HANDLE m_Handle;
    ULONG m_Position;
};
