// KSEVENT_CONTROL_CHANGE on the topology nodes: raised for the right node
// when the device reports a change through the function's callback object
// and after a level set through the private notify id, and only for a
// client that enabled it.
#include "support/TopologyFixture.h"
#include "support/TopologyHeadset.h"

namespace kx::topo::test {
namespace {

using kx::ksclient::EventHandle;

class TopologyEventTest : public TopologyTest {
protected:
    void SetUp() override
    {
        TopologyTest::SetUp();
        StartAndOpen(HeadsetGraph());
        if (HasFatalFailure())
            return;
        KeInitializeEvent(&m_volumeChanged, NotificationEvent, FALSE);
        KeInitializeEvent(&m_muteChanged, NotificationEvent, FALSE);
        ASSERT_EQ(Filter().EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &m_volumeChanged,
                                       &m_volume, NodeIndex(11)),
                  STATUS_SUCCESS);
        ASSERT_EQ(Filter().EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &m_muteChanged,
                                       &m_mute, NodeIndex(10)),
                  STATUS_SUCCESS);
    }

    ULONG NodeIndex(ULONG id)
    {
        TopologyEntry entry{};
        EXPECT_TRUE(World().topology->FindNodeById(id, &entry)) << "node " << id;
        return entry.index;
    }

    // {volume signalled, mute signalled}, then both cleared.
    std::pair<bool, bool> Fired()
    {
        std::pair<bool, bool> fired{KeReadStateEvent(&m_volumeChanged) != 0, KeReadStateEvent(&m_muteChanged) != 0};
        KeClearEvent(&m_volumeChanged);
        KeClearEvent(&m_muteChanged);
        return fired;
    }

    KEVENT m_volumeChanged;
    KEVENT m_muteChanged;
    EventHandle m_volume;
    EventHandle m_mute;
};

TEST_F(TopologyEventTest, DeviceChangesRaiseTheEventOfTheirNode)
{
    const struct {
        const char* name;
        ULONG nodeId;
        ULONG kind;
        ULONG subKind;
        std::pair<bool, bool> fired;
    } cases[] = {
        {"volume changed on the device", 11, 1, 1, {true, false}},
        {"mute changed on the device", 10, 1, 1, {false, true}},
        {"a node nobody listens to", 12, 1, 1, {false, false}},
        {"an id outside the filter", 77, 1, 1, {false, false}},
        {"a terminal id", 3, 1, 1, {false, false}},
        {"another kind of notification", 11, 2, 1, {false, false}},
        {"another subkind", 11, 1, 2, {false, false}},
    };
    for (const auto& c : cases) {
        World().hal->NotifyNodeChanged(c.nodeId, c.kind, c.subKind);
        EXPECT_EQ(Fired(), c.fired) << c.name;
    }
}

TEST_F(TopologyEventTest, OnlyTheNotifyingLevelSetRaisesTheEvent)
{
    ULONG channel = 0;
    LONG value = -20 * 65536;
    ASSERT_EQ(Filter().Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, &channel,
                                sizeof(channel), &value, sizeof(value), nullptr, NodeIndex(11)),
              STATUS_SUCCESS);
    EXPECT_EQ(Fired(), std::make_pair(false, false));
    ASSERT_EQ(Filter().Property(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, KSPROPERTY_TYPE_SET,
                                &channel, sizeof(channel), &value, sizeof(value), nullptr, NodeIndex(11)),
              STATUS_SUCCESS);
    EXPECT_EQ(Fired(), std::make_pair(true, false));
    EXPECT_EQ(Node(11)->m_Level[0], -20 * 65536);
    // A refused set raises nothing.
    channel = 5;
    EXPECT_EQ(Filter().Property(KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, KSPROPERTY_TYPE_SET,
                                &channel, sizeof(channel), &value, sizeof(value), nullptr, NodeIndex(11)),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Fired(), std::make_pair(false, false));
}

TEST_F(TopologyEventTest, ADisabledEventStaysQuiet)
{
    ASSERT_EQ(Filter().DisableEvent(&m_volume), STATUS_SUCCESS);
    World().hal->NotifyNodeChanged(11);
    EXPECT_EQ(Fired(), std::make_pair(false, false));
}

TEST_F(TopologyEventTest, EventRequestsAreChecked)
{
    EXPECT_EQ(Filter().EventSupport(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, NodeIndex(11)),
              STATUS_SUCCESS);
    // Nodes without the event (mux) do not offer it.
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    EventHandle handle;
    EXPECT_NE(Filter().EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &event, &handle,
                                   NodeIndex(20)),
              STATUS_SUCCESS);

    const struct {
        ULONG node;
        ULONG verb;
        bool entry;
        NTSTATUS status;
    } cases[] = {
        {NodeIndex(11), PCEVENT_VERB_SUPPORT, false, STATUS_SUCCESS},
        {NodeIndex(11), PCEVENT_VERB_REMOVE, false, STATUS_SUCCESS},
        {NodeIndex(11), PCEVENT_VERB_ADD, false, STATUS_UNSUCCESSFUL},
        {NodeIndex(11), 8, false, STATUS_INVALID_PARAMETER},
        {500, PCEVENT_VERB_SUPPORT, false, STATUS_INVALID_PARAMETER},
        {World().topology->GetNodeCount(), PCEVENT_VERB_ADD, true, STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        KSEVENT_ENTRY entry{};
        PCEVENT_REQUEST request{};
        request.MajorTarget = static_cast<IMiniportTopology*>(World().topology);
        request.Node = c.node;
        request.Verb = c.verb;
        request.EventEntry = c.entry ? &entry : nullptr;
        EXPECT_EQ(CKernelLibTopology::EventHandler_ControlChange(&request), c.status)
            << "node " << c.node << " verb " << c.verb;
    }
}

}  // namespace
}  // namespace kx::topo::test
