/*
 * Accepts clients on a local socket, gives each a thread and answers its frames. Run polls the
 * listening socket and the stop pipe; SessionMain cuts the byte stream into frames, and Dispatch
 * finds the handler and sends its reply. Notices to other clients go through SendEvent.
 * m_sessionsLock guards the session list and m_deviceLock the PC with its directory refreshes;
 * SendEvent and RefreshPort let go of them before they send. Listen must succeed before Run.
 */
#include "SimService.h"

#include "nt/sim.h"
#include "simlink/Records.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::sim {

using simlink::MessageKind;

const SimService::HandlerRow SimService::kHandlers[] = {
    {MessageKind::Hello, &SimService::OnHello},
    {MessageKind::EndpointList, &SimService::OnEndpointList},
    {MessageKind::KsProperty, &SimService::OnKsProperty},
    {MessageKind::EndpointLock, &SimService::OnEndpointLock},
    {MessageKind::EndpointUnlock, &SimService::OnEndpointUnlock},
    {MessageKind::StoreGet, &SimService::OnStoreGet},
    {MessageKind::StoreSet, &SimService::OnStoreSet},
    {MessageKind::DefaultGet, &SimService::OnDefaultGet},
    {MessageKind::DefaultSet, &SimService::OnDefaultSet},
    {MessageKind::TestSoundPlay, &SimService::OnTestSoundPlay},
    {MessageKind::TestSoundStop, &SimService::OnTestSoundStop},
    {MessageKind::ListenStart, &SimService::OnListenStart},
    {MessageKind::ListenStop, &SimService::OnListenStop},
    {MessageKind::AsioPanel, &SimService::OnAsioPanel},
    {MessageKind::HidStart, &SimService::OnHidStart},
    {MessageKind::HidState, &SimService::OnHidState},
    {MessageKind::Plug, &SimService::OnPlug},
    {MessageKind::Unplug, &SimService::OnUnplug},
    {MessageKind::Jack, &SimService::OnJack},
    {MessageKind::Button, &SimService::OnButton},
    {MessageKind::WireRecord, &SimService::OnWireRecord},
    {MessageKind::PlayWav, &SimService::OnPlayWav},
    {MessageKind::ServerStatus, &SimService::OnServerStatus},
};

SimService::SimService(ServedPc& pc, EndpointStore& store, EndpointDirectory& directory)
    : m_pc(pc), m_store(store), m_directory(directory),
      m_testSound([this](const simlink::DeviceKey& key) { SendEvent(key, simlink::kEventTestSoundEnded, 0); })
{
    // Non-blocking, so that RequestStop cannot hang in a signal handler when the pipe is full; one
    // unread byte is enough to stop Run.
    if (pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_stopPipe[0] = m_stopPipe[1] = -1;
}

SimService::~SimService()
{
    // Sessions end first, so that no handler is still running when the sounds and routes are
    // stopped.
    ReapSessions(true);
    m_testSound.Stop();
    m_listen.StopAll();
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(m_path.c_str());
    }
    for (int fd : m_stopPipe)
        if (fd >= 0)
            close(fd);
}

void SimService::Enumerate()
{
    std::lock_guard guard(m_deviceLock);
    // The changes that Refresh returns are dropped here, which keeps the first listing free of
    // events.
    for (size_t port = 0; port < m_pc.Count(); ++port)
        m_directory.Refresh(port, m_pc.At(port));
}

bool SimService::Listen(const std::string& path, std::string* error)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path of exactly its size is refused too.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *error = "the socket path '" + path + "' is too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A socket file nobody answers on is left over from a service that
    // ended without cleaning up.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        close(probe);
        *error = "a service already answers on " + path;
        return false;
    }
    if (probe >= 0)
        close(probe);
    unlink(path.c_str());
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Only the owner may connect: the socket is made 0600 from the start.
    const mode_t old = umask(0177);
    // bind creates the file with 0777 less the mask: 0777 & ~0177 = 0600. The mask belongs to the
    // whole process, so the old one is put back at once.
    const int bound = bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    umask(old);
    if (bound != 0 || listen(m_listenFd, 16) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    chmod(path.c_str(), 0600);
    m_path = path;
    return true;
}

// Calls only write, which a signal handler may do. Run does not read the byte, so the request
// stays in force: a Run started later ends on its first pass.
void SimService::RequestStop()
{
    const char byte = 1;
    if (m_stopPipe[1] >= 0) {
        ssize_t ignored = write(m_stopPipe[1], &byte, 1);
        (void)ignored;
    }
}

