/*
 * Reads and sets volume, mute and boost by finding the node that answers for a filter and sending
 * it audio property requests. FindControlNode leaves its holder open on the filter that owns the
 * node, ReadRange then asks that node for its channel count and bounds, and GetChannels or
 * SetChannels goes over the channels with ChannelValue. Levels travel as signed 1/65536 dB and
 * become text only in the outer functions. The channel observer and the registry's auto-save
 * switch are shared by the whole process, so two sets running at once would affect each other.
 */
#include "VolumeProperty.h"

#include "FilterAccess.h"
#include "TopologyPath.h"
#include "ValueText.h"

#include "nt/zw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kx::sim {

namespace {

VolumeChannelObserver g_channelObserver = nullptr;

struct ChannelInstance {
    LONG channel;
    ULONG reserved;
};

// Channels a node's level or switch request reaches, with their common
// range (a switch's is 0..1).
struct ControlRange {
    ULONG channels = 0;
    LONG minimum = 0;  // 1/65536 dB
    LONG maximum = 0;
};

// A feature unit's control on the command line: its node type, the
// property it answers, and its name in messages.
// A node answers for the control when its type and its role (a volume
// node named the microphone boost is the boost, not a volume) match.
struct FeatureControl {
    // A reference, not a copy: the GUID bound here must outlive the control.
    const GUID& nodeType;
    simlink::NodeRole role;
    ULONG property;
    const char* name;
};

const FeatureControl kVolume = {KSNODETYPE_VOLUME, simlink::NodeRole::Volume, KSPROPERTY_AUDIO_VOLUMELEVEL, "volume"};
const FeatureControl kMute = {KSNODETYPE_MUTE, simlink::NodeRole::Mute, KSPROPERTY_AUDIO_MUTE, "mute"};
// Shares node type and property with kVolume; only the role tells the two apart.
const FeatureControl kBoost = {KSNODETYPE_VOLUME, simlink::NodeRole::MicBoost, KSPROPERTY_AUDIO_VOLUMELEVEL, "boost"};

bool IsNodeOf(const kx::ksclient::KsFilter& filter, const std::vector<GUID>& types, ULONG n,
              const FeatureControl& control)
{
    // The type is compared first, so a node's name is asked for only when the type already fits.
    // The bound check covers node numbers that come from a path and not from the type list itself.
    return n < types.size() && IsEqualGUID(types[n], control.nodeType) &&
           ClassifyTopologyNode(types[n], TopologyNodeName(filter, n)) == control.role;
}

// Node order decides: with several matching nodes the lowest number wins, and *node is untouched
// when none matches.
bool FirstNodeOf(const kx::ksclient::KsFilter& filter, const FeatureControl& control, ULONG* node)
{
    std::vector<GUID> nodes;
    filter.Nodes(&nodes);
    for (ULONG n = 0; n < nodes.size(); ++n)
        if (IsNodeOf(filter, nodes, n, control)) {
            *node = n;
            return true;
        }
    return false;
}

// The topology pins the wave filters' bridge pins connect to on `link`.
std::vector<ULONG> StreamPinsOn(const std::u16string& link)
{
    // Filters and pins that cannot be read are passed over without an error. A topology pin is
    // listed once for each wave pin linked to it, so duplicates can occur.
    std::vector<ULONG> pins;
    for (const kx::ksclient::FilterEntry& entry : kx::ksclient::ListFilters()) {
        kx::ksclient::KsFilter filter;
        ULONG count = 0;
        if (!NT_SUCCESS(filter.Open(entry.name)) || !NT_SUCCESS(filter.PinCount(&count)))
            continue;
        for (ULONG id = 0; id < count; ++id) {
            kx::ksclient::PinInfo info;
            if (NT_SUCCESS(filter.GetPin(id, &info)) && info.hasPhysicalConnection && info.physicalLink == link)
                pins.push_back(info.physicalPin);
        }
    }
    return pins;
}

// The filter that holds the node of `control` answering for `name`, and
// the node.
bool FindControlNode(const std::string& name, const FeatureControl& control, kx::ksclient::KsFilter* holder, ULONG* node,
                     std::string* error)
{
    if (!OpenFilter(name, holder, error))
        return false;
    ULONG count = 0;
    holder->PinCount(&count);
    kx::ksclient::PinInfo bridge;
    bool bridged = false, streaming = false, capture = false;
    for (ULONG id = 0; id < count; ++id) {
        kx::ksclient::PinInfo info;
        if (!NT_SUCCESS(holder->GetPin(id, &info)))
            continue;
        // A bridge pin has no communication but a physical connection; a pin that communicates is
        // a streaming pin. With several of either, the last one read decides, and a streaming pin
        // whose data flows out marks the endpoint as capture.
        if (info.communication == KSPIN_COMMUNICATION_NONE && info.hasPhysicalConnection) {
            bridge = info;
            bridged = true;
        } else if (info.communication != KSPIN_COMMUNICATION_NONE) {
            streaming = true;
            capture = info.dataFlow == KSPIN_DATAFLOW_OUT;
        }
    }
    // A topology filter (no streaming pin) answers for itself, though its
    // pins connect physically to the wave filters.
    if (!bridged || !streaming) {
        if (FirstNodeOf(*holder, control, node))
            return true;
        *error = "filter " + name + " has no " + control.name + " node";
        return false;
    }
    // The holder moves from the wave filter to the topology filter, since the node numbers found
    // below are valid only there; callers send their requests through this same holder.
    holder->Close();
    NTSTATUS status = holder->Open(bridge.physicalLink);
    std::vector<GUID> types;
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    if (NT_SUCCESS(status))
        status = holder->Nodes(&types);
    if (NT_SUCCESS(status))
        status = holder->Connections(&connections);
    if (!NT_SUCCESS(status)) {
        *error = "cannot read the topology filter of " + name + " (" + StatusText(status) + ")";
        return false;
    }
    // The pins of the other wave filters are passed too, so the search can tell a connector from a
    // pin that a stream feeds.
    const TopologyPath path = FindTopologyPath(connections, static_cast<ULONG>(types.size()), bridge.physicalPin,
                                               capture, StreamPinsOn(bridge.physicalLink));
    // The main path runs from the stream pin outwards, so the match nearest the stream wins.
    // Monitor nodes are left out, which keeps a microphone monitor's volume from being taken for
    // the endpoint's own.
    for (ULONG n : path.main)
        if (IsNodeOf(*holder, types, n, control)) {
            *node = n;
            return true;
        }
    *error = "the path of " + name + " has no " + control.name + " node";
    return false;
}

bool ReadRange(const kx::ksclient::KsFilter& filter, ULONG node, const FeatureControl& control, ControlRange* range,
               std::string* error)
{
    BYTE answer[sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) + 8 * sizeof(KSPROPERTY_STEPPING_LONG)] = {};
    ChannelInstance instance = {0, 0};
    ULONG_PTR returned = 0;
    const NTSTATUS status = filter.Property(KSPROPSETID_Audio, control.property, KSPROPERTY_TYPE_BASICSUPPORT, &instance,
                                            sizeof(instance), answer, sizeof(answer), &returned, node);
    const ULONG head = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER);
    // A short answer counts as a failure even when the status is success, because the copies below
    // need the first stepping entry whole.
    if (!NT_SUCCESS(status) || returned < head + sizeof(KSPROPERTY_STEPPING_LONG)) {
        *error = std::string("reading the ") + control.name + "'s range failed (" + StatusText(status) + ")";
        return false;
    }
    KSPROPERTY_MEMBERSHEADER members;
    KSPROPERTY_STEPPING_LONG first;
    std::memcpy(&members, answer + sizeof(KSPROPERTY_DESCRIPTION), sizeof(members));
    std::memcpy(&first, answer + head, sizeof(first));
    // A count of 0 is taken as one channel, so there is at least one value and ChannelsText can
    // read values[0].
    range->channels = members.MembersCount ? members.MembersCount : 1;
    range->minimum = first.Bounds.SignedMinimum;
    range->maximum = first.Bounds.SignedMaximum;
    return true;
}

