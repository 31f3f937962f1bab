// The adaptive volume node: its level rules, the 3N + 256 delay, the
// K-weighting against libebur128 at 48 and 44.1 kHz, the wanted and the
// applied gain of steady programmes on both curves, the pass-through of a
// node without its analysis, and a 20 dB jump of the programme's level
// measured at the output with libebur128.
#include "AdaptiveVolumeNode.h"
#include "support/NodeRun.h"
#include "support/NodeSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace nodetest;

namespace {

class AdaptiveVolumeTest : public NodeTest {};

constexpr double kFullScale = 32768.0;

std::unique_ptr<CAdaptiveVolumeNode> Make(ULONG rate, ULONG channels, LONG mode = 0, float level = 70)
{
    std::unique_ptr<CAdaptiveVolumeNode> node(
        new CAdaptiveVolumeNode(rate, kFactoryRequestedBlock, channels, channels, kFactoryNodeGain));
    node->SetMode(mode);
    node->SetLevel(level);
    return node;
}

// The K-weighted mean square of a signal in +-1 scale, in dB, by libebur128
// (its loudness over the whole signal is -0.691 dB + that).
double KWeightedDb(const std::vector<float>& x, ULONG rate)
{
    ebur128_state* s = ebur128_init(1, rate, EBUR128_MODE_M);
    ebur128_set_max_window(s, static_cast<unsigned long>(1000.0 * x.size() / rate));
    ebur128_add_frames_float(s, x.data(), x.size());
    double lufs = 0;
    ebur128_loudness_window(s, static_cast<unsigned long>(1000.0 * x.size() / rate), &lufs);
    ebur128_destroy(&s);
    return lufs + 0.691;
}

// The K-weighting of ITU-R BS.1770 as published (48 kHz), in double precision.
double PublishedKWeightedDb(const std::vector<float>& x, size_t from)
{
    const double b[2][3] = {{1.53512485958697, -2.69169618940638, 1.19839281085285}, {1.0, -2.0, 1.0}};
    const double a[2][3] = {{1.0, -1.69065929318241, 0.73248077421585}, {1.0, -1.99004745483398, 0.99007225036621}};
    std::vector<double> y(x.begin(), x.end());
    for (int s = 0; s < 2; ++s) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = b[s][0] * v + b[s][1] * x1 + b[s][2] * x2 - a[s][1] * y1 - a[s][2] * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out, v = out;
        }
    }
    double sum = 0;
    for (size_t t = from; t < y.size(); ++t)
        sum += y[t] * y[t];
    return 10 * std::log10(sum / (y.size() - from));
}

// Steady white noise whose K-weighted mean square is `db` (the published
// 48 kHz filter: at other rates within a few hundredths of a dB), in the
// 16-bit scale.
std::vector<float> Steady(size_t n, ULONG rate, double db, uint32_t seed)
{
    std::vector<float> x = WhiteNoise(n, 0.1, seed);
    const double scale = std::pow(10.0, (db - PublishedKWeightedDb(x, 0)) / 20.0);
    for (float& v : x)
        v = static_cast<float>(v * scale * kFullScale);
    return x;
}

// White-noise bursts, 20 ms on and 20 ms off (so a tenth of the blocks or
// more lie below half the mean: not steady material), whose K-weighted mean
// square is `db` in the +-1 scale; in the 16-bit scale.
std::vector<float> Bursts(size_t n, ULONG rate, double db, uint32_t seed)
{
    std::vector<float> x = WhiteNoise(n, 0.1, seed);
    const size_t half = rate / 50;
    for (size_t t = 0; t < n; ++t)
        if ((t / half) % 2)
            x[t] = 0.0f;
    const double scale = std::pow(10.0, (db - PublishedKWeightedDb(x, 0)) / 20.0);
    for (float& v : x)
        v = static_cast<float>(v * scale * kFullScale);
    return x;
}

double PowerDb(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t t = from; t < to; ++t)
        sum += double(x[t]) * x[t];
    return 10 * std::log10(sum / (to - from));
}

TEST_F(AdaptiveVolumeTest, LevelsSetTheTargetAndAreClamped)
{
    auto node = Make(48000, 2);
    const struct {
        float level, stored, target;
    } table[] = {{70, 70, -23}, {150, 100, -17}, {-5, 0, -37}, {0, 0, -37}, {100, 100, -17}, {45.5f, 45.5f, -27.9f}};
    for (const auto& row : table) {
        node->SetLevel(row.level);
        EXPECT_NEAR(node->GetLevel(), row.stored, 1e-4) << row.level;
        EXPECT_NEAR(node->TargetDb(), row.target, 1e-4) << row.level;
    }
    node->SetMode(1);
    EXPECT_EQ(node->GetMode(), 1);
}

