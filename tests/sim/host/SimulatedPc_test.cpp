// The simulated PC boots the driver on each shipped headset, lists what it
// published, and shuts down without a leak; bad names fail in one line.
#include "TempPath.h"
#include "FilterProperties.h"
#include "SimulatedPc.h"

#include "headset/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// Each name gets a PC of its own, built and destroyed inside the loop body, so nothing held in one
// PC object reaches the next headset. The calls run in the order the other tests repeat: Boot,
// Attach, Start, work, Shutdown.
TEST(SimulatedPc, EveryShippedHeadsetBootsListsAndShutsDownCleanly)
{
    for (const char* name : {"stereo_headset_uac1", "surround_headset_uac2", "tone_control_uac1"}) {
        SCOPED_TRACE(name);
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach(name, &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        std::ostringstream listing;
        // The listing is taken between Start and Shutdown, while the driver is up.
        ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
        EXPECT_NE(listing.str().find("filter GlobalTopo:"), std::string::npos) << listing.str();
        // A failed shutdown is recorded without leaving the loop, so the remaining headsets are
        // still tried; the ASSERT lines above end the whole test instead.
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
    }
}

// Boot succeeds before any headset is named, so the refusal has to come from Attach. The test ends
// there, without Start or Shutdown, and the PC is destroyed in that state.
TEST(SimulatedPc, AnUnknownHeadsetIsNamedInTheError)
{
    kx::sim::SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(pc.Boot("", &error));
    EXPECT_FALSE(pc.Attach("no_such_headset", &error));
    EXPECT_NE(error.find("unknown headset 'no_such_headset'"), std::string::npos) << error;
}

TEST(SimulatedPc, TheStateFolderKeepsTheHiveBetweenRuns)
{
    const auto folder = kx::test::ProcessTempPath("kx-sim-state-test");
    // A folder left behind by a run that stopped early would satisfy the existence checks below
    // without this run having written anything.
    std::filesystem::remove_all(folder);
    {
        // The inner block destroys the PC before the folder is examined, so the checks see what
        // outlives it.
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot(folder.string(), &error)) << error;
        ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "hive"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "root"));
    std::filesystem::remove_all(folder);
}

// One boot of the PC on the stereo headset with the state folder, running
// `body` while the driver is up.
template <typename Body>
void WithPc(const std::filesystem::path& folder, Body body)
{
    kx::sim::SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(pc.Boot(folder.string(), &error)) << error;
    ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error)) << error;
    ASSERT_TRUE(pc.Start(&error)) << error;
    // A fatal assertion inside `body` returns from that callable only, so Shutdown still runs.
    // Likewise a failed ASSERT in this function returns to the calling test, which carries on.
    body();
    EXPECT_TRUE(pc.Shutdown(&error)) << error;
}

TEST(SimulatedPc, SettingsMadeWithSetAreInForceOnTheNextRun)
{
    struct Case {
        const char* filter;
        const char* property;
        const char* value;
    };
    const Case cases[] = {{"GlobalTopo", "volume", "-12"}, {"HPOut00Wave", "current-format", "48000/2/16"}};
    // Both cases use this one folder, so the second case boots with the volume stored by the
    // first.
    const auto folder = kx::test::ProcessTempPath("kx-sim-settings-test");
    std::filesystem::remove_all(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        std::string before, error;
        WithPc(folder, [&] {
            ASSERT_TRUE(kx::sim::GetFilterProperty(c.filter, c.property, &before, &error)) << error;
            // The starting value must differ from the one to be set, or the second boot would
            // report a match even if nothing had been kept.
            ASSERT_NE(before, c.value);
            ASSERT_TRUE(kx::sim::SetFilterProperty(c.filter, c.property, c.value, &error)) << error;
        });
        WithPc(folder, [&] {
            std::string after;
            ASSERT_TRUE(kx::sim::GetFilterProperty(c.filter, c.property, &after, &error)) << error;
            // The comparison is on text, so the getter must print a value in the same form the
            // setter accepts, such as 48000/2/16.
            EXPECT_EQ(after, c.value);
        });
    }
    std::filesystem::remove_all(folder);
}

TEST(SimulatedPc, BadFilterPropertyAndValueNamesFailInOneLine)
{
    WithPc({}, [] {
        struct Case {
            const char* filter;
            const char* property;
            const char* value;
            const char* message;
        };
        const Case cases[] = {
            {"NoSuchWave", "volume", "-3", "unknown filter 'NoSuchWave'"},
            {"GlobalTopo", "loudness", "1", "unknown property 'loudness'"},
            {"GlobalTopo", "volume", "loud", "volume 'loud' is not a level in dB"},
            {"HPOut00Wave", "current-format", "48000/2", "format '48000/2' is not RATE/CHANNELS/BITS"},
            {"HPOut00Wave", "current-format", "96000/2/16", "setting the current format"},
            {"HPOut00Wave", "endpoint-info", "0", "endpoint-info is read only"},
        };
        for (const Case& c : cases) {
            std::string error;
            EXPECT_FALSE(kx::sim::SetFilterProperty(c.filter, c.property, c.value, &error)) << c.message;
            // Position 0 means the error begins with the expected text; whatever follows it is
            // free, as long as it stays on the same line.
            EXPECT_EQ(error.find(c.message), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    });
}

}  // namespace
