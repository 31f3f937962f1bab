// The process's command line and its split into arguments.
#include "support/desktop.h"

#include "win32/shellapi.h"

using namespace kx::win32;

namespace {

std::vector<std::u16string> Split(const std::u16string& line)
{
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::u16string> args;
    for (int i = 0; argv != nullptr && i < count; ++i)
        args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

TEST(CommandLine, SplitFollowsTheQuoteAndBackslashRules)
{
    struct Case {
        std::u16string line;
        std::vector<std::u16string> args;
    } cases[] = {
        {u"\"C:\\Program Files\\M.exe\" /d /h", {u"C:\\Program Files\\M.exe", u"/d", u"/h"}},
        {u"M.exe", {u"M.exe"}},
        {u"C:\\a\\M.exe   /q\t/u  ", {u"C:\\a\\M.exe", u"/q", u"/u"}},
        {u"M \"a b\" c", {u"M", u"a b", u"c"}},
        {u"M a\\\\\\\"b", {u"M", u"a\\\"b"}},        // 3 backslashes, quote: one backslash, a quote
        {u"M \"a\\\\\" b", {u"M", u"a\\", u"b"}},    // 2 backslashes, quote: one backslash, quoting ends
        {u"M a\\b\\\\c", {u"M", u"a\\b\\\\c"}},      // backslashes alone stay
        {u"M \"say \"\"hi\"\"\"", {u"M", u"say \"hi\""}},
        {u"\"C:\\x\\\" /d", {u"C:\\x\\", u"/d"}},     // the program name takes no backslash rules
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.line), c.args) << kx::WideToUtf8(c.line);
}

TEST(CommandLine, TheLauncherSetsIt)
{
    SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    SetCommandLine(u"\"C:\\Program Files\\Mornvale\\Mornvale.exe\" /i");
    EXPECT_EQ(Split(GetCommandLineW()), (std::vector<std::u16string>{u"C:\\Program Files\\Mornvale\\Mornvale.exe", u"/i"}));
}

}  // namespace
