/*
 * Gives an endpoint to one client at a time. Enter and Hold wait in Acquire until the client owns
 * the endpoint; Leave, Release and ReleaseAll give up their part and wake the waiters, which then
 * check again. Ownership lasts while a hold is set or a request is inside. One mutex and one
 * condition variable serve all endpoints.
 */
#include "EndpointLocks.h"

namespace kx::sim {

// The caller has m_lock locked through lock, and the waits release it meanwhile. The reference s
// stays valid because map entries do not move and none is erased.
void EndpointLocks::Acquire(std::unique_lock<std::mutex>& lock, State& s, const void* client)
{
    for (;;) {
        if (s.owner == nullptr || s.owner == client)
            break;
        const auto now = std::chrono::steady_clock::now();
        const auto expiry = s.since + std::chrono::milliseconds(kMaxHoldMs);
        if (s.held && s.inUse == 0 && now >= expiry) {
            s.held = false;  // an abandoned hold
            break;
        }
        // Only a hold with no request inside can expire, so only then is there a time to wake at.
        if (s.held && s.inUse == 0)
            m_changed.wait_until(lock, expiry);
        else
            m_changed.wait(lock);
    }
    s.owner = client;
}

void EndpointLocks::Enter(uint32_t endpoint, const void* client)
{
    std::unique_lock lock(m_lock);
    State& s = m_states[endpoint];
    Acquire(lock, s, client);
    ++s.inUse;
}

void EndpointLocks::Leave(uint32_t endpoint, const void* client)
{
    std::lock_guard guard(m_lock);
    State& s = m_states[endpoint];
    if (s.owner != client)
        return;
    if (s.inUse > 0)
        --s.inUse;
    if (!s.held && s.inUse == 0)
        s.owner = nullptr;
    // Waiters are woken even when the hold stays: once inUse is 0 they must go from the untimed
    // wait to the timed one.
    m_changed.notify_all();
}

void EndpointLocks::Hold(uint32_t endpoint, const void* client)
{
    std::unique_lock lock(m_lock);
    State& s = m_states[endpoint];
    Acquire(lock, s, client);
    s.held = true;
    s.since = std::chrono::steady_clock::now();
}

void EndpointLocks::Release(uint32_t endpoint, const void* client)
{
    std::lock_guard guard(m_lock);
    State& s = m_states[endpoint];
    if (s.owner != client)
        return;
    s.held = false;
    if (s.inUse == 0)
        s.owner = nullptr;
    m_changed.notify_all();
}

void EndpointLocks::ReleaseAll(const void* client)
{
    std::lock_guard guard(m_lock);
    for (auto& [endpoint, s] : m_states)
        if (s.owner == client) {
            s.held = false;
            s.inUse = 0;
            s.owner = nullptr;
        }
    m_changed.notify_all();
}

}  // namespace kx::sim
