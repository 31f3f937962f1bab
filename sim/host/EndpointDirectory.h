// The endpoints the service lists: one per wave filter of every headset,
// found when the headset is plugged and kept (in state 4) while it is
// away, so that the list and the ids stay put.
//
// Endpoint type by the wave filter's name ("<prefix>Out<nn>Wave" renders,
// "<prefix>In<nn>Wave" captures):
//
//   prefix            render                 capture
//   SPK               1 (the second: 12)     -
//   HP, FHP, HeadSet  7                      2
//   SPDIF             4                      4
//   HDMI, DisplayPort 9                      -
//   Line, CD, Video   -                      3
//   Mic, Rec          -                      2
//   FMic              -                      10
//   StereoMix         -                      8
//   Aux               5                      5
//   Stream            1                      2
//
// State: 1 active; 8 when every jack of the endpoint's connectors reports
// itself out; 4 while the headset is unplugged.
#pragma once

#include "EndpointStore.h"
#include "ServedPc.h"
#include "simlink/Records.h"

#include <mutex>
#include <string>
#include <vector>

namespace kx::sim {

struct ServedEndpoint {
    simlink::EndpointRecord record;
    size_t port = 0;
    std::u16string filterName;
    std::u16string waveLink;
    std::u16string topologyLink;
    std::vector<ULONG> connectorPins;  // topology pins at the far end of the main path
};

// One change for the device events (type 3) of an endpoint.
struct EndpointChange {
    simlink::DeviceKey key{};
    uint32_t kind = 0;  // kDeviceArrived, kDeviceRemoved, kDeviceJackOut, kDeviceReactivated
};

class EndpointDirectory {
public:
    explicit EndpointDirectory(EndpointStore& store) : m_store(store) {}

    // Reads the endpoints of one headset again (all of them in state 4 when
    // it is unplugged) and returns what changed.
    std::vector<EndpointChange> Refresh(size_t port, const ServedHeadset& slot);
    // Only the jack states of a plugged headset's endpoints.
    std::vector<EndpointChange> RefreshJacks(size_t port);

    std::vector<ServedEndpoint> All() const;
    bool Find(uint32_t id, ServedEndpoint* endpoint) const;
    // The endpoints of one headset; false when it has none.
    bool FindByPort(size_t port, std::vector<ServedEndpoint>* endpoints) const;

private:
    EndpointStore& m_store;
    mutable std::mutex m_lock;
    std::vector<ServedEndpoint> m_endpoints;  // in the order they were first seen
};

// The endpoint's state from its connectors' jacks: 8 when every jack of
// every connector is out, else 1 (a connector without jacks counts as in).
uint32_t JackState(const std::u16string& topologyLink, const std::vector<ULONG>& connectorPins);

}  // namespace kx::sim
