// Diagnostics of the engine: one line "<source>:<line>$\t<text>\r\n" to
// the kernel debugger. Never called on the render path.
#pragma once

#include "nt/ntddk.h"

VOID DebugTrace(PCSTR source, ULONG line, PCSTR format, ...) __attribute__((format(printf, 3, 4)));

#define ENGINE_TRACE(...) DebugTrace(__FILE_NAME__, __LINE__, __VA_ARGS__)
