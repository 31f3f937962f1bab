// The noise reducer and the noise canceller: noise attenuated in speech
// pauses down to (and not below) their gain floors, a tone or vowel kept,
// the talker's pitch found; the canceller's blocking taps watched.
#include "CancellerStage.h"
#include "NoiseCanceller.h"
#include "NoiseReducer.h"
#include "SpeechEnhancer.h"
#include "TapDelayLine.h"
#include "support/StageHarness.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::VoicePoolTest;

class NoiseStagesTest : public VoicePoolTest {};

constexpr double kRate = 16000.0;

// The headset's path from the near microphone to the far one, as its
// stored blocking taps (set 1, 16 kHz, shortest lag first) describe it.
const double kHeadsetPath[24] = {0.0063199163, -0.011228225, 0.021884415, -0.023060083, 0.122406125, 0.14099222,
    0.028735194, 0.0203138, 0.016614847, 0.002395584, -0.016439363, 0.021365631, 0.00008843113, -0.0031640336,
    -0.008160561, 0.00032724038, 0.00028849742, 0.0009062407, 0.0023939647, 0.0047837608, 0.004794243, 0.002451646,
    0.0036220492, 0.0019879169};

enum class NoiseKind { White, Babble };
enum class Wanted { Tone, Vowel };

struct Scene {
    std::vector<double> talker, noise;
    std::vector<float> near, far;
};

constexpr size_t kQuiet = 4 * 16000;     // noise alone
constexpr size_t kLength = kQuiet + 24000;

// Noise throughout, the wanted signal in the last 1.5 s. The near
// microphone hears both; the far one the talker through the headset's path
// and the noise (coherent: from the side, 0.4 ms later; or independent).
Scene MakeScene(NoiseKind kind, Wanted wanted, BOOLEAN coherent)
{
    Scene s;
    s.talker = wanted == Wanted::Tone ? kx::scene::Tone(1000.0, kRate, 3000.0, kLength)
                                      : kx::scene::VoiceLike(kRate, 3000.0, kLength, 200.0);
    std::fill(s.talker.begin(), s.talker.begin() + kQuiet, 0.0);
    s.noise = kind == NoiseKind::White ? kx::scene::WhiteNoise(600.0, kLength, 9)
                                       : kx::scene::Babble(kRate, 1000.0, kLength, 11);
    std::vector<double> near(kLength), far(kLength, 0.0);
    for (size_t i = 0; i < kLength; ++i) {
        near[i] = s.talker[i] + s.noise[i];
        for (size_t j = 0; j < 24 && j <= i; ++j)
            far[i] += kHeadsetPath[j] * s.talker[i - j];
    }
    if (coherent) {
        kx::scene::AddDelayed(s.noise, 6.4, 1.0, &far);
    } else {
        const auto other = kx::scene::WhiteNoise(600.0, kLength, 31);
        for (size_t i = 0; i < kLength; ++i)
            far[i] += other[i];
    }
    s.near = kx::test::ToFloat(near);
    s.far = kx::test::ToFloat(far);
    return s;
}

struct Measured {
    double noiseDb;  // output over input in the last half second of noise alone
    double keptDb;   // the wanted signal's level, output over input, in its first 0.75 s
};

Measured Measure(const Scene& s, const std::vector<float>& out, size_t lag, Wanted wanted)
{
    Measured m;
    m.noiseDb = kx::test::Db(kx::test::Rms(out, kQuiet - 8000, 8000) / kx::test::Rms(s.noise, kQuiet - 8000 - lag, 8000));
    const size_t from = kQuiet + 4000 + lag, n = 12000;
    double got = 0.0, want = 0.0;
    for (int h = 1; h <= (wanted == Wanted::Tone ? 1 : 17); ++h) {
        const double f = wanted == Wanted::Tone ? 1000.0 : 200.0 * h;
        got += std::pow(kx::test::ToneAmplitude(out, f, kRate, from, n), 2);
        want += std::pow(kx::test::ToneAmplitude(s.talker, f, kRate, from - lag, n), 2);
    }
    m.keptDb = 10.0 * std::log10(got / want);
    return m;
}

