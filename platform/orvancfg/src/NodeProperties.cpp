// Properties of the topology nodes on an endpoint's path: levels, switches,
// the device switch and the output type.
#include "PropertyHandlers.h"

#include "ks/ks.h"
#include "ks/ksmedia.h"
#include "ks/private_sets.h"
#include "simlink/ChannelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kx::orvancfg {

namespace {

using simlink::NodePath;
using simlink::NodeRole;

// Turns level, switch and output-type properties into driver requests on the topology nodes of one
// endpoint. Each handler looks up a node id in the endpoint record, mostly by the role and path
// its row names, sends its requests over the link and merges transport and driver failures into
// one result. For levels, ReadLevelNode fills a LevelNode with id, channel count and dB range, and
// the helpers after it convert between driver units, dB and fractions. Nothing is kept between
// calls, so the range is read anew before a level is clamped or scaled.
constexpr double kLevelUnit = 65536.0;  // the driver's levels: 1/65536 dB
// Three places depend on this cap: the room for channel entries in the basic-support buffer, the
// channel count kept in a LevelNode, and the channel numbers NodeSwitch tries.
constexpr uint32_t kMaxNodeChannels = 8;
constexpr uint32_t kDescriptionBytes = sizeof(KSPROPERTY_DESCRIPTION);
constexpr uint32_t kHeaderBytes = sizeof(KSPROPERTY_MEMBERSHEADER);
constexpr int32_t kAllChannels = -1;

// The first node matching both role and path wins. On false *node is left as it was.
bool FindNode(const simlink::EndpointRecord& endpoint, NodeRole role, NodePath path, uint32_t* node)
{
    for (const simlink::PathNode& n : endpoint.nodes)
        if (n.role == role && n.path == path) {
            *node = n.node;
            return true;
        }
    return false;
}

// The KSPROPSETID_Audio id of a level node's value.
uint32_t LevelId(NodeRole role)
{
    switch (role) {
    case NodeRole::Bass:
        return KSPROPERTY_AUDIO_BASS;
    case NodeRole::Mid:
        return KSPROPERTY_AUDIO_MID;
    case NodeRole::Treble:
        return KSPROPERTY_AUDIO_TREBLE;
    case NodeRole::DeviceLevel:
        return KSPROPERTY_AUDIO_DEV_SPECIFIC;
    default:
        return KSPROPERTY_AUDIO_VOLUMELEVEL;
    }
}

// The tail of KSNODEPROPERTY_AUDIO_CHANNEL after its node property. It is sent as raw bytes, so
// the order and size of the fields must stay.
struct NodeChannel {
    LONG channel;
    ULONG reserved;
};

// Must be filled by ReadLevelNode before the other helpers use it. After a successful read,
// channels lies between 1 and kMaxNodeChannels.
struct LevelNode {
    uint32_t node = 0;
    uint32_t id = 0;
    uint32_t channels = 1;
    double minimum = 0, maximum = 0, step = 0;  // dB
};

// value is filled on a GET and read on a SET. The transport result and the driver's status can
// fail separately, so both go through DriverResult.
uint32_t NodeRequest(EndpointLink& link, uint32_t node, uint32_t id, uint32_t verb, LONG channel, void* value,
                     uint32_t size)
{
    NodeChannel instance = {channel, 0};
    int32_t status = 0;
    const uint32_t transport = link.Ks(simlink::KsTarget::Topology, node, KSPROPSETID_Audio, id, verb, &instance,
                                       sizeof(instance), value, size, &status);
    return DriverResult(transport, status);
}

// The node's channels and range from its basic support: stepped ranges per
// channel, or the device level's one values member.
uint32_t ReadLevelNode(EndpointLink& link, NodeRole role, NodePath path, LevelNode* level)
{
    if (!FindNode(link.Endpoint(), role, path, &level->node))
        return simlink::kResultNotFound;
    level->id = LevelId(role);
    // Zeroed so that counts the driver leaves unwritten read as 0 and are refused by the checks
    // below.
    uint8_t answer[kDescriptionBytes + kHeaderBytes + kMaxNodeChannels * sizeof(KSPROPERTY_STEPPING_LONG)] = {};
    int32_t status = 0;
    uint32_t result = link.Ks(simlink::KsTarget::Topology, level->node, KSPROPSETID_Audio, level->id,
                              KSPROPERTY_TYPE_BASICSUPPORT, nullptr, 0, answer, sizeof(answer), &status);
    if ((result = DriverResult(result, status)) != simlink::kResultOk)
        return result;
    KSPROPERTY_DESCRIPTION description;
    KSPROPERTY_MEMBERSHEADER header;
    std::memcpy(&description, answer, sizeof(description));
    std::memcpy(&header, answer + kDescriptionBytes, sizeof(header));
    if (description.MembersListCount < 1)
        return simlink::kResultFailed;
    if (role == NodeRole::DeviceLevel) {
        // {ULONG size, GUID kind, ULONG bytes, LONG maximum, LONG minimum, LONG step}
        LONG range[3];
        // The offset 24 skips size (4), kind (16) and bytes (4). The maximum comes first in this
        // record, so range[0] is the upper bound.
        std::memcpy(range, answer + kDescriptionBytes + kHeaderBytes + 24, sizeof(range));
        level->channels = 1;
        level->maximum = range[0] / kLevelUnit;
        level->minimum = range[1] / kLevelUnit;
        level->step = range[2] / kLevelUnit;
        return simlink::kResultOk;
    }
    if (header.MembersCount < 1)
        return simlink::kResultFailed;
    // One stepping entry stands for one channel; a larger count is cut to what the buffer holds.
    level->channels = std::min(header.MembersCount, kMaxNodeChannels);
    KSPROPERTY_STEPPING_LONG stepping;
    // Only the first entry is read, so channel 0's range serves the whole node. A raw minimum of
    // -6291456 becomes -96 dB.
    std::memcpy(&stepping, answer + kDescriptionBytes + kHeaderBytes, sizeof(stepping));
    level->minimum = stepping.Bounds.SignedMinimum / kLevelUnit;
    level->maximum = stepping.Bounds.SignedMaximum / kLevelUnit;
    level->step = stepping.SteppingDelta / kLevelUnit;
    return simlink::kResultOk;
}

uint32_t GetLevel(EndpointLink& link, const LevelNode& level, uint32_t channel, double* db)
{
    // raw starts at 0 and *db is written even after a failed request, so callers must test the
    // result before using the level.
    LONG raw = 0;
    const uint32_t result = NodeRequest(link, level.node, level.id, KSPROPERTY_TYPE_GET, static_cast<LONG>(channel),
                                        &raw, sizeof(raw));
    *db = raw / kLevelUnit;
    return result;
}

uint32_t SetLevel(EndpointLink& link, const LevelNode& level, uint32_t channel, double db)
{
    // A level outside the range is written as the nearest bound. The move of all channels in
    // ChannelLevel relies on this.
    db = std::clamp(db, level.minimum, level.maximum);
    // -6.5 dB becomes -425984. Rounding matters for values between units: 0.1 dB is 6553.6 and is
    // sent as 6554, where a plain cast would give 6553.
    LONG raw = static_cast<LONG>(std::lround(db * kLevelUnit));
    return NodeRequest(link, level.node, level.id, KSPROPERTY_TYPE_SET, static_cast<LONG>(channel), &raw, sizeof(raw));
}

uint32_t SetAllLevels(EndpointLink& link, const LevelNode& level, double db)
{
    // Stops at the first failure; channels written before it keep the new level.
    for (uint32_t c = 0; c < level.channels; ++c) {
        const uint32_t result = SetLevel(link, level, c, db);
        if (result != simlink::kResultOk)
            return result;
    }
    return simlink::kResultOk;
}

uint32_t LoudestLevel(EndpointLink& link, const LevelNode& level, double* db)
{
    double loudest = level.minimum;
    for (uint32_t c = 0; c < level.channels; ++c) {
        double v = 0;
        const uint32_t result = GetLevel(link, level, c, &v);
        if (result != simlink::kResultOk)
            return result;
        // The first reading replaces the starting value, so the answer comes from the channels
        // themselves: -12 and -6 give -6.
        loudest = c == 0 ? v : std::max(loudest, v);
    }
    *db = loudest;
    return simlink::kResultOk;
}

double Fraction(const LevelNode& level, double db)
{
    // The fraction is linear in dB: over -96 to 0, a level of -24 gives 72 / 96 = 0.75. An empty
    // range gives 0 instead of a division by zero.
    const double span = level.maximum - level.minimum;
    return span > 0 ? std::clamp((db - level.minimum) / span, 0.0, 1.0) : 0.0;
}

// Per channel by position (kLevelDb, kLevelScalar).
uint32_t ChannelLevel(PropertyCall& call, const LevelNode& level, bool scalar)
{
    int32_t position = 0;
    // -1 is admitted as the request for all channels. The upper bound has to hold before position
    // indexes the speaker mask table.
    if (!ExtraWord(call, 0, &position) || position < kAllChannels ||
        position >= static_cast<int32_t>(simlink::kSpeakerPositionCount))
        return simlink::kResultInvalidArgument;
    int channel = kAllChannels;
    if (position != kAllChannels) {
        // The channel count selects a speaker layout, and the position's mask finds the channel
        // within it. A speaker the layout lacks gives a negative index.
        channel = simlink::ChannelIndexOfSpeaker(simlink::ChannelLayoutMask(level.channels),
                                                 simlink::kSpeakerMaskOfPosition[position]);
        if (channel < 0)
            return simlink::kResultNotFound;
    }
    if (!call.set) {
        double db = 0;
        const uint32_t result = channel == kAllChannels ? LoudestLevel(call.link, level, &db)
                                                        : GetLevel(call.link, level, static_cast<uint32_t>(channel), &db);
        if (result != simlink::kResultOk)
            return result;
        return scalar ? AnswerFloat(call, Fraction(level, db)) : AnswerFloat(call, db);
    }
    const double wanted = SetFloat(call);
    // The rows that lead here carry no range, so InRange has not looked at the value. NaN would
    // also slip through the comparisons below, since each of them is false for it.
    if (!std::isfinite(wanted))
        return simlink::kResultInvalidArgument;
    double db = wanted;
    if (scalar) {
        if (wanted < 0 || wanted > 1)
            return simlink::kResultInvalidArgument;
        // The inverse of Fraction: 0.25 over -96 to 0 gives -72 dB.
        db = level.minimum + wanted * (level.maximum - level.minimum);
    } else if (db < level.minimum || db > level.maximum) {
        // A dB value from the caller is refused when out of range; it is not clamped.
        return simlink::kResultInvalidArgument;
    }
    if (channel != kAllChannels)
        return SetLevel(call.link, level, static_cast<uint32_t>(channel), db);
    // Every channel moves by the step that brings the loudest one there.
    EndpointHold hold(call.link);
    // The hold is taken before the first reading and lasts until the return, so all readings and
    // writes of the move fall within it.
    if (hold.Result() != simlink::kResultOk)
        return hold.Result();
    double loudest = 0;
    // loudest is read once, before any write, so each channel moves by the same step. Channels at
    // -10 and -16 with a target of -4 move by +6 to -4 and -10. On a move down, SetLevel stops a
    // quiet channel at the minimum, which narrows the gap.
    uint32_t result = LoudestLevel(call.link, level, &loudest);
    for (uint32_t c = 0; result == simlink::kResultOk && c < level.channels; ++c) {
        double v = 0;
        result = GetLevel(call.link, level, c, &v);
        if (result == simlink::kResultOk)
            result = SetLevel(call.link, level, c, v + (db - loudest));
    }
    return result;
}

// Whole dB for the integer rows, the float otherwise.
uint32_t AnswerLevel(PropertyCall& call, const PropertyRow& row, double db)
{
    // Halves round away from zero, so -7.5 dB is answered as -8.
    if (row.type == ValueType::Integer)
        return AnswerInteger(call, static_cast<int32_t>(std::lround(db)));
    return AnswerFloat(call, db);
}

double SetLevelValue(const PropertyCall& call, const PropertyRow& row)
{
    return row.type == ValueType::Integer ? static_cast<double>(SetInteger(call)) : static_cast<double>(SetFloat(call));
}

}  // namespace

