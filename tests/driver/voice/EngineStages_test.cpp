// The voice engine with the driver's own stages: every mode builds at
// set-up and runs without allocating, whatever the AEC mode it was built
// with and whether a reference comes; echo cancellation at 48 kHz from
// reference pairs.
#include "EchoCanceller.h"
#include "VoiceEngine.h"
#include "VoicePoolTags.h"
#include "support/VoiceTestSupport.h"
#include "scene/MicArrayScene.h"

namespace {

using kx::test::VoicePoolTest;

class EngineStagesTest : public VoicePoolTest {};

constexpr double kRate = 48000.0;

using kx::test::Channel;
using kx::test::Pairs;

VOID ProcessInChunks(IVoiceEngine* engine, std::vector<SHORT>& pairs, const std::vector<SHORT>* reference, ULONG chunk)
{
    const size_t frames = pairs.size() / 2;
    for (size_t at = 0; at < frames; at += chunk) {
        const ULONG m = ULONG(std::min<size_t>(chunk, frames - at));
        engine->ProcessInPlace(pairs.data() + 2 * at, reference ? reference->data() + 2 * at : nullptr, m);
    }
}

TEST_F(EngineStagesTest, EveryModeBuildsAtSetUpAndRunsWithoutAllocating)
{
    struct Switches { LONG ec, bf, nr, nc, arrayType; };
    const Switches modes[] = {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 0},
                              {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}};
    const size_t n = 24000;
    const auto talk = kx::scene::VoiceLike(kRate, 3000.0, n);
    const auto far = kx::scene::WhiteNoise(3000.0, n, 3);
    const auto reference = Pairs(far, far);
    for (const Switches& s : modes)
        for (LONG aec = 0; aec <= 3; ++aec)
            for (int withReference = 0; withReference < 2; ++withReference)
                for (LONG halfRate = 0; halfRate < 2; ++halfRate) {
                    IVoiceEngine* engine = nullptr;
                    ASSERT_EQ(CreateVoiceEngine(&engine, nullptr), STATUS_SUCCESS);
                    engine->SetArrayType(s.arrayType);
                    engine->SetAecMode(aec);  // the first build's constructors see it
                    engine->SetMicSpacing(40.0f);
                    engine->SetBeamOption(halfRate);
                    engine->EnableEchoCancellation(s.ec);
                    engine->EnableBeamForming(s.bf);
                    engine->EnableNoiseReduction(s.nr);
                    engine->EnableNoiseCancellation(s.nc);
                    engine->SetReferenceSource(1);
                    ASSERT_EQ(engine->ApplyMode(), STATUS_SUCCESS) << s.ec << s.bf << s.nr << s.nc << " aec " << aec;
                    engine->SetEchoOption(1);
                    auto pairs = Pairs(talk, talk);
                    const ULONG64 before = NtPoolAllocationCount();
                    ProcessInChunks(engine, pairs, withReference ? &reference : nullptr, 480);
                    EXPECT_EQ(NtPoolAllocationCount(), before) << s.ec << s.bf << s.nr << s.nc << " aec " << aec;
                    engine->Release();
                }
}

// A stage whose allocations fail part-way (each of them in turn) is
// dropped and leaves nothing behind; the mode then runs with the
// resampling only and reports it.
TEST_F(EngineStagesTest, StagesThatCannotBeBuiltLeaveNothingBehind)
{
    struct Switches { LONG ec, bf, nr, nc, arrayType; };
    const Switches modes[] = {{1, 1, 0, 0, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 0},
                              {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}};
    for (const Switches& s : modes) {
        ULONG failures = 0;
        for (ULONG n = 1;; ++n) {
            IVoiceEngine* engine = nullptr;
            ASSERT_EQ(CreateVoiceEngine(&engine, nullptr), STATUS_SUCCESS);
            engine->SetArrayType(s.arrayType);
            engine->EnableEchoCancellation(s.ec);
            engine->EnableBeamForming(s.bf);
            engine->EnableNoiseReduction(s.nr);
            engine->EnableNoiseCancellation(s.nc);
            engine->SetReferenceSource(1);
            NtVerifierFailNthAllocation(n);
            const NTSTATUS status = engine->ApplyMode();
            NtVerifierClearFaultInjection();
            std::vector<SHORT> pairs(2 * 2000, 1000);
            engine->ProcessInPlace(pairs.data(), nullptr, 2000);
            engine->Release();
            if (status == STATUS_SUCCESS)
                break;
            ASSERT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << n;
            ++failures;
            ASSERT_LT(n, 400u) << "the stage keeps failing";
        }
        EXPECT_GT(failures, 5u) << s.ec << s.bf << s.nr << s.nc;
    }
}

// Mode 1 through the engine: the far end's pairs as the reference, the
// microphones hearing it through a 20 ms path; the delay is measured and
// the processed half loses the echo.
TEST_F(EngineStagesTest, EchoCancellationFromReferencePairs)
{
    const size_t n = size_t(8 * kRate);
    const auto farEnd = kx::scene::Talk(kRate, 4000.0, n, 21);
    const kx::scene::EchoCoupling echo{&farEnd, kx::scene::MakeEchoPath(kRate, 20.0, -6.0, 10.0, 5)};
    const auto room = kx::scene::WhiteNoise(15.0, n, 29);
    const auto mics = kx::scene::RenderScene(kRate, {}, {{&room, 90.0}}, n, &echo);
    std::vector<double> played(n, 0.0);
    kx::scene::AddDelayed(farEnd, 40.0, 1.0, &played);
    const auto reference = Pairs(played, played);
    IVoiceEngine* engine = nullptr;
    ASSERT_EQ(CreateVoiceEngine(&engine, nullptr), STATUS_SUCCESS);
    engine->EnableEchoCancellation(1);
    engine->SetReferenceSource(1);
    ASSERT_EQ(engine->ApplyMode(), STATUS_SUCCESS);
    ASSERT_EQ(engine->SetEchoOption(1), STATUS_SUCCESS);
    auto pairs = Pairs(mics[0], mics[1]);
    ProcessInChunks(engine, pairs, &reference, 480);
    EXPECT_EQ(engine->GetEchoMetric(), 17.0f);
    const auto processed = Channel(pairs, 1);
    const size_t last = size_t(3 * kRate);
    // The processed half lags by the resamplers and one 16 ms hop (768 + 70).
    const double erle = kx::test::Db(kx::test::Rms(mics[0], n - last - 838, last) / kx::test::Rms(processed, n - last, last));
    EXPECT_GT(erle, 55.0) << "measured 67.4 dB";
    engine->Release();
}

}  // namespace
