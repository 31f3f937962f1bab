// A client's connection to the simulated PC's service. Requests may come
// from any thread; each waits for its own reply. A reader thread receives
// the frames: replies go to their waiters, notices (events, button
// reports) to the notice handler, which runs on the reader thread and must
// not make requests (hand the notice to a NoticeDispatcher instead).
// A lost server fails the waiting requests with kResultNoServer; the next
// request connects again and says Hello again.
#pragma once

#include "simlink/FrameReader.h"
#include "simlink/Wire.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kx::simlink {

class ClientConnection {
public:
    using NoticeHandler = std::function<void(const Frame&)>;

    ClientConnection(ClientRole role, bool events, NoticeHandler handler = nullptr);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Connects (when not connected) and says Hello; false when no server answers.
    bool Connect();
    void Close();

    // Sends a request and waits up to timeoutMs for its reply. Returns the
    // reply's result word and puts the rest of its payload in `reply`;
    // kResultNoServer when there is no server or no reply came.
    uint32_t Request(MessageKind kind, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply = nullptr,
                     uint32_t timeoutMs = 15000);

private:
    struct Waiter {
        bool done = false;
        std::vector<uint8_t> payload;
    };

    bool ConnectLocked(std::unique_lock<std::mutex>& lock);
    bool SendFrame(int fd, uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload);
    void ReaderMain(int fd, uint64_t generation);
    void FailWaitersLocked();

    const ClientRole m_role;
    const bool m_events;
    const NoticeHandler m_handler;

    std::mutex m_lock;  // everything below
    std::condition_variable m_replied;
    int m_fd = -1;
    uint64_t m_generation = 0;
    uint32_t m_nextId = 1;
    std::map<uint32_t, Waiter*> m_waiters;
    std::thread m_reader;
    std::mutex m_sendLock;  // one frame at a time on the socket
};

// Runs a handler for queued items on a thread of its own, in order.
// Stop ends the thread after the item in hand (joining it, unless called
// from that thread); nothing runs after Stop returns.
class NoticeDispatcher {
public:
    using Handler = std::function<void(const Frame&)>;

    explicit NoticeDispatcher(Handler handler);
    ~NoticeDispatcher();
    void Post(const Frame& frame);
    void Stop();

private:
    void Main();

    Handler m_handler;
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Frame> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kx::simlink
