// The topology filter of each fixture headset, generated from the unit
// graph its USB audio function parsed, as the audio stack client lists
// it; and volume and mute set through the client reaching the headset.
#include "support/TopologyFixture.h"
#include "support/UnitGraphFixture.h"

#include "KernelLibTopology.h"
#include "EndpointType.h"
#include "TopologyNotification.h"
#include "TopologyTables.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

using kx::ksclient::KsFilter;
using kx::ksclient::PinInfo;
using kx::topo::test::GuidText;

constexpr ULONG F = 0xFFFFFFFF;

struct Connection {
    ULONG fromNode, fromPin, toNode, toPin;
    bool operator==(const Connection&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Connection& c)
{
    return os << "{" << int(c.fromNode) << "," << c.fromPin << "," << int(c.toNode) << "," << c.toPin << "}";
}

struct ExpectedPin {
    KSPIN_DATAFLOW flow;
    const GUID* category;
};

// The function's unit graph published as a topology subdevice.
class TopologyHeadsetTest : public UnitGraphTest {
protected:
    void TearDown() override
    {
        Unpublish();
        UnitGraphTest::TearDown();
    }

    NTSTATUS Publish()
    {
        PUNKNOWN miniport = nullptr;
        NTSTATUS status = CreateTopologyMiniport(&miniport, CLSID_PortTopology, nullptr, NonPagedPool);
        if (NT_SUCCESS(status))
            status = PcNewPort(&m_port, CLSID_PortTopology);
        // The test adapter does not stand for the function as the real one
        // does, so the miniport is given the function itself.
        if (NT_SUCCESS(status))
            status = m_port->Init(FunctionalDevice(), nullptr, miniport, m_function->GetNonDelegatingUnknown(), nullptr);
        PVOID connection = nullptr;
        if (NT_SUCCESS(status))
            status = miniport->QueryInterface(IID_ISubdeviceConnection, &connection);
        if (NT_SUCCESS(status)) {
            m_topology = static_cast<CKernelLibTopology*>(static_cast<ISubdeviceConnection*>(connection));
            static_cast<ISubdeviceConnection*>(connection)->Release();
            PWSTR name = nullptr;
            status = m_topology->GetSubdeviceName(&name);
            if (NT_SUCCESS(status))
                status = PcRegisterSubdevice(FunctionalDevice(), name, m_port);
            if (NT_SUCCESS(status))
                status = m_filter.Open(name);
        }
        if (miniport)
            miniport->Release();
        return status;
    }

    void Unpublish()
    {
        m_filter.Close();
        if (m_port) {
            PVOID unregister = nullptr;
            if (NT_SUCCESS(m_port->QueryInterface(IID_IUnregisterSubdevice, &unregister))) {
                static_cast<IUnregisterSubdevice*>(unregister)->UnregisterSubdevice(FunctionalDevice(), m_port);
                static_cast<IUnregisterSubdevice*>(unregister)->Release();
            }
            m_port->Release();
        }
        m_port = nullptr;
        m_topology = nullptr;
    }

    ULONG NodeIndexOf(IUACNode* node)
    {
        TopologyEntry entry{};
        EXPECT_TRUE(node && m_topology->FindNodeById(node->GetId(), &entry));
        return entry.index;
    }

