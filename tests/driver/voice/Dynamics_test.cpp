// The peak limiter, the automatic gain control and the level detector,
// measured on sines, impulses and a voice-like signal.
#include "AutoGainControl.h"
#include "LevelDetector.h"
#include "PeakLimiter.h"
#include "VoicePoolTags.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::Db;
using kx::test::Noise;
using kx::test::VoicePoolTest;

class DynamicsTest : public VoicePoolTest {};

constexpr float kScale = 32768.0f;
constexpr float kThreshold = 0.85f * kScale;

std::vector<float> Limited(CPeakLimiter& limiter, std::vector<float> x, ULONG block)
{
    for (size_t at = 0; at < x.size(); at += block)
        limiter.Limit(x.data() + at, ULONG(std::min<size_t>(block, x.size() - at)));
    return x;
}

TEST_F(DynamicsTest, LimiterDelaysBelowTheThresholdAndHoldsItAbove)
{
    struct Case { ULONG rate; float attackMs; LONG delay; };
    const Case cases[] = {{16000, 1.0f, 16}, {16000, 2.0f, 32}, {8000, 1.0f, 8}, {48000, 1.0f, 48}};
    for (const Case& c : cases) {
        CPeakLimiter limiter(c.rate, kScale);
        ASSERT_TRUE(limiter.IsValid());
        EXPECT_FLOAT_EQ(limiter.GetThreshold(), kThreshold);
        limiter.SetAttack(c.attackMs);
        ASSERT_EQ(limiter.GetDelay(), c.delay) << c.rate << " Hz, " << c.attackMs << " ms";
        // Below T: exactly the input, D samples late.
        Noise noise(c.rate);
        std::vector<float> quiet(c.rate);
        for (float& v : quiet)
            v = float(0.99 * kThreshold * noise.Next());
        const auto out = Limited(limiter, quiet, 100);
        for (size_t i = 0; i < quiet.size(); ++i)
            ASSERT_EQ(out[i], i < size_t(c.delay) ? 0.0f : quiet[i - c.delay]) << i;
        // Above T: a sine at twice the threshold comes out at the threshold.
        for (double f : {100.0, 1000.0, 3000.0}) {
            CPeakLimiter loud(c.rate, kScale);
            loud.SetAttack(c.attackMs);
            const auto sine = kx::test::ToFloat(kx::test::Sine(f, c.rate, 2.0 * kThreshold, c.rate));
            const auto limited = Limited(loud, sine, 256);
            float peak = 0.0f;
            for (size_t i = c.rate / 2; i < limited.size(); ++i)
                peak = std::max(peak, std::fabs(limited[i]));
            // The hold restarts every D samples, so a slow sine lets the
            // envelope release between crests: about 0.6 dB over at 100 Hz.
            EXPECT_LT(Db(peak / kThreshold), f < 500.0 ? 1.0 : 0.2) << f << " Hz at " << c.rate;
            EXPECT_GT(Db(peak / kThreshold), -3.0) << f << " Hz at " << c.rate << ": limited, not muted";
        }
    }
}

TEST_F(DynamicsTest, LimiterTakesAFullScaleImpulseDownToTheThreshold)
{
    CPeakLimiter limiter(16000, kScale);
    std::vector<float> x(400, 0.0f);
    x[100] = 32767.0f;
    const auto out = Limited(limiter, x, 64);
    EXPECT_NEAR(out[116], kThreshold, 0.01 * kThreshold) << "the impulse arrives 16 samples late at about T";
    float elsewhere = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
        if (i != 116)
            elsewhere = std::max(elsewhere, std::fabs(out[i]));
    EXPECT_EQ(elsewhere, 0.0f);
}

TEST_F(DynamicsTest, SlowerAttackTakesLongerToReachTheLimit)
{
    // Gain reached when the look-ahead has passed: the envelope covers 99 %
    // of a step in the attack time, whatever that time is.
    for (float attack : {1.0f, 2.0f}) {
        CPeakLimiter limiter(16000, kScale);
        limiter.SetAttack(attack);
        std::vector<float> step(2000, 0.0f);
        for (size_t i = 500; i < step.size(); ++i)
            step[i] = 2.0f * kThreshold;
        const auto out = Limited(limiter, step, 2000);
        const size_t arrival = 500 + size_t(limiter.GetDelay());
        EXPECT_LT(out[arrival], 1.02f * kThreshold) << attack;
        EXPECT_NEAR(out[arrival - limiter.GetDelay() / 2], 0.0f, 0.0f) << attack;
    }
}

struct AgcResult {
    double outputDb;  // RMS over the last two seconds, dB relative to full scale
    float peak;       // largest output sample
    float gain;
};

