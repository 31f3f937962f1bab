// Property requests on the topology filter and its nodes, sent through the
// audio stack client as user mode would (and, where the port's own tables
// keep a request from the miniport, straight to the handler): values reach
// the controls, sizes, channels and pin ids are checked first, and the
// basic-support answers follow the size rules.
#include "support/TopologyFixture.h"
#include "support/TopologyHeadset.h"

#include "nt/verifier.h"

#include <cstring>

namespace kx::topo::test {
namespace {

constexpr ULONG GET = KSPROPERTY_TYPE_GET;
constexpr ULONG SET = KSPROPERTY_TYPE_SET;
constexpr ULONG SUPPORT = KSPROPERTY_TYPE_BASICSUPPORT;
constexpr ULONG kNoNode = kx::ksclient::kNoNode;

class TopologyPropertyTest : public TopologyTest {
protected:
    void SetUp() override
    {
        TopologyTest::SetUp();
        StartAndOpen(HeadsetGraph());
    }

    ULONG NodeIndex(ULONG id)
    {
        TopologyEntry entry{};
        EXPECT_TRUE(World().topology->FindNodeById(id, &entry)) << "node " << id;
        return entry.index;
    }

    NTSTATUS Prop(const GUID& set, ULONG id, ULONG verb, ULONG node, const void* instance, ULONG instanceSize,
                  void* value, ULONG valueSize, ULONG_PTR* returned = nullptr)
    {
        ULONG_PTR ignored = 0;
        return Filter().Property(set, id, verb, instance, instanceSize, value, valueSize, returned ? returned : &ignored,
                                 node);
    }

    // A node request on the channel, as the client sends it.
    NTSTATUS GetChannel(const GUID& set, ULONG id, ULONG nodeId, ULONG channel, LONG* value)
    {
        return Prop(set, id, GET, NodeIndex(nodeId), &channel, sizeof(channel), value, sizeof(*value));
    }
    NTSTATUS SetChannel(const GUID& set, ULONG id, ULONG nodeId, ULONG channel, LONG value)
    {
        return Prop(set, id, SET, NodeIndex(nodeId), &channel, sizeof(channel), &value, sizeof(value));
    }

