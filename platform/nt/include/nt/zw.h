// Registry and file services (Zw*) of the simulated PC.
//
// Registry: one hive (nt/hive.h) rooted at "\Registry", reached by absolute
// names ("\Registry\Machine\...") or names relative to an open key handle.
// Names are case-insensitive. A key handle carries the access it was opened
// with: querying or enumerating values needs KEY_QUERY_VALUE, enumerating
// sub-keys KEY_ENUMERATE_SUB_KEYS, setting or deleting values
// KEY_SET_VALUE, deleting the key DELETE; otherwise STATUS_ACCESS_DENIED.
// Opening or creating a key below a handle needs no right on that handle.
// ZwCreateKey creates the last component only (a missing parent gives
// STATUS_OBJECT_NAME_NOT_FOUND). Sub-keys enumerate in case-insensitive
// name order, values in creation order.
//
// Information records with variable data (KEY_VALUE_*_INFORMATION,
// KEY_BASIC_INFORMATION): a buffer smaller than the fixed part gives
// STATUS_BUFFER_TOO_SMALL and writes nothing; a buffer that holds the fixed
// part but not the rest gives STATUS_BUFFER_OVERFLOW with the fixed part
// filled; *ResultLength always receives the full size.
//
// Persistence: when a hive file is attached (RegistryAttachFile) every
// change of a non-volatile key is saved at once by write-then-rename
// (unless auto-save is turned off).
//
// Files: names must start with "\SystemRoot\", which maps onto the
// simulated PC's system folder; components are matched case-insensitively,
// "." and ".." components and anything resolving outside the folder are
// refused (STATUS_OBJECT_NAME_INVALID, STATUS_ACCESS_DENIED). Files open for
// reading only (FILE_OPEN); I/O is synchronous.
//
// All Zw calls require PASSIVE_LEVEL.
#pragma once

#include "nt/hive.h"
#include "nt/io.h"
#include "nt/ntdef.h"

#include <string>

// ---------------------------------------------------------------------------
// Registry

inline constexpr ULONG REG_NONE = 0;
inline constexpr ULONG REG_SZ = 1;
inline constexpr ULONG REG_EXPAND_SZ = 2;
inline constexpr ULONG REG_BINARY = 3;
inline constexpr ULONG REG_DWORD = 4;
inline constexpr ULONG REG_MULTI_SZ = 7;
inline constexpr ULONG REG_QWORD = 11;

inline constexpr ULONG REG_OPTION_NON_VOLATILE = 0x00000000;
inline constexpr ULONG REG_OPTION_VOLATILE = 0x00000001;
inline constexpr ULONG REG_CREATED_NEW_KEY = 0x00000001;
inline constexpr ULONG REG_OPENED_EXISTING_KEY = 0x00000002;

inline constexpr NTSTATUS STATUS_CHILD_MUST_BE_VOLATILE = static_cast<NTSTATUS>(0xC0000181u);
inline constexpr NTSTATUS STATUS_CANNOT_DELETE = static_cast<NTSTATUS>(0xC0000121u);
inline constexpr NTSTATUS STATUS_FILE_IS_A_DIRECTORY = static_cast<NTSTATUS>(0xC00000BAu);
inline constexpr NTSTATUS STATUS_NOT_A_DIRECTORY = static_cast<NTSTATUS>(0xC0000103u);

enum KEY_VALUE_INFORMATION_CLASS {
    KeyValueBasicInformation = 0,
    KeyValueFullInformation = 1,
    KeyValuePartialInformation = 2,
};

struct KEY_VALUE_BASIC_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG NameLength;  // bytes
    WCHAR Name[1];
};
typedef KEY_VALUE_BASIC_INFORMATION* PKEY_VALUE_BASIC_INFORMATION;

struct KEY_VALUE_FULL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataOffset;  // from the start of the record
    ULONG DataLength;
    ULONG NameLength;  // bytes
    WCHAR Name[1];
};
typedef KEY_VALUE_FULL_INFORMATION* PKEY_VALUE_FULL_INFORMATION;

struct KEY_VALUE_PARTIAL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataLength;
    UCHAR Data[1];
};
typedef KEY_VALUE_PARTIAL_INFORMATION* PKEY_VALUE_PARTIAL_INFORMATION;
static_assert(FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data) == 12);

