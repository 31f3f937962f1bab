#include "EngineTrace.h"

#include <cstdarg>
#include <cstdio>

VOID DebugTrace(PCSTR source, ULONG line, PCSTR format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0)
        return;
    SIZE_T end = static_cast<SIZE_T>(length) < sizeof(text) ? static_cast<SIZE_T>(length) : sizeof(text) - 1;
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        text[--end] = '\0';
    DbgPrint("%s:%u$\t%s\r\n", source, line, text);
}
