// Kernel base definitions: status codes, lists, counted strings, object
// attributes, access rights, pool types, IRQL and interlocked operations.
#pragma once

#include "base/wintypes.h"

#include <cstddef>
#include <type_traits>

typedef CHAR CCHAR;
typedef SHORT CSHORT;
typedef const CHAR* PCSZ;
typedef ULONG LOGICAL;
typedef ULONG* PLOGICAL;
typedef LONG KPRIORITY;
typedef ULONG ACCESS_MASK;
typedef ACCESS_MASK* PACCESS_MASK;
typedef LARGE_INTEGER PHYSICAL_ADDRESS;
typedef LARGE_INTEGER* PPHYSICAL_ADDRESS;
typedef const LARGE_INTEGER* PCLARGE_INTEGER;
typedef ULARGE_INTEGER* PULARGE_INTEGER;
typedef LONGLONG* PLONGLONG;
typedef ULONGLONG* PULONGLONG;
typedef ULONG64* PULONG64;
typedef LONG64* PLONG64;
typedef LONG volatile* PVLONG;

#define NTAPI
#define UNREFERENCED_PARAMETER(p) ((void)(p))
#define FIELD_OFFSET(type, field) (static_cast<LONG>(offsetof(type, field)))
#define RTL_FIELD_SIZE(type, field) (sizeof(((type*)nullptr)->field))
#define RTL_NUMBER_OF(a) (sizeof(a) / sizeof((a)[0]))
#define ARRAYSIZE(a) RTL_NUMBER_OF(a)
#define CONTAINING_RECORD(address, type, field) \
    (reinterpret_cast<type*>(reinterpret_cast<PCHAR>(address) - offsetof(type, field)))
#define ALIGN_UP_BY(length, alignment) \
    ((static_cast<ULONG_PTR>(length) + (alignment) - 1) & ~(static_cast<ULONG_PTR>(alignment) - 1))
#define ALIGN_DOWN_BY(length, alignment) \
    (static_cast<ULONG_PTR>(length) & ~(static_cast<ULONG_PTR>(alignment) - 1))

// Objects the I/O manager defines; declared here so every header agrees.
struct DEVICE_OBJECT;
typedef DEVICE_OBJECT* PDEVICE_OBJECT;

// ---------------------------------------------------------------------------
// Status codes

#define NT_SUCCESS(status) (static_cast<NTSTATUS>(status) >= 0)
#define NT_INFORMATION(status) ((static_cast<ULONG>(status) >> 30) == 1)
#define NT_WARNING(status) ((static_cast<ULONG>(status) >> 30) == 2)
#define NT_ERROR(status) ((static_cast<ULONG>(status) >> 30) == 3)