enum KEY_INFORMATION_CLASS {
    KeyBasicInformation = 0,
    KeyNodeInformation = 1,
    KeyFullInformation = 2,
};

struct KEY_BASIC_INFORMATION {
    LARGE_INTEGER LastWriteTime;
    ULONG TitleIndex;
    ULONG NameLength;  // bytes
    WCHAR Name[1];
};
typedef KEY_BASIC_INFORMATION* PKEY_BASIC_INFORMATION;

struct KEY_FULL_INFORMATION {
    LARGE_INTEGER LastWriteTime;
    ULONG TitleIndex;
    ULONG ClassOffset;
    ULONG ClassLength;
    ULONG SubKeys;
    ULONG MaxNameLen;
    ULONG MaxClassLen;
    ULONG Values;
    ULONG MaxValueNameLen;
    ULONG MaxValueDataLen;
    WCHAR Class[1];
};
typedef KEY_FULL_INFORMATION* PKEY_FULL_INFORMATION;

NTSTATUS ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                     ULONG TitleIndex, PUNICODE_STRING Class, ULONG CreateOptions, PULONG Disposition);
NTSTATUS ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes);
NTSTATUS ZwDeleteKey(HANDLE KeyHandle);
NTSTATUS ZwQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                         KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass, PVOID KeyValueInformation,
                         ULONG Length, PULONG ResultLength);
NTSTATUS ZwSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG TitleIndex, ULONG Type, PVOID Data,
                       ULONG DataSize);
NTSTATUS ZwDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName);
NTSTATUS ZwEnumerateKey(HANDLE KeyHandle, ULONG Index, KEY_INFORMATION_CLASS KeyInformationClass,
                        PVOID KeyInformation, ULONG Length, PULONG ResultLength);
NTSTATUS ZwEnumerateValueKey(HANDLE KeyHandle, ULONG Index, KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                             PVOID KeyValueInformation, ULONG Length, PULONG ResultLength);
// KeyBasicInformation and KeyFullInformation.
NTSTATUS ZwQueryKey(HANDLE KeyHandle, KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation, ULONG Length,
                    PULONG ResultLength);
// Saves the hive now when a file is attached.
NTSTATUS ZwFlushKey(HANDLE KeyHandle);

// Closes any handle (keys, files and the core's objects).
NTSTATUS ZwClose(HANDLE Handle);

// Registry keys of a device (opened on its physical device object).
inline constexpr ULONG PLUGPLAY_REGKEY_DEVICE = 1;
inline constexpr ULONG PLUGPLAY_REGKEY_DRIVER = 2;
inline constexpr ULONG PLUGPLAY_REGKEY_CURRENT_HWPROFILE = 4;

// PLUGPLAY_REGKEY_DRIVER opens the device's software key
// "\Registry\Machine\System\CurrentControlSet\Control\Class\{class}\NNNN";
// PLUGPLAY_REGKEY_DEVICE its "Device Parameters" key under
// "...\Enum\<instance id>". Both are created by the PnP manager when the
// device appears. STATUS_INVALID_DEVICE_REQUEST for a device the PnP
// manager does not know.
NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT DeviceObject, ULONG DevInstKeyType, ACCESS_MASK DesiredAccess,
                                 PHANDLE DevInstRegKey);

// ---------------------------------------------------------------------------
// Files

inline constexpr ACCESS_MASK FILE_READ_DATA = 0x0001;
inline constexpr ACCESS_MASK FILE_WRITE_DATA = 0x0002;
inline constexpr ACCESS_MASK FILE_APPEND_DATA = 0x0004;
inline constexpr ACCESS_MASK FILE_READ_EA = 0x0008;
inline constexpr ACCESS_MASK FILE_WRITE_EA = 0x0010;
inline constexpr ACCESS_MASK FILE_EXECUTE = 0x0020;
inline constexpr ACCESS_MASK FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr ACCESS_MASK FILE_WRITE_ATTRIBUTES = 0x0100;
inline constexpr ACCESS_MASK FILE_GENERIC_READ =
    STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE;

inline constexpr ULONG FILE_SHARE_READ = 0x00000001;
inline constexpr ULONG FILE_SHARE_WRITE = 0x00000002;
inline constexpr ULONG FILE_SHARE_DELETE = 0x00000004;
inline constexpr ULONG FILE_ATTRIBUTE_NORMAL = 0x00000080;

