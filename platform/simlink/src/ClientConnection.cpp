/*
 * Carries requests over one local stream socket and matches replies that may come back in any
 * order. A request registers a waiter under its id, sends its frame and sleeps; the reader thread
 * splits incoming bytes into frames, fills the waiter with that id and wakes the sleepers, or
 * passes a notice to the handler. m_lock guards the connection state and the waiters, and is
 * released while sending, waiting and joining. The dispatcher at the end is a separate queue and
 * thread, where a notice can be handled without holding up the reader.
 */
#include "simlink/ClientConnection.h"

#include "simlink/Payload.h"
#include "simlink/SocketPath.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::simlink {

namespace {

// The Hello exchange must come back quickly or the peer is no server.
constexpr uint32_t kHelloTimeoutMs = 5000;

int ConnectSocket()
{
    const std::string path = ServiceSocketPath();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused rather
    // than cut short.
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const uint8_t* data, size_t size)
{
    while (size) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

uint32_t ResultOf(const std::vector<uint8_t>& payload, std::vector<uint8_t>* rest)
{
    PayloadReader in(payload);
    uint32_t result = kResultNoServer;
    if (!in.U32(&result))
        return kResultNoServer;
    // The U32 read above proved that four bytes are there, so skipping the result word stays in
    // range.
    if (rest)
        rest->assign(payload.begin() + 4, payload.end());
    return result;
}

}  // namespace

ClientConnection::ClientConnection(ClientRole role, bool events, NoticeHandler handler)
    : m_role(role), m_events(events), m_handler(std::move(handler))
{
}

ClientConnection::~ClientConnection() { Close(); }

bool ClientConnection::Connect()
{
    std::unique_lock lock(m_lock);
    return ConnectLocked(lock);
}

bool ClientConnection::ConnectLocked(std::unique_lock<std::mutex>& lock)
{
    if (m_fd >= 0)
        return true;
    if (m_reader.joinable()) {
        // The previous reader has ended (its socket is gone).
        std::thread old = std::move(m_reader);
        // The old reader takes m_lock on its way out, so joining it with the lock held would
        // deadlock. Another thread may connect meanwhile, which is why m_fd is checked again.
        lock.unlock();
        old.join();
        lock.lock();
        if (m_fd >= 0)
            return true;
    }
    const int fd = ConnectSocket();
    if (fd < 0)
        return false;
    m_fd = fd;
    // Descriptor numbers get reused, so the generation is what tells a reader whether the current
    // connection is still its own.
    const uint64_t generation = ++m_generation;
    m_reader = std::thread([this, fd, generation] { ReaderMain(fd, generation); });
    // Hello, answered before any other request of this connection.
    PayloadWriter hello;
    hello.U32(kProtocolVersion).U32(static_cast<uint32_t>(m_role)).U32(m_events ? 1 : 0);
    const uint32_t id = m_nextId++;
    Waiter waiter;
    m_waiters[id] = &waiter;
    lock.unlock();
    const bool sent = SendFrame(fd, static_cast<uint32_t>(MessageKind::Hello), id, hello.Data());
    lock.lock();
    if (sent)
        m_replied.wait_for(lock, std::chrono::milliseconds(kHelloTimeoutMs), [&] { return waiter.done; });
    m_waiters.erase(id);
    if (!waiter.done || ResultOf(waiter.payload, nullptr) != kResultOk) {
        // Not a server of ours: the reader ends and closes the socket.
        if (m_fd == fd && m_generation == generation) {
            shutdown(fd, SHUT_RDWR);
            m_fd = -1;
            // With the generation moved on, the ending reader only closes its socket and leaves a
            // later connection's m_fd and waiters alone.
            ++m_generation;
        }
        return false;
    }
    return m_fd == fd;
}

bool ClientConnection::SendFrame(int fd, uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    if (!EncodeFrame(kind, id, payload, &bytes))
        return false;
    std::lock_guard guard(m_sendLock);
    return SendAll(fd, bytes.data(), bytes.size());
}

uint32_t ClientConnection::Request(MessageKind kind, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply,
                                   uint32_t timeoutMs)
{
    std::unique_lock lock(m_lock);
    if (!ConnectLocked(lock))
        return kResultNoServer;
    const int fd = m_fd;
    const uint32_t id = m_nextId++;
    Waiter waiter;
    // Registered before the frame is sent, since the reply could otherwise arrive before there is
    // a waiter to receive it.
    m_waiters[id] = &waiter;
    lock.unlock();
    const bool sent = SendFrame(fd, static_cast<uint32_t>(kind), id, payload);
    lock.lock();
    if (sent)
        m_replied.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return waiter.done; });
    // The waiter lives on this stack, so its pointer must leave the map before returning. A reply
    // that comes after the timeout then finds no waiter and is dropped.
    m_waiters.erase(id);
    if (!waiter.done)
        return kResultNoServer;
    return ResultOf(waiter.payload, reply);
}

