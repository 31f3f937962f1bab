#include "app/CommandFlags.h"

#include "win32/shellapi.h"
#include "win32/winbase.h"

#include <array>

namespace {

struct Switch {
    const char16_t* text;
    DWORD flag;
};

constexpr std::array<Switch, 5> kSwitches{{
    {u"/d", kFlagTrayStart},
    {u"/h", kFlagStartHidden},
    {u"/u", kFlagCleanUp},
    {u"/q", kFlagQuit},
    {u"/i", kFlagOpenProfiles},
}};

}  // namespace

DWORD ParseCommandFlags(const std::vector<std::u16string>& arguments)
{
    DWORD flags = 0;
    for (size_t i = 1; i < arguments.size(); ++i)
        for (const Switch& row : kSwitches)
            if (arguments[i] == row.text)
                flags |= row.flag;
    return flags;
}

std::vector<std::u16string> ProcessArguments()
{
    std::vector<std::u16string> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(list[i]);
    LocalFree(list);
    return arguments;
}
