// Terminals of the virtual headsets: jack records and presence, output
// types selected, persisted and followed when the device switches itself,
// and the class 2.0 clock node.
#include "support/UnitGraphFixture.h"

#include "EndpointType.h"
#include "OutputTerminal.h"
#include "Settings.h"
#include "TerminalUnit.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class TerminalTest : public UnitGraphTest {
protected:
    IUACTerminal* Terminal(ULONG kind, ULONG n) { return As<IUACTerminal>(Node(kind, n), IID_IUACTerminal); }
    std::vector<JackRecord> Jacks(IUACTerminal* terminal)
    {
        ULONG count = 0;
        terminal->GetJackCount(&count);
        std::vector<JackRecord> jacks(count);
        if (count) {
            EXPECT_EQ(terminal->GetJacks(ULONG(count * sizeof(JackRecord)), jacks.data()), STATUS_SUCCESS);
        }
        return jacks;
    }
    CUACOutputTerminal* OutputTerminalUnit(ULONG id)
    {
        CUACUnit* unit = nullptr;
        EXPECT_EQ(m_function->FindUnitObject(id, &unit), STATUS_SUCCESS);
        return static_cast<CUACOutputTerminal*>(unit);
    }
};

TEST_F(TerminalTest, JackRecordsFollowTheJackBlockAndPresence)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    IUACTerminal* headphones = Terminal(UacNodeOutputTerminal, 0);
    IUACTerminal* microphone = Terminal(UacNodeInputTerminal, 1);
    std::vector<JackRecord> out = Jacks(headphones);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].channelMapping, 0x3u);
    EXPECT_EQ(out[0].colour, 0x00FF00u);
    EXPECT_EQ(out[0].connectionType, 1u);
    EXPECT_EQ(out[0].presenceDetection, 1u);
    EXPECT_EQ(out[0].connected, 1u);
    std::vector<JackRecord> in = Jacks(microphone);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].colour, 0xFF0080u);
    // Unplugged jacks report so on the next read.
    ASSERT_TRUE(m_headset->SetJackPlugged(0, false));
    EXPECT_EQ(Jacks(headphones)[0].connected, 0u);
    EXPECT_EQ(Jacks(microphone)[0].connected, 1u);
    // A streaming terminal has no jacks.
    IUACTerminal* streaming = Terminal(UacNodeInputTerminal, 0);
    ULONG count = 9;
    ASSERT_EQ(streaming->GetJackCount(&count), STATUS_SUCCESS);
    EXPECT_EQ(count, 0u);
    JackRecord r;
    EXPECT_EQ(streaming->GetJacks(sizeof(r), &r), STATUS_INVALID_PARAMETER);
}

TEST_F(TerminalTest, AJackWithoutPresenceDetectionIsAlwaysConnected)
{
    ASSERT_EQ(Start(headset::ToneControlDevice()), STATUS_SUCCESS);
    ASSERT_TRUE(m_headset->SetJackPlugged(0, false));
    std::vector<JackRecord> jacks = Jacks(Terminal(UacNodeOutputTerminal, 0));
    ASSERT_EQ(jacks.size(), 1u);
    EXPECT_EQ(jacks[0].presenceDetection, 0u);
    EXPECT_EQ(jacks[0].connected, 1u);
}

TEST_F(TerminalTest, OneOutputTypeBuildsNoOutputTypeNode)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    EXPECT_EQ(Node(UacNodeOutputType), nullptr);
}