    // The handler called directly, as the port would with this item.
    NTSTATUS Direct(PCPFNPROPERTY_HANDLER handler, const GUID& set, ULONG id, ULONG verb, ULONG node,
                    void* instance, ULONG instanceSize, void* value, ULONG valueSize, ULONG* valueSizeOut = nullptr)
    {
        PCPROPERTY_ITEM item{&set, id, GET | SET | SUPPORT, handler};
        PCPROPERTY_REQUEST request{};
        request.MajorTarget = static_cast<IMiniportTopology*>(World().topology);
        request.Node = node;
        request.PropertyItem = &item;
        request.Verb = verb;
        request.Instance = instance;
        request.InstanceSize = instanceSize;
        request.Value = value;
        request.ValueSize = valueSize;
        NTSTATUS status = handler(&request);
        if (valueSizeOut)
            *valueSizeOut = request.ValueSize;
        return status;
    }
};

TEST_F(TopologyPropertyTest, SwitchesStoreAnyNonZeroAsTrue)
{
    const struct {
        ULONG node;
        ULONG id;
    } switches[] = {{10, KSPROPERTY_AUDIO_MUTE}, {36, KSPROPERTY_AUDIO_AGC}, {37, KSPROPERTY_AUDIO_LOUDNESS}};
    for (const auto& s : switches) {
        ASSERT_EQ(SetChannel(KSPROPSETID_Audio, s.id, s.node, 1, 5), STATUS_SUCCESS) << "node " << s.node;
        EXPECT_EQ(Node(s.node)->m_Switch[1], TRUE);
        EXPECT_EQ(Node(s.node)->m_Switch[0], FALSE);
        LONG value = 7;
        ULONG channel = 1;
        ULONG_PTR returned = 0;
        ASSERT_EQ(Prop(KSPROPSETID_Audio, s.id, GET, NodeIndex(s.node), &channel, 4, &value, 4, &returned),
                  STATUS_SUCCESS);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(returned, 4u);
        ASSERT_EQ(SetChannel(KSPROPSETID_Audio, s.id, s.node, 1, 0), STATUS_SUCCESS);
        EXPECT_EQ(Node(s.node)->m_Switch[1], FALSE);
    }
}

TEST_F(TopologyPropertyTest, LevelsReachTheirControlPerChannel)
{
    const struct {
        ULONG node;
        ULONG id;
        LONG value;
    } levels[] = {{11, KSPROPERTY_AUDIO_VOLUMELEVEL, -10 * 65536}, {12, KSPROPERTY_AUDIO_BASS, -3 * 65536},
                  {39, KSPROPERTY_AUDIO_MID, -65536},              {40, KSPROPERTY_AUDIO_TREBLE, -2 * 65536},
                  {38, KSPROPERTY_AUDIO_VOLUMELEVEL, -5 * 65536}};
    for (const auto& l : levels) {
        ASSERT_EQ(SetChannel(KSPROPSETID_Audio, l.id, l.node, 0, l.value), STATUS_SUCCESS) << "node " << l.node;
        ASSERT_EQ(SetChannel(KSPROPSETID_Audio, l.id, l.node, 1, l.value / 2), STATUS_SUCCESS);
        LONG left = 0, right = 0;
        ASSERT_EQ(GetChannel(KSPROPSETID_Audio, l.id, l.node, 0, &left), STATUS_SUCCESS);
        ASSERT_EQ(GetChannel(KSPROPSETID_Audio, l.id, l.node, 1, &right), STATUS_SUCCESS);
        EXPECT_EQ(left, l.value) << "node " << l.node;
        EXPECT_EQ(right, l.value / 2) << "node " << l.node;
    }
    // The private notify id sets any level node.
    ASSERT_EQ(SetChannel(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, 12, 0, -65536),
              STATUS_SUCCESS);
    EXPECT_EQ(Node(12)->m_Level[0], -65536);
}

TEST_F(TopologyPropertyTest, MalformedRequestsAreRefusedBeforeAnythingIsTouched)
{
    const ULONG mute = NodeIndex(10), volume = NodeIndex(11), mux = NodeIndex(20), level = NodeIndex(30);
    const ULONG kind = NodeIndex(32);
    const ULONG channel0 = 0, channel2 = 2, channel9 = 9, pin99 = 99, speaker = kSpeakerPin;
    const struct {
        const char* name;
        const GUID* set;
        ULONG id;
        ULONG verb;
        ULONG node;
        const ULONG* instance;
        ULONG instanceSize;
        ULONG valueSize;
        NTSTATUS status;
    } cases[] = {
        {"mute GET without a channel", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, GET, mute, nullptr, 0, 4,
         STATUS_INVALID_PARAMETER},
        {"mute SET with a short value", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, SET, mute, &channel0, 4, 2,
         STATUS_INVALID_PARAMETER},
        {"mute GET of channel 2 of 2", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, GET, mute, &channel2, 4, 4,
         STATUS_INVALID_PARAMETER},
        {"mute SET of channel 2 of 2", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, SET, mute, &channel2, 4, 4,
         STATUS_INVALID_PARAMETER},
        {"volume GET of channel 9", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, GET, volume, &channel9, 4, 4,
         STATUS_INVALID_PARAMETER},
        {"volume SET with a 3-byte channel", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, SET, volume, &channel0,
         3, 4, STATUS_INVALID_PARAMETER},
        {"volume on a node past the last", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, GET, 200, &channel0, 4, 4,
         STATUS_INVALID_PARAMETER},
        {"mux source with no value", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, GET, mux, nullptr, 0, 0,
         STATUS_INVALID_PARAMETER},
        {"device level without a channel", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, GET, level, nullptr, 0,
         4, STATUS_INVALID_PARAMETER},
        {"device level of channel 2 of 1", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SET, level, &channel2,
         4, 4, STATUS_INVALID_PARAMETER},
        {"node kind into 8 bytes", &KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, GET, kind, nullptr, 0, 8,
         STATUS_INVALID_PARAMETER},
        {"version into 2 bytes", &KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_VERSION, GET, kNoNode, nullptr, 0,
         2, STATUS_INVALID_PARAMETER},
        {"jack description without a pin", &KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET,
         kNoNode, nullptr, 0, 64, STATUS_INVALID_DEVICE_REQUEST},
        {"jack description of pin 99", &KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET,
         kNoNode, &pin99, 4, 64, STATUS_INVALID_DEVICE_REQUEST},
        {"jack description support of pin 99", &KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION,
         SUPPORT, kNoNode, &pin99, 4, 40, STATUS_INVALID_DEVICE_REQUEST},
        {"pin info of a 2-byte pin id", &KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, GET, kNoNode,
         &speaker, 2, 32, STATUS_INVALID_DEVICE_REQUEST},
        {"pin info of pin 99", &KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, GET, kNoNode, &pin99, 4, 32,
         STATUS_INVALID_DEVICE_REQUEST},
    };
    for (const auto& c : cases) {
        BYTE value[64];
        std::memset(value, 0xA5, sizeof(value));
        ULONG_PTR returned = 12345;
        EXPECT_EQ(Prop(*c.set, c.id, c.verb, c.node, c.instance, c.instanceSize, c.valueSize ? value : nullptr,
                       c.valueSize, &returned),
                  c.status)
            << c.name;
        EXPECT_EQ(value[0], 0xA5) << c.name << ": value written";
    }
    for (ULONG id : {10u, 11u, 20u, 30u, 32u}) {
        EXPECT_EQ(Node(id)->m_Sets, 0u) << "node " << id << " was changed";
    }
}

TEST_F(TopologyPropertyTest, LevelIdsMustMatchTheNodeKind)
{
    // The port routes by the node's own table, so a mismatch reaches the
    // handler only directly.
    ULONG channel = 0;
    LONG value = 0;
    const struct {
        ULONG node;
        const GUID* set;
        ULONG id;
        NTSTATUS status;
    } cases[] = {
        {12, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, STATUS_INVALID_PARAMETER},
        {11, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_BASS, STATUS_INVALID_PARAMETER},
        {39, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_TREBLE, STATUS_INVALID_PARAMETER},
        {10, &KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, STATUS_INVALID_PARAMETER},
        {38, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, STATUS_SUCCESS},
        {40, &KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, STATUS_SUCCESS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Direct(CKernelLibTopology::PropertyHandler_Level, *c.set, c.id, SET, NodeIndex(c.node), &channel,
                         4, &value, 4),
                  c.status)
            << "node " << c.node << " id " << c.id;
    }
    EXPECT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, GET, NodeIndex(12), &channel, 4, &value, 4),
              STATUS_NOT_FOUND);
}

