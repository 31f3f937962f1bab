#include "support/desktop.h"

#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace kx::win32::test {

namespace {
std::mutex g_logLock;
std::vector<Recorded> g_log;

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> g(g_logLock);
        g_log.push_back(Recorded{hwnd, msg, wParam, lParam, GetCurrentThreadId()});
    }
    if (msg == WM_USER + 99)
        return static_cast<LRESULT>(wParam * 2);  // an answer the tests can check
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

TempRoot::TempRoot()
{
    static int counter = 0;
    m_path = (std::filesystem::temp_directory_path() /
              ("kx-win32-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter)))
                 .string();
    std::filesystem::remove_all(m_path);
    SetFileSystemRoot(m_path);
}

TempRoot::~TempRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<Recorded>& Log() { return g_log; }

void ClearLog()
{
    std::lock_guard<std::mutex> g(g_logLock);
    g_log.clear();
}

LPCWSTR RecorderClass()
{
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = u"KxRecorder";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return u"KxRecorder";
}

HWND CreateRecorder(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent)
{
    return CreateWindowExW(exStyle, RecorderClass(), u"recorder", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

std::vector<Recorded> Messages(UINT first, UINT last)
{
    std::lock_guard<std::mutex> g(g_logLock);
    std::vector<Recorded> r;
    for (auto& m : g_log)
        if (m.message >= first && m.message <= last)
            r.push_back(m);
    return r;
}

void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

}  // namespace kx::win32::test
