// Bounded printf-style formatting into narrow and wide buffers.
//
// Conversions: %d %i %u %x %X %o %c %s %S %ls %hs %p %f %e %g %%, with
// flags (- + space 0 #), width and precision (also *), and the length
// modifiers h hh l ll I64 z. In the narrow form %s is narrow and %S wide;
// in the wide form %s is wide and %S narrow (the Windows rule); %ls is
// always wide and %hs always narrow. %p prints 16 hex digits.
//
// Returns the number of characters written without the terminator, or -1
// when the output did not fit (the buffer then holds the truncated,
// terminated text). A capacity of zero writes nothing.
#pragma once

#include "base/wintypes.h"

#include <cstdarg>

namespace kx {

int FormatNarrowV(CHAR* dst, size_t capacity, const CHAR* format, va_list args);
int FormatNarrow(CHAR* dst, size_t capacity, const CHAR* format, ...);
int FormatWideV(WCHAR* dst, size_t capacity, const WCHAR* format, va_list args);
int FormatWide(WCHAR* dst, size_t capacity, const WCHAR* format, ...);

}  // namespace kx
