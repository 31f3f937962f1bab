// Per-endpoint exclusion between clients: a read selector and the read
// that follows it, or a read-modify-write, run under one hold, so no
// client sees another's selection. A request of a client enters for its
// own length; EndpointLock holds the endpoint for the client until
// EndpointUnlock or until the client goes. A hold older than kMaxHoldMs
// gives way to a waiting client (a client that hangs holds no one up).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace kx::sim {

class EndpointLocks {
public:
    static constexpr int kMaxHoldMs = 2000;

    void Enter(uint32_t endpoint, const void* client);
    void Leave(uint32_t endpoint, const void* client);
    void Hold(uint32_t endpoint, const void* client);
    void Release(uint32_t endpoint, const void* client);
    void ReleaseAll(const void* client);

private:
    struct State {
        const void* owner = nullptr;
        bool held = false;
        int inUse = 0;
        std::chrono::steady_clock::time_point since;
    };
    void Acquire(std::unique_lock<std::mutex>& lock, State& state, const void* client);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<uint32_t, State> m_states;
};

}  // namespace kx::sim
