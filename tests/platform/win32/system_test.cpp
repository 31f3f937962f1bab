// System facts, clipboard, input method, cursors and text conversion.
#include "support/desktop.h"

#include "win32/imm.h"

#include <thread>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

class System : public ::testing::Test {
protected:
    void TearDown() override { ResetSystemFacts(); }
};

TEST_F(System, VersionDefaultsToWindows7AndIsScriptable)
{
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, 6u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(std::u16string(v.szCSDVersion), u"Service Pack 1");
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0106u);
    WindowsVersion xp;
    xp.major = 5;
    xp.minor = 1;
    xp.build = 2600;
    xp.servicePack = u"Service Pack 3";
    SetWindowsVersion(xp);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(&ex));
    EXPECT_EQ(ex.dwMajorVersion, 5u);
    EXPECT_EQ(ex.dwBuildNumber, 2600u);
    v.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&v));
}

TEST_F(System, ParametersTheToolkitReads)
{
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 1040);
    SetKeyboardDelay(2);
    int delay = -1;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0));
    EXPECT_EQ(delay, 2);
    DWORD speed = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0));
    EXPECT_EQ(speed, 31u);
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    ASSERT_EQ(sizeof m, 504u);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_EQ(std::u16string(m.lfStatusFont.lfFaceName), u"Segoe UI");
    m.cbSize = 100;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 100, &m, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    SetSystemMetric(SM_CXSCREEN, 800);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    SetLocale(0x0407, 0x0407, 0x0407);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0407u);
    EXPECT_EQ(SystemDpi(), 96);
}

TEST_F(System, MonitorsNearestAndInfo)
{
    SetMonitors({Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true},
                 Monitor{RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 1024}, false}});
    RECT far{5000, 100, 5100, 200};
    HMONITOR right = MonitorFromRect(&far, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{sizeof mi, {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(right, &mi));
    EXPECT_EQ(mi.rcMonitor.left, 1920);
    EXPECT_EQ(mi.dwFlags, 0u);
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
    RECT straddle{1800, 0, 2100, 100};  // more on the second
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&straddle, MONITOR_DEFAULTTONULL), &mi));
    EXPECT_EQ(mi.rcMonitor.left, 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    MONITORINFOEXW ex{};
    ex.cbSize = sizeof ex;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &ex));
    EXPECT_EQ(std::u16string(ex.szDevice), u"\\\\.\\DISPLAY1");
}

TEST_F(System, ClipboardCarriesUnicodeTextInGlobalMemory)
{
    const std::u16string text = u"Gr\u00fc\u00dfe";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    auto* p = static_cast<WCHAR*>(GlobalLock(mem));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    GlobalUnlock(mem);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(ClipboardText(), text);
    SetClipboardText(u"from the desktop");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(h))), u"from the desktop");
    GlobalUnlock(h);
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, GlobalAlloc(GMEM_MOVEABLE, 2)), nullptr);  // not open
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
}

TEST_F(System, ImeResultReachesTheFocusWindowAndItsContext)
{
    HWND w = CreateRecorder();
    SetFocus(w);
    ClearLog();
    InputImeResult(u"\u65e5\u672c");
    Pump();
    auto comp = Messages(WM_IME_COMPOSITION, WM_IME_COMPOSITION);
    ASSERT_EQ(comp.size(), 1u);
    EXPECT_TRUE(comp[0].lParam & GCS_RESULTSTR);
    HIMC ctx = ImmGetContext(w);
    ASSERT_NE(ctx, nullptr);
    WCHAR buf[8] = {};
    EXPECT_EQ(ImmGetCompositionStringW(ctx, GCS_RESULTSTR, nullptr, 0), 4);
    EXPECT_EQ(ImmGetCompositionStringW(ctx, GCS_RESULTSTR, buf, 2), 2);  // cut to the buffer
    EXPECT_EQ(ImmGetCompositionStringW(ctx, GCS_RESULTSTR, buf, sizeof buf), 4);
    EXPECT_EQ(std::u16string(buf), u"\u65e5\u672c");
    ImmReleaseContext(w, ctx);
    // The default procedure turns the result into characters.
    std::u16string chars;
    for (auto& r : Messages(WM_CHAR, WM_CHAR))
        chars += static_cast<WCHAR>(r.wParam);
    EXPECT_EQ(chars, u"\u65e5\u672c");
    DestroyWindow(w);
}

TEST_F(System, SettingChangesReachTopLevelWindowsOnlyWhenAnnounced)
{
    HWND w = CreateRecorder();
    LOGFONTW font{};
    font.lfHeight = -20;
    kx::WideCopy(font.lfFaceName, LF_FACESIZE, u"DejaVu Sans");
    ClearLog();
    SetStatusFont(font);  // the user changed the setting
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_EQ(std::u16string(m.lfStatusFont.lfFaceName), u"DejaVu Sans");
    m.lfStatusFont.lfHeight = -11;
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof m, &m, 0));  // silent
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETKEYBOARDDELAY, 1, nullptr, SPIF_SENDCHANGE));
    auto changes = Messages(WM_SETTINGCHANGE, WM_SETTINGCHANGE);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].wParam, WPARAM(SPI_SETNONCLIENTMETRICS));
    EXPECT_EQ(changes[1].wParam, WPARAM(SPI_SETKEYBOARDDELAY));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_EQ(m.lfStatusFont.lfHeight, -11);
    DestroyWindow(w);
}

TEST_F(System, LanguageChangeRequestReachesTheFocusWindowAndLayoutsArePerThread)
{
    HWND w = CreateRecorder();
    SetFocus(w);
    const HKL german = reinterpret_cast<HKL>(static_cast<ULONG_PTR>(0x04070407));
    const HKL initial = GetKeyboardLayout(0);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(initial), 0x04090409u);
    ClearLog();
    InputLanguageChangeRequest(german, 1);
    Pump();
    auto requests = Messages(WM_INPUTLANGCHANGEREQUEST, WM_INPUTLANGCHANGEREQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].hwnd, w);
    EXPECT_EQ(requests[0].lParam, reinterpret_cast<LPARAM>(german));
    EXPECT_EQ(GetKeyboardLayout(0), initial) << "a request changes nothing by itself";
    EXPECT_EQ(ActivateKeyboardLayout(german, 0), initial);
    EXPECT_EQ(GetKeyboardLayout(0), german);
    EXPECT_EQ(GetKeyboardLayout(GetCurrentThreadId()), german);
    HKL other = nullptr;
    std::thread([&] { other = GetKeyboardLayout(0); }).join();
    EXPECT_EQ(other, initial) << "another thread keeps its own layout";
    EXPECT_EQ(ActivateKeyboardLayout(reinterpret_cast<HKL>(HKL_NEXT), 0), nullptr);
    EXPECT_EQ(ActivateKeyboardLayout(initial, 0), german);
    DestroyWindow(w);
}

TEST_F(System, SystemCursorsAreSharedAndTracked)
{
    HCURSOR a = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(a, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_NE(a, LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(CurrentCursorId(), 32649u);
    SetCursor(a);
    EXPECT_EQ(CurrentCursorId(), 32512u);
}

TEST_F(System, TextConversionIsUtf8WithWindowsSizeRules)
{
    const char* utf8 = "K\xc3\xa4se";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, nullptr, 0), 5);
    WCHAR w[5];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w, 5), 5);
    EXPECT_EQ(std::u16string(w), u"K\u00e4se");
    WCHAR tiny[2];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, tiny, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char back[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, w, -1, back, 8, nullptr, nullptr), 6);
    EXPECT_STREQ(back, utf8);
}

}  // namespace
