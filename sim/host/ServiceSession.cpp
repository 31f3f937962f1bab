/*
 * Sends frames to one client over its stream socket. Reply and Notify both end in Send, which
 * encodes the frame and writes it under one lock, so frames from different threads do not mix on
 * the stream. A send that fails for good shuts the socket down, which also ends the thread reading
 * from it.
 */
#include "ServiceSession.h"

#include "simlink/FrameReader.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::sim {

namespace {

// A notice that cannot be written within this time is dropped.
constexpr int kNoticeWaitMs = 200;

}  // namespace

ServiceSession::~ServiceSession()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool ServiceSession::Reply(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload)
{
    return Send(kind | simlink::kReplyFlag, id, payload, true);
}

void ServiceSession::Notify(simlink::MessageKind kind, const std::vector<uint8_t>& payload)
{
    Send(static_cast<uint32_t>(kind), 0, payload, false);
}

// The descriptor stays open until the destructor, so its number cannot be reused while another
// thread is still sending on it.
void ServiceSession::Shut() { shutdown(m_fd, SHUT_RDWR); }

bool ServiceSession::Send(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload, bool wait)
{
    std::vector<uint8_t> bytes;
    if (!simlink::EncodeFrame(kind, id, payload, &bytes))
        return false;
    std::lock_guard guard(m_sendLock);
    const uint8_t* data = bytes.data();
    size_t left = bytes.size();
    bool started = false;
    while (left) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would end the process.
        const ssize_t sent = send(m_fd, data, left, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
        if (sent > 0) {
            data += sent;
            left -= static_cast<size_t>(sent);
            started = true;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A notice half sent must be finished, or the stream breaks.
            pollfd p = {m_fd, POLLOUT, 0};
            if (poll(&p, 1, started ? -1 : kNoticeWaitMs) > 0)
                continue;
            if (!started)
                return false;
        }
        Shut();
        return false;
    }
    return true;
}

}  // namespace kx::sim
