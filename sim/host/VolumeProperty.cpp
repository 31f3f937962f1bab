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

// Channels a node's volume request reaches, with their common range.
struct VolumeRange {
    ULONG channels = 0;
    LONG minimum = 0;  // 1/65536 dB
    LONG maximum = 0;
};

bool FirstVolumeNode(const kx::ksclient::KsFilter& filter, ULONG* node)
{
    std::vector<GUID> nodes;
    filter.Nodes(&nodes);
    for (ULONG n = 0; n < nodes.size(); ++n)
        if (IsEqualGUID(nodes[n], KSNODETYPE_VOLUME)) {
            *node = n;
            return true;
        }
    return false;
}

// The topology pins the wave filters' bridge pins connect to on `link`.
std::vector<ULONG> StreamPinsOn(const std::u16string& link)
{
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

// The filter that holds the volume node answering for `name`, and the node.
bool FindVolumeNode(const std::string& name, kx::ksclient::KsFilter* holder, ULONG* node, std::string* error)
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
        // A topology filter answers for itself.
        if (FirstVolumeNode(*holder, node))
            return true;
        *error = "filter " + name + " has no volume node";
        return false;
    }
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
    const TopologyPath path = FindTopologyPath(connections, static_cast<ULONG>(types.size()), bridge.physicalPin,
                                               capture, StreamPinsOn(bridge.physicalLink));
    for (ULONG n : path.main)
        if (n < types.size() && IsEqualGUID(types[n], KSNODETYPE_VOLUME)) {
            *node = n;
            return true;
        }
    *error = "the path of " + name + " has no volume node";
    return false;
}

bool ReadRange(const kx::ksclient::KsFilter& filter, ULONG node, VolumeRange* range, std::string* error)
{
    BYTE answer[sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) + 8 * sizeof(KSPROPERTY_STEPPING_LONG)] = {};
    ChannelInstance instance = {0, 0};
    ULONG_PTR returned = 0;
    const NTSTATUS status = filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_BASICSUPPORT,
                                            &instance, sizeof(instance), answer, sizeof(answer), &returned, node);
    const ULONG head = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER);
    if (!NT_SUCCESS(status) || returned < head + sizeof(KSPROPERTY_STEPPING_LONG)) {
        *error = "reading the volume's range failed (" + StatusText(status) + ")";
        return false;
    }
    KSPROPERTY_MEMBERSHEADER members;
    KSPROPERTY_STEPPING_LONG first;
    std::memcpy(&members, answer + sizeof(KSPROPERTY_DESCRIPTION), sizeof(members));
    std::memcpy(&first, answer + head, sizeof(first));
    range->channels = members.MembersCount ? members.MembersCount : 1;
    range->minimum = first.Bounds.SignedMinimum;
    range->maximum = first.Bounds.SignedMaximum;
    return true;
}

NTSTATUS Level(const kx::ksclient::KsFilter& filter, ULONG node, ULONG verb, LONG channel, LONG* level)
{
    ChannelInstance instance = {channel, 0};
    return filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, verb, &instance, sizeof(instance), level,
                           sizeof(*level), nullptr, node);
}

std::string Decibels(LONG level)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", std::round(level / 65536.0 * 1000.0) / 1000.0);
    return text;
}

}  // namespace

bool GetVolume(const std::string& name, std::string* value, std::string* error)
{
    kx::ksclient::KsFilter filter;
    ULONG node = 0;
    VolumeRange range;
    if (!FindVolumeNode(name, &filter, &node, error) || !ReadRange(filter, node, &range, error))
        return false;
    std::vector<LONG> levels(range.channels);
    for (ULONG channel = 0; channel < range.channels; ++channel) {
        const NTSTATUS status = Level(filter, node, KSPROPERTY_TYPE_GET, static_cast<LONG>(channel), &levels[channel]);
        if (!NT_SUCCESS(status)) {
            *error = "reading the volume failed (" + StatusText(status) + ")";
            return false;
        }
    }
    *value = Decibels(levels[0]);
    if (std::count(levels.begin(), levels.end(), levels[0]) != static_cast<std::ptrdiff_t>(levels.size()))
        for (size_t channel = 1; channel < levels.size(); ++channel)
            *value += " / " + Decibels(levels[channel]);
    return true;
}

void SetVolumeChannelObserver(VolumeChannelObserver observer) { g_channelObserver = observer; }

bool SetVolume(const std::string& name, const std::string& value, std::string* stored, std::string* error)
{
    double db = 0;
    if (!ParseNumber(value, -32768, 32767, &db)) {
        *error = "volume '" + value + "' is not a level in dB";
        return false;
    }
    kx::ksclient::KsFilter filter;
    ULONG node = 0;
    VolumeRange range;
    if (!FindVolumeNode(name, &filter, &node, error) || !ReadRange(filter, node, &range, error))
        return false;
    LONG level = static_cast<LONG>(std::lround(db * 65536.0));
    // Every channel in one save of the hive: a process killed in between
    // leaves the old level or the new one on all of them.
    kx::nt::RegistrySetAutoSave(false);
    NTSTATUS status = STATUS_SUCCESS;
    for (ULONG channel = 0; channel < range.channels && NT_SUCCESS(status); ++channel) {
        status = Level(filter, node, KSPROPERTY_TYPE_SET, static_cast<LONG>(channel), &level);
        if (g_channelObserver != nullptr)
            g_channelObserver(channel);
    }
    kx::nt::RegistrySetAutoSave(true);
    if (!NT_SUCCESS(status)) {
        *error = "setting the volume failed (" + StatusText(status) + ")";
        return false;
    }
    LONG now = level;
    status = Level(filter, node, KSPROPERTY_TYPE_GET, 0, &now);
    if (!NT_SUCCESS(status)) {
        *error = "reading the volume back failed (" + StatusText(status) + ")";
        return false;
    }
    *stored = "volume = " + Decibels(now);
    if (level < range.minimum || level > range.maximum)
        *stored += " (" + Decibels(level) + " is outside the device's range " + Decibels(range.minimum) + ".." +
                   Decibels(range.maximum) + " dB)";
    return true;
}

}  // namespace kx::sim
