// The node model on its own: sources, chains, channel counts and the
// software mute of a stream.
#include "support/UnitGraphFixture.h"

#include "EndpointType.h"
#include "MuteControlStream.h"
#include "Settings.h"
#include "SwitchControl.h"
#include "UacNode.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(UacNode, SourcesAreCopiedBoundedAndCleared)
{
    auto node = Make<CUACNode>(7u, ULONG(UacNodeMixer));
    const ULONG ids[] = {3, 4, 5};
    ASSERT_EQ(node->SetSources(3, ids), STATUS_SUCCESS);
    ULONG out[3] = {};
    ULONG count = 2;
    ASSERT_EQ(node->GetSources(&count, out), STATUS_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::vector<ULONG>(out, out + 2), (std::vector<ULONG>{3, 4}));
    EXPECT_EQ(node->GetSources(nullptr, out), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(node->SetSources(2, nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(node->GetSourceCount(), 3u);
    EXPECT_EQ(node->SetSources(0, reinterpret_cast<const ULONG*>(1)), STATUS_SUCCESS);
    EXPECT_EQ(node->GetSourceCount(), 0u);
    IUACNode* asNode = nullptr;
    ASSERT_EQ(node->NonDelegatingQueryInterface(IID_IUACNode, reinterpret_cast<PVOID*>(&asNode)), STATUS_SUCCESS);
    EXPECT_EQ(asNode->GetId(), 7u);
    asNode->Release();
}

class StreamMuteTest : public UnitGraphTest {};

TEST_F(StreamMuteTest, MutedChannelsAreZeroedAndTheChoicePersists)
{
    auto mute = Make<CUACMuteControlStream>(ULONG(12));
    ASSERT_EQ(mute->Init(3, 2, FunctionalDevice()), STATUS_SUCCESS);
    ASSERT_EQ(mute->BindStream(1), STATUS_SUCCESS);
    ASSERT_EQ(mute->SetValue(1, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(mute->SetValue(2, TRUE), STATUS_INVALID_PARAMETER);
    std::vector<FLOAT> left(64, 0.5f), right(64, 0.5f);
    FLOAT* channels[2] = {left.data(), right.data()};
    ASSERT_EQ(mute->Process(nullptr, channels, 2, 64), STATUS_SUCCESS);
    EXPECT_EQ(left, std::vector<FLOAT>(64, 0.5f));
    EXPECT_EQ(right, std::vector<FLOAT>(64, 0.0f));
    UCHAR stored = 0;
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingRead, &stored, 1, u"Unit12_ 1_", 1), STATUS_SUCCESS);
    EXPECT_EQ(stored, 1);
    // A new node on the same stream starts muted.
    auto again = Make<CUACMuteControlStream>(ULONG(12));
    ASSERT_EQ(again->Init(3, 2, FunctionalDevice()), STATUS_SUCCESS);
    again->BindStream(1);
    BOOLEAN value = FALSE;
    again->GetValue(1, &value);
    EXPECT_TRUE(value);
    IStreamProcessingNode* processing = nullptr;
    EXPECT_EQ(again->NonDelegatingQueryInterface(IID_IStreamProcessingNode, reinterpret_cast<PVOID*>(&processing)),
              STATUS_SUCCESS);
    processing->Release();
    auto wide = Make<CUACMuteControlStream>(ULONG(13));
    EXPECT_EQ(wide->Init(3, kStreamProcessingMaxChannels + 1, FunctionalDevice()), STATUS_INVALID_PARAMETER);
}

TEST_F(StreamMuteTest, ControlNamesFollowTheBoundStream)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    auto* mute = As<IUACSwitchControl>(Node(UacNodeMute), IID_IUACSwitchControl);
    auto* binding = As<IUACStreamBinding>(Node(UacNodeMute), IID_IUACStreamBinding);
    ASSERT_EQ(mute->SetValue(0, TRUE), STATUS_SUCCESS);
    // Another stream's value for the same node comes in on binding.
    UCHAR zero = 0;
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, &zero, 1, u"Unit01_ 3_", 0), STATUS_SUCCESS);
    ASSERT_EQ(binding->BindStream(3), STATUS_SUCCESS);
    BOOLEAN value = TRUE;
    mute->GetValue(0, &value);
    EXPECT_FALSE(value);
    LONG device = 1;
    ASSERT_TRUE(m_headset->ControlValue(2, 0x0100, &device));
    EXPECT_EQ(device, 0);
}

TEST_F(StreamMuteTest, ANodeHeldPastItsFunctionNoLongerReachesTheDevice)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    auto* volume = As<IUACLevelControl>(Node(UacNodeVolume), IID_IUACLevelControl);
    auto* clock = As<IUACClock>(Node(UacNodeClock), IID_IUACClock);
    auto* selector = As<IUACOutputType>(Node(UacNodeOutputType), IID_IUACOutputType);
    auto* terminal = As<IUACTerminal>(Node(UacNodeOutputTerminal), IID_IUACTerminal);
    ASSERT_EQ(volume->SetLevel(0, -3 * 65536), STATUS_SUCCESS);
    volume->AddRef();
    clock->AddRef();
    selector->AddRef();
    terminal->AddRef();
    StopFunction();
    EXPECT_EQ(volume->SetLevel(0, 0), STATUS_DEVICE_NOT_CONNECTED);
    LONG level = 0;
    ASSERT_EQ(volume->GetLevel(0, &level), STATUS_SUCCESS);
    EXPECT_EQ(level, -3 * 65536);
    ULONG rate = 0, count = 9;
    EXPECT_EQ(clock->GetCurrentRate(&rate), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(selector->SetOutputType(EndpointHeadphones), STATUS_DEVICE_NOT_CONNECTED);
    ASSERT_EQ(terminal->GetJackCount(&count), STATUS_SUCCESS);
    EXPECT_EQ(count, 0u);
    volume->Release();
    clock->Release();
    selector->Release();
    terminal->Release();
}

}  // namespace
}  // namespace kx::test