    PPORT m_port = nullptr;
    CKernelLibTopology* m_topology = nullptr;
    KsFilter m_filter;
};

TEST_F(TopologyHeadsetTest, EachHeadsetPublishesItsGraph)
{
    struct Case {
        headset::Fixture fixture;
        std::vector<ExpectedPin> pins;
        std::vector<const GUID*> nodes;
        std::vector<Connection> connections;
    };
    const Case cases[] = {
        // Nodes 0:IT 1:mute[2] 2:vol[0] 3:OT hp[1] 4:IT mic 5:mute[6] 6:vol[4] 7:OT[5].
        // Pins: 7 (stream out), 0 (stream in), 3 (headphones), 4 (microphone).
        {headset::StereoHeadset(),
         {{KSPIN_DATAFLOW_OUT, &KSCATEGORY_AUDIO},
          {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO},
          {KSPIN_DATAFLOW_OUT, &KSNODETYPE_HEADPHONES},
          {KSPIN_DATAFLOW_IN, &KSNODETYPE_MICROPHONE}},
         {&KSNODETYPE_MUTE, &KSNODETYPE_VOLUME, &KSNODETYPE_MUTE, &KSNODETYPE_VOLUME},
         {{0, 0, F, 2}, {1, 0, 0, 1}, {F, 1, 1, 1}, {2, 0, F, 0}, {3, 0, 2, 1}, {F, 3, 3, 1}}},
        // Nodes 0:clock 1:IT 2:mute[3] 3:vol[4] 4:k19[5] 5:k8[1] 6:OT spk[8] 7:OT hp[8]
        // 8:output type[2] 9:IT mic array 10:mute[11] 11:vol[9] 12:OT[10].
        // Pins: 12, 1, 6, 7, 9; the clock is left out.
        {headset::SurroundHeadset(),
         {{KSPIN_DATAFLOW_OUT, &KSCATEGORY_AUDIO},
          {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO},
          {KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER},
          {KSPIN_DATAFLOW_OUT, &KSNODETYPE_HEADPHONES},
          {KSPIN_DATAFLOW_IN, &KSNODETYPE_MICROPHONE}},
         {&KSNODETYPE_MUTE, &KSNODETYPE_VOLUME, &KSNODETYPE_DEV_SPECIFIC, &KSNODETYPE_DEV_SPECIFIC,
          &KSNODETYPE_DEV_SPECIFIC, &KSNODETYPE_MUTE, &KSNODETYPE_VOLUME},
         {{4, 0, F, 3}, {4, 0, F, 2}, {0, 0, 4, 1}, {1, 0, 0, 1}, {2, 0, 1, 1}, {3, 0, 2, 1}, {F, 1, 3, 1},
          {5, 0, F, 0}, {6, 0, 5, 1}, {F, 4, 6, 1}}},
        // Nodes 0:IT 1:IT line 2:mixer[0,1] 3:selector[2,1] 4:mute[5] 5:vol[6] 6:bass[7]
        // 7:treble[3] 8:OT speaker[4]. Pins: 0, 1 (line), 8.
        {headset::ToneControlDevice(),
         {{KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO},
          {KSPIN_DATAFLOW_IN, &KSNODETYPE_LINE_CONNECTOR},
          {KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER}},
         {&KSNODETYPE_SUM, &KSNODETYPE_MUX, &KSNODETYPE_MUTE, &KSNODETYPE_VOLUME, &KSNODETYPE_TONE, &KSNODETYPE_TONE},
         {{2, 0, F, 2}, {3, 0, 2, 1}, {4, 0, 3, 1}, {5, 0, 4, 1}, {1, 0, 5, 1}, {F, 1, 1, 2}, {0, 0, 1, 1},
          {F, 1, 0, 2}, {F, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture.name);
        ASSERT_EQ(Start(c.fixture), STATUS_SUCCESS);
        ASSERT_EQ(Publish(), STATUS_SUCCESS);
        ULONG pins = 0;
        ASSERT_EQ(m_filter.PinCount(&pins), STATUS_SUCCESS);
        ASSERT_EQ(pins, c.pins.size());
        for (ULONG p = 0; p < pins; ++p) {
            PinInfo info;
            ASSERT_EQ(m_filter.GetPin(p, &info), STATUS_SUCCESS);
            EXPECT_EQ(info.dataFlow, c.pins[p].flow) << "pin " << p;
            EXPECT_EQ(info.category, *c.pins[p].category) << "pin " << p;
        }
        std::vector<GUID> nodes;
        ASSERT_EQ(m_filter.Nodes(&nodes), STATUS_SUCCESS);
        ASSERT_EQ(nodes.size(), c.nodes.size());
        for (size_t n = 0; n < nodes.size(); ++n)
            EXPECT_EQ(nodes[n], *c.nodes[n]) << "node " << n;
        std::vector<KSTOPOLOGY_CONNECTION> raw;
        ASSERT_EQ(m_filter.Connections(&raw), STATUS_SUCCESS);
        std::vector<Connection> connections;
        for (const auto& r : raw)
            connections.push_back({r.FromNode, r.FromNodePin, r.ToNode, r.ToNodePin});
        EXPECT_EQ(connections, c.connections);
        Unpublish();
        StopFunction();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    }
}

TEST_F(TopologyHeadsetTest, VolumeAndMuteThroughTheClientReachTheHeadsetAndPersist)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    ASSERT_EQ(Publish(), STATUS_SUCCESS);
    // Unit 2: volume -47 dB .. 0 dB in 1 dB steps on channels 1 and 2, mute.
    const ULONG volume = NodeIndexOf(Node(UacNodeVolume, 0));
    const ULONG mute = NodeIndexOf(Node(UacNodeMute, 0));
    ULONG channel = 1;
    LONG level = -20 * 65536;
    ASSERT_EQ(m_filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, &channel,
                                sizeof(channel), &level, sizeof(level), nullptr, volume),
              STATUS_SUCCESS);
    LONG device = 0;
    ASSERT_TRUE(m_headset->ControlValue(2, 0x0202, &device));
    EXPECT_EQ(device, -20 * 256);  // 1/256 dB on the wire
    BOOL on = TRUE;
    channel = 0;
    ASSERT_EQ(m_filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, KSPROPERTY_TYPE_SET, &channel,
                                sizeof(channel), &on, sizeof(on), nullptr, mute),
              STATUS_SUCCESS);
    EXPECT_EQ(m_adapter->requests.back().request, uac::SET_CUR);
    EXPECT_EQ(m_adapter->requests.back().value >> 8, 1);  // the mute control selector

