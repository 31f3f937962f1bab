/*
 * Talks to the configuration server over one connection and keeps two copies of its endpoint list.
 * Counting and indexing use m_snapshot, which only CreateDeviceList replaces, so that call has to
 * come first. Property calls look their endpoint up in m_current, which is fetched again after a
 * device event or when an id is missing. Notices go from the connection through the dispatcher to
 * OnNotice, which marks m_current stale and then runs the callback. m_listLock guards both lists
 * and the stale flag; m_callbackLock guards the callback, its context and the stopped flag.
 */
#include "orvancfg/ConfigClient.h"

#include "orvancfg/EndpointLink.h"
#include "orvancfg/PropertyMap.h"
#include "base/wstring.h"
#include "simlink/Payload.h"

#include <cstring>

namespace kx::orvancfg {

using simlink::MessageKind;
using simlink::PayloadReader;
using simlink::PayloadWriter;

ConfigClient::ConfigClient(bool events)
{
    // The dispatcher has to exist before the connection, whose handler posts frames to it.
    m_dispatcher = std::make_unique<simlink::NoticeDispatcher>([this](const simlink::Frame& f) { OnNotice(f); });
    m_connection = std::make_unique<simlink::ClientConnection>(
        simlink::ClientRole::Configuration, events,
        [this](const simlink::Frame& f) { m_dispatcher->Post(f); });
}

ConfigClient::~ConfigClient()
{
    StopCallbacks();
    m_connection->Close();
}

uint32_t ConfigClient::Connect() { return m_connection->Connect() ? simlink::kResultOk : simlink::kResultNoServer; }

void ConfigClient::SetCallback(OrvancfgEventCallback callback, void* context)
{
    // Both values change under one lock, so OnNotice cannot pair a new callback with an old
    // context.
    std::lock_guard guard(m_callbackLock);
    m_callback = callback;
    m_context = context;
}

void ConfigClient::StopCallbacks()
{
    // Stop comes before the lock is taken, because a notice still inside OnNotice needs that lock
    // to finish.
    m_dispatcher->Stop();
    std::lock_guard guard(m_callbackLock);
    // The flag outlasts the callback: one set after this point is stored but not called.
    m_stopped = true;
    m_callback = nullptr;
}

void ConfigClient::OnNotice(const simlink::Frame& frame)
{
    if (frame.kind != static_cast<uint32_t>(MessageKind::Event))
        return;
    PayloadReader in(frame.payload);
    simlink::DeviceKey key{};
    uint32_t type = 0, kind = 0;
    if (!simlink::DecodeDeviceKey(in, &key) || !in.U32(&type) || !in.U32(&kind) || !in.Done())
        return;
    // The flag is set before the callback runs, so a property lookup made after the event reads a
    // new list. m_snapshot is left alone, which keeps the indexes handed out so far valid.
    if (type == simlink::kEventDevice) {
        std::lock_guard guard(m_listLock);
        m_currentStale = true;
    }
    std::lock_guard guard(m_callbackLock);
    if (m_callback && !m_stopped)
        m_callback(m_context, &key, type, kind);
}

uint32_t ConfigClient::FetchList(std::vector<simlink::EndpointRecord>* list)
{
    std::vector<uint8_t> reply;
    const uint32_t result = m_connection->Request(MessageKind::EndpointList, {}, &reply);
    if (result != simlink::kResultOk)
        return result;
    PayloadReader in(reply);
    uint32_t count = 0;
    // The count is bounded before it sizes the vector, so a malformed reply cannot ask for a huge
    // allocation.
    if (!in.U32(&count) || count > simlink::kMaxEndpoints)
        return simlink::kResultNoServer;
    list->assign(count, simlink::EndpointRecord{});
    for (simlink::EndpointRecord& r : *list)
        if (!simlink::DecodeEndpoint(in, &r))
            return simlink::kResultNoServer;
    return in.Done() ? simlink::kResultOk : simlink::kResultNoServer;
}

uint32_t ConfigClient::CreateDeviceList()
{
    std::vector<simlink::EndpointRecord> list;
    const uint32_t result = FetchList(&list);
    if (result != simlink::kResultOk)
        return result;
    std::lock_guard guard(m_listLock);
    // The copy has to precede the move, which gives up the contents of list. A failed fetch has
    // returned by now and leaves both old lists in place.
    m_snapshot = list;
    m_current = std::move(list);
    m_currentStale = false;
    return simlink::kResultOk;
}

uint32_t ConfigClient::GetDeviceCount(int flow, ULONG* count)
{
    if (!count || (flow != 0 && flow != 1))
        return simlink::kResultInvalidArgument;
    std::lock_guard guard(m_listLock);
    ULONG n = 0;
    for (const simlink::EndpointRecord& r : m_snapshot)
        if (r.key.flow == flow)
            ++n;
    *count = n;
    return simlink::kResultOk;
}

uint32_t ConfigClient::GetDeviceById(int flow, ULONG index, simlink::DeviceKey* key)
{
    if (!key || (flow != 0 && flow != 1))
        return simlink::kResultInvalidArgument;
    std::lock_guard guard(m_listLock);
    // The flow test comes first, so index counts down only on records of that flow. With flows 1,
    // 0, 1 and index 1 for flow 1, the first record lowers index to 0, the second is skipped and
    // the third matches.
    for (const simlink::EndpointRecord& r : m_snapshot)
        if (r.key.flow == flow && index-- == 0) {
            *key = r.key;
            return simlink::kResultOk;
        }
    return simlink::kResultNotFound;
}

// Finds an endpoint by id and sets *result on each way out. The lock is dropped around each
// FetchList, so other threads can use the lists while the server answers.
bool ConfigClient::CurrentEndpoint(uint32_t id, simlink::EndpointRecord* record, uint32_t* result)
{
    bool stale;
    {
        std::lock_guard guard(m_listLock);
        stale = m_currentStale;
    }
    if (stale) {
        std::vector<simlink::EndpointRecord> list;
        *result = FetchList(&list);
        if (*result != simlink::kResultOk)
            return false;
        std::lock_guard guard(m_listLock);
        m_current = std::move(list);
        m_currentStale = false;
    }
    // Pass 0 searches the list at hand and fetches a new one on a miss; pass 1 searches that one
    // and then gives up with kResultNotFound.
    for (int pass = 0; pass < 2; ++pass) {
        {
            std::lock_guard guard(m_listLock);
            for (const simlink::EndpointRecord& r : m_current)
                if (static_cast<uint32_t>(r.key.id) == id) {
                    *record = r;
                    *result = simlink::kResultOk;
                    return true;
                }
        }
        if (pass == 1)
            break;
        // An id the list does not know yet: read it once more.
        std::vector<simlink::EndpointRecord> list;
        *result = FetchList(&list);
        if (*result != simlink::kResultOk)
            return false;
        std::lock_guard guard(m_listLock);
        m_current = std::move(list);
    }
    *result = simlink::kResultNotFound;
    return false;
}

uint32_t ConfigClient::PropertyControl(const simlink::DeviceKey& key, const char16_t* name, void** value, void** extra,
                                       bool set)
{
    // The name is checked first, so an unknown property costs no request to the server.
    if (!name || !IsPropertyName(name))
        return simlink::kResultInvalidArgument;
    uint8_t* valueBuffer = value ? static_cast<uint8_t*>(*value) : nullptr;
    const uint8_t* extraBuffer = extra ? static_cast<const uint8_t*>(*extra) : nullptr;
    simlink::EndpointRecord record;
    if (NeedsNoEndpoint(name)) {
        record.key = key;  // any key will do, the all-zero one included
    } else {
        uint32_t result = simlink::kResultOk;
        if (!CurrentEndpoint(static_cast<uint32_t>(key.id), &record, &result))
            return result;
    }
    EndpointLink link(*m_connection, record);
    return RunProperty(link, name, valueBuffer, extraBuffer, set);
}

uint32_t ConfigClient::PlayTestSound(const char16_t* path, ULONG mask, const simlink::DeviceKey& key)
{
    if (!path)
        return simlink::kResultInvalidArgument;
    PayloadWriter payload;
    payload.U32(static_cast<uint32_t>(key.id)).U32(mask).Path(kx::WideToUtf8(path));
    return m_connection->Request(MessageKind::TestSoundPlay, payload.Data());
}

uint32_t ConfigClient::StopTestSound(bool close)
{
    PayloadWriter payload;
    payload.U32(close ? 1 : 0);
    return m_connection->Request(MessageKind::TestSoundStop, payload.Data());
}

uint32_t ConfigClient::Listen(const simlink::DeviceKey& key, bool start)
{
    PayloadWriter payload;
    payload.U32(static_cast<uint32_t>(key.id));
    return m_connection->Request(start ? MessageKind::ListenStart : MessageKind::ListenStop, payload.Data());
}

uint32_t ConfigClient::ShowAsioPanel(const GUID& driver)
{
    PayloadWriter payload;
    payload.Guid(driver);
    return m_connection->Request(MessageKind::AsioPanel, payload.Data());
}

}  // namespace kx::orvancfg
