// The service's requests on endpoints: the list, kernel-streaming property
// requests, endpoint holds, the service's own store and the default devices.
#include "SimService.h"

#include "ks/ksmedia.h"
#include "ks/private_sets.h"
#include "ksclient/audio_client.h"
#include "simlink/Records.h"

#include <cstring>

namespace kx::sim {

using simlink::PayloadReader;
using simlink::PayloadWriter;

namespace {

constexpr uint32_t kRoleCount = 3;  // console, multimedia, communications
constexpr uint32_t kMaxStoreNameUnits = 255;
constexpr ULONG kSelectorBit = 0x80000000u;

// The length is counted in UTF-16 units, so a character outside the basic plane takes two of the
// 255.
bool ValidStoreName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxStoreNameUnits)
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'\\')
            return false;
    return true;
}

}  // namespace

// Like the handlers below, returns false only for a payload that cannot be decoded, on which
// Dispatch closes the connection; a refusal returns true with its code in result. A refused Hello
// leaves greeted false, so the client may say Hello again but gets no other request through.
bool SimService::OnHello(ServiceSession& session, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    uint32_t version = 0, role = 0, events = 0;
    if (!in.U32(&version) || !in.U32(&role) || !in.U32(&events))
        return false;
    if (version != simlink::kProtocolVersion || role > static_cast<uint32_t>(simlink::ClientRole::Command)) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    session.role = role;
    session.wantsEvents = events != 0;
    session.greeted = true;
    out.U32(simlink::kProtocolVersion);
    return true;
}

bool SimService::OnEndpointList(ServiceSession&, PayloadReader&, uint32_t*, PayloadWriter& out)
{
    const std::vector<ServedEndpoint> all = m_directory.All();
    // Each record is encoded on its own first, because the count goes ahead of the records and is
    // known only once the limits have been applied.
    std::vector<PayloadWriter> records;
    // The 8 bytes are the result word that Dispatch puts first and the record count, 4 each. With
    // records of 100 bytes, n of them fit while 8 + 100n stays within kMaxPayloadBytes.
    size_t bytes = 8;
    for (const ServedEndpoint& e : all) {
        PayloadWriter one;
        simlink::EncodeEndpoint(one, e.record);
        if (records.size() >= simlink::kMaxEndpoints || bytes + one.Data().size() > simlink::kMaxPayloadBytes)
            break;  // what does not fit in one reply is left out
        bytes += one.Data().size();
        records.push_back(std::move(one));
    }
    out.U32(static_cast<uint32_t>(records.size()));
    for (const PayloadWriter& r : records)
        out.Bytes(r.Data().data(), r.Data().size());
    return true;
}

// A failure of the driver is not a failed request: result stays ok and the NTSTATUS travels inside
// the reply. Dispatch drops the payload of any other result, so the status would be lost there.
bool SimService::OnKsProperty(ServiceSession& session, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    simlink::KsPropertyRequest request;
    if (!simlink::DecodeKsRequest(in, &request))
        return false;
    ServedEndpoint endpoint;
    if (!ActiveEndpoint(request.endpoint, &endpoint, result))
        return true;
    std::vector<uint8_t> instance;
    // The pin number goes ahead of the caller's instance bytes: pin 2 with 4 instance bytes makes
    // an instance of 8 bytes.
    if (request.pin != simlink::kNoPin) {
        instance.resize(4);
        std::memcpy(instance.data(), &request.pin, 4);
    }
    instance.insert(instance.end(), request.instance.begin(), request.instance.end());
    simlink::KsPropertyReply reply;
    // One buffer serves both ways: it carries the value of a set, and its size is the room the
    // driver has for the answer to a get.
    reply.value = request.value;
    // Enter and Leave bracket the open, the property call and the close, so nothing between them
    // may return early. A failed Open falls through instead, with its status and a returned count
    // of 0.
    m_locks.Enter(request.endpoint, &session);
    kx::ksclient::KsFilter filter;
    NTSTATUS status = filter.Open(request.target == simlink::KsTarget::Wave ? endpoint.waveLink : endpoint.topologyLink);
    ULONG_PTR returned = 0;
    if (NT_SUCCESS(status))
        status = filter.Property(request.set, request.id, request.verb, instance.empty() ? nullptr : instance.data(),
                                 static_cast<ULONG>(instance.size()), reply.value.empty() ? nullptr : reply.value.data(),
                                 static_cast<ULONG>(reply.value.size()), &returned,
                                 request.node == simlink::kNoNode ? kx::ksclient::kNoNode : request.node);
    filter.Close();
    m_locks.Leave(request.endpoint, &session);
    reply.status = status;
    // The count never exceeds the bytes sent along: if the driver reports 40 for a 16-byte value,
    // the reply says 16.
    reply.returned = static_cast<uint32_t>(returned <= reply.value.size() ? returned : reply.value.size());
    simlink::EncodeKsReply(out, reply);
    if (request.verb == KSPROPERTY_TYPE_SET && NT_SUCCESS(status))
        EventsAfterSet(session, endpoint, request);
    return true;
}

