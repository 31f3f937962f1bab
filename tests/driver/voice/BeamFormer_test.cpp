// The beam formers on simulated two-microphone scenes: a talker at the
// mouth and an interferer from the side or behind, at the array's spacing,
// with the travel times between the microphones as fractional delays.
#include "BroadsideBeamFormer.h"
#include "EndfireBeamFormer.h"
#include "MicCrossSpectrum.h"
#include "TwoChannelPostFilter.h"
#include "support/SeparationMeasure.h"
#include "support/StageHarness.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::scene::ArrayGeometry;
using kx::scene::ArrayLayout;
using kx::test::VoicePoolTest;

class BeamFormerTest : public VoicePoolTest {};

constexpr double kRate = 16000.0;
constexpr double kLead = 40.0;  // the scene's common delay

CVoiceStage* MakeBeamFormer(CVoiceWorkspace* ws, ArrayLayout layout, float spacingMm)
{
    CVoiceStage* s = layout == ArrayLayout::Endfire
                         ? CEndfireBeamFormer::Create(kx::test::StageParameters(ws, 8.0f, spacingMm))
                         : CBroadsideBeamFormer::Create(kx::test::StageParameters(ws, 6.0f));
    // The engine's pre-filter would turn the talker's phase, which the
    // measure below takes as a pure delay.
    s->SetPreFilter(0);
    return s;
}

// 4 s of the interferer alone (the canceller learns it), then 3 s with the
// talker; measured over the last 2 s per band: the talker's gain and what
// is left of everything else against the interferer at microphone 1.
TEST_F(BeamFormerTest, TalkerIsKeptAndTheInterfererAttenuatedByDirection)
{
    struct Case {
        ArrayLayout layout;
        double spacingMm, azimuth;
        BOOLEAN postFilter;
        double maxResidualDb[3];  // 300-1000, 1000-2000, 2000-3500 Hz
    };
    // Measured residuals (dB per band), talker within 0.4 dB (1 dB with the
    // post-filter, which also takes the talker's gain modulation for residual):
    //   end-fire 40 mm   90 deg -11.9 -14.1 -13.2, 135 deg -6.3 -8.8 -10.8, 180 deg -4.4 -7.8 -9.8
    //   end-fire 25 mm  120 deg -12.0 -12.6 -13.4 (fractional blocking delay)
    //   broadside 70 mm  45 deg -20.1 -19.2 -19.0,  90 deg -18.9 -19.0 -18.9
    //   post-filter on: end-fire 90 deg -11.3 -12.8 -12.3, broadside 90 deg -12.2 -12.7 -12.3
    // (broadside cannot tell front from back: an interferer behind passes.)
    const Case cases[] = {
        {ArrayLayout::Endfire, 40, 90, FALSE, {-10, -12, -11}},
        {ArrayLayout::Endfire, 40, 135, FALSE, {-5, -7, -9}},
        {ArrayLayout::Endfire, 40, 180, FALSE, {-3, -6, -8}},
        {ArrayLayout::Endfire, 25, 120, FALSE, {-10, -11, -11}},
        {ArrayLayout::Broadside, 70, 45, FALSE, {-17, -17, -17}},
        {ArrayLayout::Broadside, 70, 90, FALSE, {-16, -16, -16}},
        {ArrayLayout::Endfire, 40, 90, TRUE, {-9.5, -11, -10.5}},
        {ArrayLayout::Broadside, 70, 90, TRUE, {-10.5, -10.5, -10.5}},
    };
    const std::vector<std::pair<double, double>> bands = {{300, 1000}, {1000, 2000}, {2000, 3500}};
    const size_t adapt = 4 * 16000, n = adapt + 3 * 16000, measured = 2 * 16000;
    auto talker = kx::scene::Talk(kRate, 2000.0, n, 3);
    std::fill(talker.begin(), talker.begin() + adapt, 0.0);
    const auto interferer = kx::scene::Babble(kRate, 1000.0, n, 7);
    std::vector<double> talkerAtMic(n, 0.0), interfererAtMic(n, 0.0);
    kx::scene::AddDelayed(talker, kLead, 1.0, &talkerAtMic);
    kx::scene::AddDelayed(interferer, kLead, 1.0, &interfererAtMic);
    for (const Case& c : cases) {
        const ArrayGeometry geometry{c.layout, c.spacingMm};
        const auto mics = kx::test::SceneMics(geometry, {{&talker, 0.0}, {&interferer, c.azimuth}}, n);
        CVoiceWorkspace ws;
        CVoiceStage* stage = MakeBeamFormer(&ws, c.layout, float(c.spacingMm));
        ASSERT_TRUE(stage->IsValid());
        stage->SetPostFilter(c.postFilter);
        const auto out = kx::test::RunStage(stage, {&mics[0], &mics[1]}, n);
        // Lag: one hop of the frame, the primary delay, one more hop with the post-filter.
        const size_t lag = 256 + static_cast<CBeamFormer*>(stage)->PrimaryDelay() + (c.postFilter ? 256 : 0);
        const auto m = kx::test::MeasureSeparation(out, talkerAtMic, interfererAtMic, n - measured, measured, lag - 2,
                                                   lag + 2, kRate, bands);
        const std::string what = std::string(c.layout == ArrayLayout::Endfire ? "end-fire " : "broadside ") +
                                 std::to_string(int(c.spacingMm)) + " mm, interferer at " +
                                 std::to_string(int(c.azimuth)) + (c.postFilter ? ", post-filter" : "");
        EXPECT_EQ(m.lag, lag) << what;
        EXPECT_NEAR(m.talkerGainDb, 0.0, c.postFilter ? 1.5 : 1.0) << what;
        for (size_t b = 0; b < 3; ++b)
            EXPECT_LT(m.residualDb[b], c.maxResidualDb[b]) << what << ", band " << b;
        delete stage;
    }
}

