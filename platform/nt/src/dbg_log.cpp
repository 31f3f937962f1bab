// DbgPrint and the log of its lines.
#include "ke_internal.h"

#include "nt/dbg.h"

#include "base/wformat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace {

constexpr size_t kMaxLines = 65536;
constexpr size_t kMaxLine = 512;

struct Log {
    std::mutex Lock;
    std::deque<std::string> Lines;
    bool Echo = false;
};

Log& L()
{
    static Log* l = new Log;
    return *l;
}

ULONG Append(PCSTR format, va_list args)
{
    char line[kMaxLine];
    kx::FormatNarrowV(line, sizeof(line), format, args);
    size_t n = std::strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
    Log& l = L();
    std::lock_guard<std::mutex> lk(l.Lock);
    if (l.Lines.size() >= kMaxLines)
        l.Lines.pop_front();
    l.Lines.emplace_back(line, n);
    if (l.Echo)
        std::fprintf(stderr, "%s\n", line);
    return STATUS_SUCCESS;
}

}  // namespace

ULONG DbgPrint(PCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    ULONG r = Append(format, args);
    va_end(args);
    return r;
}

ULONG DbgPrintEx(ULONG componentId, ULONG level, PCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    ULONG r = Append(format, args);
    va_end(args);
    return r;
}

VOID DbgBreakPoint() { DbgPrint("DbgBreakPoint"); }

ULONG DbgLogLineCount()
{
    Log& l = L();
    std::lock_guard<std::mutex> lk(l.Lock);
    return static_cast<ULONG>(l.Lines.size());
}

BOOLEAN DbgLogGetLine(ULONG index, PSTR buffer, SIZE_T capacity)
{
    Log& l = L();
    std::lock_guard<std::mutex> lk(l.Lock);
    if (index >= l.Lines.size())
        return FALSE;
    if (buffer && capacity) {
        const std::string& s = l.Lines[index];
        size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
        std::memcpy(buffer, s.data(), n);
        buffer[n] = 0;
    }
    return TRUE;
}

ULONG DbgLogCount(PCSTR text)
{
    Log& l = L();
    std::lock_guard<std::mutex> lk(l.Lock);
    ULONG n = 0;
    for (const std::string& s : l.Lines)
        n += s.find(text) != std::string::npos ? 1 : 0;
    return n;
}

BOOLEAN DbgLogContains(PCSTR text) { return DbgLogCount(text) ? TRUE : FALSE; }

VOID DbgLogClear()
{
    Log& l = L();
    std::lock_guard<std::mutex> lk(l.Lock);
    l.Lines.clear();
}

VOID DbgLogSetEcho(BOOLEAN echoToStderr)
{
    Log& l = L();
    std::lock_guard<std::mutex> lk(l.Lock);
    l.Echo = echoToStderr != FALSE;
}

namespace kx::nt {
void ResetDbgLog() { DbgLogClear(); }
}  // namespace kx::nt
