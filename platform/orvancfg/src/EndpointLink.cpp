/*
 * Turns operations on one endpoint into requests over the shared connection. Each method encodes
 * its arguments in a fixed order, waits for the result and, where an answer is due, decodes it. A
 * reply that cannot be decoded becomes kResultNoServer, while other failures are passed on
 * unchanged.
 */
#include "orvancfg/EndpointLink.h"

#include <cstring>

namespace kx::orvancfg {

using simlink::MessageKind;
using simlink::PayloadReader;
using simlink::PayloadWriter;

// The result tells whether the request was carried out and answered; the driver's own verdict
// arrives separately in *status, which must not be null. On failure value, status and returned are
// left untouched.
uint32_t EndpointLink::Ks(simlink::KsTarget target, uint32_t node, const GUID& set, uint32_t id, uint32_t verb,
                          const void* instance, uint32_t instanceSize, void* value, uint32_t valueSize,
                          int32_t* status, uint32_t pin, uint32_t* returned)
{
    simlink::KsPropertyRequest request;
    request.endpoint = Id();
    request.target = target;
    request.node = node;
    request.pin = pin;
    request.set = set;
    request.id = id;
    request.verb = verb;
    if (instanceSize > simlink::kMaxInstanceBytes || valueSize > simlink::kMaxValueBytes)
        return simlink::kResultInvalidArgument;
    const auto* in = static_cast<const uint8_t*>(instance);
    request.instance.assign(in, in + (in ? instanceSize : 0));
    auto* out = static_cast<uint8_t*>(value);
    // The buffer's contents are sent for each verb, so it has to be initialised even for a read. A
    // null value sends no bytes, whatever valueSize says.
    request.value.assign(out, out + (out ? valueSize : 0));
    PayloadWriter payload;
    simlink::EncodeKsRequest(payload, request);
    std::vector<uint8_t> replyBytes;
    const uint32_t result = m_connection.Request(MessageKind::KsProperty, payload.Data(), &replyBytes);
    if (result != simlink::kResultOk)
        return result;
    PayloadReader reader(replyBytes);
    simlink::KsPropertyReply reply;
    // The reply must be as long as the value sent, which keeps the copy below within both buffers.
    if (!simlink::DecodeKsReply(reader, &reply) || reply.value.size() != request.value.size())
        return simlink::kResultNoServer;
    if (out && valueSize)
        std::memcpy(out, reply.value.data(), valueSize);
    *status = reply.status;
    if (returned)
        *returned = reply.returned;
    return simlink::kResultOk;
}

// The lock is taken by endpoint id, and Release has to send the same id to undo it.
uint32_t EndpointLink::Hold()
{
    PayloadWriter payload;
    payload.U32(Id());
    return m_connection.Request(MessageKind::EndpointLock, payload.Data());
}

uint32_t EndpointLink::Release()
{
    PayloadWriter payload;
    payload.U32(Id());
    return m_connection.Request(MessageKind::EndpointUnlock, payload.Data());
}

uint32_t EndpointLink::StoreGet(const std::u16string& name, uint32_t* value)
{
    PayloadWriter payload;
    payload.U32(Id()).Text(name);
    std::vector<uint8_t> reply;
    const uint32_t result = m_connection.Request(MessageKind::StoreGet, payload.Data(), &reply);
    PayloadReader in(reply);
    // kResultNotFound passes through here, and callers rely on it to tell a key never stored from
    // a real failure.
    if (result == simlink::kResultOk && !in.U32(value))
        return simlink::kResultNoServer;
    return result;
}

uint32_t EndpointLink::StoreSet(const std::u16string& name, uint32_t value)
{
    PayloadWriter payload;
    payload.U32(Id()).Text(name).U32(value);
    return m_connection.Request(MessageKind::StoreSet, payload.Data());
}

uint32_t EndpointLink::DefaultGet(uint32_t flow, uint32_t role, uint32_t* endpoint)
{
    // This asks by flow and role and does not involve the link's own endpoint, unlike DefaultSet,
    // which sends its id.
    PayloadWriter payload;
    payload.U32(flow).U32(role);
    std::vector<uint8_t> reply;
    const uint32_t result = m_connection.Request(MessageKind::DefaultGet, payload.Data(), &reply);
    PayloadReader in(reply);
    if (result == simlink::kResultOk && !in.U32(endpoint))
        return simlink::kResultNoServer;
    return result;
}

uint32_t EndpointLink::DefaultSet(uint32_t role)
{
    PayloadWriter payload;
    payload.U32(Id()).U32(role);
    return m_connection.Request(MessageKind::DefaultSet, payload.Data());
}

}  // namespace kx::orvancfg