uint32_t NodeLevel(PropertyCall& call, const PropertyRow& row)
{
    LevelNode level;
    // The node and its range are read first, so a missing node is reported before a bad argument.
    const uint32_t read = ReadLevelNode(call.link, static_cast<NodeRole>(row.a), static_cast<NodePath>(row.b), &level);
    if (read != simlink::kResultOk)
        return read;
    int32_t selector = 0;
    switch (row.c) {
    case kLevelDb:
    case kLevelScalar:
        return ChannelLevel(call, level, row.c == kLevelScalar);
    // The two bounds do not look at call.set; their rows are kReadOnly, so RunProperty has already
    // refused a SET.
    case kLevelMaximum:
        return AnswerLevel(call, row, level.maximum);
    case kLevelMinimum:
        return AnswerLevel(call, row, level.minimum);
    case kLevelByExtra:
        // The extra word is required even for a GET, and only selector 0, the level itself, can be
        // written.
        if (!ExtraWord(call, 0, &selector) || selector < 0 || selector > 3 || (call.set && selector != 0))
            return simlink::kResultInvalidArgument;
        if (selector == 1)
            return AnswerLevel(call, row, level.maximum);
        if (selector == 2)
            return AnswerLevel(call, row, level.minimum);
        if (selector == 3)
            return AnswerLevel(call, row, level.step);
        // Only selector 0 is left here, and it acts as the master level.
        [[fallthrough]];
    case kLevelMaster:
        if (call.set) {
            const double db = SetLevelValue(call, row);
            if (!std::isfinite(db) || db < level.minimum || db > level.maximum)
                return simlink::kResultInvalidArgument;
            // Every channel gets the same level, so a balance between channels is lost; a SET at
            // position -1 in ChannelLevel keeps it.
            return SetAllLevels(call.link, level, db);
        } else {
            double db = 0;
            const uint32_t result = GetLevel(call.link, level, 0, &db);
            return result == simlink::kResultOk ? AnswerLevel(call, row, db) : result;
        }
    default:
        return simlink::kResultInvalidArgument;
    }
}