AgcResult RunAgc(const std::vector<double>& in)
{
    auto* agc = new (NonPagedPool, kAutoGainTag) CAutoGainControl(16000, 16.0f, -20.0f, kScale);
    EXPECT_TRUE(agc->IsValid());
    const ULONG frame = agc->FrameLength();
    EXPECT_EQ(frame, 256u);
    std::vector<float> out(in.size());
    std::vector<float> block(frame);
    float peak = 0.0f;
    for (size_t at = 0; at + frame <= in.size(); at += frame) {
        for (ULONG i = 0; i < frame; ++i)
            block[i] = float(in[at + i]);
        agc->Process(block.data(), out.data() + at);
        for (ULONG i = 0; i < frame; ++i)
            peak = std::max(peak, std::fabs(out[at + i]));
    }
    const size_t tail = 2 * 16000;
    AgcResult r{Db(kx::test::Rms(out, out.size() - tail, tail) / kScale), peak, agc->Gain()};
    delete agc;
    return r;
}

TEST_F(DynamicsTest, AgcBringsQuietAndLoudVoicesToItsTarget)
{
    // Six seconds of a voice-like signal; the last two are measured.
    struct Case { double inputDb; };
    for (const Case c : {Case{-32.0}, Case{-26.0}, Case{-14.0}, Case{-8.0}}) {
        const auto voice = kx::test::VoiceLike(16000, kScale * std::pow(10.0, c.inputDb / 20.0), 6 * 16000);
        const AgcResult r = RunAgc(voice);
        EXPECT_NEAR(r.outputDb, -20.0, 1.0) << "input at " << c.inputDb << " dB";
        EXPECT_LE(r.peak, kThreshold * 1.02f) << "input at " << c.inputDb << " dB";
    }
}

TEST_F(DynamicsTest, AgcGainReturnsToExactlyOneBelowTheGate)
{
    auto* agc = new (NonPagedPool, kAutoGainTag) CAutoGainControl(16000, 16.0f, -20.0f, kScale);
    std::vector<float> block(256), out(256);
    for (BOOLEAN loud : {FALSE, TRUE}) {
        // First raise (quiet voice) or lower (loud voice) the gain, then go
        // below the gate (-40 dB re full scale).
        const auto voice = kx::test::ToFloat(kx::test::VoiceLike(16000, kScale * (loud ? 0.5 : 0.02), 3 * 16000));
        for (size_t at = 0; at + 256 <= voice.size(); at += 256)
            agc->Process(voice.data() + at, out.data());
        EXPECT_NE(agc->Gain(), 1.0f);
        EXPECT_EQ(agc->Gain() > 1.0f, !loud);
        const auto hiss = kx::test::ToFloat(kx::test::Sine(440.0, 16000, 50.0, 256 * 100));
        for (size_t at = 0; at < hiss.size(); at += 256)
            agc->Process(hiss.data() + at, out.data());
        EXPECT_EQ(agc->Gain(), 1.0f) << (loud ? "from below" : "from above");
    }
    delete agc;
}

// Talk spurts of 250 ms every second over a noise floor: the detector is
// on through each spurt and off in the second half of each pause. (Its
// floor rises toward a steady signal within about half a second at 16 kHz,
// so it flags onsets and spurts, not a sustained tone.)
TEST_F(DynamicsTest, LevelDetectorFlagsTalkSpurtsAboveTheNoiseFloor)
{
    for (ULONG rate : {8000u, 16000u}) {
        CLevelDetector detector(rate, kScale);
        Noise noise(rate);
        ULONG spurt = 0, activeInSpurts = 0, lateQuiet = 0, activeLateQuiet = 0;
        for (ULONG i = 0; i < 8 * rate; ++i) {
            const ULONG within = i % rate;
            double v = 100.0 * noise.Next();
            const BOOLEAN talking = i >= 2 * rate && within < rate / 4;
            if (talking)
                v += 3000.0 * std::sin(2 * M_PI * 500.0 * i / rate);
            const LONG active = detector.Update(float(v));
            if (talking) {
                ++spurt;
                activeInSpurts += active;
            } else if (within >= rate / 2) {
                ++lateQuiet;
                activeLateQuiet += active;
            }
        }
        EXPECT_GT(activeInSpurts, 95 * spurt / 100) << rate;
        EXPECT_EQ(activeLateQuiet, 0u) << rate << " of " << lateQuiet;
    }
}

TEST_F(DynamicsTest, FailedAllocationsLeaveLimiterAndAgcInvalid)
{
    NtVerifierFailAllocationsWithTag(kPeakLimiterTag, TRUE);
    CPeakLimiter limiter(16000, kScale);
    EXPECT_FALSE(limiter.IsValid());
    float x[4] = {1, 2, 3, 4};
    limiter.Limit(x, 4);
    EXPECT_EQ(x[3], 4.0f);
    CAutoGainControl agc(16000, 16.0f, -20.0f, kScale);
    EXPECT_FALSE(agc.IsValid());
    NtVerifierFailAllocationsWithTag(kPeakLimiterTag, FALSE);
}

}  // namespace