TEST_F(TerminalTest, OutputTypesAreSelectedPersistedAndFollowed)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    auto* selector = As<IUACOutputType>(Node(UacNodeOutputType), IID_IUACOutputType);
    ASSERT_NE(selector, nullptr);
    ULONG types[5] = {}, count = 0;
    ASSERT_EQ(selector->GetOutputTypes(5, types, &count), STATUS_SUCCESS);
    EXPECT_EQ(std::vector<ULONG>(types, types + count), (std::vector<ULONG>{EndpointSpeaker, EndpointHeadphones}));
    ULONG current = 99;
    selector->GetOutputType(&current);
    EXPECT_EQ(current, ULONG(EndpointSpeaker));
    // Each type's node has that type's jacks: four speaker jacks, one headphone jack.
    EXPECT_EQ(Jacks(Terminal(UacNodeOutputTerminal, 0)).size(), 4u);
    EXPECT_EQ(Jacks(Terminal(UacNodeOutputTerminal, 1)).size(), 1u);

    ASSERT_EQ(selector->SetOutputType(EndpointHeadphones), STATUS_SUCCESS);
    EXPECT_EQ(m_headset->CurrentOutputType(3), uac::TT_HEADPHONES);
    EXPECT_EQ(selector->SetOutputType(EndpointSpdif), STATUS_UNSUCCESSFUL);
    ULONG stored = 0;
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"UACUnit03", REG_BINARY, &stored, 4),
              STATUS_SUCCESS);
    EXPECT_EQ(stored, ULONG(EndpointHeadphones));

    // After a restart the persisted type is selected on the device again.
    ASSERT_EQ(Restart(), STATUS_SUCCESS);
    selector = As<IUACOutputType>(Node(UacNodeOutputType), IID_IUACOutputType);
    selector->GetOutputType(&current);
    EXPECT_EQ(current, ULONG(EndpointHeadphones));
    EXPECT_EQ(m_headset->CurrentOutputType(3), uac::TT_HEADPHONES);

    // The device switches back by itself; the status change is followed.
    ASSERT_TRUE(m_headset->SwitchOutputType(3, uac::TT_SPEAKER));
    ULONG node = 0;
    ASSERT_EQ(OutputTerminalUnit(3)->GetNodeId(0, 0, &node), STATUS_SUCCESS);
    EXPECT_EQ(node, Node(UacNodeOutputType)->GetId());
    selector->GetOutputType(&current);
    EXPECT_EQ(current, ULONG(EndpointSpeaker));
}

TEST_F(TerminalTest, JacksOfTheOtherOutputTypeFollowSetJackConnect)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    IUACTerminal* headphones = Terminal(UacNodeOutputTerminal, 1);
    EXPECT_EQ(Jacks(headphones).at(0).connected, 0u);
    ULONG connect = 1;
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"SetJackConnect", REG_DWORD, &connect, 4),
              STATUS_SUCCESS);
    EXPECT_EQ(Jacks(headphones).at(0).connected, 1u);
}

TEST_F(TerminalTest, InitOutputTypeBySelectionPrefersTheDevicesType)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    auto* selector = As<IUACOutputType>(Node(UacNodeOutputType), IID_IUACOutputType);
    ASSERT_EQ(selector->SetOutputType(EndpointHeadphones), STATUS_SUCCESS);
    ULONG bySelection = 1;
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"INITOTTYPEBYSEL", REG_DWORD, &bySelection, 4),
              STATUS_SUCCESS);
    // The restarted headset comes up on its speakers, and that now wins.
    ASSERT_EQ(Restart(), STATUS_SUCCESS);
    ULONG current = 99;
    As<IUACOutputType>(Node(UacNodeOutputType), IID_IUACOutputType)->GetOutputType(&current);
    EXPECT_EQ(current, ULONG(EndpointSpeaker));
    EXPECT_EQ(m_headset->CurrentOutputType(3), uac::TT_SPEAKER);
}

TEST_F(TerminalTest, TheClockNodeOffersTheDiscreteRates)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    auto* clock = As<IUACClock>(Node(UacNodeClock), IID_IUACClock);
    ASSERT_NE(clock, nullptr);
    ULONG rates[8] = {}, count = 0;
    ASSERT_EQ(clock->GetSupportedRates(8, rates, &count), STATUS_SUCCESS);
    EXPECT_EQ(std::vector<ULONG>(rates, rates + count),
              (std::vector<ULONG>{44100, 48000, 88200, 96000, 176400, 192000}));
    ASSERT_EQ(clock->GetSupportedRates(2, rates, &count), STATUS_SUCCESS);
    EXPECT_EQ(count, 2u);
    ULONG rate = 0;
    ASSERT_EQ(clock->GetCurrentRate(&rate), STATUS_SUCCESS);
    EXPECT_EQ(rate, 48000u);
    ASSERT_EQ(clock->SetCurrentRate(96000), STATUS_SUCCESS);
    LONG held = 0;
    ASSERT_TRUE(m_headset->ControlValue(41, 0x0100, &held));
    EXPECT_EQ(held, 96000);
    EXPECT_EQ(clock->SetCurrentRate(50000), STATUS_INVALID_PARAMETER);
    BOOLEAN valid = FALSE;
    ASSERT_EQ(clock->IsClockValid(&valid), STATUS_SUCCESS);
    EXPECT_TRUE(valid);
}

}  // namespace
}  // namespace kx::test
