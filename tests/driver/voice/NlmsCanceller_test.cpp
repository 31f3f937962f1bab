// The NLMS canceller identifying a known FIR echo path from white noise.
#include "NlmsCanceller.h"
#include "TapDelayLine.h"
#include "VoicePoolTags.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::Noise;
using kx::test::VoicePoolTest;

class NlmsTest : public VoicePoolTest {};

constexpr ULONG kRate = 16000;
constexpr ULONG kFrame = 256;  // 16 ms

// A 20-sample bulk delay, then a decaying random tail of 160 taps.
std::vector<double> EchoPath()
{
    // Shorter than the 256 taps Identify asks for, so the filter can model the whole path and
    // misalignment measures adaptation, not truncation.
    std::vector<double> h(180, 0.0);
    // The fixed seed gives each tuning the same path, which makes their figures comparable.
    Noise noise(42);
    for (size_t k = 20; k < h.size(); ++k)
        h[k] = 0.6 * std::exp(-double(k - 20) / 40.0) * noise.Next();
    return h;
}

// ||h - estimate||^2 / ||h||^2 in dB; the taps weigh the window oldest first.
double MisalignmentDb(const CNlmsCanceller& nlms, const std::vector<double>& h)
{
    // The newest sample is weighed by the last tap, so lag k sits at taps[n - 1 - k]: with 256
    // taps, h[20] is compared with taps[235].
    const float* taps = nlms.Line()->Taps();
    const LONG n = nlms.TapCount();
    double err = 0.0, ref = 0.0;
    for (LONG k = 0; k < n; ++k) {
        // Taps past the end of the path should be zero; whatever they hold counts as error.
        const double want = size_t(k) < h.size() ? h[k] : 0.0;
        const double got = taps[n - 1 - k];
        err += (got - want) * (got - want);
        ref += want * want;
    }
    return 10.0 * std::log10(err / ref);
}

struct Identification {
    double misalignmentDb[4];  // after 4, 16, 64 and 250 frames: 64 ms, 256 ms, 1.02 s, 4 s
    double erleDb;             // echo return loss enhancement over the last second
};

Identification Identify(float step, float weight, ULONG interval)
{
    // At 16 samples per millisecond, 16 ms gives the 256 taps checked below.
    auto* nlms = new (NonPagedPool, kNlmsTag) CNlmsCanceller(kRate, 16.0f, 16.0f, 32768.0f);
    // EXPECT rather than ASSERT, as a fatal assertion cannot return from a function with a result.
    EXPECT_TRUE(nlms->IsValid());
    EXPECT_EQ(nlms->TapCount(), 256);
    nlms->SetAdaptation(step, weight, interval);
    const auto h = EchoPath();
    Noise noise(1), nearEnd(2);
    // Outlives the frame loop, so the echo of one frame's end runs on into the next.
    std::vector<double> history(h.size(), 0.0);
    Identification run{};
    double echo = 0.0, residual = 0.0;  // echo return loss enhancement over the last second
    const ULONG frames = 4 * kRate / kFrame;
    int mark = 0;
    for (ULONG f = 0; f < frames; ++f) {
        float x[kFrame], d[kFrame], e[kFrame], y[kFrame];
        for (ULONG i = 0; i < kFrame; ++i) {
            x[i] = float(3000.0 * noise.Next());
            // Newest first, so history[k] is the far-end sample k samples ago and lines up with
            // h[k].
            history.insert(history.begin(), x[i]);
            history.pop_back();
            double v = 0.0;
            for (size_t k = 0; k < h.size(); ++k)
                v += h[k] * history[k];
            d[i] = float(v + 20.0 * nearEnd.Next());  // a room noise 47 dB below the echo
        }
        nlms->Process(x, d, e, y, kFrame);
        // 16000 / 256 truncates to 62 frames, so the sums cover frames 188 to 249, about 0.99 s.
        if (f >= frames - kRate / kFrame) {
            for (ULONG i = 0; i < kFrame; ++i) {
                echo += double(d[i]) * d[i];
                residual += double(e[i]) * e[i];
            }
        }
        // Each mark is a count of finished frames, hence f + 1; the marks must ascend, since only
        // the next one is compared.
        const ULONG marks[4] = {4, 16, 64, frames};
        if (mark < 4 && f + 1 == marks[mark])
            run.misalignmentDb[mark++] = MisalignmentDb(*nlms, h);
    }
    run.erleDb = 10.0 * std::log10(echo / residual);
    delete nlms;
    return run;
}

TEST_F(NlmsTest, ConvergesOnAKnownEchoPath)
{
    // Misalignment below the stated figures after 256 ms and 1 s of white
    // noise; the echo is then cancelled down to the room noise.
    struct Case { const char* tuning; float step, weight; ULONG interval; double at256ms, at1s, erle; };
    // The third tuning has the smallest step and the largest weight, so it gets a looser bound at
    // 256 ms but the same one at 1 s. The residual keeps the room noise, which caps the
    // enhancement near 47 dB; 45 leaves a small margin.
    const Case cases[] = {
        {"default (0.58, 0.1, every 2nd)", 0.58f, 0.1f, 2, -30.0, -45.0, 45.0},
        {"echo canceller modes 1 and 3", 0.7f, 0.75f, 1, -45.0, -45.0, 45.0},
        {"echo canceller modes 0 and 2", 0.4f, 5.0f, 1, -10.0, -45.0, 45.0},
    };
    for (const Case& c : cases) {
        const Identification r = Identify(c.step, c.weight, c.interval);
        EXPECT_LT(r.misalignmentDb[0], -2.0) << c.tuning << ": already learning after 64 ms";
        EXPECT_LT(r.misalignmentDb[1], c.at256ms) << c.tuning;
        EXPECT_LT(r.misalignmentDb[2], c.at1s) << c.tuning;
        EXPECT_LT(r.misalignmentDb[3], c.at1s) << c.tuning << ": stays converged";
        EXPECT_GT(r.erleDb, c.erle) << c.tuning;
    }
}