TEST_F(TopologyPropertyTest, BasicSupportFollowsTheSizeRules)
{
    const ULONG volume = NodeIndex(11);
    const ULONG full = 40 + 16 + 2 * 16;  // two stepped ranges
    struct Answer {
        ULONG valueSize;
        NTSTATUS status;
        ULONG returned;
    };
    const Answer answers[] = {
        {0, STATUS_BUFFER_TOO_SMALL, full}, {3, STATUS_BUFFER_TOO_SMALL, full}, {4, STATUS_SUCCESS, 4},
        {39, STATUS_SUCCESS, 4},            {40, STATUS_SUCCESS, 40},         {87, STATUS_SUCCESS, 40},
        {88, STATUS_SUCCESS, full},         {200, STATUS_SUCCESS, full},
    };
    for (const Answer& a : answers) {
        BYTE value[200] = {};
        ULONG_PTR returned = 0;
        EXPECT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, SUPPORT, volume, nullptr, 0,
                       a.valueSize ? value : nullptr, a.valueSize, &returned),
                  a.status)
            << "ValueSize " << a.valueSize;
        EXPECT_EQ(returned, a.returned) << "ValueSize " << a.valueSize;
        if (a.valueSize >= 4) {
            ULONG access;
            std::memcpy(&access, value, 4);
            EXPECT_EQ(access, 0x203u);
        }
    }

    BYTE value[88] = {};
    ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, SUPPORT, volume, nullptr, 0, value, 88),
              STATUS_SUCCESS);
    KSPROPERTY_DESCRIPTION d;
    KSPROPERTY_MEMBERSHEADER h;
    KSPROPERTY_STEPPING_LONG r[2];
    std::memcpy(&d, value, sizeof(d));
    std::memcpy(&h, value + 40, sizeof(h));
    std::memcpy(r, value + 56, sizeof(r));
    EXPECT_EQ(d.DescriptionSize, full);
    EXPECT_EQ(d.PropTypeSet.Set, KSPROPTYPESETID_General);
    EXPECT_EQ(d.PropTypeSet.Id, VT_I4);
    EXPECT_EQ(d.MembersListCount, 1u);
    EXPECT_EQ(h.MembersFlags, KSPROPERTY_MEMBER_STEPPEDRANGES);
    EXPECT_EQ(h.MembersSize, 16u);
    EXPECT_EQ(h.MembersCount, 2u);
    EXPECT_EQ(h.Flags, KSPROPERTY_MEMBER_FLAG_BASICSUPPORT_MULTICHANNEL);
    for (const auto& range : r) {
        EXPECT_EQ(range.SteppingDelta, 65536u / 2);
        EXPECT_EQ(range.Bounds.SignedMinimum, -96 * 65536);
        EXPECT_EQ(range.Bounds.SignedMaximum, 6 * 65536);
    }

    // A switch: VT_BOOL, 0 to 1 in steps of 1 per channel.
    ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, SUPPORT, NodeIndex(10), nullptr, 0, value, 88),
              STATUS_SUCCESS);
    std::memcpy(&d, value, sizeof(d));
    std::memcpy(r, value + 56, sizeof(r));
    EXPECT_EQ(d.PropTypeSet.Id, VT_BOOL);
    EXPECT_EQ(r[1].SteppingDelta, 1u);
    EXPECT_EQ(r[1].Bounds.SignedMinimum, 0);
    EXPECT_EQ(r[1].Bounds.SignedMaximum, 1);
}

