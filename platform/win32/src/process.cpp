// The process's command line (set by the program's launcher; by default the
// quoted program path alone), its split into arguments, and the local-memory
// blocks that split is returned in.
#include "desktop.h"
#include "win32/shellapi.h"

#include <cstdlib>
#include <cstring>

using namespace kx::win32::detail;

namespace {

struct CommandLineState {
    bool set = false;
    std::u16string text;
};

CommandLineState& State()
{
    static auto* state = new CommandLineState;
    return *state;
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// The program name: up to the next blank, or from quote to quote; no
// backslash rules apply to it.
size_t ReadProgramName(const std::u16string& line, size_t at, std::u16string* out)
{
    if (at < line.size() && line[at] == u'"') {
        size_t end = line.find(u'"', at + 1);
        if (end == std::u16string::npos)
            end = line.size();
        *out = line.substr(at + 1, end - at - 1);
        return end < line.size() ? end + 1 : end;
    }
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    *out = line.substr(at, end - at);
    return end;
}

// One later argument: 2n backslashes before a quote give n and the quote
// toggles quoting; 2n + 1 give n and a literal quote; other backslashes are
// literal; inside quotes, "" is a literal quote.
size_t ReadArgument(const std::u16string& line, size_t at, std::u16string* out)
{
    bool quoted = false;
    out->clear();
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
        if (line[at] == u'\\') {
            size_t run = 0;
            while (at < line.size() && line[at] == u'\\') {
                ++run;
                ++at;
            }
            if (at < line.size() && line[at] == u'"') {
                out->append(run / 2, u'\\');
                if (run % 2 == 1) {
                    out->push_back(u'"');
                    ++at;
                }
            } else {
                out->append(run, u'\\');
            }
            continue;
        }
        if (line[at] == u'"') {
            if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                out->push_back(u'"');
                at += 2;
                continue;
            }
            quoted = !quoted;
            ++at;
            continue;
        }
        out->push_back(line[at++]);
    }
    return at;
}

}  // namespace

namespace kx::win32 {

void SetCommandLine(const std::u16string& commandLine)
{
    Guard g(DesktopLock());
    State().set = true;
    State().text = commandLine;
}

}  // namespace kx::win32

LPWSTR GetCommandLineW()
{
    // Stable until the launcher sets another line.
    Guard g(DesktopLock());
    if (!State().set) {
        State().set = true;
        State().text = u"\"" + ProgramPath() + u"\"";
    }
    return State().text.data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count)
{
    if (count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    const std::u16string line = commandLine != nullptr ? commandLine : u"";
    size_t at = 0;
    std::u16string arg;
    at = ReadProgramName(line, at, &arg);
    args.push_back(arg);
    for (;;) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        at = ReadArgument(line, at, &arg);
        args.push_back(arg);
    }
    // One block: the pointer array, then every argument with its terminator.
    size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const auto& a : args)
        bytes += (a.size() + 1) * sizeof(WCHAR);
    auto* block = static_cast<BYTE*>(std::calloc(1, bytes));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto** argv = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + (args.size() + 1) * sizeof(LPWSTR));
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
        text += args[i].size() + 1;
    }
    *count = static_cast<int>(args.size());
    return argv;
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}