uint32_t NodeSwitch(PropertyCall& call, const PropertyRow& row)
{
    uint32_t node = 0;
    if (!FindNode(call.link.Endpoint(), static_cast<NodeRole>(row.a), static_cast<NodePath>(row.b), &node))
        return simlink::kResultNotFound;
    const uint32_t id = static_cast<uint32_t>(row.c);
    if (!call.set) {
        BOOL on = FALSE;
        const uint32_t result = NodeRequest(call.link, node, id, KSPROPERTY_TYPE_GET, 0, &on, sizeof(on));
        return result == simlink::kResultOk ? AnswerInteger(call, on ? 1 : 0) : result;
    }
    // Every channel the node has (a channel past its last is refused).
    BOOL on = SetInteger(call) != 0;
    uint32_t result = NodeRequest(call.link, node, id, KSPROPERTY_TYPE_SET, 0, &on, sizeof(on));
    // Channel 0 alone decides the result. The loop then tries 1 to 7 and takes the first failure
    // as the end of the channels, so that failure is not reported.
    for (LONG c = 1; result == simlink::kResultOk && c < static_cast<LONG>(kMaxNodeChannels); ++c)
        if (NodeRequest(call.link, node, id, KSPROPERTY_TYPE_SET, c, &on, sizeof(on)) != simlink::kResultOk)
            break;
    return result;
}

