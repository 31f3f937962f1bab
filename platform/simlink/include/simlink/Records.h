// The records that travel inside payloads (see Wire.h), with their encoders
// and bounded decoders.
//
//   EndpointRecord     u32 id, u32 type, u32 flow, u32 state,
//                      8 x u32 capability words (the last ones read while
//                      the endpoint was active),
//                      u32 bcdDevice, text instance id, text product,
//                      text friendly name, text driver version,
//                      u32 channels (of the endpoint's widest format),
//                      u32 node count, {u32 node, u32 role, u32 path} x count
//   KsPropertyRequest  u32 endpoint, u32 target (KsTarget), u32 node
//                      (kNoNode: a filter property), u32 pin (kNoPin, or the
//                      pin of a pin-instance request, put before the
//                      instance bytes), GUID set, u32 id, u32 verb
//                      (KSPROPERTY_TYPE_*), blob instance, blob value (the
//                      value buffer as sent; a GET may carry input in it)
//   KsPropertyReply    u32 NTSTATUS, u32 bytes returned, blob value (the
//                      value buffer as the driver left it)
#pragma once

#include "simlink/Payload.h"
#include "simlink/Wire.h"

#include <string>
#include <vector>

namespace kx::simlink {

struct PathNode {
    uint32_t node = 0;
    NodeRole role = NodeRole::Other;
    NodePath path = NodePath::Main;
};

struct EndpointRecord {
    DeviceKey key{};
    uint32_t capabilities[8] = {};
    uint32_t bcdDevice = 0;
    std::u16string instanceId;  // e.g. USB\VID_3A11&PID_1001\KX0001
    std::u16string product;     // the USB product string
    std::u16string friendlyName;
    std::u16string driverVersion;
    uint32_t channels = 0;
    std::vector<PathNode> nodes;
};

void EncodeEndpoint(PayloadWriter& out, const EndpointRecord& record);
bool DecodeEndpoint(PayloadReader& in, EndpointRecord* record);

struct KsPropertyRequest {
    uint32_t endpoint = 0;
    KsTarget target = KsTarget::Wave;
    uint32_t node = kNoNode;
    uint32_t pin = kNoPin;
    GUID set{};
    uint32_t id = 0;
    uint32_t verb = 0;
    std::vector<uint8_t> instance;
    std::vector<uint8_t> value;
};

void EncodeKsRequest(PayloadWriter& out, const KsPropertyRequest& request);
bool DecodeKsRequest(PayloadReader& in, KsPropertyRequest* request);

struct KsPropertyReply {
    int32_t status = 0;  // NTSTATUS
    uint32_t returned = 0;
    std::vector<uint8_t> value;
};

void EncodeKsReply(PayloadWriter& out, const KsPropertyReply& reply);
bool DecodeKsReply(PayloadReader& in, KsPropertyReply* reply);

void EncodeDeviceKey(PayloadWriter& out, const DeviceKey& key);
bool DecodeDeviceKey(PayloadReader& in, DeviceKey* key);
void EncodeHidButton(PayloadWriter& out, const HidButton& button);
bool DecodeHidButton(PayloadReader& in, HidButton* button);

}  // namespace kx::simlink