// One channel's value of `control` (a level in 1/65536 dB, or a switch).
NTSTATUS ChannelValue(const kx::ksclient::KsFilter& filter, ULONG node, const FeatureControl& control, ULONG verb,
                      LONG channel, LONG* value)
{
    ChannelInstance instance = {channel, 0};
    return filter.Property(KSPROPSETID_Audio, control.property, verb, &instance, sizeof(instance), value, sizeof(*value),
                           nullptr, node);
}

// Every channel's value of `control`.
bool GetChannels(const std::string& name, const FeatureControl& control, std::vector<LONG>* values, std::string* error)
{
    kx::ksclient::KsFilter filter;
    ULONG node = 0;
    ControlRange range;
    if (!FindControlNode(name, control, &filter, &node, error) || !ReadRange(filter, node, control, &range, error))
        return false;
    values->assign(range.channels, 0);
    for (ULONG channel = 0; channel < range.channels; ++channel) {
        const NTSTATUS status =
            ChannelValue(filter, node, control, KSPROPERTY_TYPE_GET, static_cast<LONG>(channel), &(*values)[channel]);
        if (!NT_SUCCESS(status)) {
            *error = std::string("reading the ") + control.name + " failed (" + StatusText(status) + ")";
            return false;
        }
    }
    return true;
}

