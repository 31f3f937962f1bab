// Short builders of fake unit-graph nodes for the topology tests.
#pragma once

#include "support/TopologyFakes.h"

#include "EndpointType.h"

namespace kx::topo::test {

inline FakeNodeShape InputTerminal(ULONG id, ULONG endpointType, std::vector<JackRecord> jacks = {})
{
    FakeNodeShape s;
    s.id = id;
    s.kind = UacNodeInputTerminal;
    s.endpointType = endpointType;
    s.jacks = std::move(jacks);
    return s;
}

inline FakeNodeShape OutputTerminal(ULONG id, ULONG endpointType, ULONG source, std::vector<JackRecord> jacks = {})
{
    FakeNodeShape s;
    s.id = id;
    s.kind = UacNodeOutputTerminal;
    s.endpointType = endpointType;
    s.sources = {source};
    s.jacks = std::move(jacks);
    return s;
}

inline FakeNodeShape Control(ULONG id, ULONG kind, std::vector<ULONG> sources, ULONG channels = 2)
{
    FakeNodeShape s;
    s.id = id;
    s.kind = kind;
    s.sources = std::move(sources);
    s.channels = channels;
    return s;
}

inline constexpr ULONG kFilterNode = 0xFFFFFFFF;

}  // namespace kx::topo::test