#define KX_NTSTATUS(name, value) inline constexpr NTSTATUS name = static_cast<NTSTATUS>(value##u)
KX_NTSTATUS(STATUS_SUCCESS, 0x00000000);
KX_NTSTATUS(STATUS_WAIT_0, 0x00000000);
KX_NTSTATUS(STATUS_WAIT_1, 0x00000001);
KX_NTSTATUS(STATUS_WAIT_2, 0x00000002);
KX_NTSTATUS(STATUS_WAIT_3, 0x00000003);
KX_NTSTATUS(STATUS_WAIT_63, 0x0000003F);
KX_NTSTATUS(STATUS_ABANDONED_WAIT_0, 0x00000080);
KX_NTSTATUS(STATUS_USER_APC, 0x000000C0);
KX_NTSTATUS(STATUS_ALERTED, 0x00000101);
KX_NTSTATUS(STATUS_TIMEOUT, 0x00000102);
KX_NTSTATUS(STATUS_PENDING, 0x00000103);
KX_NTSTATUS(STATUS_REPARSE, 0x00000104);
KX_NTSTATUS(STATUS_MORE_ENTRIES, 0x00000105);
KX_NTSTATUS(STATUS_NOT_ALL_ASSIGNED, 0x00000106);
KX_NTSTATUS(STATUS_OBJECT_NAME_EXISTS, 0x40000000);
KX_NTSTATUS(STATUS_BUFFER_OVERFLOW, 0x80000005);
KX_NTSTATUS(STATUS_DEVICE_BUSY, 0x80000011);
KX_NTSTATUS(STATUS_NO_MORE_ENTRIES, 0x8000001A);
KX_NTSTATUS(STATUS_UNSUCCESSFUL, 0xC0000001);
KX_NTSTATUS(STATUS_NOT_IMPLEMENTED, 0xC0000002);
KX_NTSTATUS(STATUS_INVALID_INFO_CLASS, 0xC0000003);
KX_NTSTATUS(STATUS_INFO_LENGTH_MISMATCH, 0xC0000004);
KX_NTSTATUS(STATUS_ACCESS_VIOLATION, 0xC0000005);
KX_NTSTATUS(STATUS_INVALID_HANDLE, 0xC0000008);
KX_NTSTATUS(STATUS_INVALID_PARAMETER, 0xC000000D);
KX_NTSTATUS(STATUS_NO_SUCH_DEVICE, 0xC000000E);
KX_NTSTATUS(STATUS_NO_SUCH_FILE, 0xC000000F);
KX_NTSTATUS(STATUS_INVALID_DEVICE_REQUEST, 0xC0000010);
KX_NTSTATUS(STATUS_END_OF_FILE, 0xC0000011);
KX_NTSTATUS(STATUS_MORE_PROCESSING_REQUIRED, 0xC0000016);
KX_NTSTATUS(STATUS_NO_MEMORY, 0xC0000017);
KX_NTSTATUS(STATUS_ACCESS_DENIED, 0xC0000022);
KX_NTSTATUS(STATUS_BUFFER_TOO_SMALL, 0xC0000023);
KX_NTSTATUS(STATUS_OBJECT_TYPE_MISMATCH, 0xC0000024);
KX_NTSTATUS(STATUS_OBJECT_NAME_INVALID, 0xC0000033);
KX_NTSTATUS(STATUS_OBJECT_NAME_NOT_FOUND, 0xC0000034);
KX_NTSTATUS(STATUS_OBJECT_NAME_COLLISION, 0xC0000035);
KX_NTSTATUS(STATUS_OBJECT_PATH_INVALID, 0xC0000039);
KX_NTSTATUS(STATUS_OBJECT_PATH_NOT_FOUND, 0xC000003A);
KX_NTSTATUS(STATUS_OBJECT_PATH_SYNTAX_BAD, 0xC000003B);
KX_NTSTATUS(STATUS_DATA_ERROR, 0xC000003E);
KX_NTSTATUS(STATUS_MUTANT_NOT_OWNED, 0xC0000046);
KX_NTSTATUS(STATUS_SEMAPHORE_LIMIT_EXCEEDED, 0xC0000047);
KX_NTSTATUS(STATUS_DELETE_PENDING, 0xC0000056);
KX_NTSTATUS(STATUS_INTEGER_OVERFLOW, 0xC0000095);
KX_NTSTATUS(STATUS_INSUFFICIENT_RESOURCES, 0xC000009A);
KX_NTSTATUS(STATUS_DEVICE_DATA_ERROR, 0xC000009C);
KX_NTSTATUS(STATUS_DEVICE_NOT_CONNECTED, 0xC000009D);
KX_NTSTATUS(STATUS_DEVICE_POWER_FAILURE, 0xC000009E);
KX_NTSTATUS(STATUS_DEVICE_NOT_READY, 0xC00000A3);
KX_NTSTATUS(STATUS_ILLEGAL_FUNCTION, 0xC00000AF);
KX_NTSTATUS(STATUS_IO_TIMEOUT, 0xC00000B5);
KX_NTSTATUS(STATUS_NOT_SUPPORTED, 0xC00000BB);
KX_NTSTATUS(STATUS_INTERNAL_ERROR, 0xC00000E5);
KX_NTSTATUS(STATUS_INVALID_USER_BUFFER, 0xC00000E8);
KX_NTSTATUS(STATUS_UNEXPECTED_IO_ERROR, 0xC00000E9);
KX_NTSTATUS(STATUS_INVALID_PARAMETER_1, 0xC00000EF);
KX_NTSTATUS(STATUS_INVALID_PARAMETER_2, 0xC00000F0);
KX_NTSTATUS(STATUS_INVALID_PARAMETER_3, 0xC00000F1);
KX_NTSTATUS(STATUS_INVALID_PARAMETER_4, 0xC00000F2);
KX_NTSTATUS(STATUS_CANCELLED, 0xC0000120);
KX_NTSTATUS(STATUS_INVALID_ADDRESS, 0xC0000141);
KX_NTSTATUS(STATUS_REGISTRY_CORRUPT, 0xC000014C);
KX_NTSTATUS(STATUS_KEY_DELETED, 0xC000017C);
KX_NTSTATUS(STATUS_DEVICE_CONFIGURATION_ERROR, 0xC0000182);
KX_NTSTATUS(STATUS_INVALID_DEVICE_STATE, 0xC0000184);
KX_NTSTATUS(STATUS_IO_DEVICE_ERROR, 0xC0000185);
KX_NTSTATUS(STATUS_INVALID_BUFFER_SIZE, 0xC0000206);
KX_NTSTATUS(STATUS_NOT_FOUND, 0xC0000225);
KX_NTSTATUS(STATUS_NO_MATCH, 0xC0000272);
KX_NTSTATUS(STATUS_DEVICE_REMOVED, 0xC00002B6);
KX_NTSTATUS(STATUS_POWER_STATE_INVALID, 0xC00002D3);
#undef KX_NTSTATUS

