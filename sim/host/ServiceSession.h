// One client connection of the service: its socket, what it said in its
// Hello, and the serialised sending of replies and notices. The service's
// thread for the connection reads its frames (SimService).
#pragma once

#include "simlink/Wire.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kx::sim {

class ServiceSession {
public:
    explicit ServiceSession(int fd) : m_fd(fd) {}
    ~ServiceSession();
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    int Fd() const { return m_fd; }
    // A reply: waits until the socket takes it.
    bool Reply(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload);
    // A notice: dropped when the client does not keep up.
    void Notify(simlink::MessageKind kind, const std::vector<uint8_t>& payload);
    // Ends the connection; the reading thread then returns.
    void Shut();

    // Set once by Hello.
    std::atomic<bool> greeted{false};
    std::atomic<bool> wantsEvents{false};
    std::atomic<uint32_t> role{0};
    // The headset a HID client started on (HidStart), as port + 1; 0: none.
    std::atomic<uint32_t> hidPort{0};

private:
    bool Send(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload, bool wait);

    const int m_fd;
    std::mutex m_sendLock;
};

}  // namespace kx::sim
