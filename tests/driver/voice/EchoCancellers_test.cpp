// The echo cancellers on a simulated echo path: the far end as the device
// plays it is the reference, the microphones hear it through a first
// reflection and a decaying tail, with room noise 42 dB below the echo.
#include "EchoCanceller.h"
#include "EchoCanceller2Mic.h"
#include "EchoDelayEstimator.h"
#include "support/StageHarness.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::VoicePoolTest;

class EchoCancellersTest : public VoicePoolTest {};

constexpr double kRate = 16000.0;
constexpr double kLead = 40.0;  // the scene's common delay

struct EchoScene {
    std::vector<double> farEnd;
    std::vector<float> reference;  // as played: the scene's lead, no echo path
    std::array<std::vector<float>, 2> mics;
};

EchoScene MakeEchoScene(double delayMs, size_t n, BOOLEAN silentFarEnd = FALSE)
{
    EchoScene s;
    s.farEnd = silentFarEnd ? std::vector<double>(n, 0.0) : kx::scene::Talk(kRate, 4000.0, n, 21);
    const kx::scene::EchoCoupling echo{&s.farEnd, kx::scene::MakeEchoPath(kRate, delayMs, -6.0, 20.0, 5)};
    const auto room = kx::scene::WhiteNoise(silentFarEnd ? 1000.0 : 15.0, n, 29);
    s.mics = kx::test::SceneMics({kx::scene::ArrayLayout::Endfire, 40.0}, {{&room, 90.0}}, n, &echo);
    std::vector<double> played(n, 0.0);
    kx::scene::AddDelayed(s.farEnd, kLead, 1.0, &played);
    s.reference = kx::test::ToFloat(played);
    return s;
}

// Echo return loss enhancement over the last `seconds`, the output one hop late.
double ErleDb(const std::vector<float>& mic, const std::vector<float>& out, size_t seconds, size_t lag)
{
    const size_t n = seconds * 16000, from = mic.size() - n;
    return kx::test::Db(kx::test::Rms(mic, from - lag, n) / kx::test::Rms(out, from, n));
}

CEchoCanceller* MakeCanceller(CVoiceWorkspace* ws, LONG aecMode, LONG delaySwitch)
{
    auto* ec = static_cast<CEchoCanceller*>(CEchoCanceller::Create(kx::test::StageParameters(ws, 32.0f, 0, 0, 0, aecMode)));
    ec->SetPreFilter(0);
    ec->SetEchoOption(delaySwitch);
    return ec;
}

// A 20 ms path: nine estimates (2.3 s of far-end talk) give a median of
// 20 ms, the canceller aligns the reference by 17 ms, and the echo goes.
TEST_F(EchoCancellersTest, DelayIsMeasuredAndTheEchoCancelled)
{
    struct Case { LONG aecMode; double minErleDb; };
    // Measured ERLE over the last 4 s: 58.8, 55.9, 47.8, 55.1 dB.
    const Case cases[] = {{0, 50}, {1, 48}, {2, 42}, {3, 48}};
    const size_t n = 10 * 16000;
    const EchoScene s = MakeEchoScene(20.0, n);
    for (const Case& c : cases) {
        CVoiceWorkspace ws;
        CEchoCanceller* ec = MakeCanceller(&ws, c.aecMode, 1);
        ASSERT_TRUE(ec->IsValid());
        EXPECT_TRUE(ec->HasFarEndDetector()) << "every mode";
        const auto out = kx::test::RunStage(ec, {&s.reference, &s.mics[0]}, n);
        EXPECT_EQ(ec->DelayEstimator()->Median(), 20.0f) << c.aecMode;
        EXPECT_EQ(ec->EchoDelayMs(), 17.0f) << c.aecMode;
        EXPECT_EQ(ec->DelayState(), EchoDelayAligned) << c.aecMode;
        EXPECT_EQ(ec->DelaySamples(), 272u) << c.aecMode;
        EXPECT_GT(ErleDb(s.mics[0], out, 4, 256), c.minErleDb) << c.aecMode;
        delete ec;
    }
}

