#include "simlink/Records.h"

namespace kx::simlink {

void EncodeDeviceKey(PayloadWriter& out, const DeviceKey& key)
{
    out.I32(key.id).I32(key.type).I32(key.flow).I32(key.state);
}

bool DecodeDeviceKey(PayloadReader& in, DeviceKey* key)
{
    return in.I32(&key->id) && in.I32(&key->type) && in.I32(&key->flow) && in.I32(&key->state);
}

void EncodeEndpoint(PayloadWriter& out, const EndpointRecord& r)
{
    EncodeDeviceKey(out, r.key);
    for (uint32_t word : r.capabilities)
        out.U32(word);
    out.U32(r.bcdDevice).Text(r.instanceId).Text(r.product).Text(r.friendlyName).Text(r.driverVersion);
    out.U32(r.channels).U32(static_cast<uint32_t>(r.nodes.size()));
    for (const PathNode& n : r.nodes)
        out.U32(n.node).U32(static_cast<uint32_t>(n.role)).U32(static_cast<uint32_t>(n.path));
}

bool DecodeEndpoint(PayloadReader& in, EndpointRecord* r)
{
    DecodeDeviceKey(in, &r->key);
    for (uint32_t& word : r->capabilities)
        in.U32(&word);
    uint32_t count = 0;
    in.U32(&r->bcdDevice);
    in.Text(&r->instanceId, kMaxTextUnits);
    in.Text(&r->product, kMaxTextUnits);
    in.Text(&r->friendlyName, kMaxTextUnits);
    in.Text(&r->driverVersion, kMaxTextUnits);
    in.U32(&r->channels);
    if (!in.U32(&count) || count > kMaxPathNodes)
        return false;
    r->nodes.resize(count);
    for (PathNode& n : r->nodes) {
        uint32_t role = 0, path = 0;
        in.U32(&n.node);
        in.U32(&role);
        in.U32(&path);
        if (role > static_cast<uint32_t>(NodeRole::DeviceRange) || path > static_cast<uint32_t>(NodePath::Monitor))
            return false;
        n.role = static_cast<NodeRole>(role);
        n.path = static_cast<NodePath>(path);
    }
    return in.Ok();
}

void EncodeKsRequest(PayloadWriter& out, const KsPropertyRequest& r)
{
    out.U32(r.endpoint).U32(static_cast<uint32_t>(r.target)).U32(r.node).U32(r.pin).Guid(r.set).U32(r.id).U32(r.verb);
    out.Blob(r.instance).Blob(r.value);
}

bool DecodeKsRequest(PayloadReader& in, KsPropertyRequest* r)
{
    uint32_t target = 0;
    in.U32(&r->endpoint);
    in.U32(&target);
    in.U32(&r->node);
    in.U32(&r->pin);
    in.Guid(&r->set);
    in.U32(&r->id);
    in.U32(&r->verb);
    in.Blob(&r->instance, kMaxInstanceBytes);
    in.Blob(&r->value, kMaxValueBytes);
    if (target > static_cast<uint32_t>(KsTarget::Topology))
        return false;
    r->target = static_cast<KsTarget>(target);
    return in.Ok();
}

void EncodeKsReply(PayloadWriter& out, const KsPropertyReply& r)
{
    out.I32(r.status).U32(r.returned).Blob(r.value);
}

bool DecodeKsReply(PayloadReader& in, KsPropertyReply* r)
{
    in.I32(&r->status);
    in.U32(&r->returned);
    in.Blob(&r->value, kMaxValueBytes);
    return in.Ok() && r->returned <= r->value.size();
}

void EncodeHidButton(PayloadWriter& out, const HidButton& b)
{
    out.I32(b.code).I32(b.reserved1).I32(b.reserved2).I32(b.state).I32(b.endpointType).I32(b.flow).I32(b.report);
    out.I32(b.reserved3);
}

bool DecodeHidButton(PayloadReader& in, HidButton* b)
{
    return in.I32(&b->code) && in.I32(&b->reserved1) && in.I32(&b->reserved2) && in.I32(&b->state) &&
           in.I32(&b->endpointType) && in.I32(&b->flow) && in.I32(&b->report) && in.I32(&b->reserved3);
}

}  // namespace kx::simlink
