// `kelvanex-sim serve`'s service: the local stream socket (mode 0600) at
// simlink::ServiceSocketPath(), a thread per client connection, and the
// requests of simlink/Wire.h carried out on the served PC. Notices: device
// events to the clients that asked for them, button reports to the HID
// clients of the headset.
//
// Events the service sends (type, kind), with the endpoint's key:
//   0 / 2   a volume or mute node of a render / capture endpoint was set
//   5, 14   a microphone boost / AGC node was set
//   8       a test sound ended (played out or stopped)
//   12      a value was set by another client (effect properties, other
//           nodes, the service's own store; not a read selector)
//   13      the format or the environment was set (a format also 3 / 512)
//   3 / 1   arrival (plug), 16 re-activated (a jack back in), 2 removed
//           (unplug, or the filter is no longer published), 8 every jack
//           out, 64 a new default device
#pragma once

#include "EndpointDirectory.h"
#include "EndpointLocks.h"
#include "EndpointStore.h"
#include "HidRelay.h"
#include "ListenRoutes.h"
#include "ServedPc.h"
#include "ServiceSession.h"
#include "TestSoundPlayer.h"
#include "simlink/FrameReader.h"
#include "simlink/Payload.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx::sim {

class SimService {
public:
    SimService(ServedPc& pc, EndpointStore& store, EndpointDirectory& directory);
    ~SimService();
    SimService(const SimService&) = delete;
    SimService& operator=(const SimService&) = delete;

    // Lists every plugged headset's endpoints (no events).
    void Enumerate();
    // Creates the socket; false when another service answers there.
    bool Listen(const std::string& path, std::string* error);
    // Serves until RequestStop, then ends every connection and stream.
    void Run();
    // Safe from a signal handler.
    void RequestStop();

    // Handles one frame of a connection; false: the connection must close.
    bool Dispatch(ServiceSession& session, const simlink::Frame& frame);

private:
    using Handler = bool (SimService::*)(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    struct HandlerRow {
        simlink::MessageKind kind;
        Handler handler;
    };
    static const HandlerRow kHandlers[];

    void SessionMain(std::shared_ptr<ServiceSession> session);
    void ReapSessions(bool all);

    void SendEvent(const simlink::DeviceKey& key, uint32_t type, uint32_t kind,
                   const ServiceSession* except = nullptr);
    void Publish(const std::vector<EndpointChange>& changes);
    void RefreshPort(size_t port);
    // The active endpoint of a request; false with the result to answer.
    bool ActiveEndpoint(uint32_t id, ServedEndpoint* endpoint, uint32_t* result);
    uint32_t DefaultOf(uint32_t flow, uint32_t role);
    uint32_t ChangePlug(uint32_t port, bool plug);
    void EventsAfterSet(ServiceSession& session, const ServedEndpoint& endpoint,
                        const simlink::KsPropertyRequest& request);

    // Requests (ServiceRequests.cpp: endpoints, properties, store, defaults;
    // ServiceDeviceRequests.cpp: sounds, listening, buttons, the PC itself).
    bool OnHello(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnEndpointList(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnKsProperty(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnEndpointLock(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnEndpointUnlock(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnStoreGet(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnStoreSet(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnDefaultGet(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnDefaultSet(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnTestSoundPlay(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnTestSoundStop(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnListenStart(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnListenStop(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnAsioPanel(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnHidStart(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnHidState(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnPlug(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnUnplug(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnJack(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnButton(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnWireRecord(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnPlayWav(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);
    bool OnServerStatus(ServiceSession&, simlink::PayloadReader&, uint32_t*, simlink::PayloadWriter&);

    ServedPc& m_pc;
    EndpointStore& m_store;
    EndpointDirectory& m_directory;
    EndpointLocks m_locks;
    std::mutex m_deviceLock;  // ServedPc's operations and directory refreshes
    TestSoundPlayer m_testSound;
    ListenRoutes m_listen;
    HidRelay m_hid;

    std::mutex m_asioLock;
    uint32_t m_asioRequests = 0;
    GUID m_lastAsio = {};

    std::string m_path;
    int m_listenFd = -1;
    int m_stopPipe[2] = {-1, -1};

    struct SessionEntry {
        std::shared_ptr<ServiceSession> session;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_sessionsLock;
    std::vector<SessionEntry> m_sessions;
};

}  // namespace kx::sim