TEST_F(TopologyPropertyTest, MuxSourceSelectsAnInput)
{
    const ULONG mux = NodeIndex(20);
    ULONG selected = 0;
    ASSERT_EQ(Filter().Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, &selected, mux), STATUS_SUCCESS);
    EXPECT_EQ(selected, 1u);
    ASSERT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, ULONG(2), mux), STATUS_SUCCESS);
    ASSERT_EQ(Filter().Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, &selected, mux), STATUS_SUCCESS);
    EXPECT_EQ(selected, 2u);
    // The selector's own refusal comes back unchanged.
    EXPECT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, ULONG(3), mux), STATUS_INVALID_PARAMETER);
}

TEST_F(TopologyPropertyTest, JackDescriptionsOfAPin)
{
    ULONG pin = kSpeakerPin;
    ULONG_PTR returned = 0;
    // A size query, then a short buffer, then the answer.
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET, kNoNode, &pin, 4, nullptr, 0,
                   &returned),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(returned, 64u);
    BYTE value[64] = {};
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET, kNoNode, &pin, 4, value, 63,
                   &returned),
              STATUS_BUFFER_TOO_SMALL);
    ASSERT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET, kNoNode, &pin, 4, value, 64,
                   &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 64u);
    ULONG words[16];
    std::memcpy(words, value, sizeof(words));
    const ULONG expected[16] = {64, 2, 0x3, 0xFF0000, 1, 2, 0, 0, 1, 0xC, 0x00FF00, 1, 3, 0, 0, 0};
    EXPECT_EQ(std::vector<ULONG>(words, words + 16), std::vector<ULONG>(expected, expected + 16));

    // The records are copied through a temporary block.
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("Temp"), TRUE);
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET, kNoNode, &pin, 4, value, 64),
              STATUS_INSUFFICIENT_RESOURCES);
    NtVerifierClearFaultInjection();

    // A terminal without jacks has none to describe.
    pin = kMicPin;
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, GET, kNoNode, &pin, 4, value, 64),
              STATUS_INVALID_DEVICE_REQUEST);

    // Basic support: the access flags alone.
    pin = kLinePin;
    BYTE support[40] = {};
    ASSERT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, SUPPORT, kNoNode, &pin, 4,
                   support, 40, &returned),
              STATUS_SUCCESS);
    KSPROPERTY_DESCRIPTION d;
    std::memcpy(&d, support, sizeof(d));
    EXPECT_EQ(returned, 40u);
    EXPECT_EQ(d.AccessFlags, 0x201u);
    EXPECT_EQ(d.DescriptionSize, 40u);
    EXPECT_EQ(d.MembersListCount, 0u);
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, SUPPORT, kNoNode, &pin, 4,
                   support, 2, &returned),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(returned, 0u);
}