// `value` on every channel of `control` in one save of the hive: a process
// killed in between leaves the old value or the new one on all of them.
// *now: channel 0's value read back; *range: the control's.
bool SetChannels(const std::string& name, const FeatureControl& control, LONG value, LONG* now, ControlRange* range,
                 std::string* error)
{
    kx::ksclient::KsFilter filter;
    ULONG node = 0;
    if (!FindControlNode(name, control, &filter, &node, error) || !ReadRange(filter, node, control, range, error))
        return false;
    // With auto-save off, the sets of all channels gather into one save. It must be back on before
    // any return, so nothing between the two switches may leave the function.
    kx::nt::RegistrySetAutoSave(false);
    NTSTATUS status = STATUS_SUCCESS;
    // The first failed set ends the loop and its status is kept for the message; the channels
    // before it have been set by then.
    for (ULONG channel = 0; channel < range->channels && NT_SUCCESS(status); ++channel) {
        LONG set = value;
        status = ChannelValue(filter, node, control, KSPROPERTY_TYPE_SET, static_cast<LONG>(channel), &set);
        if (g_channelObserver != nullptr)
            g_channelObserver(channel);
    }
    // Comes before the status check so that a failed set turns auto-save on too.
    kx::nt::RegistrySetAutoSave(true);
    if (!NT_SUCCESS(status)) {
        *error = std::string("setting the ") + control.name + " failed (" + StatusText(status) + ")";
        return false;
    }
    *now = value;
    // The device may store a clamped level, so the value shown comes from a read back and not from
    // the request.
    status = ChannelValue(filter, node, control, KSPROPERTY_TYPE_GET, 0, now);
    if (!NT_SUCCESS(status)) {
        *error = std::string("reading the ") + control.name + " back failed (" + StatusText(status) + ")";
        return false;
    }
    return true;
}

// The channels' texts, one when they agree, else each: "-12 / -20".
template <typename Text>
std::string ChannelsText(const std::vector<LONG>& values, Text text)
{
    std::string out = text(values[0]);
    // Once one channel differs, each is listed, equal ones included: -12, -12 and -20 give "-12 /
    // -12 / -20".
    if (std::count(values.begin(), values.end(), values[0]) != static_cast<std::ptrdiff_t>(values.size()))
        for (size_t channel = 1; channel < values.size(); ++channel)
            out += " / " + text(values[channel]);
    return out;
}