    // Basic support gives the device's range and step.
    BYTE support[88] = {};
    ASSERT_EQ(m_filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_BASICSUPPORT, nullptr,
                                0, support, sizeof(support), nullptr, volume),
              STATUS_SUCCESS);
    KSPROPERTY_STEPPING_LONG range;
    std::memcpy(&range, support + 56, sizeof(range));
    EXPECT_EQ(range.SteppingDelta, 65536u);
    EXPECT_EQ(range.Bounds.SignedMinimum, -47 * 65536);
    EXPECT_EQ(range.Bounds.SignedMaximum, 0);

    // After a restart the new function reads the persisted values back.
    Unpublish();
    ASSERT_EQ(Restart(), STATUS_SUCCESS);
    ASSERT_EQ(Publish(), STATUS_SUCCESS);
    LONG after = 0;
    channel = 1;
    ASSERT_EQ(m_filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, &channel,
                                sizeof(channel), &after, sizeof(after), nullptr, NodeIndexOf(Node(UacNodeVolume, 0))),
              STATUS_SUCCESS);
    EXPECT_EQ(after, -20 * 65536);
    BOOL muted = FALSE;
    channel = 0;
    ASSERT_EQ(m_filter.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, KSPROPERTY_TYPE_GET, &channel,
                                sizeof(channel), &muted, sizeof(muted), nullptr, NodeIndexOf(Node(UacNodeMute, 0))),
              STATUS_SUCCESS);
    EXPECT_EQ(muted, TRUE);
}

TEST_F(TopologyHeadsetTest, TheOutputTypeNodeSwitchesBetweenSpeakerAndHeadphones)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    ASSERT_EQ(Publish(), STATUS_SUCCESS);
    const ULONG node = NodeIndexOf(Node(UacNodeOutputType, 0));
    GUID kind{};
    ASSERT_EQ(m_filter.Get(KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, &kind, node), STATUS_SUCCESS);
    EXPECT_EQ(kind, NODEKIND_OutputType);
    ULONG allowed[4] = {};
    ULONG_PTR returned = 0;
    ASSERT_EQ(m_filter.Property(KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_ALLOWED, KSPROPERTY_TYPE_GET,
                                nullptr, 0, allowed, sizeof(allowed), &returned, node),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(std::vector<ULONG>(allowed, allowed + 4),
              (std::vector<ULONG>{16, 2, EndpointSpeaker, EndpointHeadphones}));
    ASSERT_EQ(m_filter.Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, ULONG(EndpointHeadphones), node),
              STATUS_SUCCESS);
    ULONG current = 0;
    ASSERT_EQ(m_filter.Get(KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_CURRENT, &current, node),
              STATUS_SUCCESS);
    EXPECT_EQ(current, ULONG(EndpointHeadphones));
}

TEST_F(TopologyHeadsetTest, ADeviceChangeOfAControlRaisesItsEvent)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    ASSERT_EQ(Publish(), STATUS_SUCCESS);
    IUACNode* volume = Node(UacNodeVolume, 0);
    KEVENT changed;
    KeInitializeEvent(&changed, NotificationEvent, FALSE);
    kx::ksclient::EventHandle handle;
    ASSERT_EQ(m_filter.EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &changed, &handle,
                                   NodeIndexOf(volume)),
              STATUS_SUCCESS);
    // What the function broadcasts when its status interrupt reports the unit.
    AudioHalNotification notification{AudioHalNotifyControl, AudioHalNotifyNodeChanged, volume->GetId(), 0};
    ExNotifyCallback(m_function->GetCallbackObject(), &notification, nullptr);
    EXPECT_EQ(KeReadStateEvent(&changed), 1);
    KeClearEvent(&changed);
    notification.value = Node(UacNodeMute, 0)->GetId();
    ExNotifyCallback(m_function->GetCallbackObject(), &notification, nullptr);
    EXPECT_EQ(KeReadStateEvent(&changed), 0);
}

}  // namespace
}  // namespace kx::test