TEST_F(TopologyPropertyTest, PinInfoIsTheTerminalsRecord)
{
    ULONG pin = kMicPin;
    ULONG_PTR returned = 0;
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, GET, kNoNode, &pin, 4, nullptr, 0,
                   &returned),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(returned, 32u);
    CapabilityRecord record{};
    EXPECT_EQ(Prop(KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, GET, kNoNode, &pin, 4, &record, 31),
              STATUS_BUFFER_TOO_SMALL);
    ASSERT_EQ(Prop(KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, GET, kNoNode, &pin, 4, &record, 32,
                   &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 32u);
    EXPECT_EQ(record.direction, 1u);
    EXPECT_EQ(record.endpointType, ULONG(EndpointMic));
    EXPECT_EQ(record.modelCode, 0x4B580000u | 4);
}

TEST_F(TopologyPropertyTest, VersionOfThePrivateSets)
{
    ULONG version = 0;
    ASSERT_EQ(Filter().Get(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_VERSION, &version), STATUS_SUCCESS);
    EXPECT_EQ(version, 0x00030000u);
}

TEST_F(TopologyPropertyTest, NodeKindsOfTheDeviceSpecificNodes)
{
    const struct {
        ULONG node;
        const GUID* kind;
    } kinds[] = {{30, &NODEKIND_DeviceLevel}, {31, &NODEKIND_OutputType}, {32, &NODEKIND_DeviceSwitch},
                 {33, &NODEKIND_DeviceRange}, {34, &NODEKIND_DeviceSwitch2}};
    for (const auto& k : kinds) {
        GUID kind{};
        ASSERT_EQ(Filter().Get(KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, &kind, NodeIndex(k.node)), STATUS_SUCCESS);
        EXPECT_EQ(kind, *k.kind) << "node " << k.node;
    }
    GUID kind{};
    EXPECT_EQ(Direct(CKernelLibTopology::PropertyHandler_NodeKind, KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, GET,
                     NodeIndex(10), nullptr, 0, &kind, sizeof(kind)),
              STATUS_INVALID_PARAMETER);
}

TEST_F(TopologyPropertyTest, DeviceLevelNode)
{
    ASSERT_EQ(SetChannel(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, 30, 0, 55), STATUS_SUCCESS);
    LONG value = 0;
    ASSERT_EQ(GetChannel(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, 30, 0, &value), STATUS_SUCCESS);
    EXPECT_EQ(value, 55);

    BYTE support[92] = {};
    ULONG_PTR returned = 0;
    ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SUPPORT, NodeIndex(30), nullptr, 0, support, 92,
                   &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 92u);
    ULONG words[23];
    std::memcpy(words, support, sizeof(words));
    EXPECT_EQ(words[0], 0x203u);
    EXPECT_EQ(words[1], 92u);
    EXPECT_EQ(words[6], VT_I4);
    EXPECT_EQ(words[8], 1u);                         // one member list
    EXPECT_EQ(words[10], KSPROPERTY_MEMBER_VALUES);  // header
    EXPECT_EQ(words[11], 36u);
    EXPECT_EQ(words[12], 1u);
    EXPECT_EQ(words[14], 36u);  // the member
    GUID kind;
    std::memcpy(&kind, support + 60, sizeof(kind));
    EXPECT_EQ(kind, NODEKIND_DeviceLevel);
    EXPECT_EQ(words[19], 12u);
    EXPECT_EQ(LONG(words[20]), 100);
    EXPECT_EQ(LONG(words[21]), -100);
    EXPECT_EQ(LONG(words[22]), 5);
}

