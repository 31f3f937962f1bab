// Debugger output. Every DbgPrint call becomes one line of a log that tests
// read (a trailing newline is dropped); lines can also be echoed to stderr.
#pragma once

#include "nt/ntdef.h"

ULONG DbgPrint(PCSTR format, ...);
ULONG DbgPrintEx(ULONG componentId, ULONG level, PCSTR format, ...);
VOID DbgBreakPoint();

inline constexpr ULONG DPFLTR_ERROR_LEVEL = 0;
inline constexpr ULONG DPFLTR_WARNING_LEVEL = 1;
inline constexpr ULONG DPFLTR_TRACE_LEVEL = 2;
inline constexpr ULONG DPFLTR_INFO_LEVEL = 3;
inline constexpr ULONG DPFLTR_IHVDRIVER_ID = 77;
inline constexpr ULONG DPFLTR_IHVAUDIO_ID = 80;

#define KdPrint(args) DbgPrint args
#define KdPrintEx(args) DbgPrintEx args

// Checked-build assertion: a failure is a verifier violation naming the expression.
VOID NtAssertFailed(PCSTR expression, PCSTR file, ULONG line);
#ifndef ASSERT
#define ASSERT(e) ((e) ? (void)0 : NtAssertFailed(#e, __FILE__, __LINE__))
#endif
#define NT_ASSERT ASSERT

// --- the log ---------------------------------------------------------------

// The log keeps the most recent 65536 lines.
ULONG DbgLogLineCount();
// Copies line `index` (0 = oldest kept); FALSE when out of range. Truncates to capacity.
BOOLEAN DbgLogGetLine(ULONG index, PSTR buffer, SIZE_T capacity);
// TRUE when some kept line contains `text`.
BOOLEAN DbgLogContains(PCSTR text);
// Number of kept lines that contain `text`.
ULONG DbgLogCount(PCSTR text);
VOID DbgLogClear();
VOID DbgLogSetEcho(BOOLEAN echoToStderr);