std::string Decibels(LONG level)
{
    char text[32];
    // Rounding to thousandths hides the fixed-point step: 0.1 dB is stored as 6554, which is
    // 0.100006 dB, and prints as 0.1.
    std::snprintf(text, sizeof(text), "%g", std::round(level / 65536.0 * 1000.0) / 1000.0);
    return text;
}

std::string SwitchText(LONG value) { return value ? "on" : "off"; }

bool GetLevel(const std::string& name, const FeatureControl& control, std::string* value, std::string* error)
{
    std::vector<LONG> levels;
    if (!GetChannels(name, control, &levels, error))
        return false;
    *value = ChannelsText(levels, Decibels);
    return true;
}

// A level in dB on every channel; *stored: "volume = -12", and the range
// when the value was clamped.
bool SetLevel(const std::string& name, const FeatureControl& control, const std::string& value, std::string* stored,
              std::string* error)
{
    double db = 0;
    // These limits are what signed 16.16 can hold: -32768 * 65536 is exactly the lowest 32-bit
    // value and 32767 * 65536 = 2147418112 still fits, so the cast below cannot overflow. The
    // device's own range plays no part here.
    if (!ParseNumber(value, -32768, 32767, &db)) {
        *error = std::string(control.name) + " '" + value + "' is not a level in dB";
        return false;
    }
    const LONG level = static_cast<LONG>(std::lround(db * 65536.0));
    LONG now = level;
    ControlRange range;
    if (!SetChannels(name, control, level, &now, &range, error))
        return false;
    *stored = std::string(control.name) + " = " + Decibels(now);
    // Compares the level asked for, not the one read back: with a range of -47..0, asking for -96
    // gives -6291456 against a minimum of -3080192, so the note is added.
    if (level < range.minimum || level > range.maximum)
        *stored += " (" + Decibels(level) + " is outside the device's range " + Decibels(range.minimum) + ".." +
                   Decibels(range.maximum) + " dB)";
    return true;
}

}  // namespace

bool GetVolume(const std::string& name, std::string* value, std::string* error)
{
    return GetLevel(name, kVolume, value, error);
}

bool GetBoost(const std::string& name, std::string* value, std::string* error)
{
    return GetLevel(name, kBoost, value, error);
}

void SetVolumeChannelObserver(VolumeChannelObserver observer) { g_channelObserver = observer; }

bool SetVolume(const std::string& name, const std::string& value, std::string* stored, std::string* error)
{
    return SetLevel(name, kVolume, value, stored, error);
}

bool SetBoost(const std::string& name, const std::string& value, std::string* stored, std::string* error)
{
    return SetLevel(name, kBoost, value, stored, error);
}

bool GetMute(const std::string& name, std::string* value, std::string* error)
{
    std::vector<LONG> switches;
    if (!GetChannels(name, kMute, &switches, error))
        return false;
    *value = ChannelsText(switches, SwitchText);
    return true;
}

bool SetMute(const std::string& name, const std::string& value, std::string* stored, std::string* error)
{
    LONG on = 0;
    // Only these four spellings are taken, in lower case; "ON" or "2" fails before any filter is
    // opened.
    if (value == "on" || value == "1")
        on = 1;
    else if (value != "off" && value != "0") {
        *error = "mute '" + value + "' is not on or off";
        return false;
    }
    LONG now = on;
    // SetChannels needs it for the channel count; a switch has no clamping to report, so the
    // bounds go unused here.
    ControlRange range;
    if (!SetChannels(name, kMute, on, &now, &range, error))
        return false;
    *stored = "mute = " + SwitchText(now);
    return true;
}

}  // namespace kx::sim
