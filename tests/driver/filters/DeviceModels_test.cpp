// The device model table: the row each shipped headset is identified as,
// the effects the headsets offer together, and what a stream's capability
// record carries of its row.
#include "support/UnitGraphFixture.h"

#include "AudioControlDescriptors.h"
#include "DeviceModels.h"
#include "EffectPropertyTable.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class DeviceModelTest : public UnitGraphTest {};

// What a row offers, as one record (render and capture words together).
CapabilityRecord Offered(const DEVICE_MODEL_ROW& row)
{
    CapabilityRecord record = {};
    record.features = row.Render.features | row.CaptureFeatures;
    record.decoders = row.Render.decoders;
    record.engine = row.Render.engine;
    return record;
}

TEST_F(DeviceModelTest, TheShippedHeadsetsTogetherOfferEveryEffectOfTheDriver)
{
    const struct {
        headset::Fixture (*make)();
        DeviceModelCode code;
    } headsets[] = {
        {headset::StereoHeadset, DeviceModelStereoHeadset},
        {headset::SurroundHeadset, DeviceModelSurroundHeadset},
        {headset::ToneControlDevice, DeviceModelToneControl},
        {headset::SpdifOutputDevice, DeviceModelSpdifOutput},
    };
    CapabilityRecord together = {};
    for (const auto& h : headsets) {
        const headset::Fixture fixture = h.make();
        SCOPED_TRACE(fixture.name);
        ASSERT_EQ(m_function ? StartNext(fixture) : Start(fixture), STATUS_SUCCESS);
        const DEVICE_MODEL_ROW& row = m_function->GetDeviceModel();
        EXPECT_EQ(row.Code, h.code);
        const CapabilityRecord offered = Offered(row);
        together.features |= offered.features;
        together.decoders |= offered.decoders;
        together.engine |= offered.engine;
        if (h.code == DeviceModelStereoHeadset) {
            EXPECT_TRUE(row.Render.features & kCapEqualizer);
            EXPECT_TRUE(row.Render.decoders & kCapHeadphoneRoom);
        }
    }
    // Every effect property object of the driver is made for one of them.
    for (ULONG r = 0; r < g_EffectPropertyRowCount; ++r) {
        SCOPED_TRACE(g_EffectPropertyRows[r].ClassName);
        EXPECT_TRUE(CapabilitySelects(g_EffectPropertyRows[r], together));
    }
}

TEST(DeviceModels, ADeviceWithoutARowIsTheGenericModelOfItsClass)
{
    const struct {
        USHORT classVersion, vendor, product;
        DeviceModelCode code;
    } cases[] = {
        {kAudioClass10, 0x3A11, 0x1001, DeviceModelStereoHeadset},
        {kAudioClass10, 0x3A11, 0x1B01, DeviceModelB},
        {kAudioClass10, 0x3A11, 0x2001, DeviceModelGeneric10},  // the class 2.0 product seen as class 1.0
        {kAudioClass10, 0x1234, 0x5678, DeviceModelGeneric10},
        {kAudioClass20, 0x3A11, 0x2001, DeviceModelSurroundHeadset},
        {kAudioClass20, 0x3A11, 0x1001, DeviceModelGeneric20},
        {0x0300, 0x1234, 0x5678, DeviceModelGeneric10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.classVersion << " " << c.vendor << ":" << c.product);
        EXPECT_EQ(FindDeviceModel(c.classVersion, c.vendor, c.product).Code, c.code);
    }
    // Every row's unit builder is its class's: class 2.0 rows build no class 1.0
    // model.
    for (ULONG i = 0; i < g_DeviceModelCount; ++i) {
        if (g_DeviceModels[i].ClassVersion == kAudioClass20) {
            EXPECT_EQ(g_DeviceModels[i].UnitModel, UsbAudioModelGeneric);
        }
    }
}

TEST(DeviceModels, ARecordCarriesAnOfferedEffectOnlyWhileItsModuleRuns)
{
    const DEVICE_MODEL_ROW& surround = FindDeviceModel(kAudioClass20, 0x3A11, 0x2001);
    const CAPABILITY_WORDS everything = {~0u, ~0u, ~0u};
    const CAPABILITY_WORDS equaliserOnly = {kCapEqualizer, 0, 0};
    const CAPABILITY_WORDS arrayAndRoom = {kCapMicArray, kCapHeadphoneRoom, 0};
    const struct {
        const char* name;
        ULONG direction;
        CAPABILITY_WORDS running;
        ULONG features, decoders, engine;
    } cases[] = {
        {"render, every module", 0, everything, surround.Render.features, surround.Render.decoders,
         surround.Render.engine},
        {"capture, every module", 1, everything, surround.CaptureFeatures, 0, 0},
        {"render, equaliser only", 0, equaliserOnly, kCapEqualizer, 0, 0},
        {"capture, equaliser only", 1, equaliserOnly, 0, 0, 0},
        {"render, array and room", 0, arrayAndRoom, 0, kCapHeadphoneRoom, 0},
        {"capture, array and room", 1, arrayAndRoom, kCapMicArray, 0, 0},
        {"render, nothing runs", 0, {0, 0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale effect words go; the ASIO bit and the stream's own fields stay.
        CapabilityRecord record = {~0u, c.direction, 7, 8, ~0u, 48000, ~0u, 0};
        ApplyModelCapabilities(surround, c.direction, c.running, &record);
        EXPECT_EQ(record.features & kCapAllEffects.features, c.features);
        EXPECT_EQ(record.features & ~kCapAllEffects.features, ~kCapAllEffects.features);
        EXPECT_EQ(record.decoders, c.decoders);
        EXPECT_EQ(record.engine, c.engine);
        EXPECT_EQ(record.modelCode, ULONG(DeviceModelSurroundHeadset));
        EXPECT_EQ(record.endpointType, 7u);
        EXPECT_EQ(record.channels, 8u);
        EXPECT_EQ(record.maxRate, 48000u);
    }
    // Offers stay on their side even where a row names the other side's bits.
    for (ULONG i = 0; i < g_DeviceModelCount; ++i) {
        EXPECT_EQ(g_DeviceModels[i].Render.features & kCapCaptureEffectFeatures, 0u) << i;
        EXPECT_EQ(g_DeviceModels[i].CaptureFeatures & kCapRenderEffectFeatures, 0u) << i;
    }
}

TEST_F(DeviceModelTest, ATerminalsPinRecordNamesTheModelAndItsRunningEffects)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    CapabilityRecord render = {}, capture = {};
    ASSERT_EQ(m_function->GetCapabilityRecord(0, 3, &render), STATUS_SUCCESS);
    ASSERT_EQ(m_function->GetCapabilityRecord(1, 9, &capture), STATUS_SUCCESS);
    const DEVICE_MODEL_ROW& row = FindDeviceModel(kAudioClass10, 0x3A11, 0x1001);
    EXPECT_EQ(render.modelCode, ULONG(DeviceModelStereoHeadset));
    EXPECT_EQ(render.direction, 0u);
    EXPECT_EQ(render.endpointType, 3u);
    EXPECT_EQ(render.features, row.Render.features & kRunningEffectModules.features);
    EXPECT_EQ(render.decoders, row.Render.decoders & kRunningEffectModules.decoders);
    EXPECT_EQ(capture.direction, 1u);
    EXPECT_EQ(capture.features, row.CaptureFeatures & kRunningEffectModules.features);
    EXPECT_EQ(capture.decoders, 0u);
}

}  // namespace
}  // namespace kx::test
