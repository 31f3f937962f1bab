// The speaker test's sound: a WAV file (at most 8 MiB, PCM) played on one
// channel of a render endpoint, the other channels silent, on a thread of
// its own. When it ends, played out or stopped, `ended` runs with the
// endpoint's key (the service sends event 8). One sound at a time: a new
// one stops the one before.
#pragma once

#include "EndpointDirectory.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kx::sim {

class TestSoundPlayer {
public:
    static constexpr uint64_t kMaxFileBytes = 8u << 20;

    explicit TestSoundPlayer(std::function<void(const simlink::DeviceKey&)> ended);
    ~TestSoundPlayer();
    TestSoundPlayer(const TestSoundPlayer&) = delete;
    TestSoundPlayer& operator=(const TestSoundPlayer&) = delete;

    // A kResult* code: kResultInvalidArgument for a file that is missing,
    // too big or not PCM, or a mask that is not one channel of the
    // endpoint; kResultFailed when the driver refuses the stream.
    uint32_t Play(const ServedEndpoint& endpoint, uint32_t channelMask, const std::string& path);
    // Stops the sound (its end still reported) and waits for its thread.
    void Stop();

private:
    struct Playing;
    static void Run(Playing* playing);

    std::function<void(const simlink::DeviceKey&)> m_ended;
    std::mutex m_lock;
    std::unique_ptr<Playing> m_playing;
};

}  // namespace kx::sim