uint32_t NodeDeviceSwitch(PropertyCall& call, const PropertyRow& row)
{
    uint32_t node = 0;
    if (!FindNode(call.link.Endpoint(), NodeRole::DeviceSwitch, NodePath::Main, &node))
        return simlink::kResultNotFound;
    // Any nonzero input is written as 1. On a GET the 0 is only a starting value for the driver to
    // overwrite.
    ULONG value = call.set ? (SetInteger(call) != 0 ? 1 : 0) : 0;
    const uint32_t result = NodeRequest(call.link, node, KSPROPERTY_AUDIO_DEV_SPECIFIC,
                                        call.set ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET, 0, &value, sizeof(value));
    if (result != simlink::kResultOk || call.set)
        return result;
    return AnswerInteger(call, value ? 1 : 0);
}

uint32_t NodeOutputType(PropertyCall& call, const PropertyRow& row)
{
    uint32_t node = 0;
    if (!FindNode(call.link.Endpoint(), NodeRole::OutputType, NodePath::Main, &node))
        return simlink::kResultNotFound;
    int32_t selector = 0;
    // Selector 0 is the current type and 2 the mask of allowed types, which can only be read. A
    // call without an extra buffer is refused.
    if (!ExtraWord(call, 0, &selector) || (selector != 0 && selector != 2) || (call.set && selector != 0))
        return simlink::kResultInvalidArgument;
    int32_t status = 0;
    if (call.set) {
        // Terminal 1 speaker, 2 headphone, 3 S/PDIF are the driver's endpoint types 1, 2, 3.
        ULONG type = static_cast<ULONG>(SetInteger(call));
        const uint32_t transport = call.link.Ks(simlink::KsTarget::Topology, node, KSPROPSETID_Audio,
                                                KSPROPERTY_AUDIO_DEV_SPECIFIC, KSPROPERTY_TYPE_SET, nullptr, 0, &type,
                                                sizeof(type), &status);
        return DriverResult(transport, status);
    }
    ULONG answer[2 + 8] = {};
    const uint32_t id = selector == 0 ? KSPROPERTY_ENDPOINTTYPE_CURRENT : KSPROPERTY_ENDPOINTTYPE_ALLOWED;
    const uint32_t result = DriverResult(call.link.Ks(simlink::KsTarget::Topology, node, KSPROPSETID_EndpointTypeSelect,
                                                      id, KSPROPERTY_TYPE_GET, nullptr, 0, answer, sizeof(answer),
                                                      &status),
                                         status);
    if (result != simlink::kResultOk)
        return result;
    if (selector == 0)
        return AnswerInteger(call, static_cast<int32_t>(answer[0]));
    // {size, count, types...}: 1 -> 1, 2 -> 2, 3 -> 4.
    int32_t mask = 0;
    // The count comes from the driver, so it is capped at the eight entries answer has room for.
    // Types 1 and 3 give 1 | 4 = 5; other numbers are skipped, which keeps the shift between 0 and
    // 2.
    for (ULONG i = 0; i < std::min<ULONG>(answer[1], 8); ++i)
        if (answer[2 + i] >= 1 && answer[2 + i] <= 3)
            mask |= 1 << (answer[2 + i] - 1);
    return AnswerInteger(call, mask);
}

}  // namespace kx::orvancfg
