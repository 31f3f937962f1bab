// A render thread loops periods while the main thread rebuilds the graph
// (speaker configuration and rate changes). Run under ThreadSanitizer: the
// render gate and event 0 must order every graph change after the period
// that was running, with no data race reported.
#include "DriverContext.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(RenderRace, PeriodsWhileTheGraphIsRebuilt)
{
    NtSimReset();
    EngineSetNeighbourServices(TestNeighbourServices());
    CTestWaveHost host;
    host.m_Drain = 64;  // the device plays between state reads: each period renders a few frames
    IStreamManager* manager = nullptr;
    ASSERT_EQ(CreateDriverContext(&manager, &host, nullptr), S_OK);
    ASSERT_EQ(manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 192000, 192000, 30), S_OK);
    ASSERT_EQ(manager->OpenStreamManager(48000, 4, 0), S_OK);

    std::atomic<bool> stop{false};
    std::atomic<unsigned> periods{0};
    std::thread render([&] {
        NtSimRegisterThread("render");
        while (!stop.load()) {
            manager->Render();
            periods.fetch_add(1);
        }
        NtSimUnregisterThread();
    });
    const ULONG configs[] = {7, 4, 6, 1, 3, 20};
    for (int round = 0; round < 60; ++round) {
        const ULONG config = configs[round % 6];
        if (round % 5 == 4)
            EXPECT_EQ(manager->SetOutputRate(config, round % 2 ? 96000 : 44100), S_OK);
        else
            EXPECT_EQ(manager->SetSpeakerConfig(config), S_OK);
    }
    stop.store(true);
    render.join();
    EXPECT_GT(periods.load(), 0u);
    EXPECT_EQ(manager->CloseStreamManager(), S_OK);
    EXPECT_EQ(manager->Release(), 0u);
    EngineSetNeighbourServices(nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

}  // namespace
