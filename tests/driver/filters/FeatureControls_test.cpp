// Volume and mute through the control nodes of the virtual headsets: the
// class request on the wire, clamping and stepping, persistence across a
// restart and the re-apply on return to D0; a class 2.0 input gain as the
// microphone boost.
#include "support/UnitGraphFixture.h"

#include "LevelControl.h"
#include "Settings.h"
#include "TopologyTables.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

constexpr LONG kDb = 65536;  // level units per decibel

class FeatureControlTest : public UnitGraphTest {
protected:
    IUACLevelControl* Volume(ULONG n = 0) { return As<IUACLevelControl>(Node(UacNodeVolume, n), IID_IUACLevelControl); }
    IUACSwitchControl* Mute(ULONG n = 0) { return As<IUACSwitchControl>(Node(UacNodeMute, n), IID_IUACSwitchControl); }
    LONG DeviceValue(UCHAR entity, USHORT wValue)
    {
        LONG value = 0x7FFFFFFF;
        EXPECT_TRUE(m_headset->ControlValue(entity, wValue, &value));
        return value;
    }
    const RecordedRequest& LastWrite()
    {
        static const RecordedRequest none{};
        for (auto it = m_adapter->requests.rbegin(); it != m_adapter->requests.rend(); ++it)
            if (!it->in)
                return *it;
        ADD_FAILURE() << "no OUT request";
        return none;
    }
    VOID PowerTo(DEVICE_POWER_STATE state)
    {
        POWER_STATE power;
        power.DeviceState = state;
        m_function->PowerChangeState(power);
    }
};

TEST_F(FeatureControlTest, VolumeReachesTheDeviceClampedAndStepped)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    // Unit 2 volume: -47 dB .. 0 dB in steps of 1 dB, on channels 1 and 2.
    struct Case {
        ULONG channel;
        LONG level;
        USHORT wValue;
        std::vector<UCHAR> wire;
        LONG cached;
    };
    const LONG minus03 = -19661;  // -0.3 dB
    const Case cases[] = {
        {0, minus03, 0x0201, {0x00, 0xFF}, minus03},                 // stepped down to -1 dB, -0.3 dB cached
        {1, -20 * kDb, 0x0202, {0x00, 0xEC}, -20 * kDb},
        {0, 5 * kDb, 0x0201, {0x00, 0x00}, 0},                        // above the maximum
        {1, -100 * kDb, 0x0202, {0x00, 0xD1}, -47 * kDb},             // below the minimum
        {0, kLevelSilence, 0x0201, {0x00, 0x80}, kLevelSilence},       // silence passes unclamped
    };
    IUACLevelControl* volume = Volume();
    ASSERT_NE(volume, nullptr);
    for (const Case& c : cases) {
        ASSERT_EQ(volume->SetLevel(c.channel, c.level), STATUS_SUCCESS) << c.level;
        const RecordedRequest& r = LastWrite();
        EXPECT_EQ(r.function, URB_FUNCTION_CLASS_INTERFACE);
        EXPECT_EQ(r.request, uac::SET_CUR);
        EXPECT_EQ(r.value, c.wValue);
        EXPECT_EQ(r.index, 2 << 8 | 0);  // unit 2 on interface 0
        EXPECT_EQ(r.bytes, c.wire) << c.level;
        LONG cached = 0;
        volume->GetLevel(c.channel, &cached);
        EXPECT_EQ(cached, c.cached) << c.level;
        LONG device = LONG(SHORT(c.wire[0] | c.wire[1] << 8));
        EXPECT_EQ(DeviceValue(2, c.wValue), device);
    }
    EXPECT_EQ(volume->SetLevel(2, 0), STATUS_INVALID_PARAMETER);
}