CVoiceStage* Prepared(CVoiceStage* stage)
{
    // As the engine leaves it after a build, but without the pre-filter,
    // whose phase turn the measures would count.
    stage->SetPreFilter(0);
    stage->ResetAfterBuild();
    return stage;
}

TEST_F(NoiseStagesTest, NoiseReducerAttenuatesNoiseDownToItsFloorAndKeepsTheSignal)
{
    struct Case { NoiseKind kind; Wanted wanted; };
    // Measured: noise white -19.4 dB, babble -17.1 dB (the floor 0.1 is
    // -20 dB); kept: tone -0.4, vowel -0.6 (white) and -1.4 dB (babble).
    const Case cases[] = {{NoiseKind::White, Wanted::Tone}, {NoiseKind::White, Wanted::Vowel},
                          {NoiseKind::Babble, Wanted::Tone}, {NoiseKind::Babble, Wanted::Vowel}};
    for (const Case& c : cases) {
        const Scene s = MakeScene(c.kind, c.wanted, TRUE);
        CVoiceWorkspace ws;
        CVoiceStage* stage = Prepared(CNoiseReducer::Create(kx::test::StageParameters(&ws, 0.0f)));
        ASSERT_TRUE(stage->IsValid());
        const auto out = kx::test::RunStage(stage, {&s.near}, kLength);
        const Measured m = Measure(s, out, 512, c.wanted);
        const std::string what = std::string(c.kind == NoiseKind::White ? "white" : "babble") +
                                 (c.wanted == Wanted::Tone ? ", tone" : ", vowel");
        EXPECT_LT(m.noiseDb, -15.0) << what;
        EXPECT_GT(m.noiseDb, -20.5) << what << ": below the gain floor";
        EXPECT_NEAR(m.keptDb, 0.0, 2.0) << what;
        delete stage;
    }
}

TEST_F(NoiseStagesTest, NoiseReducerOfSilenceIsSilence)
{
    const std::vector<float> zero(8000, 0.0f);
    CVoiceWorkspace ws;
    CVoiceStage* stage = CNoiseReducer::Create(kx::test::StageParameters(&ws, 0.0f));
    const auto out = kx::test::RunStage(stage, {&zero}, zero.size());
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    delete stage;
}

TEST_F(NoiseStagesTest, NoiseCancellerRemovesNoiseAndKeepsTheVoice)
{
    struct Case { NoiseKind kind; BOOLEAN coherent; double maxNoiseDb, minNoiseDb; };
    // Coherent noise: the cancelling stage removes most of it (measured
    // white -39.4, babble -68.7 dB). Independent noise at the far
    // microphone leaves the work to the spectral stage, at its floor of 0.05
    // (-26 dB) and what the blocking stage's leak lets the cancelling stage
    // take: measured -26.1 and -27.9 dB. The vowel is kept within 0.5 dB and
    // its 200 Hz pitch found.
    const Case cases[] = {{NoiseKind::White, TRUE, -30, -100}, {NoiseKind::Babble, TRUE, -30, -100},
                          {NoiseKind::White, FALSE, -22, -30}, {NoiseKind::Babble, FALSE, -22, -30}};
    for (const Case& c : cases) {
        const Scene s = MakeScene(c.kind, Wanted::Vowel, c.coherent);
        CVoiceWorkspace ws;
        auto* nc = static_cast<CNoiseCanceller*>(Prepared(CNoiseCanceller::Create(kx::test::StageParameters(&ws, 0.0f))));
        ASSERT_TRUE(nc->IsValid());
        const auto out = kx::test::RunStage(nc, {&s.near, &s.far}, kLength);
        const Measured m = Measure(s, out, 256 + 48 + 256, Wanted::Vowel);
        const std::string what = std::string(c.kind == NoiseKind::White ? "white" : "babble") +
                                 (c.coherent ? ", coherent" : ", independent");
        EXPECT_LT(m.noiseDb, c.maxNoiseDb) << what;
        EXPECT_GT(m.noiseDb, c.minNoiseDb) << what;
        EXPECT_NEAR(m.keptDb, 0.0, 1.0) << what;
        EXPECT_EQ(nc->Enhancer()->Pitch(), 200.0f) << what;
        EXPECT_EQ(nc->BlockingStage()->Restorations(), 0u) << what << ": the headset's path is the stored one";
        delete nc;
    }
}

