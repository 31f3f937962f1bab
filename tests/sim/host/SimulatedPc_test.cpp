// The simulated PC boots the driver on each shipped headset, lists what it
// published, and shuts down without a leak; bad names fail in one line.
#include "SimulatedPc.h"

#include "headset/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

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
        ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
        EXPECT_NE(listing.str().find("filter GlobalTopo:"), std::string::npos) << listing.str();
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
    }
}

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
    const auto folder = std::filesystem::temp_directory_path() / "kx-sim-state-test";
    std::filesystem::remove_all(folder);
    {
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

}  // namespace
