// The topology filter generated from a unit graph, as the audio stack
// client lists it: pins (streaming first), nodes, connections (newest
// first, each once), categories and names; and the graphs Init refuses.
#include "support/TopologyFixture.h"
#include "support/TopologyGraphs.h"

#include "TopologyTables.h"
#include "base/wstring.h"
#include "nt/sim.h"

#include <cstring>

namespace kx::topo::test {
namespace {

using kx::ksclient::PinInfo;

struct Connection {
    ULONG fromNode, fromPin, toNode, toPin;
    bool operator==(const Connection&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Connection& c)
{
    return os << "{" << int(c.fromNode) << "," << c.fromPin << "," << int(c.toNode) << "," << c.toPin << "}";
}

class TopologyDescriptorTest : public TopologyTest {
protected:
    std::vector<Connection> Connections()
    {
        std::vector<KSTOPOLOGY_CONNECTION> raw;
        EXPECT_EQ(Filter().Connections(&raw), STATUS_SUCCESS);
        std::vector<Connection> out;
        for (const auto& c : raw)
            out.push_back({c.FromNode, c.FromNodePin, c.ToNode, c.ToNodePin});
        return out;
    }
    std::vector<GUID> Nodes()
    {
        std::vector<GUID> nodes;
        EXPECT_EQ(Filter().Nodes(&nodes), STATUS_SUCCESS);
        return nodes;
    }
    PinInfo Pin(ULONG id)
    {
        PinInfo info;
        EXPECT_EQ(Filter().GetPin(id, &info), STATUS_SUCCESS) << "pin " << id;
        return info;
    }
    ULONG PinCount()
    {
        ULONG count = 0;
        EXPECT_EQ(Filter().PinCount(&count), STATUS_SUCCESS);
        return count;
    }
    // The node id a terminal's pin got, through GetConnectionPin.
    ULONG PinOf(ULONG terminalId)
    {
        ULONG id = terminalId;
        EXPECT_EQ(World().topology->GetConnectionPin(&id), STATUS_SUCCESS) << "terminal " << terminalId;
        return id;
    }
};

constexpr ULONG F = kFilterNode;

// One generated filter per case: node types and connections as listed.
struct GraphCase {
    const char* name;
    std::vector<FakeNodeShape> graph;
    std::vector<const GUID*> nodeTypes;
    std::vector<Connection> connections;
};

TEST_F(TopologyDescriptorTest, NodesAndConnectionsFollowTheGraph)
{
    const std::vector<GraphCase> cases = {
        {"mute then volume between a streaming pin and a speaker",
         {InputTerminal(1, EndpointStream), Control(10, UacNodeMute, {1}), Control(11, UacNodeVolume, {10}),
          OutputTerminal(3, EndpointSpeaker, 11)},
         {&KSNODETYPE_MUTE, &KSNODETYPE_VOLUME},
         {{1, 0, F, 1}, {0, 0, 1, 1}, {F, 0, 0, 1}}},
        {"a mixer fed twice by the same node connects that node's input once",
         {InputTerminal(1, EndpointStream), Control(10, UacNodeVolume, {1}), Control(11, UacNodeMixer, {10, 10}),
          OutputTerminal(3, EndpointSpeaker, 11)},
         {&KSNODETYPE_VOLUME, &KSNODETYPE_SUM},
         {{1, 0, F, 1}, {0, 0, 1, 2}, {0, 0, 1, 1}, {F, 0, 0, 1}}},
        {"a selector of two sources is a mux, of one a device-specific node",
         {InputTerminal(1, EndpointStream), InputTerminal(2, EndpointMic), Control(10, UacNodeSelector, {1, 2}),
          Control(11, UacNodeSelector, {10}), OutputTerminal(3, EndpointStream, 11)},
         {&KSNODETYPE_MUX, &KSNODETYPE_DEV_SPECIFIC},
         // pins: 3 (stream out), 1 (stream in), 2 (mic)
         {{1, 0, F, 0}, {0, 0, 1, 1}, {F, 2, 0, 2}, {F, 1, 0, 1}}},
        {"without nodes only pin-to-pin connections exist",
         {InputTerminal(1, EndpointStream), OutputTerminal(2, EndpointSpeaker, 1)},
         {},
         {{F, 0, F, 1}}},
        {"two output terminals share the chain above them, connected once",
         {InputTerminal(1, EndpointStream), Control(10, UacNodeVolume, {1}), OutputTerminal(3, EndpointSpeaker, 10),
          OutputTerminal(4, EndpointHeadphones, 10)},
         {&KSNODETYPE_VOLUME},
         {{0, 0, F, 2}, {0, 0, F, 1}, {F, 0, 0, 1}}},
        {"a clock node is left out of the filter",
         {InputTerminal(1, EndpointStream), Control(9, UacNodeClock, {}), Control(10, UacNodeMute, {1}),
          OutputTerminal(3, EndpointSpeaker, 10)},
         {&KSNODETYPE_MUTE},
         {{0, 0, F, 1}, {F, 0, 0, 1}}},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartAndOpen(c.graph);
        if (HasFatalFailure())
            return;
        std::vector<GUID> nodes = Nodes();
        ASSERT_EQ(nodes.size(), c.nodeTypes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i], *c.nodeTypes[i]) << "node " << i;
        EXPECT_EQ(Connections(), c.connections);
        TearDown();
        SetUp();
    }
}

TEST_F(TopologyDescriptorTest, StreamingPinsComeFirstNewestFirstThenConnectorsInOrder)
{
    StartAndOpen({InputTerminal(1, EndpointStream), InputTerminal(2, EndpointStream),
                  OutputTerminal(3, EndpointSpeaker, 1), InputTerminal(4, EndpointMic),
                  OutputTerminal(5, EndpointStream, 4)});
    ASSERT_EQ(PinCount(), 5u);
    EXPECT_EQ(PinOf(5), 0u);
    EXPECT_EQ(PinOf(2), 1u);
    EXPECT_EQ(PinOf(1), 2u);
    EXPECT_EQ(PinOf(3), 3u);
    EXPECT_EQ(PinOf(4), 4u);

    // Input terminals are sinks of the filter, output terminals sources; each
    // pin carries the one analog bridge range.
    const struct {
        ULONG pin;
        KSPIN_DATAFLOW flow;
        const GUID* category;
    } expected[] = {
        {0, KSPIN_DATAFLOW_OUT, &KSCATEGORY_AUDIO}, {1, KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO},
        {2, KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO},  {3, KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER},
        {4, KSPIN_DATAFLOW_IN, &KSNODETYPE_MICROPHONE},
    };
    for (const auto& e : expected) {
        PinInfo info = Pin(e.pin);
        EXPECT_EQ(info.dataFlow, e.flow) << "pin " << e.pin;
        EXPECT_EQ(info.communication, KSPIN_COMMUNICATION_NONE);
        ASSERT_TRUE(info.hasCategory);
        EXPECT_EQ(info.category, *e.category) << "pin " << e.pin;
        ASSERT_EQ(info.dataRanges.size(), 1u);
        ASSERT_EQ(info.dataRanges[0].size(), sizeof(KSDATARANGE));
        KSDATARANGE range;
        std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
        EXPECT_EQ(range.SubFormat, KSDATAFORMAT_SUBTYPE_ANALOG);
        EXPECT_EQ(range.Specifier, KSDATAFORMAT_SPECIFIER_NONE);
    }
    EXPECT_EQ(Connections(), (std::vector<Connection>{{F, 2, F, 3}, {F, 4, F, 0}}));

    std::vector<GUID> categories;
    ASSERT_EQ(Filter().Categories(&categories), STATUS_SUCCESS);
    EXPECT_EQ(categories, (std::vector<GUID>(kTopologyCategories, kTopologyCategories + kTopologyCategoryCount)));
    EXPECT_EQ(World().subdeviceName, u"GlobalTopo");
}

TEST_F(TopologyDescriptorTest, PinCategoriesAndNamesByEndpointType)
{
    const GUID spdifOut = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID spdifIn1 = {0xAAAAAAAA, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
    const GUID spdifIn2 = {0xBBBBBBBB, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 10}};
    const GUID lineIn4 = {0xCCCCCCCC, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 11}};
    SeedBinarySetting(u"SpdifOutName", &spdifOut, sizeof(GUID));
    SeedBinarySetting(u"SpdifInName_01", &spdifIn1, sizeof(GUID));
    SeedBinarySetting(u"SpdifInName_02", &spdifIn2, sizeof(GUID));
    SeedBinarySetting(u"LineInName_04", &lineIn4, sizeof(GUID));
    FakeNodeShape noTerminal = OutputTerminal(20, EndpointSpeaker, 0);
    noTerminal.terminal = false;
    StartAndOpen({
        OutputTerminal(10, EndpointSpdif, 11),  // pin 0
        InputTerminal(11, EndpointSpdif),      // pin 1: its own stored name
        InputTerminal(12, EndpointSpdif),      // pin 2: another
        InputTerminal(13, EndpointSpdif),      // pin 3: nothing stored, the default
        InputTerminal(14, EndpointLine),       // pin 4: stored
        InputTerminal(15, EndpointLine),       // pin 5: nothing stored, no name
        OutputTerminal(16, EndpointHdmi, 11),   // pin 6
        InputTerminal(17, EndpointAux),        // pin 7
        InputTerminal(18, EndpointStereoMix),  // pin 8
        InputTerminal(19, EndpointHeadset),    // pin 9
        noTerminal,                            // dropped: no IUACTerminal
        OutputTerminal(21, EndpointFrontHeadphones, 11),  // pin 10
    });
    ASSERT_EQ(PinCount(), 11u);
    const struct {
        ULONG pin;
        const GUID* category;
        const GUID* name;  // null: the name is the category's text
    } expected[] = {
        {0, &KSNODETYPE_SPDIF_INTERFACE, &spdifOut},
        {1, &KSNODETYPE_SPDIF_INTERFACE, &spdifIn1},
        {2, &KSNODETYPE_SPDIF_INTERFACE, &spdifIn2},
        {3, &KSNODETYPE_SPDIF_INTERFACE, &PINNAME_TopologySpdifIn},
        {4, &KSNODETYPE_LINE_CONNECTOR, &lineIn4},
        {5, &KSNODETYPE_LINE_CONNECTOR, nullptr},
        {6, &KSNODETYPE_HDMI_INTERFACE, &PINNAME_HDMI_OUT},
        {7, &KSNODETYPE_ANALOG_CONNECTOR, &PINNAME_TopologyAux},
        {8, &KSNODETYPE_ANALOG_CONNECTOR, &PINNAME_TopologyStereoMix},
        {9, &KSNODETYPE_HEADSET, nullptr},
        {10, &KSNODETYPE_HEADPHONES, nullptr},
    };
    for (const auto& e : expected) {
        PinInfo info = Pin(e.pin);
        EXPECT_EQ(info.category, *e.category) << "pin " << e.pin;
        EXPECT_EQ(info.name, GuidText(e.name ? *e.name : *e.category)) << "pin " << e.pin;
    }
}

TEST_F(TopologyDescriptorTest, BeforeVistaStereoMixAndAuxUseTheOlderForms)
{
    NtSimSetOsVersion(5, 1, 2600);
    StartAndOpen({OutputTerminal(10, EndpointSpdif, 17), InputTerminal(17, EndpointAux),
                  InputTerminal(18, EndpointStereoMix)});
    PinInfo spdif = Pin(0), aux = Pin(1), mix = Pin(2);
    EXPECT_EQ(spdif.name, GuidText(PINNAME_TopologySpdifOut));
    EXPECT_EQ(aux.name, GuidText(KSNODETYPE_ANALOG_CONNECTOR));
    EXPECT_EQ(mix.category, KSAUDFNAME_STEREO_MIX);
    EXPECT_EQ(mix.name, GuidText(KSAUDFNAME_STEREO_MIX));
}

TEST_F(TopologyDescriptorTest, GraphsTheFilterCannotPublishFailInitAndLeaveNothing)
{
    const struct {
        const char* name;
        std::vector<FakeNodeShape> graph;
        NTSTATUS status;
    } cases[] = {
        {"endpoint type 18", {InputTerminal(1, EndpointRecording)}, STATUS_INVALID_PARAMETER},
        {"node kind 14", {InputTerminal(1, EndpointStream), Control(10, 14, {1})}, STATUS_INVALID_PARAMETER},
        {"node kind 15", {Control(10, 15, {})}, STATUS_INVALID_PARAMETER},
        {"node kind 20", {Control(10, 20, {})}, STATUS_INVALID_PARAMETER},
        {"a source that is neither node nor pin",
         {InputTerminal(1, EndpointStream), Control(10, UacNodeMute, {7}), OutputTerminal(3, EndpointSpeaker, 10)},
         STATUS_UNSUCCESSFUL},
        {"an output terminal fed by an unknown id", {OutputTerminal(3, EndpointSpeaker, 9)}, STATUS_UNSUCCESSFUL},
        {"a node without sources and no pin of its id",
         {Control(10, UacNodeMute, {}), OutputTerminal(3, EndpointSpeaker, 10)}, STATUS_UNSUCCESSFUL},
        {"a cycle of two nodes",
         {InputTerminal(1, EndpointStream), Control(10, UacNodeVolume, {11}), Control(11, UacNodeMute, {10}),
          OutputTerminal(3, EndpointSpeaker, 10)},
         STATUS_UNSUCCESSFUL},
        {"a mixer feeding itself",
         {InputTerminal(1, EndpointStream), Control(10, UacNodeMixer, {1, 10}), OutputTerminal(3, EndpointSpeaker, 10)},
         STATUS_UNSUCCESSFUL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.graph);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(World().initStatus, c.status);
        kx::ksclient::FilterEntry entry;
        EXPECT_FALSE(kx::ksclient::FindFilter(u"GlobalTopo", &entry));
        TearDown();  // fails the test on a pool block Init left behind
        SetUp();
    }
}

TEST_F(TopologyDescriptorTest, EveryFailedAllocationOfInitIsReportedAndLeavesNothing)
{
    const std::vector<FakeNodeShape> graph = {
        InputTerminal(1, EndpointStream), InputTerminal(2, EndpointSpdif), Control(10, UacNodeMute, {1}),
        Control(11, UacNodeMixer, {10, 2}), OutputTerminal(3, EndpointSpeaker, 11)};
    const GUID name = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    SeedBinarySetting(u"SpdifInName_01", &name, sizeof(name));
    Start(graph);
    ASSERT_EQ(World().initStatus, STATUS_SUCCESS);
    const ULONG64 allocations = World().initAllocations;
    ASSERT_GT(allocations, 10u);
    TearDown();
    ULONG refusals = 0;
    for (ULONG n = 1; n <= allocations; ++n) {
        SetUp();
        World().failAllocation = n;
        SeedBinarySetting(u"SpdifInName_01", &name, sizeof(name));
        Start(graph);
        // A failed settings read only loses the stored name; the last
        // allocation is the change-callback registration, whose failure
        // IAudioHal reports as STATUS_UNSUCCESSFUL.
        const NTSTATUS refused = n == allocations ? STATUS_UNSUCCESSFUL : STATUS_INSUFFICIENT_RESOURCES;
        EXPECT_TRUE(World().initStatus == STATUS_SUCCESS || World().initStatus == refused)
            << "allocation " << n << ": " << std::hex << World().initStatus;
        refusals += World().initStatus != STATUS_SUCCESS;
        TearDown();  // fails on any block left
        if (HasFailure())
            break;
    }
    EXPECT_GT(refusals, allocations / 2);
    SetUp();
}

TEST_F(TopologyDescriptorTest, ConnectionPinOfAnIdNoTerminalCarriesIsRefused)
{
    StartAndOpen({InputTerminal(1, EndpointStream), Control(10, UacNodeMute, {1}),
                  OutputTerminal(3, EndpointSpeaker, 10)});
    ULONG id = 10;  // a node, not a terminal
    EXPECT_EQ(World().topology->GetConnectionPin(&id), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(id, 0u);
    id = 77;
    EXPECT_EQ(World().topology->GetConnectionPin(&id), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(World().topology->GetConnectionPin(nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(World().topology->GetSubdeviceName(nullptr), STATUS_INVALID_PARAMETER);
}

TEST_F(TopologyDescriptorTest, ConnectionPinWithoutAnyTerminalIsRefused)
{
    StartAndOpen({Control(9, UacNodeClock, {})});
    ULONG id = 1;
    EXPECT_EQ(World().topology->GetConnectionPin(&id), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(PinCount(), 0u);
}

TEST_F(TopologyDescriptorTest, InterfacesAndPowerState)
{
    StartAndOpen({InputTerminal(1, EndpointStream)});
    CKernelLibTopology* topology = World().topology;
    const struct {
        const GUID* iid;
        bool answered;
    } iids[] = {{&IID_IUnknown, true},      {&IID_IMiniport, true},       {&IID_IMiniportTopology, true},
                {&IID_IPowerNotify, true},  {&IID_ISubdeviceConnection, true}, {&IID_IPortEvents, false},
                {&IID_IMiniportWaveCyclic, false}};
    for (const auto& i : iids) {
        PVOID p = reinterpret_cast<PVOID>(1);
        NTSTATUS status = static_cast<IMiniportTopology*>(topology)->QueryInterface(*i.iid, &p);
        EXPECT_EQ(NT_SUCCESS(status), i.answered) << kx::WideToUtf8(GuidText(*i.iid));
        if (i.answered)
            static_cast<IUnknown*>(p)->Release();
        else
            EXPECT_EQ(p, nullptr);
    }
    const struct {
        ULONG state;
        ULONG stored;
    } power[] = {{4, 4}, {0, 4}, {5, 4}, {2, 2}, {1, 1}};
    for (const auto& p : power) {
        POWER_STATE s;
        s.DeviceState = static_cast<DEVICE_POWER_STATE>(p.state);
        topology->PowerChangeNotify(s);
        EXPECT_EQ(topology->GetPowerState(), p.stored) << "after D" << p.state;
    }
}

}  // namespace
}  // namespace kx::topo::test