// A voiced frame of 200 Hz with strong harmonics: candidate 50 wins, its
// harmonics 1..19 keep their gains, the bins between them go to the floor.
TEST_F(NoiseStagesTest, PitchSearchFindsTwoHundredHertzAndKeepsItsHarmonics)
{
    CSpeechEnhancer enhancer(16000, 512, 16.0f, 32768.0f);
    ASSERT_TRUE(enhancer.IsValid());
    ASSERT_EQ(enhancer.WarpedBins(), 129u);
    const ULONG k = enhancer.Bins();
    std::vector<float> noise(k, 1e5f), voiced(k, 1e5f), gains(k);
    // Harmonic h of 200 Hz at bin 6.4 h, spread over its two nearest bins.
    for (int h = 1; h <= 19; ++h) {
        const double bin = 200.0 * h * 512 / 16000;
        voiced[size_t(bin + 0.5)] = 1e9f;
    }
    for (int frame = 0; frame < 60; ++frame)
        enhancer.Update(noise.data(), noise.data(), TRUE, gains.data());
    for (int frame = 0; frame < 4; ++frame)
        enhancer.Update(voiced.data(), noise.data(), FALSE, gains.data());
    EXPECT_EQ(enhancer.Pitch(), 200.0f);
    for (float g : gains)
        ASSERT_GE(g, enhancer.Floor() * (1.0f - 1e-6f)) << "no gain below the floor";
    for (int h = 1; h <= 19; ++h) {
        const size_t o = size_t(200.0 * h * 512 / 16000 + 0.5);
        EXPECT_GT(gains[o], 0.5f) << "harmonic " << h;
    }
    // Between harmonics 3 and 4 (bins 19 and 26): floored (then smoothed).
    EXPECT_LT(gains[22], 0.1f);
    EXPECT_LT(gains[23], 0.1f);
}

// The blocking stage's monitor: taps that drifted (the far microphone
// silent, so the stage learns nothing of the path) come back to the
// stored set within a second; each set loads with its monitor mode.
TEST_F(NoiseStagesTest, BlockingTapsReturnToTheStoredSet)
{
    const size_t n = 3 * 16000;
    const auto talk = kx::test::ToFloat(kx::scene::VoiceLike(kRate, 3000.0, n));
    const std::vector<float> silent(n, 0.0f);
    CVoiceWorkspace ws;
    auto* nc = static_cast<CNoiseCanceller*>(Prepared(CNoiseCanceller::Create(kx::test::StageParameters(&ws, 0.0f))));
    EXPECT_EQ(nc->BlockingStage()->MonitorMode(), 1);
    EXPECT_NEAR(nc->BlockingStage()->InitialCorrelation(), 1.0, 1e-5);
    kx::test::RunStage(nc, {&talk, &silent}, n);
    // Checked once a second: drifted at every check.
    EXPECT_GE(nc->BlockingStage()->Restorations(), 2u);
    struct Case { LONG set; LONG mode; };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, 2}}) {
        nc->SelectBlockingTaps(c.set);
        EXPECT_EQ(nc->BlockingStage()->MonitorMode(), c.mode) << c.set;
        EXPECT_NEAR(nc->BlockingStage()->InitialCorrelation(), 1.0, 1e-5) << c.set;
        // Stored reversed: the shortest lag weighs the newest sample.
        const float* taps = nc->BlockingStage()->Line()->Taps();
        EXPECT_EQ(taps[23], c.set == 0 ? 0.009464113f : 0.0063199163f) << c.set;
    }
    EXPECT_EQ(nc->GetLevelGain(), 0.0f);
    delete nc;
}

}  // namespace
