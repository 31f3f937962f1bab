/*
 * Operates the panel as a user would, over a Unix stream socket: each request is one line and is
 * answered by one line. Every command goes through Ask, which keeps bytes beyond the current
 * answer in m_buffered. Connect must succeed first; once Ask loses the connection, further
 * requests yield error texts until Connect is called again. Methods returning bool report failure
 * through Fail, which stores the reason in m_error, except the two window queries, which just
 * answer false.
 */
#include "PanelUser.h"

#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kx::acceptance {

namespace {

// How often a condition is looked at while it is waited for.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// An answer the panel does not give by then means it is stuck.
constexpr int kAnswerTimeoutMs = 15000;

}  // namespace

// The condition is tested before the clock, so it runs at least once even with a zero timeout. The
// timeout does not interrupt a condition that is itself slow, such as one waiting in Ask.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

CPanelUser::~CPanelUser() { Disconnect(); }

void CPanelUser::Disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Leftover bytes would otherwise be read as the first answer on the next connection.
    m_buffered.clear();
}

bool CPanelUser::Connect(const std::string& path, int timeoutMs)
{
    Disconnect();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes.
    if (path.size() >= sizeof address.sun_path)
        return Fail("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool connected = WaitUntil(
        [&] {
            // Each try takes a new socket, since POSIX leaves a socket's state unspecified after a
            // failed connect. Retrying lets the panel start listening after this call begins.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
            return false;
        },
        timeoutMs);
    return connected || Fail("the panel's test socket " + path + " did not answer");
}

std::string CPanelUser::Ask(const std::string& line)
{
    if (m_fd < 0)
        return "error no answer (not connected)";
    const std::string out = line + "\n";
    // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would by default
    // end the test process.
    if (::send(m_fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
        Disconnect();
        return "error no answer (the panel went away)";
    }
    for (;;) {
        // A read may bring part of an answer or more than one, so only text up to the newline is
        // taken and the rest waits for the next call.
        const size_t end = m_buffered.find('\n');
        if (end != std::string::npos) {
            std::string answer = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return answer;
        }
        pollfd fd{m_fd, POLLIN, 0};
        char chunk[1024];
        ssize_t got = 0;
        if (::poll(&fd, 1, kAnswerTimeoutMs) <= 0 || (got = ::read(m_fd, chunk, sizeof chunk)) <= 0) {
            // The connection is dropped on a timeout too: a late answer would otherwise be taken
            // for the reply to the next request, and all later ones would be off by one.
            Disconnect();
            return "error no answer to: " + line;
        }
        m_buffered.append(chunk, static_cast<size_t>(got));
    }
}

bool CPanelUser::Fail(const std::string& error)
{
    m_error = error;
    return false;
}

// Expects "ok" and four integers. On failure rect may already be partly overwritten.
bool CPanelUser::Where(const std::string& dialog, const std::string& control, int rect[4])
{
    const std::string answer = Ask("where " + dialog + " " + control);
    std::istringstream words(answer);
    std::string ok;
    if ((words >> ok) && ok == "ok" && (words >> rect[0] >> rect[1] >> rect[2] >> rect[3]))
        return true;
    return Fail(answer);
}

std::string CPanelUser::State(const std::string& dialog, const std::string& control, const std::string& field)
{
    const std::string answer = Ask("state " + dialog + " " + control);
    if (answer.rfind("ok ", 0) != 0) {
        m_error = answer;
        return {};
    }
    // The leading space makes the match start at a whole field name, so "abled" does not match
    // inside " enabled=1".
    const std::string key = " " + field + "=";
    const size_t at = answer.find(key);
    // An empty result may mean a refused request, an absent field or an empty value; only the
    // refusal sets m_error.
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    // The text is last and may hold spaces.
    const size_t end = field == "text" ? std::string::npos : answer.find(' ', from);
    return answer.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool CPanelUser::WindowVisible(const std::string& dialog)
{
    return Ask("window " + dialog).rfind("ok visible=1", 0) == 0;
}

bool CPanelUser::WindowLocked(const std::string& dialog)
{
    return Ask("window " + dialog).find(" locked=1") != std::string::npos;
}

int CPanelUser::TrayIcons()
{
    const std::string answer = Ask("tray");
    // -1 keeps a failed request apart from a tray with no icons.
    return answer.rfind("ok ", 0) == 0 ? std::atoi(answer.c_str() + 3) : -1;
}

bool CPanelUser::Click(const std::string& dialog, const std::string& control, const char* button, int timeoutMs)
{
    // A person waits for an animation that holds the window's input to end.
    int r[4] = {};
    // Each try asks for the rectangle again, so a control that moves while the window is locked is
    // clicked where it was last found.
    if (!WaitUntil([&] { return Where(dialog, control, r) && !WindowLocked(dialog); }, timeoutMs)) {
        const std::string why = m_error;
        return Fail(why + " (shown: " + Ask("dialogs").substr(3) + ")");
    }
    // The centre of the rectangle: 100 200 180 230 gives "move 140 215". The move must come first,
    // as the click line names only a button and no position.
    const int x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
    for (const std::string& line : {"move " + std::to_string(x) + " " + std::to_string(y), std::string("click ") + button}) {
        const std::string answer = Ask(line);
        if (answer != "ok")
            return Fail(line + ": " + answer);
    }
    return true;
}

bool CPanelUser::Type(const std::string& text)
{
    const std::string answer = Ask("text " + text);
    return answer == "ok" || Fail(answer);
}

bool CPanelUser::Key(const std::string& key)
{
    const std::string answer = Ask("key " + key);
    return answer == "ok" || Fail(answer);
}

bool CPanelUser::Shot(const std::string& path)
{
    const std::string answer = Ask("shot " + path);
    return answer == "ok" || Fail(answer);
}

}  // namespace kx::acceptance