inline constexpr ULONG FILE_SUPERSEDE = 0;
inline constexpr ULONG FILE_OPEN = 1;
inline constexpr ULONG FILE_CREATE = 2;
inline constexpr ULONG FILE_OPEN_IF = 3;
inline constexpr ULONG FILE_OVERWRITE = 4;
inline constexpr ULONG FILE_OVERWRITE_IF = 5;

inline constexpr ULONG FILE_DIRECTORY_FILE = 0x00000001;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_ALERT = 0x00000010;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_NONALERT = 0x00000020;
inline constexpr ULONG FILE_NON_DIRECTORY_FILE = 0x00000040;

// IO_STATUS_BLOCK.Information after a create.
inline constexpr ULONG_PTR FILE_OPENED = 1;

// ByteOffset meaning "at the current position" (synchronous files).
inline constexpr LONG FILE_USE_FILE_POINTER_POSITION_HIGH = -1;
inline constexpr ULONG FILE_USE_FILE_POINTER_POSITION_LOW = 0xFFFFFFFE;

enum FILE_INFORMATION_CLASS {
    FileStandardInformation = 5,
    FilePositionInformation = 14,
};

struct FILE_STANDARD_INFORMATION {
    LARGE_INTEGER AllocationSize;
    LARGE_INTEGER EndOfFile;
    ULONG NumberOfLinks;
    BOOLEAN DeletePending;
    BOOLEAN Directory;
};
typedef FILE_STANDARD_INFORMATION* PFILE_STANDARD_INFORMATION;
static_assert(sizeof(FILE_STANDARD_INFORMATION) == 24);

struct FILE_POSITION_INFORMATION {
    LARGE_INTEGER CurrentByteOffset;
};
typedef FILE_POSITION_INFORMATION* PFILE_POSITION_INFORMATION;

typedef VOID IO_APC_ROUTINE(PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, ULONG Reserved);
typedef IO_APC_ROUTINE* PIO_APC_ROUTINE;

NTSTATUS ZwCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                      PIO_STATUS_BLOCK IoStatusBlock, PLARGE_INTEGER AllocationSize, ULONG FileAttributes,
                      ULONG ShareAccess, ULONG CreateDisposition, ULONG CreateOptions, PVOID EaBuffer,
                      ULONG EaLength);
// Event and ApcRoutine must be null (STATUS_NOT_SUPPORTED): I/O completes
// before the call returns. Reads at ByteOffset, or at the current position (null or
// FILE_USE_FILE_POINTER_POSITION) on a synchronous file. A read starting
// at or past the end gives STATUS_END_OF_FILE; a short read succeeds.
NTSTATUS ZwReadFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine, PVOID ApcContext,
                    PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer, ULONG Length, PLARGE_INTEGER ByteOffset,
                    PULONG Key);
// FileStandardInformation and FilePositionInformation.
NTSTATUS ZwQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                ULONG Length, FILE_INFORMATION_CLASS FileInformationClass);
// FilePositionInformation.
NTSTATUS ZwSetInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                              ULONG Length, FILE_INFORMATION_CLASS FileInformationClass);

// ---------------------------------------------------------------------------
// Set-up of the simulated PC's registry and system folder.

namespace kx::nt {

// Empties the registry and creates the standard keys:
// \Registry\Machine\{System\CurrentControlSet\{Services,Control\Class,Enum},
// Software}. Detaches any hive file.
VOID RegistryReset();

// Loads the hive file at `path` (a missing file is written from the hive
// in memory) and saves every later change to it. STATUS_REGISTRY_CORRUPT
// for a damaged file, which is left as it is and not attached.
NTSTATUS RegistryAttachFile(const std::string& path);
VOID RegistryDetachFile();
NTSTATUS RegistrySave();
// TRUE when the attached file holds every change made so far (or no file
// is attached); FALSE after a save that failed, until one succeeds.
bool RegistryIsSaved();
// On by default: every change is saved at once. Off: changes reach the file
// only through RegistrySave or ZwFlushKey (for bulk imports).
VOID RegistrySetAutoSave(bool enabled);

// The hive itself, for tools and tests; lock it while touching it.
Hive& RegistryHive();

// The host folder "\SystemRoot\" stands for; empty: no file opens.
VOID SetSystemRoot(const std::string& folder);
std::string SystemRoot();

}  // namespace kx::nt
