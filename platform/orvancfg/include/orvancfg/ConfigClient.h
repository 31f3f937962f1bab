// The configuration library's client of the simulated PC's service: the
// connection, the endpoint list (the snapshot CreateDeviceList took for
// the enumeration calls, and the current one properties are run against),
// the event callback (run on a thread of its own, never after
// StopCallbacks) and the requests of the exported functions.
#pragma once

#include "orvancfg/OrvancfgApi.h"
#include "simlink/ClientConnection.h"
#include "simlink/Records.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kx::orvancfg {

class ConfigClient {
public:
    explicit ConfigClient(bool events);
    ~ConfigClient();
    ConfigClient(const ConfigClient&) = delete;
    ConfigClient& operator=(const ConfigClient&) = delete;

    // kResultOk, or kResultNoServer (later calls connect again).
    uint32_t Connect();
    void SetCallback(OrvancfgEventCallback callback, void* context);
    // No callback runs after this returns (unless called from one).
    void StopCallbacks();

    uint32_t CreateDeviceList();
    uint32_t GetDeviceCount(int flow, ULONG* count);
    uint32_t GetDeviceById(int flow, ULONG index, simlink::DeviceKey* key);
    // value and extra: addresses of pointers to 1024-byte buffers (or null).
    uint32_t PropertyControl(const simlink::DeviceKey& key, const char16_t* name, void** value, void** extra, bool set);
    uint32_t PlayTestSound(const char16_t* path, ULONG mask, const simlink::DeviceKey& key);
    uint32_t StopTestSound(bool close);
    uint32_t Listen(const simlink::DeviceKey& key, bool start);
    uint32_t ShowAsioPanel(const GUID& driver);

    // The current record of an endpoint (the list is read again when a
    // device event came since); false when the service lists no such id.
    bool CurrentEndpoint(uint32_t id, simlink::EndpointRecord* record, uint32_t* result);
    simlink::ClientConnection& Connection() { return *m_connection; }

private:
    uint32_t FetchList(std::vector<simlink::EndpointRecord>* list);
    void OnNotice(const simlink::Frame& frame);

    std::mutex m_listLock;
    std::vector<simlink::EndpointRecord> m_snapshot;
    std::vector<simlink::EndpointRecord> m_current;
    bool m_currentStale = true;

    std::recursive_mutex m_callbackLock;  // held while the callback runs
    OrvancfgEventCallback m_callback = nullptr;
    void* m_context = nullptr;
    bool m_stopped = false;

    std::unique_ptr<simlink::NoticeDispatcher> m_dispatcher;
    std::unique_ptr<simlink::ClientConnection> m_connection;
};

}  // namespace kx::orvancfg