// ---------------------------------------------------------------------------
// Doubly and singly linked lists

struct LIST_ENTRY {
    LIST_ENTRY* Flink;
    LIST_ENTRY* Blink;
};
typedef LIST_ENTRY* PLIST_ENTRY;
static_assert(sizeof(LIST_ENTRY) == 16);

struct SINGLE_LIST_ENTRY {
    SINGLE_LIST_ENTRY* Next;
};
typedef SINGLE_LIST_ENTRY* PSINGLE_LIST_ENTRY;

inline VOID InitializeListHead(PLIST_ENTRY head) { head->Flink = head->Blink = head; }
inline BOOLEAN IsListEmpty(const LIST_ENTRY* head) { return head->Flink == head ? TRUE : FALSE; }

// Unlinks the entry; returns TRUE when the list is empty afterwards.
inline BOOLEAN RemoveEntryList(PLIST_ENTRY entry)
{
    PLIST_ENTRY next = entry->Flink;
    PLIST_ENTRY prev = entry->Blink;
    prev->Flink = next;
    next->Blink = prev;
    return next == prev ? TRUE : FALSE;
}

inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head)
{
    PLIST_ENTRY entry = head->Flink;
    RemoveEntryList(entry);
    return entry;
}

inline PLIST_ENTRY RemoveTailList(PLIST_ENTRY head)
{
    PLIST_ENTRY entry = head->Blink;
    RemoveEntryList(entry);
    return entry;
}

inline VOID InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
    PLIST_ENTRY prev = head->Blink;
    entry->Flink = head;
    entry->Blink = prev;
    prev->Flink = entry;
    head->Blink = entry;
}

inline VOID InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
    PLIST_ENTRY next = head->Flink;
    entry->Flink = next;
    entry->Blink = head;
    next->Blink = entry;
    head->Flink = entry;
}

// Moves every entry of `list` to the tail of `head`; `list` becomes empty.
inline VOID AppendTailList(PLIST_ENTRY head, PLIST_ENTRY list)
{
    if (IsListEmpty(list))
        return;
    PLIST_ENTRY first = list->Flink;
    PLIST_ENTRY last = list->Blink;
    PLIST_ENTRY tail = head->Blink;
    tail->Flink = first;
    first->Blink = tail;
    last->Flink = head;
    head->Blink = last;
    InitializeListHead(list);
}

