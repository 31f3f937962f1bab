// The topology nodes the service gives each endpoint, from hand-made
// connection tables, and the roles of the nodes by type and name.
#include "TopologyPath.h"

#include "base/wstring.h"
#include "ks/ksmedia.h"
#include "ks/private_sets.h"

#include <gtest/gtest.h>

namespace {

using kx::sim::FindTopologyPath;
using kx::sim::TopologyPath;

// As FromNode or ToNode this value means the filter itself, so the pin number beside it is a
// filter pin: {F, 0, 0, 1} runs from filter pin 0 into node 0, and {2, 0, F, 2} from node 2 out to
// filter pin 2.
constexpr ULONG F = KSFILTER_NODE;

// pins: 0 stream in, 1 microphone in, 2 speaker out, 3 stream out (capture)
// nodes: 0 volume, 1 sum, 2 mute, 3 volume (microphone into the sum),
//        4 volume (microphone to capture)
//
//   pin 0 --> n0 --> n1 (sum) --> n2 --> pin 2
//   pin 1 --> n3 ----^
//   pin 1 --> n4 --> pin 3
const std::vector<KSTOPOLOGY_CONNECTION> kMixer = {
    {F, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, F, 2}, {F, 1, 3, 1}, {3, 0, 1, 2}, {F, 1, 4, 1}, {4, 0, F, 3},
};

// pin 0 --> n0 --> n1 (output type) --> pin 1 (speaker) and pin 2 (headphones)
const std::vector<KSTOPOLOGY_CONNECTION> kOutputType = {{F, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, F, 1}, {1, 0, F, 2}};

// The node and pin lists are compared as whole vectors, so their order counts as well as their
// contents.
TEST(TopologyPath, EachEndpointGetsTheNodesBetweenItsStreamPinAndItsConnectors)
{
    struct Case {
        const char* what;
        const std::vector<KSTOPOLOGY_CONNECTION>* connections;
        // The node count bounds the valid node numbers: 5 admits n0 to n4 of kMixer.
        ULONG nodes, streamPin;
        bool capture;
        std::vector<ULONG> streamPins, main, monitor, connectors;
    };
    // With a node count of 1 only node 0 exists, so the links to node 99 and to pin 300 must be
    // skipped while the first and last still join pin 0 through node 0 to pin 1.
    const std::vector<KSTOPOLOGY_CONNECTION> broken = {{F, 0, 0, 1}, {0, 0, 99, 1}, {0, 0, F, 300}, {0, 0, F, 1}};
    // In kMixer, n3 joins the render path at the sum but comes from pin 1, which is no stream pin,
    // so it counts as monitor; n4 ends at stream pin 3 and belongs to capture alone.
    const Case cases[] = {
        {"render with a monitored input", &kMixer, 5, 0, false, {0, 3}, {0, 1, 2}, {3}, {2}},
        {"capture beside it", &kMixer, 5, 3, true, {0, 3}, {4}, {}, {1}},
        {"an output-type node with two connectors", &kOutputType, 2, 0, false, {0}, {0, 1}, {}, {1, 2}},
        {"links to missing nodes and pins are left out", &broken, 1, 0, false, {0}, {0}, {}, {1}},
        {"a pin nothing connects", &kMixer, 5, 7, false, {0, 3}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const TopologyPath path = FindTopologyPath(*c.connections, c.nodes, c.streamPin, c.capture, c.streamPins);
        EXPECT_EQ(path.main, c.main) << c.what;
        EXPECT_EQ(path.monitor, c.monitor) << c.what;
        EXPECT_EQ(path.connectorPins, c.connectors) << c.what;
    }
}

TEST(TopologyPath, NodeRolesFollowTypeAndName)
{
    using kx::simlink::NodeRole;
    struct Case {
        const GUID* type;
        const GUID* name;
        NodeRole role;
    };
    // Fills the name column where the type alone should decide: a volume node keeps its role with
    // it, while a tone or device-specific node falls to Other.
    const GUID none = {};
    const Case cases[] = {
        {&KSNODETYPE_VOLUME, &none, NodeRole::Volume},
        {&KSNODETYPE_VOLUME, &KSAUDFNAME_MICROPHONE_BOOST, NodeRole::MicBoost},
        {&KSNODETYPE_MUTE, &none, NodeRole::Mute},
        {&KSNODETYPE_AGC, &none, NodeRole::Agc},
        {&KSNODETYPE_TONE, &KSAUDFNAME_BASS, NodeRole::Bass},
        {&KSNODETYPE_TONE, &KSAUDFNAME_TREBLE, NodeRole::Treble},
        {&KSNODETYPE_TONE, &none, NodeRole::Other},
        {&KSNODETYPE_DEV_SPECIFIC, &NODEKIND_DeviceLevel, NodeRole::DeviceLevel},
        {&KSNODETYPE_DEV_SPECIFIC, &NODEKIND_OutputType, NodeRole::OutputType},
        {&KSNODETYPE_DEV_SPECIFIC, &NODEKIND_DeviceSwitch2, NodeRole::DeviceSwitch},
        {&KSNODETYPE_DEV_SPECIFIC, &none, NodeRole::Other},
        {&KSNODETYPE_SUM, &none, NodeRole::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kx::sim::ClassifyTopologyNode(*c.type, *c.name), c.role);
}

TEST(TopologyPath, GuidTextsParseOnlyInTheirBracedForm)
{
    GUID g = {};
    // The mixed-case digits show that either case of hex is accepted.
    ASSERT_TRUE(kx::sim::ParseGuidText(u"{0d18f5a4-5721-4A07-92E5-843099FA8FDB}", &g));
    EXPECT_TRUE(g == NODEKIND_OutputType);
    // In turn: no braces, a G as last digit, a plus for a hyphen, empty braces, no text.
    for (const char16_t* bad : {u"0D18F5A4-5721-4A07-92E5-843099FA8FDB", u"{0D18F5A4-5721-4A07-92E5-843099FA8FDG}",
                                u"{0D18F5A4-5721-4A07-92E5+843099FA8FDB}", u"{}", u""})
        EXPECT_FALSE(kx::sim::ParseGuidText(bad, &g)) << kx::WideToUtf8(bad);
}

}  // namespace