TEST_F(AdaptiveVolumeTest, CurvesGiveTheWantedGains)
{
    const struct {
        float loudness;
        LONG mode;
        float gain;
    } table[] = {{-40, 0, 8.1304f}, {-40, 1, 14.7826f}, {10, 0, -11}, {10, 1, -20}, {-23, 0, 0}, {-23, 1, 0},
                 {-80, 0, 20}, {-60, 0, 16.25f}, {-60, 1, 20}, {-10, 0, -6.2174f}, {-50, 0, 12.5f}};
    for (const auto& row : table)
        EXPECT_NEAR(CLoudnessAnalysis::CurveGainDb(row.loudness, row.mode, -23), row.gain, 1e-3)
            << row.loudness << " mode " << row.mode;
    EXPECT_NEAR(CLoudnessAnalysis::CurveGainDb(-40, 0, -17), 14.1304f, 1e-3) << "a higher target adds its difference";
}

TEST_F(AdaptiveVolumeTest, TheOutputIsTheInputThreeBlocksAndOneNodeBlockLate)
{
    for (ULONG rate : {44100u, 48000u, 96000u}) {
        auto node = Make(rate, 2);
        // Steady noise at the target loudness: the wanted gain stays inside
        // the ramp's dead band from the first block on.
        const std::vector<float> l = Steady(rate, rate, -23, 1), r = Steady(rate, rate, -23, 2);
        const Planar y = RunInPlace(node.get(), {l, r});
        const long delay = 3 * long(node->AnalysisBlock()) + 256;
        EXPECT_EQ(node->LookAhead(), 3 * static_cast<ULONG>(std::lround(rate / 100.0)));
        EXPECT_GT(DelayedSnrDb(y[0], l, delay, delay, y[0].size()), 100.0) << rate;
        EXPECT_GT(DelayedSnrDb(y[1], r, delay, delay, y[1].size()), 100.0) << rate;
        EXPECT_LT(DelayedSnrDb(y[0], l, delay - 1, delay, y[0].size()), 10.0) << rate;
    }
}

// At 48 kHz the node's K-weighted loudness of tones is the published
// filter's; at 44.1 kHz its re-derivation moves exactly as libebur128's own
// derivation does between the two rates (libebur128 itself lies up to
// 0.06 dB from the published filter in the deep bass at either rate).
TEST_F(AdaptiveVolumeTest, KWeightingIsThePublishedFilterAndItsRederivation)
{
    const double tones[] = {30.0, 60.0, 200.0, 1000.0, 1500.0, 2000.0, 4000.0, 8000.0, 15000.0, 19000.0};
    double worstPublished = 0, worstMove = 0;
    for (double hz : tones) {
        double offset[2] = {};
        for (ULONG r = 0; r < 2; ++r) {
            const ULONG rate = r ? 44100 : 48000, N = rate / 100 + (rate % 100 >= 50);
            CLoudnessAnalysis analysis(rate, N);
            ASSERT_TRUE(analysis.IsValid());
            const std::vector<float> tone = Tone(rate, rate, hz, 0.25);
            std::vector<float> gains(N);
            for (size_t at = 0; at + N <= tone.size(); at += N)
                analysis.AnalyseBlock(&tone[at], gains.data());
            // The short-term (last 40 blocks) loudness, settled.
            const size_t from = tone.size() - 40 * N;
            const double ours = analysis.Track(TrackShortLoudness);
            offset[r] = ours - KWeightedDb(std::vector<float>(tone.begin() + from, tone.end()), rate);
            if (rate == 48000) {
                worstPublished = std::max(worstPublished, std::fabs(ours - PublishedKWeightedDb(tone, from)));
                EXPECT_NEAR(ours, PublishedKWeightedDb(tone, from), 0.005) << hz;
            }
        }
        worstMove = std::max(worstMove, std::fabs(offset[1] - offset[0]));
        EXPECT_NEAR(offset[1], offset[0], 0.01) << hz;
    }
    std::printf("[ ADAPTIVE ] K-weighted tones 30 Hz .. 19 kHz: 48 kHz within %.4f dB of the published filter; "
                "44.1 kHz against libebur128 as at 48 kHz within %.4f dB\n",
                worstPublished, worstMove);
}

