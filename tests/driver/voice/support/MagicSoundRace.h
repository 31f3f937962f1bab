// The teardown race of the voice changer, shared by the sanitizer build's
// test and the ThreadSanitizer build's: a capture thread processes a
// million blocks while the main thread switches the voice changer on, lets
// a few dozen blocks through it while changing its settings, and switches
// it off again. Every teardown must wait for the block inside; every block
// sees complete processors or none.
#pragma once

#include "DriverContext.h"
#include "MagicSound.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace kx::test {

inline void RunMagicSoundTeardownRace(ULONG blocks)
{
    NtSimReset();
    IStreamManager* engine = nullptr;
    ASSERT_EQ(CreateDriverContext(&engine, nullptr, nullptr), S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(CMagicSound::Create(static_cast<CWdmDriverContext*>(engine), &object), S_OK);
    auto* sound = static_cast<IMagicSound*>(object);
    ASSERT_EQ(sound->SetEchoParameters(&kKaraokeEchoRoom), S_OK);
    ASSERT_EQ(sound->SetMode(kMagicSoundEchoMode), S_OK);

    std::atomic<bool> done{false};
    std::atomic<ULONG> changed{0};  // blocks that came out processed
    std::thread capture([&] {
        NtSimRegisterThread("capture");
        std::vector<SHORT> frames(2 * kMagicSoundBlockFrames);
        for (ULONG block = 0; block < blocks; ++block) {
            for (ULONG i = 0; i < kMagicSoundBlockFrames; ++i)
                frames[2 * i] = frames[2 * i + 1] =
                    static_cast<SHORT>(8000.0 * std::sin(0.13 * double(block * kMagicSoundBlockFrames + i)));
            const auto before = frames;
            EXPECT_EQ(sound->ProcessInt16(frames.data(), kMagicSoundBlockFrames, 1), S_OK);
            if (frames != before)
                changed.fetch_add(1, std::memory_order_relaxed);
        }
        done.store(true);
        NtSimUnregisterThread();
    });
    // Each round lets a few dozen blocks through with the settings moving,
    // then tears down under the next one.
    ULONG rounds = 0;
    while (!done.load()) {
        EXPECT_EQ(sound->Enable(1), S_OK);
        const ULONG start = changed.load();
        for (ULONG step = 0; !done.load() && changed.load() < start + 32; ++step) {
            if (step < 4) {
                sound->SetPitchLevel(LONG((rounds + step) % 25) - 12);
                sound->SetMode((rounds + step) % 2);
                sound->SetPreset((rounds + step) % kMagicSoundPresets);
                sound->SetEchoGain(-LONG(step % 12) * 65536);
                sound->EnablePitchShift(step % 3 != 0);
            }
            std::this_thread::yield();
        }
        EXPECT_EQ(sound->Enable(0), S_OK);
        ++rounds;
    }
    capture.join();
    EXPECT_GT(rounds, 100u);
    EXPECT_GT(changed.load(), 1000u);
    EXPECT_EQ(sound->Release(), 0u);
    EXPECT_EQ(engine->Release(), 0u);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

}  // namespace kx::test
