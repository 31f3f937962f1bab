#include "support/UnitGraphFixture.h"

#include "EndpointType.h"
#include "UacUnit.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Each headset's AudioControl block as its linked node graph: node ids,
// kinds and sources after the link step.
TEST_F(UnitGraphTest, FixtureHeadsetsParseIntoTheirLinkedGraphs)
{
    struct Case {
        headset::Fixture fixture;
        const char* graph;
    };
    const Case cases[] = {
        // IT1 -> FU2 (volume, mute) -> OT3; IT4 -> FU5 (volume, mute) -> OT6.
        {headset::StereoHeadset(), "0:k0[] 1:k2[2] 2:k3[0] 3:k1[1] 4:k0[] 5:k2[6] 6:k3[4] 7:k1[5]"},
        // Clock 41; IT1 -> FU2 (block level 0x82, block switch 0x90, volume,
        // mute) -> output type 8 -> OT3 speaker 6 / headphones 7; IT4 -> FU5 -> OT6.
        {headset::SurroundHeadset(),
         "0:k12[] 1:k0[] 2:k2[3] 3:k3[4] 4:k19[5] 5:k8[1] 6:k1[8] 7:k1[8] 8:k13[2] 9:k0[] 10:k2[11] 11:k3[9] "
         "12:k1[10]"},
        // IT1, IT2 -> MU3 -> SU4 (MU3 | IT2) -> FU5 (treble, bass, volume, mute) -> OT6.
        {headset::ToneControlDevice(), "0:k0[] 1:k0[] 2:k5[0,1] 3:k4[2,1] 4:k2[5] 5:k3[6] 6:k9[7] 7:k11[3] 8:k1[4]"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Start(c.fixture), STATUS_SUCCESS) << c.fixture.name;
        EXPECT_EQ(Graph(), c.graph) << c.fixture.name;
        StopFunction();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    }
}

TEST_F(UnitGraphTest, UnitsKeepTheirDescriptorIdsTypesAndSourcesInParseOrder)
{
    ASSERT_EQ(Start(headset::ToneControlDevice()), STATUS_SUCCESS);
    struct Expected {
        ULONG id, type;
        std::vector<ULONG> sources;
    };
    const Expected expected[] = {
        {1, 2, {}}, {2, 2, {}}, {3, 4, {1, 2}}, {4, 5, {3, 2}}, {5, 6, {4}}, {6, 3, {5}},
    };
    ASSERT_EQ(m_function->GetUnitObjectCount(), 6u);
    for (ULONG i = 0; i < 6; ++i) {
        // Newest first: index 0 is the unit parsed last.
        CUACUnit* unit = m_function->GetUnitObject(5 - i);
        ULONG ids[8];
        ULONG count = 8;
        unit->GetSources(&count, ids);
        EXPECT_EQ(unit->GetId(), expected[i].id);
        EXPECT_EQ(unit->GetType(), expected[i].type);
        EXPECT_EQ(std::vector<ULONG>(ids, ids + count), expected[i].sources) << "unit " << expected[i].id;
        EXPECT_EQ(unit->GetIndex(), i);
    }
}

TEST_F(UnitGraphTest, TerminalsCarryTheirEndpointTypes)
{
    struct Case {
        headset::Fixture fixture;
        std::vector<std::pair<ULONG, ULONG>> terminals;  // (kind, endpoint type) in node order
    };
    const Case cases[] = {
        {headset::StereoHeadset(),
         {{UacNodeInputTerminal, EndpointStream},
          {UacNodeOutputTerminal, EndpointHeadphones},
          {UacNodeInputTerminal, EndpointMic},
          {UacNodeOutputTerminal, EndpointStream}}},
        {headset::SurroundHeadset(),
         {{UacNodeInputTerminal, EndpointStream},
          {UacNodeOutputTerminal, EndpointSpeaker},
          {UacNodeOutputTerminal, EndpointHeadphones},
          {UacNodeInputTerminal, EndpointMic},
          {UacNodeOutputTerminal, EndpointStream}}},
        {headset::ToneControlDevice(),
         {{UacNodeInputTerminal, EndpointStream},
          {UacNodeInputTerminal, EndpointLine},
          {UacNodeOutputTerminal, EndpointSpeaker}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Start(c.fixture), STATUS_SUCCESS) << c.fixture.name;
        std::vector<std::pair<ULONG, ULONG>> seen;
        IAudioHal* hal = m_function->GetAudioHal();
        for (ULONG i = 0; i < hal->GetUnitCount(); ++i) {
            IUACNode* node = nullptr;
            hal->GetUnit(i, &node);
            auto* terminal = As<IUACTerminal>(node, IID_IUACTerminal);
            ULONG type = 99;
            if (terminal && NT_SUCCESS(terminal->GetEndpointType(&type)))
                seen.emplace_back(node->GetType(), type);
        }
        EXPECT_EQ(seen, c.terminals) << c.fixture.name;
        StopFunction();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    }
}

}  // namespace
}  // namespace kx::test
