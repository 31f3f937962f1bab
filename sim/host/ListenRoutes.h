// "Listen to this device": what a capture endpoint records is played on a
// render endpoint, for as long as the route runs. A route is two threads:
// one reads the capture pin in 20 ms pieces into a queue, the other writes
// the queue into the render pin (silence when the queue runs dry). One
// route per capture endpoint; starting it again restarts it.
#pragma once

#include "EndpointDirectory.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace kx::sim {

class ListenRoutes {
public:
    ListenRoutes();
    ~ListenRoutes();

    // A kResult* code: kResultInvalidArgument when `capture` is not a
    // capture endpoint or `render` not a render one; kResultFailed when a
    // pin cannot be made.
    uint32_t Start(const ServedEndpoint& capture, const ServedEndpoint& render);
    // kResultNotFound when no route runs from the endpoint.
    uint32_t Stop(uint32_t captureId);
    void StopAll();
    bool Running(uint32_t captureId);

private:
    struct Route;
    std::mutex m_lock;
    std::map<uint32_t, std::unique_ptr<Route>> m_routes;
};

}  // namespace kx::sim
