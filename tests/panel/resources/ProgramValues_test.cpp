// The values the program writes of its own accord, beside the profile
// documents the resource check reads: each page family's start-up
// defaults, the speaker shifter's default places and the equaliser's
// built-in presets. Each lies in the range the configuration library
// accepts for its key, so none is refused on its way to the driver.
#include "app/DefaultWriterTable.h"
#include "app/DeviceRecord.h"
#include "pages/EQTables.h"
#include "resources/ResourceCheck.h"

#include "base/wstring.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using mornvale::resources::DriverValueRangeProblem;

TEST(ProgramValues, EveryStartUpDefaultIsInItsRange)
{
    std::vector<const char16_t*> features(kReapplyFeatureOrder.begin(), kReapplyFeatureOrder.end());
    features.insert(features.end(), {u"Karaoke", u"SingingEcho", u"MagicVoice"});
    int checked = 0;
    for (const char16_t* feature : features) {
        const DefaultWriterRow* row = FindDefaultWriter(feature);
        ASSERT_NE(row, nullptr) << kx::WideToUtf8(feature);
        for (const auto& values : {row->values, row->always}) {
            for (const DefaultValue& v : values) {
                const double value = v.valueType == kValueFloat ? v.real : v.integer;
                EXPECT_EQ(DriverValueRangeProblem(v.key, value), "") << kx::WideToUtf8(feature);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 60);
    for (const SpeakerShiftKeys& channel : kSpeakerShiftChannels) {
        EXPECT_EQ(DriverValueRangeProblem(channel.angleKey, channel.defaultAngle), "");
        EXPECT_EQ(DriverValueRangeProblem(channel.distanceKey, kSpeakerShiftDefaultDistance), "");
    }
}

TEST(ProgramValues, EveryEqualiserPresetGainIsInItsBandsRange)
{
    for (size_t preset = 0; preset < std::size(EQPresetTable); ++preset) {
        for (size_t band = 0; band < kEQBandCount; ++band)
            EXPECT_EQ(DriverValueRangeProblem(EQBandTable[band].key, EQPresetTable[preset][band]), "")
                << kx::WideToUtf8(EQPresetButtonTable[preset]);
    }
}

}  // namespace