// Turns a successful set into notices. Volume, mute, boost, AGC, format and environment notices
// also go to the caller if it wants events; the plain value notice leaves the caller out.
void SimService::EventsAfterSet(ServiceSession& session, const ServedEndpoint& endpoint,
                                const simlink::KsPropertyRequest& request)
{
    const simlink::DeviceKey& key = endpoint.record.key;
    if (request.target == simlink::KsTarget::Topology && request.node != simlink::kNoNode) {
        // A node that the endpoint's record does not list keeps the role Other and gets the plain
        // value notice.
        simlink::NodeRole role = simlink::NodeRole::Other;
        simlink::NodePath path = simlink::NodePath::Main;
        for (const simlink::PathNode& n : endpoint.record.nodes)
            if (n.node == request.node) {
                role = n.role;
                path = n.path;
            }
        switch (role) {
        case simlink::NodeRole::Volume:
        case simlink::NodeRole::Mute:
            // Only the main path of a render endpoint (flow 0) reports a render volume. A volume
            // node on another path of that endpoint counts as a capture volume, still with the
            // render endpoint's key.
            SendEvent(key, key.flow == 0 && path == simlink::NodePath::Main ? simlink::kEventRenderVolume
                                                                             : simlink::kEventCaptureVolume,
                      0);
            return;
        case simlink::NodeRole::MicBoost:
            SendEvent(key, simlink::kEventBoost, 0);
            return;
        case simlink::NodeRole::Agc:
            SendEvent(key, simlink::kEventAgc, 0);
            return;
        case simlink::NodeRole::OutputType:
            // The device may publish other filters for the new output.
            SendEvent(key, simlink::kEventValueSet, 0, &session);
            RefreshPort(endpoint.port);
            return;
        default:
            SendEvent(key, simlink::kEventValueSet, 0, &session);
            return;
        }
    }
    if (request.target == simlink::KsTarget::Wave && request.set == KSPROPSETID_EffectControl) {
        switch (request.id) {
        case KSPROPERTY_EFFECT_APPLY_FORMAT:
            return;  // a probe changes nothing
        case KSPROPERTY_EFFECT_CURRENT_FORMAT:
            SendEvent(key, simlink::kEventFormat, 0);
            SendEvent(key, simlink::kEventDevice, simlink::kDeviceFormat);
            return;
        case KSPROPERTY_EFFECT_ENVIRONMENT:
            SendEvent(key, simlink::kEventFormat, 0);
            return;
        default:
            break;
        }
        // A value shorter than 4 bytes leaves first at 0 and counts as a real set. A first word of
        // 0x80000002 has the selector bit and sends nothing, except for the global reverb
        // property, where the bit is ignored.
        ULONG first = 0;
        if (request.value.size() >= 4)
            std::memcpy(&first, request.value.data(), 4);
        if (request.id != KSPROPERTY_EFFECT_GLOBAL_REVERB && (first & kSelectorBit))
            return;  // a read selector
    }
    SendEvent(key, simlink::kEventValueSet, 0, &session);
}

// Uses Find and not ActiveEndpoint, so a known endpoint can be held while it is not active.
// SessionMain releases the holds that are left when the connection ends.
bool SimService::OnEndpointLock(ServiceSession& session, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t id = 0;
    if (!in.U32(&id))
        return false;
    ServedEndpoint endpoint;
    if (!m_directory.Find(id, &endpoint)) {
        *result = simlink::kResultNotFound;
        return true;
    }
    m_locks.Hold(id, &session);
    return true;
}

