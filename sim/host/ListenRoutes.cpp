/*
 * Plays a capture endpoint through a render endpoint while a route between them runs. Each route
 * has two threads: one captures 20 ms pieces into a queue, the other takes them out and renders
 * them, with silence when none has come. Routes are kept by capture id, one per capture endpoint.
 * A route must be stopped and both its threads joined before it is destroyed.
 */
#include "ListenRoutes.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "nt/sim.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace kx::sim {

namespace {

constexpr ULONG kPieceMs = 20;
// The queue is cut back to this much when the render side falls behind.
constexpr size_t kMaxQueuedPieces = 10;

}  // namespace

struct ListenRoutes::Route {
    // Pins are declared after their filters, so they are destroyed before them.
    kx::ksclient::KsFilter captureFilter, renderFilter;
    kx::ksclient::KsPin capturePin, renderPin;
    ULONG pieceBytes = 0;
    // Shared by both threads and also handed to the pin calls as their cancel flag, so setting it
    // reaches a thread inside a call as well as one between pieces.
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable queued;
    std::deque<std::vector<BYTE>> pieces;
    std::thread reader, writer;

    void Read()
    {
        NtSimRegisterThread("listen capture");
        kx::ksclient::StreamOptions options;
        options.cancel = &stop;
        options.packetMs = kPieceMs;
        std::vector<BYTE> piece(pieceBytes);
        for (bool first = true; !stop; first = false) {
            options.run = first;
            if (!NT_SUCCESS(capturePin.Capture(piece.data(), piece.size(), options)))
                break;
            // The lock covers the queue alone; the capture call above runs without it, so a slow
            // device doesn't hold up the writer.
            std::lock_guard guard(lock);
            pieces.push_back(piece);
            // The oldest pieces go first. Ten pieces of 20 ms bound the queued delay at 200 ms, at
            // the price of a skip in the sound.
            while (pieces.size() > kMaxQueuedPieces)
                pieces.pop_front();
            queued.notify_one();
        }
        // Whichever thread ends first, by request or by a failed call, takes the other with it.
        stop = true;
        queued.notify_all();
        NtSimUnregisterThread();
    }

    void Write()
    {
        NtSimRegisterThread("listen render");
        kx::ksclient::StreamOptions options;
        options.cancel = &stop;
        options.packetMs = kPieceMs;
        options.drain = false;
        for (bool first = true; !stop; first = false) {
            std::vector<BYTE> piece;
            {
                std::unique_lock guard(lock);
                // The timeout keeps render fed when capture is late, and also limits a missed stop
                // notification to one 20 ms wait, since stop is set without the lock.
                queued.wait_for(guard, std::chrono::milliseconds(kPieceMs), [&] { return stop || !pieces.empty(); });
                if (stop)
                    break;
                if (pieces.empty()) {
                    // Zeros are silence for the signed PCM that a 16-bit route carries.
                    piece.assign(pieceBytes, 0);
                } else {
                    piece = std::move(pieces.front());
                    pieces.pop_front();
                }
            }
            options.run = first;
            if (!NT_SUCCESS(renderPin.Render(piece.data(), piece.size(), options)))
                break;
        }
        stop = true;
        queued.notify_all();
        NtSimUnregisterThread();
    }
};

ListenRoutes::ListenRoutes() = default;

ListenRoutes::~ListenRoutes() { StopAll(); }

