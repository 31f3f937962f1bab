#include "EndpointDirectory.h"

#include "TopologyPath.h"
#include "base/wstring.h"
#include "ks/ksmedia.h"
#include "ks/private_sets.h"
#include "ksclient/audio_client.h"
#include "nt/pnp.h"

#include <algorithm>
#include <cstring>

namespace kx::sim {

namespace {

struct PrefixRow {
    const char16_t* prefix;
    int32_t renderType;   // 0: not a render endpoint
    int32_t captureType;  // 0: not a capture endpoint
};

const PrefixRow kPrefixes[] = {
    {u"SPK", 1, 0},       {u"FHP", 7, 2},         {u"HP", 7, 2},   {u"HeadSet", 7, 2}, {u"SPDIF", 4, 4},
    {u"HDMI", 9, 0},      {u"DisplayPort", 9, 0}, {u"Line", 0, 3}, {u"CD", 0, 3},      {u"Video", 0, 3},
    {u"Mic", 0, 2},       {u"Rec", 0, 2},         {u"FMic", 0, 10}, {u"StereoMix", 0, 8}, {u"Aux", 5, 5},
    {u"Stream", 1, 2},
};

constexpr int32_t kSpeakerType = 1;
constexpr int32_t kSecondSpeakerType = 12;

// "<prefix>Out<nn>Wave" or "<prefix>In<nn>Wave": the prefix and the flow.
bool SplitWaveName(const std::u16string& name, std::u16string* prefix, int32_t* flow)
{
    static const std::u16string kWave = u"Wave";
    if (name.size() < kWave.size() + 4 || name.compare(name.size() - kWave.size(), kWave.size(), kWave) != 0)
        return false;
    const std::u16string stem = name.substr(0, name.size() - kWave.size());
    // two digits before "Wave"
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (stem.size() < 2 || !digit(stem[stem.size() - 1]) || !digit(stem[stem.size() - 2]))
        return false;
    const std::u16string head = stem.substr(0, stem.size() - 2);
    if (head.size() > 3 && head.compare(head.size() - 3, 3, u"Out") == 0) {
        *prefix = head.substr(0, head.size() - 3);
        *flow = 0;
        return true;
    }
    if (head.size() > 2 && head.compare(head.size() - 2, 2, u"In") == 0) {
        *prefix = head.substr(0, head.size() - 2);
        *flow = 1;
        return true;
    }
    return false;
}

int32_t TypeOfPrefix(const std::u16string& prefix, int32_t flow)
{
    for (const PrefixRow& row : kPrefixes)
        if (prefix == row.prefix)
            return flow ? row.captureType : row.renderType;
    return 0;
}

const char16_t* KindName(int32_t type, int32_t flow)
{
    switch (type) {
    case 1:
    case 12:
        return u"Speakers";
    case 7:
        return u"Headphones";
    case 4:
        return flow ? u"S/PDIF In" : u"S/PDIF Out";
    case 9:
        return u"HDMI";
    case 3:
        return u"Line In";
    case 2:
        return u"Microphone";
    case 10:
        return u"Desktop Microphone";
    case 8:
        return u"Stereo Mix";
    case 5:
        return u"Aux";
    default:
        return u"Audio";
    }
}

// The prefix of the symbolic links of a device's interfaces.
std::u16string LinkPrefix(const std::u16string& instanceId)
{
    std::u16string prefix = u"\\??\\";
    for (char16_t c : instanceId)
        prefix.push_back(c == u'\\' ? u'#' : c);
    prefix += u"#{";
    return prefix;
}

bool LinkOfDevice(const std::u16string& link, const std::u16string& prefix)
{
    return link.size() >= prefix.size() &&
           kx::WideCompareInsensitiveN(link.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::u16string Utf16Of(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct WaveFilterInfo {
    std::u16string name;
    std::u16string link;
    int32_t type = 0;
    int32_t flow = 0;
    std::u16string topologyLink;
    ULONG topologyPin = 0;
};

// The wave filter's bridge pin and what it connects to.
bool ReadBridge(const std::u16string& link, WaveFilterInfo* info)
{
    kx::ksclient::KsFilter filter;
    if (!NT_SUCCESS(filter.Open(link)))
        return false;
    ULONG pins = 0;
    filter.PinCount(&pins);
    for (ULONG id = 0; id < pins; ++id) {
        kx::ksclient::PinInfo pin;
        if (NT_SUCCESS(filter.GetPin(id, &pin)) && pin.hasPhysicalConnection) {
            info->topologyLink = pin.physicalLink;
            info->topologyPin = pin.physicalPin;
            return true;
        }
    }
    return false;
}

void ReadCapabilities(const std::u16string& link, simlink::EndpointRecord* record)
{
    kx::ksclient::KsFilter filter;
    if (!NT_SUCCESS(filter.Open(link)))
        return;
    uint32_t words[8] = {};
    if (NT_SUCCESS(filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, KSPROPERTY_TYPE_GET,
                                   nullptr, 0, words, sizeof(words))))
        std::memcpy(record->capabilities, words, sizeof(words));
    WAVEFORMATEXTENSIBLE format = {};
    if (NT_SUCCESS(filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, KSPROPERTY_TYPE_GET,
                                   nullptr, 0, &format, sizeof(format))))
        record->channels = format.Format.nChannels;
}

struct TopologyInfo {
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    std::vector<GUID> types;
    std::vector<GUID> names;
};

bool ReadTopology(const std::u16string& link, TopologyInfo* info)
{
    kx::ksclient::KsFilter filter;
    if (!NT_SUCCESS(filter.Open(link)) || !NT_SUCCESS(filter.Nodes(&info->types)) ||
        !NT_SUCCESS(filter.Connections(&info->connections)))
        return false;
    info->names.assign(info->types.size(), GUID{});
    for (ULONG n = 0; n < info->types.size(); ++n)
        info->names[n] = TopologyNodeName(filter, n);
    return true;
}

}  // namespace

uint32_t JackState(const std::u16string& topologyLink, const std::vector<ULONG>& connectorPins)
{
    kx::ksclient::KsFilter filter;
    if (connectorPins.empty() || !NT_SUCCESS(filter.Open(topologyLink)))
        return simlink::kStateActive;
    constexpr ULONG kMaxJacks = 16;
    for (ULONG pin : connectorPins) {
        struct {
            KSMULTIPLE_ITEM header;
            KSJACK_DESCRIPTION jacks[kMaxJacks];
        } answer = {};
        if (!NT_SUCCESS(filter.Property(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION,
                                        KSPROPERTY_TYPE_GET, &pin, sizeof(pin), &answer, sizeof(answer))))
            return simlink::kStateActive;  // no jacks: nothing to be out
        const ULONG count = std::min<ULONG>(answer.header.Count, kMaxJacks);
        if (count == 0)
            return simlink::kStateActive;
        for (ULONG j = 0; j < count; ++j)
            if (answer.jacks[j].IsConnected)
                return simlink::kStateActive;
    }
    return simlink::kStateJacksOut;
}

std::vector<EndpointChange> EndpointDirectory::Refresh(size_t port, const ServedHeadset& slot)
{
    std::vector<EndpointChange> changes;
    std::vector<ServedEndpoint> found;
    if (slot.plugged) {
        std::vector<WaveFilterInfo> waves;
        const std::u16string prefix = LinkPrefix(slot.instanceId);
        int speakers = 0;
        for (const kx::ksclient::FilterEntry& entry : kx::ksclient::ListFilters()) {
            WaveFilterInfo info;
            std::u16string kind;
            if (!LinkOfDevice(entry.link, prefix) || !SplitWaveName(entry.name, &kind, &info.flow))
                continue;
            info.type = TypeOfPrefix(kind, info.flow);
            if (info.type == kSpeakerType && speakers++ > 0)
                info.type = kSecondSpeakerType;
            info.name = entry.name;
            info.link = entry.link;
            if (info.type != 0 && ReadBridge(entry.link, &info))
                waves.push_back(info);
        }
        std::vector<ULONG> streamPins;
        for (const WaveFilterInfo& w : waves)
            streamPins.push_back(w.topologyPin);
        std::u16string driverVersion;
        ReadRegistryText(kx::nt::PnpDriverKeyPath(slot.device), u"DriverVersion", &driverVersion);
        for (const WaveFilterInfo& w : waves) {
            ServedEndpoint e;
            e.port = port;
            e.filterName = w.name;
            e.waveLink = w.link;
            e.topologyLink = w.topologyLink;
            simlink::EndpointRecord& r = e.record;
            const std::u16string identity = Utf16Of(std::to_string(port) + "/" + slot.name + "/") + w.name;
            r.key.id = static_cast<int32_t>(m_store.EndpointId(identity));
            r.key.type = w.type;
            r.key.flow = w.flow;
            r.bcdDevice = slot.bcdDevice;
            r.instanceId = slot.instanceId;
            r.product = slot.product;
            r.friendlyName = std::u16string(KindName(w.type, w.flow)) + u" (" + slot.product + u")";
            r.driverVersion = driverVersion;
            ReadCapabilities(w.link, &r);
            TopologyInfo topology;
            if (ReadTopology(w.topologyLink, &topology)) {
                const TopologyPath path =
                    FindTopologyPath(topology.connections, static_cast<ULONG>(topology.types.size()), w.topologyPin,
                                     w.flow == 1, streamPins);
                e.connectorPins = path.connectorPins;
                for (ULONG n : path.main)
                    r.nodes.push_back({n, ClassifyTopologyNode(topology.types[n], topology.names[n]),
                                       simlink::NodePath::Main});
                for (ULONG n : path.monitor)
                    r.nodes.push_back({n, ClassifyTopologyNode(topology.types[n], topology.names[n]),
                                       simlink::NodePath::Monitor});
                if (r.nodes.size() > simlink::kMaxPathNodes)
                    r.nodes.resize(simlink::kMaxPathNodes);
            }
            r.key.state = static_cast<int32_t>(JackState(e.topologyLink, e.connectorPins));
            found.push_back(std::move(e));
        }
    }
    std::lock_guard guard(m_lock);
    // Endpoints of the headset that are gone (unplugged, or no longer
    // published) stay listed in state 4.
    for (ServedEndpoint& old : m_endpoints) {
        if (old.port != port)
            continue;
        const bool still = std::any_of(found.begin(), found.end(),
                                       [&](const ServedEndpoint& e) { return e.record.key.id == old.record.key.id; });
        if (!still && old.record.key.state != static_cast<int32_t>(simlink::kStateUnplugged)) {
            old.record.key.state = simlink::kStateUnplugged;
            changes.push_back({old.record.key, simlink::kDeviceRemoved});
        }
    }
    for (ServedEndpoint& e : found) {
        auto old = std::find_if(m_endpoints.begin(), m_endpoints.end(),
                                [&](const ServedEndpoint& o) { return o.record.key.id == e.record.key.id; });
        const int32_t was = old == m_endpoints.end() ? static_cast<int32_t>(simlink::kStateUnplugged)
                                                      : old->record.key.state;
        const int32_t now = e.record.key.state;
        if (was == static_cast<int32_t>(simlink::kStateUnplugged))
            changes.push_back({e.record.key, simlink::kDeviceArrived});
        else if (was != now)
            changes.push_back(
                {e.record.key, now == static_cast<int32_t>(simlink::kStateJacksOut) ? simlink::kDeviceJackOut
                                                                                   : simlink::kDeviceReactivated});
        if (old == m_endpoints.end())
            m_endpoints.push_back(std::move(e));
        else
            *old = std::move(e);
    }
    return changes;
}

std::vector<EndpointChange> EndpointDirectory::RefreshJacks(size_t port)
{
    std::vector<EndpointChange> changes;
    std::vector<ServedEndpoint> mine;
    FindByPort(port, &mine);
    for (const ServedEndpoint& e : mine) {
        if (e.record.key.state == static_cast<int32_t>(simlink::kStateUnplugged))
            continue;
        const int32_t now = static_cast<int32_t>(JackState(e.topologyLink, e.connectorPins));
        std::lock_guard guard(m_lock);
        for (ServedEndpoint& kept : m_endpoints) {
            if (kept.record.key.id != e.record.key.id || kept.record.key.state == now)
                continue;
            kept.record.key.state = now;
            changes.push_back({kept.record.key, now == static_cast<int32_t>(simlink::kStateJacksOut)
                                                    ? simlink::kDeviceJackOut
                                                    : simlink::kDeviceReactivated});
        }
    }
    return changes;
}

std::vector<ServedEndpoint> EndpointDirectory::All() const
{
    std::lock_guard guard(m_lock);
    return m_endpoints;
}

bool EndpointDirectory::Find(uint32_t id, ServedEndpoint* endpoint) const
{
    std::lock_guard guard(m_lock);
    for (const ServedEndpoint& e : m_endpoints)
        if (static_cast<uint32_t>(e.record.key.id) == id) {
            *endpoint = e;
            return true;
        }
    return false;
}

bool EndpointDirectory::FindByPort(size_t port, std::vector<ServedEndpoint>* endpoints) const
{
    std::lock_guard guard(m_lock);
    endpoints->clear();
    for (const ServedEndpoint& e : m_endpoints)
        if (e.port == port)
            endpoints->push_back(e);
    return !endpoints->empty();
}

}  // namespace kx::sim