TEST_F(AdaptiveVolumeTest, SteadyProgrammesGetTheCurvesGainWithinTheRampsDeadBand)
{
    const ULONG rate = 48000;
    const size_t n = 5 * rate;
    const struct {
        double inputDb;
        LONG mode;
        double wantedDb;
    } table[] = {{-40, 0, 8.13}, {-40, 1, 14.78}, {10, 0, -11}, {10, 1, -20}};
    for (const auto& row : table) {
        const std::vector<float> l = Bursts(n, rate, row.inputDb, 3), r = l;
        auto node = Make(rate, 2, row.mode);
        const Planar y = RunInPlace(node.get(), {l, r});
        const long delay = 3 * 480 + 256;
        const double applied = PowerDb(y[0], n - rate, n) - PowerDb(l, n - rate - delay, n - delay);
        std::printf("[ ADAPTIVE ] %+.0f dB programme, mode %d: wanted %+.2f dB, applied %+.2f dB\n", row.inputDb,
                    row.mode, node->Analysis()->WantedGainDb(), applied);
        EXPECT_NEAR(node->Analysis()->WantedGainDb(), row.wantedDb, 0.05) << row.inputDb << " " << row.mode;
        // The ramp stops within its 1 dB dead band of the wanted gain.
        EXPECT_LE(std::fabs(applied - row.wantedDb), 1.05) << row.inputDb << " " << row.mode;
        EXPECT_NEAR(node->Analysis()->CurrentGainDb(), applied, 0.05);
    }
}

TEST_F(AdaptiveVolumeTest, WithoutItsAnalysisTheNodePassesItsInputThrough)
{
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("IPP "), TRUE);
    auto node = Make(48000, 2);
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("IPP "), FALSE);
    EXPECT_FALSE(node->Analyses());
    const std::vector<float> x = Bursts(48000, 48000, 0, 4);
    const Planar y = RunInPlace(node.get(), {x, x});
    EXPECT_GT(DelayedSnrDb(y[0], x, 256, 256, y[0].size()), 100.0) << "the framework's block only";
}

// A programme at -40 dB that jumps to -20 dB: the curve maps the two levels
// 10.4 dB apart (mode 0), 2.6 dB (mode 1). Measured at the output with
// libebur128: the settled step, and the loudest momentary (400 ms) value
// after the jump against the level before it.
TEST_F(AdaptiveVolumeTest, ALevelJumpComesOutNoLargerThanTheCurvesAllow)
{
    const ULONG rate = 48000;
    const size_t half = 8 * rate;
    for (LONG mode : {0, 1}) {
        std::vector<float> x = Bursts(half, rate, -40, 5);
        const std::vector<float> loud = Bursts(half, rate, -20, 6);
        x.insert(x.end(), loud.begin(), loud.end());
        auto node = Make(rate, 2, mode);
        const Planar y = RunInPlace(node.get(), {x, x});
        ebur128_state* s = ebur128_init(2, rate, EBUR128_MODE_M | EBUR128_MODE_S);
        std::vector<float> frames(2 * rate / 10);
        double before = 0, after = 0, peak = -1e9;
        for (size_t at = 0; at + rate / 10 <= y[0].size(); at += rate / 10) {
            for (size_t i = 0; i < rate / 10; ++i) {
                frames[2 * i] = static_cast<float>(y[0][at + i] / kFullScale);
                frames[2 * i + 1] = static_cast<float>(y[1][at + i] / kFullScale);
            }
            ebur128_add_frames_float(s, frames.data(), rate / 10);
            double momentary = 0, shortTerm = 0;
            ebur128_loudness_momentary(s, &momentary);
            ebur128_loudness_shortterm(s, &shortTerm);
            const size_t end = at + rate / 10;
            if (end == half)
                before = shortTerm;
            if (end > half)
                peak = std::max(peak, momentary);
            if (end == 2 * half)
                after = shortTerm;
        }
        ebur128_destroy(&s);
        const double allowed = (CLoudnessAnalysis::CurveGainDb(-20, mode, -23) - 20) -
                               (CLoudnessAnalysis::CurveGainDb(-40, mode, -23) - 40);
        std::printf("[ ADAPTIVE ] mode %d: a 20 dB jump comes out %+.2f dB settled, %+.2f dB at its loudest "
                    "momentary (the curve: %+.2f dB)\n",
                    mode, after - before, peak - before, allowed);
        // Each level settles within the ramp's dead band (1 dB) of its wanted gain.
        EXPECT_NEAR(after - before, allowed, 1.0) << mode;
        EXPECT_LT(peak - before, allowed + 1.0) << mode;
    }
}

}  // namespace