uint32_t ListenRoutes::Start(const ServedEndpoint& capture, const ServedEndpoint& render)
{
    if (capture.record.key.flow != 1 || render.record.key.flow != 0)
        return simlink::kResultInvalidArgument;
    // An earlier route of this capture endpoint ends here, even if the new one then fails to
    // start. Not finding one is fine, so the result is ignored.
    Stop(static_cast<uint32_t>(capture.record.key.id));
    auto route = std::make_unique<Route>();
    if (!NT_SUCCESS(route->captureFilter.Open(capture.waveLink)) ||
        !NT_SUCCESS(route->renderFilter.Open(render.waveLink)))
        return simlink::kResultFailed;
    // The capture pin's own range: its largest channel count at 48 kHz
    // (or the nearest rate it has), 16 bits.
    kx::ksclient::PinInfo info;
    if (!NT_SUCCESS(route->captureFilter.GetPin(0, &info)) || info.dataRanges.empty() ||
        info.dataRanges[0].size() < sizeof(KSDATARANGE_AUDIO))
        return simlink::kResultFailed;
    KSDATARANGE_AUDIO range = {};
    std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
    ULONG rate = 48000;
    // The rate is clamped into the pin's range: a device that tops out at 16000 Hz gets 16000.
    if (rate > range.MaximumSampleFrequency)
        rate = range.MaximumSampleFrequency;
    if (rate < range.MinimumSampleFrequency)
        rate = range.MinimumSampleFrequency;
    const WORD channels = static_cast<WORD>(range.MaximumChannels ? range.MaximumChannels : 1);
    // Without 16 bits in its range, the pin gets its smallest width rounded up to whole bytes, so
    // 20 becomes 24.
    const WORD bits = range.MinimumBitsPerSample <= 16 && range.MaximumBitsPerSample >= 16
                          ? 16
                          : static_cast<WORD>((range.MinimumBitsPerSample + 7) / 8 * 8);
    KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(rate, channels, bits, bits);
    // Both pins get the same format because pieces pass from one to the other unconverted; a
    // render pin that refuses it fails the start.
    if (!NT_SUCCESS(route->captureFilter.CreatePin(0, &format.DataFormat, &route->capturePin)) ||
        !NT_SUCCESS(route->renderFilter.CreatePin(0, &format.DataFormat, &route->renderPin)))
        return simlink::kResultFailed;
    // Whole frames are worked out before the frame size is applied: 48000 Hz, 2 channels and 16
    // bits give 960 frames, 3840 bytes. This must be set before the threads start, as both size
    // their buffers by it.
    route->pieceBytes = rate * kPieceMs / 1000 * channels * (bits / 8);
    // The threads hold the plain pointer, which stays good when ownership moves into the map.
    Route* r = route.get();
    r->reader = std::thread([r] { r->Read(); });
    r->writer = std::thread([r] { r->Write(); });
    std::lock_guard guard(m_lock);
    m_routes[static_cast<uint32_t>(capture.record.key.id)] = std::move(route);
    return simlink::kResultOk;
}

uint32_t ListenRoutes::Stop(uint32_t captureId)
{
    std::unique_ptr<Route> route;
    {
        std::lock_guard guard(m_lock);
        auto r = m_routes.find(captureId);
        if (r == m_routes.end())
            return simlink::kResultNotFound;
        // Taken out of the map under the lock but joined after it is released, so waiting for the
        // threads doesn't block calls about other routes.
        route = std::move(r->second);
        m_routes.erase(r);
    }
    route->stop = true;
    route->queued.notify_all();
    // Joining is needed even for a route that ended by itself, since its threads are finished but
    // still joinable.
    route->reader.join();
    route->writer.join();
    return simlink::kResultOk;
}

void ListenRoutes::StopAll()
{
    // The ids are copied first because Stop takes the same lock and erases from the map being
    // walked.
    std::vector<uint32_t> ids;
    {
        std::lock_guard guard(m_lock);
        for (auto& [id, route] : m_routes)
            ids.push_back(id);
    }
    for (uint32_t id : ids)
        Stop(id);
}

bool ListenRoutes::Running(uint32_t captureId)
{
    std::lock_guard guard(m_lock);
    auto r = m_routes.find(captureId);
    // A route whose threads gave up stays in the map until it is stopped, so its presence alone
    // doesn't mean it runs.
    return r != m_routes.end() && !r->second->stop;
}

}  // namespace kx::sim
