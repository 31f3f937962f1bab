/*
 * Serves a line-based protocol on a Unix socket from its own thread. Serve accepts a client,
 * Converse cuts its bytes into lines, and Answer picks the reply. Questions about skinned windows
 * must run on the windows' thread, so they are parked in g_pending and their number is sent to a
 * hidden window, whose procedure fills in the answer. Tray, screenshot, compare and input commands
 * run directly on the socket thread. The constructor must run on the windows' thread, because a
 * window belongs to the thread that creates it.
 */
#include "launcher/TestSocket.h"

#include "launcher/ControlQuery.h"
#include "win32/input.h"
#include "win32/screen.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::launcher {

namespace {

constexpr const WCHAR* kWindowClass = u"MornvaleTestSocket";
constexpr UINT kQueryMessage = WM_APP + 47;
// A query the windows' thread has not answered by then is given up.
constexpr UINT kQueryTimeoutMs = 10000;
constexpr size_t kMaxLine = 4096;

// Queries waiting for the windows' thread, by number. The sender removes
// its entry when it gives up, so a late dispatch finds nothing.
struct Query {
    std::string line;
    std::string answer;
};
// Guards g_pending and g_nextQuery. The answer itself is written without it: the sender reads the
// answer only after the window procedure has reported success.
std::mutex g_pendingLock;
std::map<WPARAM, std::shared_ptr<Query>> g_pending;
WPARAM g_nextQuery = 1;

std::string RunQuery(const std::string& line)
{
    std::istringstream words(line);
    std::string command, dialog, control;
    words >> command >> dialog >> control;
    if (command == "dialogs")
        return AnswerDialogs();
    if (command == "window")
        return dialog.empty() ? "error window wants DIALOG" : AnswerWindow(dialog);
    // Words are split at white space, so names containing spaces cannot be asked for.
    if (control.empty())
        return "error " + command + " wants DIALOG CONTROL";
    // Answer forwards only four commands, so what is left here besides "where" is "state".
    return command == "where" ? AnswerWhere(dialog, control) : AnswerState(dialog, control);
}

LRESULT CALLBACK QueryWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kQueryMessage)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // The copied pointer keeps the query alive if the sender times out and erases its entry
    // meanwhile. The lock is released before the query runs, so that erase does not have to wait
    // for it.
    std::shared_ptr<Query> query;
    {
        std::lock_guard guard(g_pendingLock);
        auto found = g_pending.find(wParam);
        if (found == g_pending.end())
            return 0;
        query = found->second;
    }
    query->answer = RunQuery(query->line);
    // The sender takes 1 as proof that the answer was filled in; the 0 above means the query had
    // already been given up.
    return 1;
}

std::string TrayAnswer(const std::string& how)
{
    const std::vector<kx::win32::TrayIcon> icons = kx::win32::TrayIcons();
    // A bare "tray" only counts the icons; the mouse actions go to the first one.
    if (how.empty())
        return "ok " + std::to_string(icons.size());
    if (icons.empty())
        return "error no tray icon";
    const kx::win32::TrayIcon& icon = icons.front();
    auto notify = [&](UINT mouse) { return kx::win32::NotifyTrayIcon(icon.hwnd, icon.id, mouse); };
    bool ok = false;
    // The && stops at the first notification that fails, so no button-up follows a button-down
    // that was not delivered.
    if (how == "left")
        ok = notify(WM_LBUTTONDOWN) && notify(WM_LBUTTONUP);
    else if (how == "right")
        ok = notify(WM_RBUTTONDOWN) && notify(WM_RBUTTONUP);
    else if (how == "double")
        ok = notify(WM_LBUTTONDOWN) && notify(WM_LBUTTONUP) && notify(WM_LBUTTONDBLCLK);
    else
        return "error tray wants left, right or double";
    return ok ? "ok" : "error the icon went away";
}

// Of `samples` pixels spread over the part of the desktop the X screen
// shows (a screen smaller than the desktop shows its top-left part), how
// many the X window shows otherwise than the composed desktop.
std::string CompareAnswer(int samples)
{
    if (!kx::screen::DisplayOpen() || !kx::screen::RefreshDisplay())
        return "error no display";
    const RECT visible = kx::screen::DisplayVisibleRect();
    const int width = visible.right - visible.left, height = visible.bottom - visible.top;
    if (width <= 0 || height <= 0)
        return "error the X screen shows none of the desktop";
    int differ = 0;
    for (int i = 0; i < samples; ++i) {
        // A fixed spread (a multiplicative hash) so runs compare the same points.
        const unsigned h = static_cast<unsigned>(i + 1) * 2654435761u;
        // The remainder gives the column and the quotient the row. On a 1280 by 720 area at 0 0,
        // the first sample has h = 2654435761, which leads to x = 1201 and y = 177.
        const int x = visible.left + static_cast<int>(h % static_cast<unsigned>(width));
        const int y = visible.top + static_cast<int>((h / static_cast<unsigned>(width)) % static_cast<unsigned>(height));
        DWORD shown = 0;
        // A pixel that cannot be read counts as different. The mask compares the three colour
        // bytes and ignores the top one.
        if (!kx::screen::ReadDisplayPixel(x, y, &shown) ||
            (shown & 0xFFFFFF) != (kx::screen::GetDesktopPixel(x, y) & 0xFFFFFF))
            ++differ;
    }
    return "ok " + std::to_string(differ);
}

}  // namespace