TEST_F(FeatureControlTest, AMasterOnlyControlAddressesChannelZero)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    // Unit 5 (microphone) has mute and volume on the master only.
    ULONG channels = 0;
    ASSERT_EQ(Volume(1)->GetChannelCount(&channels), STATUS_SUCCESS);
    EXPECT_EQ(channels, 1u);
    ASSERT_EQ(Volume(1)->SetLevel(0, 6 * kDb), STATUS_SUCCESS);
    EXPECT_EQ(LastWrite().value, 0x0200);
    EXPECT_EQ(LastWrite().index, 5 << 8);
    EXPECT_EQ(DeviceValue(5, 0x0200), 6 * 256);
    ASSERT_EQ(Mute(1)->SetValue(0, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(LastWrite().value, 0x0100);
    EXPECT_EQ(LastWrite().bytes, std::vector<UCHAR>{1});
    EXPECT_EQ(DeviceValue(5, 0x0100), 1);
}

TEST_F(FeatureControlTest, SettingsPersistAndComeBackAfterARestartAndAfterD3)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    ASSERT_EQ(Volume()->SetLevel(0, -20 * kDb), STATUS_SUCCESS);
    ASSERT_EQ(Volume()->SetLevel(1, -12 * kDb), STATUS_SUCCESS);
    ASSERT_EQ(Mute()->SetValue(0, TRUE), STATUS_SUCCESS);

    // A restart: the headset comes back at its defaults (-10 dB, not muted).
    ASSERT_EQ(Restart(), STATUS_SUCCESS);
    EXPECT_EQ(DeviceValue(2, 0x0201), -20 * 256);
    EXPECT_EQ(DeviceValue(2, 0x0202), -12 * 256);
    EXPECT_EQ(DeviceValue(2, 0x0100), 1);
    LONG level = 0;
    Volume()->GetLevel(1, &level);
    EXPECT_EQ(level, -12 * kDb);

    // D3 and back: the device lost its state in between.
    PowerTo(PowerDeviceD3);
    UCHAR defaults[2] = {0x00, 0xF6};  // -10 dB
    ULONG moved = 0;
    kxusb::UsbSetupPacket set = {0x21, uac::SET_CUR, 0x0201, 2 << 8, 2};
    ASSERT_TRUE(m_headset->ControlTransfer(set, defaults, &moved));
    UCHAR unmuted = 0;
    set = {0x21, uac::SET_CUR, 0x0100, 2 << 8, 1};
    ASSERT_TRUE(m_headset->ControlTransfer(set, &unmuted, &moved));
    ASSERT_EQ(DeviceValue(2, 0x0201), -10 * 256);
    PowerTo(PowerDeviceD0);
    EXPECT_EQ(DeviceValue(2, 0x0201), -20 * 256);
    EXPECT_EQ(DeviceValue(2, 0x0100), 1);
}

TEST_F(FeatureControlTest, ARefusedSetIsReportedAndNeitherCachedNorPersisted)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    LONG before = 0;
    Volume()->GetLevel(0, &before);
    m_adapter->failWrites = 1;
    m_adapter->failStatus = STATUS_DEVICE_DATA_ERROR;
    EXPECT_EQ(Volume()->SetLevel(0, -30 * kDb), STATUS_DEVICE_DATA_ERROR);
    LONG after = 0;
    Volume()->GetLevel(0, &after);
    EXPECT_EQ(after, before);
    m_adapter->failWrites = 1;
    EXPECT_EQ(Mute()->SetValue(0, TRUE), STATUS_DEVICE_DATA_ERROR);
    BOOLEAN muted = TRUE;
    Mute()->GetValue(0, &muted);
    EXPECT_EQ(muted, FALSE);
    // Nothing reached the Settings key under either node's name.
    const WCHAR* prefixes[] = {u"Unit02_ 0_", u"Unit01_ 0_"};
    for (const WCHAR* prefix : prefixes) {
        LONG stored = 0;
        EXPECT_FALSE(NT_SUCCESS(AccessIndexedSetting(FunctionalDevice(), SettingRead, &stored, sizeof(stored), prefix, 0)));
    }
}

TEST_F(FeatureControlTest, ClassTwoVolumeUsesCurAndTheSurroundChannelOrder)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    IUACLevelControl* volume = Volume();
    LONG maximum = 0, minimum = 0, step = 0;
    ASSERT_EQ(volume->GetRange(&maximum, &minimum, &step), STATUS_SUCCESS);
    EXPECT_EQ(minimum, -64 * kDb);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(step, kDb / 2);
    // Channel index -> wire channel: 0..3 -> 1..4, 4 -> 7, 5 -> 8, 6 -> 5, 7 -> 6.
    const USHORT wire[8] = {1, 2, 3, 4, 7, 8, 5, 6};
    for (ULONG channel = 0; channel < 8; ++channel) {
        LONG level = -LONG(channel + 1) * kDb;
        ASSERT_EQ(volume->SetLevel(channel, level), STATUS_SUCCESS);
        const RecordedRequest& r = LastWrite();
        EXPECT_EQ(r.request, uac::CUR);
        EXPECT_EQ(r.value, 0x0200 | wire[channel]);
        EXPECT_EQ(r.index, 2 << 8);
        EXPECT_EQ(DeviceValue(2, USHORT(0x0200 | wire[channel])), -LONG(channel + 1) * 256);
    }
    EXPECT_EQ(volume->SetLevel(8, 0), STATUS_INVALID_PARAMETER);
}