// Microphone 2 hears white noise d samples after microphone 1: the phase
// transform's peak, refined by its parabola, finds d.
TEST_F(BeamFormerTest, GccPhatRecoversAKnownDelay)
{
    const double delays[] = {-3.3, -1.0, 0.0, 0.5, 1.87, 2.25, 4.6};
    const size_t n = 40 * 256;
    const auto noise = kx::scene::WhiteNoise(3000.0, n, 13);
    for (double d : delays) {
        std::vector<double> a(n, 0.0), b(n, 0.0);
        kx::scene::AddDelayed(noise, kLead, 1.0, &a);
        kx::scene::AddDelayed(noise, kLead + d, 1.0, &b);
        const auto fa = kx::test::ToFloat(a), fb = kx::test::ToFloat(b);
        CVoiceWorkspace ws;
        CMicCrossSpectrum cross(&ws, 16000, 32768.0f);
        ASSERT_TRUE(cross.IsValid());
        ASSERT_EQ(cross.FrameLength(), 512u);
        ASSERT_EQ(cross.BandStart(), 16u);
        ASSERT_EQ(cross.BandEnd(), 96u);
        for (size_t at = 0; at + 256 <= n; at += 256)
            cross.Process(fa.data() + at, fb.data() + at);
        EXPECT_NEAR(cross.Delay(), d, 0.2) << d;
    }
}

// The blocking delay D = fs x spacing / 342 m/s: whole samples within 0.15
// of an integer, else the Lagrange interpolators. Either way a talker at
// the mouth (white noise) stays out of the reference.
TEST_F(BeamFormerTest, BlockingPathFollowsTheSpacing)
{
    struct Case { float spacingMm; BOOLEAN fractional; double maxLeakDb; };
    // Leak of the talker into the reference against microphone 1,
    // 300 Hz - 3.5 kHz; measured -36.7, -117.4, -111.4, -19.4, -30.7 dB
    // (40 mm: D = 1.87 taken as 2).
    const Case cases[] = {{21, FALSE, -33}, {25, TRUE, -90}, {30, TRUE, -90}, {40, FALSE, -17}, {42, FALSE, -28}};
    const size_t n = 16000;
    const auto talker = kx::scene::WhiteNoise(3000.0, n, 17);
    for (const Case& c : cases) {
        const auto mics = kx::test::SceneMics({ArrayLayout::Endfire, c.spacingMm}, {{&talker, 0.0}}, n);
        CVoiceWorkspace ws;
        auto* beam = static_cast<CEndfireBeamFormer*>(MakeBeamFormer(&ws, ArrayLayout::Endfire, c.spacingMm));
        ASSERT_TRUE(beam->IsValid());
        EXPECT_NEAR(beam->BlockingDelay(), 16000.0 * c.spacingMm / 1000.0 / 342.0, 1e-4) << c.spacingMm;
        EXPECT_EQ(beam->UsesFractionalDelay(), c.fractional) << c.spacingMm;
        std::vector<double> reference;
        for (size_t at = 0; at + 256 <= n; at += 256) {
            std::vector<float> a(mics[0].begin() + at, mics[0].begin() + at + 256),
                b(mics[1].begin() + at, mics[1].begin() + at + 256), out(256);
            beam->Process(out.data(), a.data(), b.data());
            reference.insert(reference.end(), beam->Reference(), beam->Reference() + 256);
        }
        const double leak = kx::test::BandEnergy(reference, 4096, n - 8192, kRate, 300, 3500) /
                            kx::test::BandEnergy(mics[0], 4096, n - 8192, kRate, 300, 3500);
        EXPECT_LT(10 * std::log10(leak), c.maxLeakDb) << c.spacingMm << " mm";
        delete beam;
    }
}