CTestSocket::CTestSocket(std::string path) : m_path(std::move(path))
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = QueryWindowProc;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    m_window = CreateWindowExW(0, kWindowClass, kWindowClass, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminator must fit as well: with Linux's 108-byte sun_path, 107 characters are the
    // longest path accepted.
    if (m_path.size() >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "mornvale: test socket path too long: %s\n", m_path.c_str());
        return;
    }
    // A socket file left by an earlier run would make bind fail, so the path is removed before
    // binding.
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    ::unlink(m_path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 || ::pipe(m_wake) != 0) {
        std::fprintf(stderr, "mornvale: cannot listen on %s: %s\n", m_path.c_str(), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listen = fd;
    m_thread = std::thread([this] { Serve(); });
}

CTestSocket::~CTestSocket()
{
    if (m_thread.joinable()) {
        // Nobody reads this byte from the pipe, so it stays visible to every poll: Converse
        // returns on it, and Serve then sees it too and ends the thread. The descriptors are
        // closed only after the join, while no thread can still be using them.
        const char stop = 0;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
    if (m_listen >= 0)
        ::unlink(m_path.c_str());
    if (m_window != nullptr)
        DestroyWindow(m_window);
    // A window class can be unregistered only once its windows are gone, so this comes last.
    UnregisterClassW(kWindowClass, nullptr);
}

void CTestSocket::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A signal may interrupt the wait. Both revents are still 0 then, so the loop just polls
        // again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                Converse(client);
                ::close(client);
            }
        }
    }
}

// One client at a time, a line in and a line out, until it hangs up or the
// socket is closed.
void CTestSocket::Converse(int client)
{
    std::string buffered;
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        char chunk[512];
        const ssize_t got = ::read(client, chunk, sizeof chunk);
        if (got <= 0)
            return;
        buffered.append(chunk, static_cast<size_t>(got));
        // One read may bring several lines or part of one. After "dialogs\r\nwin" the line
        // "dialogs" is answered and "win" waits for the rest.
        for (size_t end; (end = buffered.find('\n')) != std::string::npos;) {
            std::string line = buffered.substr(0, end);
            buffered.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string answer = Answer(line) + "\n";
            // MSG_NOSIGNAL turns a client that hung up into an error return; otherwise SIGPIPE
            // would end the whole program.
            if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
                return;
        }
        // Complete lines are already gone from the buffer, so this limits a single unfinished
        // line.
        if (buffered.size() > kMaxLine)
            return;
    }
}

std::string CTestSocket::Answer(const std::string& line)
{
    std::istringstream words(line);
    std::string command, argument;
    words >> command;
    // Takes the rest of the line whole, so a screenshot path may contain spaces.
    std::getline(words >> std::ws, argument);
    if (command.empty())
        return "error empty line";
    if (command == "dialogs" || command == "where" || command == "state" || command == "window")
        return AnswerOnWindowsThread(line);
    if (command == "tray")
        return TrayAnswer(argument);
    if (command == "shot")
        return !argument.empty() && kx::screen::WriteDesktopPng(argument.c_str()) ? "ok" : "error cannot write " + argument;
    if (command == "compare")
        return CompareAnswer(argument.empty() ? 256 : std::atoi(argument.c_str()));
    // Has to stand before the input script below, which receives every command not handled by
    // then.
    if (command == "pump" || command == "sleep")
        return "error " + command + " is not for the test socket (wait for a condition)";
    std::string error;
    return kx::win32::RunInputScript(line, &error) ? "ok" : "error " + error;
}

std::string CTestSocket::AnswerOnWindowsThread(const std::string& line)
{
    // Shared between this thread and the window procedure, so whichever finishes last frees it.
    auto query = std::make_shared<Query>();
    query->line = line;
    WPARAM number;
    {
        std::lock_guard guard(g_pendingLock);
        number = g_nextQuery++;
        g_pending[number] = query;
    }
    DWORD_PTR handled = 0;
    const BOOL sent = SendMessageTimeoutW(m_window, kQueryMessage, number, 0, SMTO_BLOCK, kQueryTimeoutMs, &handled);
    {
        std::lock_guard guard(g_pendingLock);
        // Erased on success and on timeout alike, so the map holds only queries still being waited
        // for.
        g_pending.erase(number);
    }
    if (!sent || handled != 1)
        return "error the panel's windows did not answer";
    return query->answer;
}

}  // namespace kx::launcher