TEST_F(FeatureControlTest, ClassTwoBlockControlsComeFromTheParameterBlock)
{
    ASSERT_EQ(Start(headset::SurroundHeadset()), STATUS_SUCCESS);
    auto* level = As<IUACLevelControl>(Node(UacNodeDeviceLevel), IID_IUACLevelControl);
    auto* sw = As<IUACSwitchControl>(Node(UacNodeDeviceSwitch), IID_IUACSwitchControl);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(level->SetLevel(0, 2 * kDb), STATUS_SUCCESS);
    EXPECT_EQ(DeviceValue(2, 0x8200), 512);
    ASSERT_EQ(sw->SetValue(0, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(DeviceValue(2, 0x9000), 1);
    // The capture unit has no parameter block: no block nodes there.
    EXPECT_EQ(Node(UacNodeDeviceLevel, 1), nullptr);
}

TEST_F(FeatureControlTest, AClassTwoInputGainBecomesTheMicrophoneBoostNode)
{
    ASSERT_EQ(Start(headset::MicBoostHeadset()), STATUS_SUCCESS);
    // Unit 5 (the microphone's): 0 to +30 dB in steps of 10 dB.
    auto* boost = As<IUACLevelControl>(Node(TopologyNodeMicBoost), IID_IUACLevelControl);
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(Node(TopologyNodeMicBoost, 1), nullptr);
    LONG maximum = 0, minimum = 0, step = 0;
    ASSERT_EQ(boost->GetRange(&maximum, &minimum, &step), STATUS_SUCCESS);
    EXPECT_EQ(maximum, 30 * kDb);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(step, 10 * kDb);
    ASSERT_EQ(boost->SetLevel(0, 20 * kDb), STATUS_SUCCESS);
    const RecordedRequest& r = LastWrite();
    EXPECT_EQ(r.request, uac::CUR);
    EXPECT_EQ(r.value, uac::FU_INPUT_GAIN << 8);
    EXPECT_EQ(r.index, 5 << 8);
    EXPECT_EQ(r.bytes, (std::vector<UCHAR>{0x00, 0x14}));
    EXPECT_EQ(DeviceValue(5, uac::FU_INPUT_GAIN << 8), 20 * 256);
    LONG level = 0;
    ASSERT_EQ(boost->GetLevel(0, &level), STATUS_SUCCESS);
    EXPECT_EQ(level, 20 * kDb);
}

TEST_F(FeatureControlTest, ToneControlsUseQuarterDecibelBytes)
{
    ASSERT_EQ(Start(headset::ToneControlDevice()), STATUS_SUCCESS);
    auto* bass = As<IUACLevelControl>(Node(UacNodeBass), IID_IUACLevelControl);
    auto* treble = As<IUACLevelControl>(Node(UacNodeTreble), IID_IUACLevelControl);
    ASSERT_NE(bass, nullptr);
    ASSERT_NE(treble, nullptr);
    // Bass: -12..12 dB in 1 dB steps; 3.5 dB goes out as 3 dB (12 quarters).
    ASSERT_EQ(bass->SetLevel(0, 3 * kDb + kDb / 2), STATUS_SUCCESS);
    EXPECT_EQ(LastWrite().bytes, std::vector<UCHAR>{12});
    EXPECT_EQ(DeviceValue(5, 0x0300), 12);
    // Treble: -10..10 dB in 0.5 dB steps.
    ASSERT_EQ(treble->SetLevel(0, -20 * kDb), STATUS_SUCCESS);
    EXPECT_EQ(DeviceValue(5, 0x0500), -40);
}

}  // namespace
}  // namespace kx::test
