// A multi-channel `set volume` killed between its channels: the state
// folder's hive holds the old level or the new one on every channel, never
// one of each.
#include "CommandLine.h"
#include "FilterProperties.h"
#include "SimulatedPc.h"
#include "VolumeProperty.h"
#include "support/SimCli.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using kx::test::Sim;

namespace {

void KillAfterTheFirstChannel(unsigned long channel)
{
    if (channel == 0)
        ::raise(SIGKILL);
}

TEST(VolumeSetKilledBetweenChannels, LeavesTheOldLevelOnEveryChannelAndAFullSetTheNewOne)
{
    const std::string state = kx::test::ProcessTempPath("kx-volume-kill-state").string();
    std::filesystem::remove_all(state);
    const std::string where = "--headset stereo_headset_uac1 --filter HPOut00Wave --state " + state + " volume";
    ASSERT_EQ(Sim("set " + where + " -12").exitCode, 0);

    kx::sim::CommandLine line;
    line.command = "set";
    line.options = {{"headset", "stereo_headset_uac1"}, {"filter", "HPOut00Wave"}, {"state", state}};
    line.words = {"volume", "-30"};
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The set as kelvanex-sim runs it, killed once channel 0 holds -30.
        kx::sim::SetVolumeChannelObserver(KillAfterTheFirstChannel);
        kx::sim::SimulatedPc pc;
        std::string error, stored;
        if (kx::sim::BootForCommand(pc, line, "", &error))
            kx::sim::SetFilterProperty("HPOut00Wave", "volume", "-30", &error, &stored);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed between the channels";
    EXPECT_EQ(Sim("get " + where).out, "volume = -12\n") << "the old level on both channels";

    ASSERT_EQ(Sim("set " + where + " -30").exitCode, 0);
    EXPECT_EQ(Sim("get " + where).out, "volume = -30\n");
    std::filesystem::remove_all(state);
}

}  // namespace