inline VOID PushEntryList(PSINGLE_LIST_ENTRY head, PSINGLE_LIST_ENTRY entry)
{
    entry->Next = head->Next;
    head->Next = entry;
}

inline PSINGLE_LIST_ENTRY PopEntryList(PSINGLE_LIST_ENTRY head)
{
    PSINGLE_LIST_ENTRY first = head->Next;
    if (first)
        head->Next = first->Next;
    return first;
}

// ---------------------------------------------------------------------------
// Counted strings. Length and MaximumLength are in bytes.

struct UNICODE_STRING {
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
};
typedef UNICODE_STRING* PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;
static_assert(sizeof(UNICODE_STRING) == 16);

struct ANSI_STRING {
    USHORT Length;
    USHORT MaximumLength;
    PCHAR Buffer;
};
typedef ANSI_STRING* PANSI_STRING;
typedef const ANSI_STRING* PCANSI_STRING;
typedef ANSI_STRING STRING;
typedef ANSI_STRING* PSTRING;
static_assert(sizeof(ANSI_STRING) == 16);

#define UNICODE_NULL (static_cast<WCHAR>(0))
#define ANSI_NULL (static_cast<CHAR>(0))

// Initialiser for a string over a literal: UNICODE_STRING s = RTL_CONSTANT_STRING(u"x");
#define RTL_CONSTANT_STRING(s) \
    { static_cast<USHORT>(sizeof(s) - sizeof((s)[0])), static_cast<USHORT>(sizeof(s)), const_cast<std::remove_const_t<std::remove_reference_t<decltype((s)[0])>>*>(s) }

// ---------------------------------------------------------------------------
// Object attributes

inline constexpr ULONG OBJ_INHERIT = 0x00000002;
inline constexpr ULONG OBJ_PERMANENT = 0x00000010;
inline constexpr ULONG OBJ_EXCLUSIVE = 0x00000020;
inline constexpr ULONG OBJ_CASE_INSENSITIVE = 0x00000040;
inline constexpr ULONG OBJ_OPENIF = 0x00000080;
inline constexpr ULONG OBJ_OPENLINK = 0x00000100;
inline constexpr ULONG OBJ_KERNEL_HANDLE = 0x00000200;
inline constexpr ULONG OBJ_FORCE_ACCESS_CHECK = 0x00000400;

struct OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
};
typedef OBJECT_ATTRIBUTES* POBJECT_ATTRIBUTES;
typedef const OBJECT_ATTRIBUTES* PCOBJECT_ATTRIBUTES;

#define InitializeObjectAttributes(p, n, a, r, s)      \
    do {                                                 \
        (p)->Length = sizeof(OBJECT_ATTRIBUTES);         \
        (p)->RootDirectory = (r);                        \
        (p)->Attributes = (a);                           \
        (p)->ObjectName = (n);                           \
        (p)->SecurityDescriptor = (s);                   \
        (p)->SecurityQualityOfService = nullptr;         \
    } while (0)

// ---------------------------------------------------------------------------
// Access rights

inline constexpr ACCESS_MASK DELETE = 0x00010000;
inline constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
inline constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
inline constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
inline constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_WRITE = READ_CONTROL;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_ALL = 0x001F0000;
inline constexpr ACCESS_MASK SPECIFIC_RIGHTS_ALL = 0x0000FFFF;
inline constexpr ACCESS_MASK MAXIMUM_ALLOWED = 0x02000000;
inline constexpr ACCESS_MASK GENERIC_READ = 0x80000000;
inline constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
inline constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
inline constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;

