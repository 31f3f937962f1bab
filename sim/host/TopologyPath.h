// The topology nodes that belong to one endpoint, found from the topology
// filter's connections. A render endpoint's wave filter feeds topology pin
// P; its main path is every node on a way from P to an output connector,
// and its monitor path every other node on a way from a connector input
// (one that no wave filter feeds) into the main path:
//
//   pin P (stream in) --> [main] --> sum --> [main] --> pin (speaker out)
//   pin (mic in) --> [monitor] ----^
//
// A capture endpoint's wave filter is fed from topology pin P; its main
// path is every node on a way from an input connector to P.
#pragma once

#include "ks/ks.h"
#include "ksclient/audio_client.h"
#include "simlink/Wire.h"

#include <string>
#include <vector>

namespace kx::sim {

struct TopologyPath {
    std::vector<ULONG> main;     // in path order from the stream pin outwards
    std::vector<ULONG> monitor;
    std::vector<ULONG> connectorPins;  // the connectors at the far end of the main path
};

// streamPin: the topology pin the endpoint's wave filter connects to;
// streamPins: every topology pin some wave filter connects to.
TopologyPath FindTopologyPath(const std::vector<KSTOPOLOGY_CONNECTION>& connections, ULONG nodeCount, ULONG streamPin,
                              bool capture, const std::vector<ULONG>& streamPins);

// What a node is, from its type and its name GUID.
simlink::NodeRole ClassifyTopologyNode(const GUID& type, const GUID& name);
// The name GUID node `node` of a topology filter answers; GUID_NULL when it
// answers none.
GUID TopologyNodeName(const kx::ksclient::KsFilter& filter, ULONG node);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either case); false for anything else.
bool ParseGuidText(const std::u16string& text, GUID* guid);

}  // namespace kx::sim