void ClientConnection::ReaderMain(int fd, uint64_t generation)
{
    FrameReader reader;
    uint8_t buffer[16384];
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reader.Append(buffer, static_cast<size_t>(got));
        Frame frame;
        FrameReader::Result result;
        while ((result = reader.Next(&frame)) == FrameReader::Result::Frame) {
            if (frame.kind & kReplyFlag) {
                std::lock_guard guard(m_lock);
                auto w = m_waiters.find(frame.id);
                if (w != m_waiters.end()) {
                    // Filled under m_lock, the lock Request holds when it erases its waiter, so a
                    // waiter found here still exists.
                    w->second->payload = std::move(frame.payload);
                    w->second->done = true;
                    m_replied.notify_all();
                }
            } else if (m_handler) {
                // Called without m_lock, but on the reader thread: until the handler returns,
                // replies behind this notice are not read.
                m_handler(frame);
            }
        }
        if (result == FrameReader::Result::Bad)
            break;
    }
    std::lock_guard guard(m_lock);
    // Closing and clearing m_fd in one locked section keeps Close from shutting down a number that
    // has since been given to another file.
    close(fd);  // the reader owns its socket
    if (m_generation == generation && m_fd == fd) {
        m_fd = -1;
        FailWaitersLocked();
    }
}

void ClientConnection::FailWaitersLocked()
{
    // A waiter without a payload reads as kResultNoServer.
    for (auto& [id, waiter] : m_waiters)
        waiter->done = true;
    m_replied.notify_all();
}

void ClientConnection::Close()
{
    std::thread reader;
    {
        std::lock_guard guard(m_lock);
        if (m_fd >= 0) {
            // Shutdown makes the reader's blocked recv return; the reader then closes the socket,
            // clears m_fd and fails the waiters.
            shutdown(m_fd, SHUT_RDWR);
        }
        reader = std::move(m_reader);
    }
    // Joined after m_lock is released, because the ending reader needs it. A thread cannot join
    // itself, so a call from the notice handler detaches instead.
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id())
        reader.join();
    else if (reader.joinable())
        reader.detach();
}

// m_thread is the last member declared, so the lock, queue and flag are constructed before Main
// uses them.
NoticeDispatcher::NoticeDispatcher(Handler handler) : m_handler(std::move(handler)), m_thread([this] { Main(); }) {}

NoticeDispatcher::~NoticeDispatcher() { Stop(); }

void NoticeDispatcher::Post(const Frame& frame)
{
    std::lock_guard guard(m_lock);
    if (m_stopping)
        return;
    m_queue.push_back(frame);
    m_ready.notify_one();
}

void NoticeDispatcher::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        // Items still queued are discarded, not handled; Post ignores new ones from here on.
        m_queue.clear();
        m_ready.notify_all();
    }
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void NoticeDispatcher::Main()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_ready.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        Frame frame = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while the handler runs, so Post does not wait for it and the handler may itself
        // call Post or Stop.
        lock.unlock();
        m_handler(frame);
        lock.lock();
    }
}

}  // namespace kx::simlink
