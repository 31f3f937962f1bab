// Run-time library: memory, counted strings, bounded formatting, versions.
#pragma once

#include "nt/ntdef.h"

#include <cstdarg>
#include <cstring>

// ---------------------------------------------------------------------------
// Memory

#define RtlCopyMemory(d, s, n) std::memcpy((d), (s), (n))
#define RtlMoveMemory(d, s, n) std::memmove((d), (s), (n))
#define RtlFillMemory(d, n, v) std::memset((d), (v), (n))
#define RtlZeroMemory(d, n) std::memset((d), 0, (n))
#define RtlEqualMemory(a, b, n) (std::memcmp((a), (b), (n)) == 0)
// Number of leading bytes that match.
SIZE_T RtlCompareMemory(const VOID* source1, const VOID* source2, SIZE_T length);

// ---------------------------------------------------------------------------
// Counted strings

// Points the string at a terminated source (not copied); null gives an empty string.
VOID RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
VOID RtlInitAnsiString(PANSI_STRING destination, PCSTR source);
#define RtlInitString RtlInitAnsiString
// <0, 0, >0 by characters; caseInSensitive folds as the base library's up-casing.
LONG RtlCompareUnicodeString(PCUNICODE_STRING string1, PCUNICODE_STRING string2, BOOLEAN caseInSensitive);
BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING string1, PCUNICODE_STRING string2, BOOLEAN caseInSensitive);
BOOLEAN RtlPrefixUnicodeString(PCUNICODE_STRING prefix, PCUNICODE_STRING string, BOOLEAN caseInSensitive);
LONG RtlCompareString(PCANSI_STRING string1, PCANSI_STRING string2, BOOLEAN caseInSensitive);
BOOLEAN RtlEqualString(PCANSI_STRING string1, PCANSI_STRING string2, BOOLEAN caseInSensitive);

// Copies as much as fits of source into destination's buffer.
VOID RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source);
// STATUS_BUFFER_TOO_SMALL when the result would not fit (destination unchanged).
NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING destination, PCUNICODE_STRING source);
NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING destination, PCWSTR source);

// Allocating forms take paged pool with tag "Strg"; release with the
// matching Free routine. The buffers are terminated.
BOOLEAN RtlCreateUnicodeString(PUNICODE_STRING destination, PCWSTR source);
NTSTATUS RtlDuplicateUnicodeString(ULONG flags, PCUNICODE_STRING source, PUNICODE_STRING destination);
VOID RtlFreeUnicodeString(PUNICODE_STRING unicodeString);
VOID RtlFreeAnsiString(PANSI_STRING ansiString);
NTSTATUS RtlUnicodeStringToAnsiString(PANSI_STRING destination, PCUNICODE_STRING source,
                                      BOOLEAN allocateDestinationString);
NTSTATUS RtlAnsiStringToUnicodeString(PUNICODE_STRING destination, PCANSI_STRING source,
                                      BOOLEAN allocateDestinationString);

NTSTATUS RtlIntegerToUnicodeString(ULONG value, ULONG base, PUNICODE_STRING string);
NTSTATUS RtlUnicodeStringToInteger(PCUNICODE_STRING string, ULONG base, PULONG value);
NTSTATUS RtlStringFromGUID(REFGUID guid, PUNICODE_STRING guidString);
NTSTATUS RtlGUIDFromString(PCUNICODE_STRING guidString, GUID* guid);

WCHAR RtlUpcaseUnicodeChar(WCHAR sourceCharacter);

// ---------------------------------------------------------------------------
// Bounded formatting (the base library's printf engine). Cch forms take a
// capacity in characters, Cb forms in bytes. A result that does not fit is
// truncated, terminated, and returns STATUS_BUFFER_OVERFLOW; a zero or
// oversized capacity returns STATUS_INVALID_PARAMETER.

inline constexpr SIZE_T NTSTRSAFE_MAX_CCH = 2147483647;

NTSTATUS RtlStringCchPrintfW(PWSTR dest, SIZE_T cchDest, PCWSTR format, ...);
NTSTATUS RtlStringCbPrintfW(PWSTR dest, SIZE_T cbDest, PCWSTR format, ...);
NTSTATUS RtlStringCchPrintfA(PSTR dest, SIZE_T cchDest, PCSTR format, ...);
NTSTATUS RtlStringCbPrintfA(PSTR dest, SIZE_T cbDest, PCSTR format, ...);
NTSTATUS RtlStringCchVPrintfW(PWSTR dest, SIZE_T cchDest, PCWSTR format, va_list args);
NTSTATUS RtlStringCchVPrintfA(PSTR dest, SIZE_T cchDest, PCSTR format, va_list args);
NTSTATUS RtlStringCchCopyW(PWSTR dest, SIZE_T cchDest, PCWSTR src);
NTSTATUS RtlStringCbCopyW(PWSTR dest, SIZE_T cbDest, PCWSTR src);
NTSTATUS RtlStringCchCopyA(PSTR dest, SIZE_T cchDest, PCSTR src);
NTSTATUS RtlStringCchCatW(PWSTR dest, SIZE_T cchDest, PCWSTR src);
NTSTATUS RtlStringCbCatW(PWSTR dest, SIZE_T cbDest, PCWSTR src);
// STATUS_INVALID_PARAMETER when no terminator lies within cchMax.
NTSTATUS RtlStringCchLengthW(PCWSTR psz, SIZE_T cchMax, PSIZE_T pcchLength);
NTSTATUS RtlStringCbLengthW(PCWSTR psz, SIZE_T cbMax, PSIZE_T pcbLength);

// Unbounded-looking classic forms, bounded by an explicit count:
// return the character count or -1 when truncated.
int _snwprintf(PWSTR buffer, SIZE_T count, PCWSTR format, ...);
int _snprintf(PSTR buffer, SIZE_T count, PCSTR format, ...);

// ---------------------------------------------------------------------------
// Versions

inline constexpr ULONG NTDDI_WIN2K = 0x05000000;
inline constexpr ULONG NTDDI_WINXP = 0x05010000;
inline constexpr ULONG NTDDI_WS03 = 0x05020000;
inline constexpr ULONG NTDDI_VISTA = 0x06000000;
inline constexpr ULONG NTDDI_WIN7 = 0x06010000;
inline constexpr ULONG NTDDI_WIN8 = 0x06020000;
inline constexpr ULONG NTDDI_WINBLUE = 0x06030000;
inline constexpr ULONG NTDDI_WIN10 = 0x0A000000;

struct RTL_OSVERSIONINFOW {
    ULONG dwOSVersionInfoSize;
    ULONG dwMajorVersion;
    ULONG dwMinorVersion;
    ULONG dwBuildNumber;
    ULONG dwPlatformId;
    WCHAR szCSDVersion[128];
};
typedef RTL_OSVERSIONINFOW* PRTL_OSVERSIONINFOW;

// Answers from the simulated PC's version (NtSimSetOsVersion; default Windows 10).
BOOLEAN RtlIsNtDdiVersionAvailable(ULONG version);
NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW versionInformation);