void SimService::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // The limit of 1000 ms lets finished sessions be reaped even when no client connects. An
        // interrupted poll leaves revents at 0 and the loop goes round again.
        const int ready = poll(fds, 2, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        ReapSessions(false);
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto session = std::make_shared<ServiceSession>(fd);
        // Shared by the thread and its list entry: entries move when the vector grows or shrinks,
        // so the thread could not point into one.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard guard(m_sessionsLock);
        m_sessions.push_back({session, std::thread([this, session, done] {
                                  SessionMain(session);
                                  *done = true;
                              }),
                              done});
    }
    ReapSessions(true);
    m_testSound.Stop();
    m_listen.StopAll();
}

// Entries leave the list under the lock but are joined after its release: a session thread inside
// SendEvent waits for the same lock, and joining it with the lock held would never end. With all
// set, Shut first wakes the threads from recv.
void SimService::ReapSessions(bool all)
{
    std::vector<SessionEntry> finished;
    {
        std::lock_guard guard(m_sessionsLock);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (all)
                it->session->Shut();
            if (all || *it->done) {
                finished.push_back(std::move(*it));
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (SessionEntry& e : finished)
        e.thread.join();
}

void SimService::SessionMain(std::shared_ptr<ServiceSession> session)
{
    NtSimRegisterThread("service session");
    simlink::FrameReader reader;
    uint8_t buffer[16384];
    bool open = true;
    while (open) {
        const ssize_t got = recv(session->Fd(), buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reader.Append(buffer, static_cast<size_t>(got));
        simlink::Frame frame;
        simlink::FrameReader::Result result;
        // One recv can bring several frames or part of one. Whole frames are handled here; the
        // rest waits in the reader for the next recv.
        while (open && (result = reader.Next(&frame)) == simlink::FrameReader::Result::Frame)
            open = Dispatch(*session, frame);
        if (result == simlink::FrameReader::Result::Bad)
            open = false;
    }
    session->Shut();
    // Without this, an endpoint held by a client that has gone would stay held.
    m_locks.ReleaseAll(session.get());
    NtSimUnregisterThread();
}

bool SimService::Dispatch(ServiceSession& session, const simlink::Frame& frame)
{
    if (frame.kind & simlink::kReplyFlag)
        return false;  // clients send no replies
    if (!session.greeted && frame.kind != static_cast<uint32_t>(MessageKind::Hello))
        return false;
    for (const HandlerRow& row : kHandlers) {
        if (static_cast<uint32_t>(row.kind) != frame.kind)
            continue;
        simlink::PayloadReader in(frame.payload);
        simlink::PayloadWriter out;
        uint32_t result = simlink::kResultOk;
        // Bytes left over after the handler's fields also count as malformed. The handler has run
        // by then; its reply is withheld and the connection closed.
        if (!(this->*row.handler)(session, in, &result, out) || !in.Done())
            return false;
        simlink::PayloadWriter reply;
        // The handler's payload follows only an ok result, so a refusal is answered with these 4
        // bytes alone.
        reply.U32(result);
        if (result == simlink::kResultOk)
            reply.Bytes(out.Data().data(), out.Data().size());
        return session.Reply(frame.kind, frame.id, reply.Data());
    }
    return false;  // an unknown kind
}

// The targets are copied under the lock and served outside it, since a slow client can keep Notify
// waiting. The shared pointers keep a session alive if it is reaped meanwhile.
void SimService::SendEvent(const simlink::DeviceKey& key, uint32_t type, uint32_t kind, const ServiceSession* except)
{
    simlink::PayloadWriter out;
    simlink::EncodeDeviceKey(out, key);
    out.U32(type).U32(kind);
    std::vector<std::shared_ptr<ServiceSession>> targets;
    {
        std::lock_guard guard(m_sessionsLock);
        for (const SessionEntry& e : m_sessions)
            if (e.session.get() != except && e.session->wantsEvents && !*e.done)
                targets.push_back(e.session);
    }
    for (const auto& s : targets)
        s->Notify(MessageKind::Event, out.Data());
}

void SimService::Publish(const std::vector<EndpointChange>& changes)
{
    for (const EndpointChange& c : changes)
        SendEvent(c.key, simlink::kEventDevice, c.kind);
}

void SimService::RefreshPort(size_t port)
{
    std::vector<EndpointChange> changes;
    {
        std::lock_guard guard(m_deviceLock);
        changes = m_directory.Refresh(port, m_pc.At(port));
    }
    // Done after the device lock is released, so a slow client does not hold up another refresh.
    Publish(changes);
}

// On false, result already holds the answer. The handlers then return true, so the client is told
// and the connection stays open.
bool SimService::ActiveEndpoint(uint32_t id, ServedEndpoint* endpoint, uint32_t* result)
{
    if (!m_directory.Find(id, endpoint)) {
        *result = simlink::kResultNotFound;
        return false;
    }
    if (endpoint->record.key.state != static_cast<int32_t>(simlink::kStateActive)) {
        *result = simlink::kResultNotActive;
        return false;
    }
    return true;
}

}  // namespace kx::sim