inline constexpr ACCESS_MASK KEY_QUERY_VALUE = 0x0001;
inline constexpr ACCESS_MASK KEY_SET_VALUE = 0x0002;
inline constexpr ACCESS_MASK KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr ACCESS_MASK KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr ACCESS_MASK KEY_NOTIFY = 0x0010;
inline constexpr ACCESS_MASK KEY_CREATE_LINK = 0x0020;
inline constexpr ACCESS_MASK KEY_WOW64_64KEY = 0x0100;
inline constexpr ACCESS_MASK KEY_WOW64_32KEY = 0x0200;
inline constexpr ACCESS_MASK KEY_READ =
    (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
inline constexpr ACCESS_MASK KEY_WRITE = (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
inline constexpr ACCESS_MASK KEY_EXECUTE = KEY_READ & ~SYNCHRONIZE;
inline constexpr ACCESS_MASK KEY_ALL_ACCESS =
    (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS |
     KEY_NOTIFY | KEY_CREATE_LINK) & ~SYNCHRONIZE;

inline constexpr ACCESS_MASK THREAD_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF;
inline constexpr ACCESS_MASK EVENT_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;

// ---------------------------------------------------------------------------
// Pool types, processor mode, IRQL

enum POOL_TYPE {
    NonPagedPool = 0,
    NonPagedPoolExecute = 0,
    PagedPool = 1,
    NonPagedPoolMustSucceed = 2,
    DontUseThisType = 3,
    NonPagedPoolCacheAligned = 4,
    PagedPoolCacheAligned = 5,
    NonPagedPoolCacheAlignedMustS = 6,
    NonPagedPoolNx = 512,
    NonPagedPoolNxCacheAligned = 516,
};

typedef CCHAR KPROCESSOR_MODE;
enum MODE { KernelMode = 0, UserMode = 1 };

typedef UCHAR KIRQL;
typedef KIRQL* PKIRQL;
inline constexpr KIRQL PASSIVE_LEVEL = 0;
inline constexpr KIRQL LOW_LEVEL = 0;
inline constexpr KIRQL APC_LEVEL = 1;
inline constexpr KIRQL DISPATCH_LEVEL = 2;
inline constexpr KIRQL HIGH_LEVEL = 15;

inline constexpr KPRIORITY LOW_PRIORITY = 0;
inline constexpr KPRIORITY LOW_REALTIME_PRIORITY = 16;
inline constexpr KPRIORITY HIGH_PRIORITY = 31;
inline constexpr KPRIORITY MAXIMUM_PRIORITY = 32;

// ---------------------------------------------------------------------------
// Interlocked operations (full barriers)

inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAdd(LONG volatile* p, LONG v) { return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedOr(LONG volatile* p, LONG v) { return __atomic_fetch_or(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAnd(LONG volatile* p, LONG v) { return __atomic_fetch_and(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedXor(LONG volatile* p, LONG v) { return __atomic_fetch_xor(p, v, __ATOMIC_SEQ_CST); }
// Returns the value before the operation; stores `exchange` only when it equalled `comparand`.
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline LONG64 InterlockedIncrement64(LONG64 volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedDecrement64(LONG64 volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedExchange64(LONG64 volatile* p, LONG64 v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedExchangeAdd64(LONG64 volatile* p, LONG64 v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedAdd64(LONG64 volatile* p, LONG64 v) { return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedCompareExchange64(LONG64 volatile* p, LONG64 exchange, LONG64 comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// Ordered reads and writes of a shared variable without a read-modify-write
// (the kernel's ReadAcquire / WriteRelease family): an acquire read sees
// everything written before the release write whose value it reads; a
// no-fence read is atomic and orders nothing.
inline LONG ReadAcquire(LONG const volatile* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
inline VOID WriteRelease(LONG volatile* p, LONG v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
inline ULONG ReadULongAcquire(ULONG const volatile* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
inline ULONG ReadULongNoFence(ULONG const volatile* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
inline VOID WriteULongRelease(ULONG volatile* p, ULONG v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
inline PVOID ReadPointerAcquire(PVOID const volatile* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
inline VOID WritePointerRelease(PVOID volatile* p, PVOID v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

inline VOID KeMemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
#define MemoryBarrier() KeMemoryBarrier()