// The measured delay picks the alignment: 5 ms or less none, 6 -> 4 ms,
// 8 -> 5 ms, 20 -> 17 ms.
TEST_F(EchoCancellersTest, AlignmentFollowsTheMeasuredDelay)
{
    struct Case { double pathMs; float metric; ULONG samples; LONG switchAfter; };
    const Case cases[] = {{4, 4, 0, 0}, {6, 4, 64, 1}, {8, 5, 80, 1}, {20, 17, 272, 1}};
    const size_t n = 4 * 16000;
    for (const Case& c : cases) {
        const EchoScene s = MakeEchoScene(c.pathMs, n);
        CVoiceWorkspace ws;
        CEchoCanceller* ec = MakeCanceller(&ws, 0, 1);
        kx::test::RunStage(ec, {&s.reference, &s.mics[0]}, n);
        EXPECT_EQ(ec->DelayEstimator()->Median(), float(c.pathMs)) << c.pathMs;
        EXPECT_EQ(ec->EchoDelayMs(), c.metric) << c.pathMs;
        EXPECT_EQ(ec->DelaySamples(), c.samples) << c.pathMs;
        EXPECT_EQ(ec->DelaySwitch(), c.switchAfter) << c.pathMs;
        delete ec;
    }
}

// A silent far end gives no estimate: the canceller keeps measuring and
// passes the microphone through, one hop late.
TEST_F(EchoCancellersTest, SilentReferenceIsNeverMeasured)
{
    const size_t n = 5 * 16000;
    const EchoScene s = MakeEchoScene(20.0, n, TRUE);
    CVoiceWorkspace ws;
    CEchoCanceller* ec = MakeCanceller(&ws, 0, 1);
    const auto out = kx::test::RunStage(ec, {&s.reference, &s.mics[0]}, n);
    EXPECT_EQ(ec->DelayEstimator()->Accepted(), 0u);
    EXPECT_EQ(ec->DelayEstimator()->Median(), 0.0f);
    EXPECT_EQ(ec->DelayState(), EchoDelayMeasuring);
    for (size_t i = 256; i < n; ++i)
        ASSERT_EQ(out[i], s.mics[0][i - 256]) << i;
    delete ec;
}

// Two microphones: both cancel, the beam former follows; built with AEC
// modes 2 and 3 too, whose inner cancellers still carry the far-end
// detector that mode 0 (set by the engine after every build) uses.
TEST_F(EchoCancellersTest, TwoMicrophoneCancellerWithEitherArray)
{
    struct Case { LONG arrayArgument; LONG builtMode; double minErleDb; };
    // Measured ERLE: end-fire 71.9 dB, broadside 114.8 dB (its broadband
    // gain takes the room noise too), in mode 0 after the build.
    const Case cases[] = {{1, 2, 60}, {0, 3, 60}};
    const size_t n = 10 * 16000;
    const EchoScene s = MakeEchoScene(20.0, n);
    for (const Case& c : cases) {
        CVoiceWorkspace ws;
        auto* ec = static_cast<CEchoCanceller2Mic*>(
            CEchoCanceller2Mic::Create(kx::test::StageParameters(&ws, 32.0f, 40.0f, 0, c.arrayArgument, c.builtMode)));
        ASSERT_TRUE(ec->IsValid());
        EXPECT_EQ(ec->IsEndfire(), c.arrayArgument == 1);
        ec->SetAecMode(0);
        ec->SetPreFilter(0);
        ec->SetEchoOption(1);
        for (ULONG i = 0; i < 2; ++i)
            EXPECT_TRUE(ec->Inner(i)->HasFarEndDetector());
        const auto out = kx::test::RunStage(ec, {&s.reference, &s.mics[0], &s.mics[1]}, n);
        EXPECT_EQ(ec->EchoDelayMs(), 17.0f) << c.arrayArgument;
        EXPECT_GT(ErleDb(s.mics[0], out, 4, 256), c.minErleDb) << c.arrayArgument << " built in mode " << c.builtMode;
        delete ec;
    }
}

}  // namespace