TEST_F(TopologyPropertyTest, OutputTypeNode)
{
    const ULONG node = NodeIndex(31);
    ASSERT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, ULONG(EndpointHeadphones), node),
              STATUS_SUCCESS);
    EXPECT_EQ(Node(31)->m_OutputType, ULONG(EndpointHeadphones));
    ULONG current = 0;
    ASSERT_EQ(Filter().Get(KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_CURRENT, &current, node),
              STATUS_SUCCESS);
    EXPECT_EQ(current, ULONG(EndpointHeadphones));

    ULONG_PTR returned = 0;
    ULONG allowed[4] = {};
    EXPECT_EQ(Prop(KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_ALLOWED, GET, node, nullptr, 0, nullptr, 0,
                   &returned),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(Prop(KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_ALLOWED, GET, node, nullptr, 0, allowed, 12),
              STATUS_BUFFER_TOO_SMALL);
    ASSERT_EQ(Prop(KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_ALLOWED, GET, node, nullptr, 0, allowed, 16,
                   &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(std::vector<ULONG>(allowed, allowed + 4), (std::vector<ULONG>{16, 2, EndpointSpeaker, EndpointHeadphones}));

    // GET of the standard id is refused by the handler itself.
    ULONG value = 0;
    EXPECT_EQ(Direct(CKernelLibTopology::PropertyHandler_DevSpecific, KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC,
                     GET, node, nullptr, 0, &value, 4),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Direct(CKernelLibTopology::PropertyHandler_DevSpecific, KSPROPSETID_EndpointTypeSelect,
                     KSPROPERTY_ENDPOINTTYPE_CURRENT, SET, node, nullptr, 0, &value, 4),
              STATUS_INVALID_PARAMETER);
    BYTE support[80] = {};
    ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SUPPORT, node, nullptr, 0, support, 80, &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 80u);
    ULONG words[20];
    std::memcpy(words, support, sizeof(words));
    EXPECT_EQ(words[0], 0x202u);
    EXPECT_EQ(words[1], 80u);
    EXPECT_EQ(words[11], 24u);
    EXPECT_EQ(words[14], 24u);
}

TEST_F(TopologyPropertyTest, DeviceSwitchAndRangeNodes)
{
    for (ULONG id : {32u, 34u}) {
        const ULONG node = NodeIndex(id);
        ASSERT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, ULONG(7), node), STATUS_SUCCESS);
        EXPECT_EQ(Node(id)->m_Switch[0], TRUE);
        ULONG value = 9;
        ASSERT_EQ(Filter().Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, &value, node), STATUS_SUCCESS);
        EXPECT_EQ(value, 1u);
        BYTE support[40] = {};
        ULONG_PTR returned = 0;
        ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SUPPORT, node, nullptr, 0, support, 40,
                       &returned),
                  STATUS_SUCCESS);
        KSPROPERTY_DESCRIPTION d;
        std::memcpy(&d, support, sizeof(d));
        EXPECT_EQ(returned, 40u);
        EXPECT_EQ(d.PropTypeSet.Id, VT_BOOL);
        EXPECT_EQ(d.MembersListCount, 0u);
    }

    const ULONG range = NodeIndex(33);
    ASSERT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, ULONG(50), range), STATUS_SUCCESS);
    ULONG value = 0;
    ASSERT_EQ(Filter().Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, &value, range), STATUS_SUCCESS);
    EXPECT_EQ(value, 50u);
    EXPECT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, ULONG(95), range),
              STATUS_INVALID_PARAMETER);
    BYTE support[64] = {};
    ULONG_PTR returned = 0;
    EXPECT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SUPPORT, range, nullptr, 0, support, 2, &returned),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(returned, 64u);
    ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SUPPORT, range, nullptr, 0, support, 64,
                   &returned),
              STATUS_SUCCESS);
    ULONG words[16];
    std::memcpy(words, support, sizeof(words));
    EXPECT_EQ(words[6], VT_UI4);
    EXPECT_EQ(words[10], KSPROPERTY_MEMBER_RANGES);
    EXPECT_EQ(words[14], 10u);
    EXPECT_EQ(words[15], 90u);
}

TEST_F(TopologyPropertyTest, OneSourceSelectorAcceptsASetAndChangesNothing)
{
    const ULONG node = NodeIndex(35);
    EXPECT_EQ(Filter().Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, ULONG(2), node), STATUS_SUCCESS);
    EXPECT_EQ(Node(35)->m_Sets, 0u);
    ULONG value = 0;
    EXPECT_EQ(Direct(CKernelLibTopology::PropertyHandler_DevSpecific, KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC,
                     GET, node, nullptr, 0, &value, 4),
              STATUS_UNSUCCESSFUL);
    BYTE support[64] = {};
    ASSERT_EQ(Prop(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, SUPPORT, node, nullptr, 0, support, 64),
              STATUS_SUCCESS);
    ULONG words[16];
    std::memcpy(words, support, sizeof(words));
    EXPECT_EQ(words[0], 0x202u);
    EXPECT_EQ(words[14], 0u);
    EXPECT_EQ(words[15], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kx::topo::test