TEST_F(NlmsTest, ZeroControlFreezesTheTaps)
{
    CNlmsCanceller nlms(kRate, 4.0f, 16.0f, 32768.0f);
    ASSERT_TRUE(nlms.IsValid());
    float control[kFrame];
    for (ULONG i = 0; i < kFrame; ++i)
        control[i] = i < 128 ? 0.0f : 1.0f;
    // Zero for the first 128 samples and one for the rest, so the 128-sample call below sees only
    // zeros.
    nlms.SetControl(control, kFrame);
    Noise noise(5);
    float x[kFrame], d[kFrame], e[kFrame], y[kFrame];
    for (ULONG i = 0; i < kFrame; ++i) {
        x[i] = float(1000.0 * noise.Next());
        d[i] = 0.5f * x[i];
    }
    nlms.Process(x, d, e, y, 128);
    EXPECT_EQ(nlms.StepCount(), 0u);
    for (LONG k = 0; k < nlms.TapCount(); ++k)
        ASSERT_EQ(nlms.Line()->Taps()[k], 0.0f);
    nlms.Process(x, d, e, y, kFrame);
    // 128 samples with a control of one, at the default interval of 2, make 64 steps.
    EXPECT_EQ(nlms.StepCount(), 64u) << "the second half adapts, every 2nd sample";
    // The error is the input minus the estimate whether or not the taps adapt.
    for (ULONG i = 0; i < kFrame; ++i)
        EXPECT_FLOAT_EQ(e[i], d[i] - y[i]);
}

TEST_F(NlmsTest, TapCountAndStepAreBounded)
{
    struct Case { ULONG rate; float ms; LONG taps; float mu; };
    // The taps are capped at 1024 (100 ms would need 1600) and the step at 0.01: 0.58 / 24 is
    // about 0.024 and is cut, while 0.58 / 512 is about 0.0011 and stands.
    const Case cases[] = {{16000, 32.0f, 512, 0.58f / 512}, {16000, 100.0f, 1024, 0.58f / 1024},
                          {8000, 1.0f, 8, 0.01f}, {16000, 1.5f, 24, 0.01f}};
    for (const Case& c : cases) {
        CNlmsCanceller nlms(c.rate, c.ms, 16.0f, 32768.0f);
        ASSERT_TRUE(nlms.IsValid());
        EXPECT_EQ(nlms.TapCount(), c.taps) << c.ms;
        EXPECT_FLOAT_EQ(nlms.Step(), c.mu) << c.ms;
    }
}

TEST_F(NlmsTest, DivergenceCheckResetsFrontHeavyTapsAndHoldsOtherwise)
{
    for (BOOLEAN frontHeavy : {TRUE, FALSE}) {
        CNlmsCanceller nlms(kRate, 1.0f, 16.0f, 32768.0f);  // 16 taps
        float* taps = nlms.Line()->Taps();
        // Tap 0 weighs the oldest sample and tap 15 the newest. As d equals x below, a one at tap
        // 15 is already the exact answer, while a one at tap 0 is a wrong echo path.
        taps[frontHeavy ? 0 : 15] = 1.0f;
        // Front-heavy taps alone are not enough: no step has been taken yet, against a limit of
        // 10.
        EXPECT_FALSE(nlms.CheckDivergence(10, 5)) << "the count has not reached the limit";
        Noise noise(9);
        float x[32], d[32], e[32], y[32];
        for (int i = 0; i < 32; ++i)
            x[i] = d[i] = float(100.0 * noise.Next());
        nlms.Process(x, d, e, y, 32);
        // 32 samples at every 2nd make 16 steps, past the limit of 10.
        ASSERT_EQ(nlms.StepCount(), 16u);
        EXPECT_EQ(nlms.CheckDivergence(10, 5), frontHeavy);
        // A reset restarts the count at 0; otherwise it drops to the second argument, 5, and the
        // taps stay.
        EXPECT_EQ(nlms.StepCount(), frontHeavy ? 0u : 5u);
        EXPECT_EQ(taps[0] == 0.0f && taps[15] == 0.0f, frontHeavy);
    }
}

TEST_F(NlmsTest, FailedAllocationsLeaveItInvalidWithoutLeaks)
{
    // The first allocation is the object itself, where new gives null; the second is made during
    // construction and leaves an object that exists but is invalid.
    for (ULONG n = 1; n <= 2; ++n) {
        NtVerifierFailNthAllocation(n);
        auto* nlms = new (NonPagedPool, kNlmsTag) CNlmsCanceller(kRate, 8.0f, 16.0f, 32768.0f);
        NtVerifierClearFaultInjection();
        if (nlms == nullptr)
            continue;
        EXPECT_FALSE(nlms->IsValid()) << n;
        // The destructor has to cope with a partly built object.
        delete nlms;
    }
}

}  // namespace