// Three seconds of active frames measure the microphones' mismatch; a
// ratio within 0.63 .. 1.6 raises the quieter one, a wider one or silence
// never calibrates.
TEST_F(BeamFormerTest, CalibrationRaisesTheQuieterMicrophone)
{
    struct Case { ArrayLayout layout; double secondGain; double rms; LONG state; double factor; };
    const Case cases[] = {
        {ArrayLayout::Endfire, 0.8, 3000, CalibrationScaleSecond, 1.25},
        {ArrayLayout::Endfire, 1.25, 3000, CalibrationScaleFirst, 1.25},
        {ArrayLayout::Broadside, 0.8, 3000, CalibrationScaleSecond, 1.25},
        {ArrayLayout::Broadside, 1.4, 3000, CalibrationScaleFirst, 1.4},
        {ArrayLayout::Endfire, 2.0, 3000, CalibrationMeasuring, 1.0},   // beyond 1.6: measured again
        {ArrayLayout::Broadside, 0.5, 3000, CalibrationMeasuring, 1.0},
        {ArrayLayout::Endfire, 0.8, 60, CalibrationMeasuring, 1.0},     // below the energy floor
    };
    const size_t n = 7 * 16000;
    for (const Case& c : cases) {
        const auto talk = kx::scene::VoiceLike(kRate, c.rms, n);
        std::vector<double> second(talk.size());
        for (size_t i = 0; i < n; ++i)
            second[i] = c.secondGain * talk[i];
        const auto a = kx::test::ToFloat(talk), b = kx::test::ToFloat(second);
        CVoiceWorkspace ws;
        auto* beam = static_cast<CBeamFormer*>(MakeBeamFormer(&ws, c.layout, 40.0f));
        kx::test::RunStage(beam, {&a, &b}, n);
        EXPECT_EQ(beam->CalibrationState(), c.state) << c.secondGain << ", rms " << c.rms;
        EXPECT_NEAR(beam->CalibrationFactor(), c.factor, 0.01 * c.factor) << c.secondGain;
        delete beam;
    }
}

// Broadside: a talker straight ahead (delay inside +-W) freezes the
// canceller for the hop; a source from the side lets it step by 1 / C.
TEST_F(BeamFormerTest, BroadsideFreezesForTheTalkerAhead)
{
    const size_t n = 2 * 16000;
    const auto source = kx::scene::WhiteNoise(3000.0, n, 19);
    for (double azimuth : {0.0, 90.0}) {
        const auto mics = kx::test::SceneMics({ArrayLayout::Broadside, 70.0}, {{&source, azimuth}}, n);
        CVoiceWorkspace ws;
        auto* beam = static_cast<CBroadsideBeamFormer*>(MakeBeamFormer(&ws, ArrayLayout::Broadside, 70.0f));
        EXPECT_NEAR(beam->DelayWindow(), 16000.0f / 7000.0f / 2.0f, 1e-5);
        kx::test::RunStage(beam, {&mics[0], &mics[1]}, n);
        const float control = beam->Control()[0];
        if (azimuth == 0.0) {
            EXPECT_NEAR(beam->LastDelay(), 0.0, 0.2);
            EXPECT_EQ(control, 0.0f);
        } else {
            EXPECT_NEAR(beam->LastDelay(), 16000.0 * 0.07 / 342.0, 0.3);
            EXPECT_NEAR(control, 1.0f / beam->CoherenceExcess(), 1e-6);
            EXPECT_GT(control, 0.0f);
        }
        delete beam;
    }
}

// The strictest broadside criteria's rule: a beam transient the reference
// shares is no longer kept for its level alone.
TEST_F(BeamFormerTest, AlternativeRuleHoldsBackSharedTransients)
{
    double gains[2];
    for (int rule = 0; rule < 2; ++rule) {
        CTwoChannelPostFilter post(32.0f, 16.0f, 16000);
        post.SetDetection(1.0f, 2.0f, 0.04f);
        post.SetAlternativeRule(rule != 0);
        kx::test::Noise noise(3);
        std::vector<float> y(257), u(257), g(257);
        for (int frame = 0; frame < 200; ++frame) {
            // Every 25th frame a 15 dB burst on the beam; the reference
            // shares it up to 1.9 kHz (bin 60), so the frame is no noise-only
            // frame but bin 40's transient is common to both.
            const double level = frame % 25 == 24 ? 31.6 : 1.0;
            for (size_t k = 0; k < 257; ++k) {
                y[k] = float(1e6 * level * (1.0 + 0.2 * noise.Next()));
                u[k] = float(1e6 * (k <= 60 ? level : 1.0) * 1.5 * (1.0 + 0.2 * noise.Next()));
            }
            post.Step(y.data(), u.data());
            post.GetGain(g.data());
        }
        gains[rule] = g[40];
    }
    EXPECT_LT(gains[1], 0.5 * gains[0]) << "rule off " << gains[0] << ", on " << gains[1];
}

}  // namespace