bool SimService::OnEndpointUnlock(ServiceSession& session, PayloadReader& in, uint32_t*, PayloadWriter&)
{
    uint32_t id = 0;
    if (!in.U32(&id))
        return false;
    // There is no directory lookup, so a hold can be given up after its endpoint has left the
    // directory.
    m_locks.Release(id, &session);
    return true;
}

bool SimService::OnStoreGet(ServiceSession& session, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    uint32_t id = 0;
    std::u16string name;
    if (!in.U32(&id) || !in.Text(&name, simlink::kMaxTextUnits))
        return false;
    ServedEndpoint endpoint;
    if (!ActiveEndpoint(id, &endpoint, result))
        return true;
    uint32_t value = 0;
    // A bad name is told apart from a missing value, and both leave the connection open.
    if (!ValidStoreName(name))
        *result = simlink::kResultInvalidArgument;
    else if (!m_store.GetValue(id, name, &value))
        *result = simlink::kResultNotFound;
    else
        out.U32(value);
    return true;
}

bool SimService::OnStoreSet(ServiceSession& session, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t id = 0, value = 0;
    std::u16string name;
    if (!in.U32(&id) || !in.Text(&name, simlink::kMaxTextUnits) || !in.U32(&value))
        return false;
    ServedEndpoint endpoint;
    if (!ActiveEndpoint(id, &endpoint, result))
        return true;
    if (!ValidStoreName(name)) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    if (!m_store.SetValue(id, name, value)) {
        *result = simlink::kResultFailed;
        return true;
    }
    // Sent only once the store has taken the value.
    SendEvent(endpoint.record.key, simlink::kEventValueSet, 0, &session);
    return true;
}

// An inactive choice is passed over here but not erased, so it counts again once its endpoint is
// back. With render endpoints 3 and 5 active and 5 chosen, the answer is 5; while 5 is inactive it
// is 3. 0 means that the flow has no active endpoint.
uint32_t SimService::DefaultOf(uint32_t flow, uint32_t role)
{
    const std::vector<ServedEndpoint> all = m_directory.All();
    const uint32_t chosen = m_store.DefaultEndpoint(flow, role);
    for (const ServedEndpoint& e : all)
        if (static_cast<uint32_t>(e.record.key.id) == chosen && e.record.key.state == 1)
            return chosen;
    // Without an active choice the first active endpoint of the flow is the default.
    for (const ServedEndpoint& e : all)
        if (static_cast<uint32_t>(e.record.key.flow) == flow && e.record.key.state == 1)
            return static_cast<uint32_t>(e.record.key.id);
    return 0;
}

bool SimService::OnDefaultGet(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    uint32_t flow = 0, role = 0;
    if (!in.U32(&flow) || !in.U32(&role))
        return false;
    if (flow > 1 || role >= kRoleCount)
        *result = simlink::kResultInvalidArgument;
    else
        out.U32(DefaultOf(flow, role));
    return true;
}

bool SimService::OnDefaultSet(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t id = 0, role = 0;
    if (!in.U32(&id) || !in.U32(&role))
        return false;
    ServedEndpoint endpoint;
    if (!ActiveEndpoint(id, &endpoint, result))
        return true;
    if (role >= kRoleCount) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    // The flow comes from the endpoint and not from the client, so a capture endpoint cannot
    // become the render default.
    const uint32_t flow = static_cast<uint32_t>(endpoint.record.key.flow);
    // Read before the store changes, because the notice depends on whether the effective default
    // moves. If endpoint 3 is already the default as the first active one, choosing 3 stores the
    // choice but sends nothing.
    const uint32_t before = DefaultOf(flow, role);
    if (!m_store.SetDefaultEndpoint(flow, role, id)) {
        *result = simlink::kResultFailed;
        return true;
    }
    if (before != id)
        SendEvent(endpoint.record.key, simlink::kEventDevice, simlink::kDeviceDefault);
    return true;
}

}  // namespace kx::sim
