// The audio brilliant node: level 0 a pure delay of 128 + 256 samples on
// every channel, the linear response (dry plus g2 times the zero-phase
// shelf) and the exciter's second harmonic (g1 times the rectified band)
// against the tables and formulas in double precision, every level bounded
// (levels outside 0..10 act as its ends), and the rates without filters.
#include "AudioBrilliantNode.h"
#include "NodeFactory.h"
#include "support/NodeRun.h"
#include "support/NodeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

using namespace nodetest;

namespace {

constexpr ULONG kDelay = kBrilliantOwnDelay + kFactoryRequestedBlock;  // 384

class AudioBrilliantTest : public NodeTest {};

std::unique_ptr<CAudioBrilliantNode> Make(ULONG rate, ULONG channels, LONG level)
{
    std::unique_ptr<CAudioBrilliantNode> node(
        new CAudioBrilliantNode(rate, kFactoryRequestedBlock, channels, channels, kFactoryNodeGain));
    node->SetLevel(level);
    return node;
}

// |H(f)| of a filter b / a in double precision.
double Magnitude(const float* b, ULONG nb, const float* a, ULONG na, double hz, double rate)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / rate);
    std::complex<double> num = 0, den = 0, zk = 1;
    for (ULONG k = 0; k < std::max(nb, na); ++k, zk *= z) {
        if (k < nb)
            num += double(b[k]) * zk;
        if (k < na)
            den += double(a[k]) * zk;
    }
    return std::abs(num / den);
}

TEST_F(AudioBrilliantTest, LevelZeroIsAPureDelayOnEveryChannel)
{
    for (ULONG rate : {44100u, 48000u, 96000u}) {
        auto node = Make(rate, 6, 0);
        Planar x;
        for (ULONG c = 0; c < 6; ++c)
            x.push_back(Scaled(BandLimitedNoise(8192, rate, 0.45 * rate, 60 + c)));
        const Planar y = RunInPlace(node.get(), x);
        for (ULONG c = 0; c < 6; ++c) {
            EXPECT_GT(DelayedSnrDb(y[c], x[c], kDelay, kDelay, y[c].size()), 100.0) << rate << " channel " << c;
            for (size_t t = 0; t < kDelay; ++t)
                ASSERT_LT(std::fabs(y[c][t]), 1e-3f) << "nothing before the delay";
        }
    }
}

TEST_F(AudioBrilliantTest, LevelsSetTheGainsAndTheShelfCorner)
{
    const struct {
        LONG level;
        double g1, g2, cornerHz;
    } table[] = {{1, 0.50119, 1.14815, 11600}, {4, 1.0, 1.73780, 10400}, {5, 1.25893, 1.99526, 10000},
                 {7, 1.99526, 2.63027, 9200},  {10, 3.98107, 3.98107, 8000}};
    for (const auto& row : table) {
        auto node = Make(48000, 2, row.level);
        EXPECT_NEAR(node->ExciterGain(), row.g1, 1e-4) << row.level;
        EXPECT_NEAR(node->ShelfGain(), row.g2, 1e-4) << row.level;
        EXPECT_NEAR(node->ShelfCornerHz(), row.cornerHz, 0.05) << row.level;
        // The shelf: 0.25 at DC, 1 at half the rate.
        float b0, b1, e;
        node->ShelfCoefficients(&b0, &b1, &e);
        const float b[2] = {b0, b1}, a[2] = {1.0f, e};
        EXPECT_NEAR(Magnitude(b, 2, a, 2, 0, 48000), 0.25, 1e-6);
        EXPECT_NEAR(Magnitude(b, 2, a, 2, 24000, 48000), 1.0, 1e-6);
    }
}

// The measured response at a tone's own frequency is the linear path: the
// dry signal plus g2 times the shelf filtered forward and backward (its
// magnitude squared, no phase), both 128 samples late; the exciter adds
// only even harmonics. At twice the frequency stands the exciter: g1 x the
// band-pass (squared) x the rectified sine's second harmonic 4a / (3 pi) x
// the high-pass (squared).
TEST_F(AudioBrilliantTest, MeasuredResponseFollowsTheGainsAndTheCorner)
{
    const ULONG rate = 48000;
    const float *bandB, *bandA, *highB, *highA;
    CAudioBrilliantNode::RowCoefficients(CAudioBrilliantNode::RateRow(rate), &bandB, &bandA, &highB, &highA);
    double worstLinear = 0, worstExciter = 0;
    for (LONG level : {1, 4, 7, 10}) {
        auto probe = Make(rate, 2, level);
        float b0, b1, e;
        probe->ShelfCoefficients(&b0, &b1, &e);
        const float sb[2] = {b0, b1}, sa[2] = {1.0f, e};
        for (double hz : {200.0, 2000.0, 5000.0, 7000.0, 9000.0, 12000.0, 16000.0, 20000.0}) {
            auto node = Make(rate, 2, level);
            const double amplitude = 4000;
            const Planar y = RunInPlace(node.get(), {Tone(12288, rate, hz, amplitude), Tone(12288, rate, hz, amplitude)});
            const double shelf = Magnitude(sb, 2, sa, 2, hz, rate);
            const double linear = 1.0 + node->ShelfGain() * shelf * shelf;
            const double measured = AmplitudeAt(y[0], rate, hz, 4096, 12288) / amplitude;
            worstLinear = std::max(worstLinear, std::fabs(20 * std::log10(measured / linear)));
            EXPECT_NEAR(20 * std::log10(measured), 20 * std::log10(linear), 0.05) << "level " << level << ", " << hz;
            // (At 5 and 7 kHz no aliased harmonic of the rectified sine
            // falls on the second one.)
            if (hz == 5000.0 || hz == 7000.0) {
                const double band = Magnitude(bandB, 5, bandA, 5, hz, rate);
                const double high = Magnitude(highB, 2, highA, 2, 2 * hz, rate);
                const double exciter =
                    node->ExciterGain() * amplitude * band * band * 4.0 / (3.0 * M_PI) * high * high;
                const double got = AmplitudeAt(y[0], rate, 2 * hz, 4096, 12288);
                worstExciter = std::max(worstExciter, std::fabs(20 * std::log10(got / exciter)));
                EXPECT_NEAR(20 * std::log10(got), 20 * std::log10(exciter), 0.1) << "level " << level << ", " << hz;
            }
        }
    }
    std::printf("[ BRILLIANT] tones against the formulas: linear path within %.3f dB, exciter within %.3f dB\n",
                worstLinear, worstExciter);
}

TEST_F(AudioBrilliantTest, NoLevelMakesTheOutputGrowWithoutBound)
{
    // Full-scale noise, two seconds; the clamp makes every level outside
    // 0..10 one of its ends, sample for sample.
    const Planar x = {Scaled(BandLimitedNoise(96000, 48000, 23000, 1), 32767.0f),
                      Scaled(BandLimitedNoise(96000, 48000, 23000, 2), 32767.0f)};
    const Planar ten = RunInPlace(Make(48000, 2, 10).get(), x);
    const Planar zero = RunInPlace(Make(48000, 2, 0).get(), x);
    double peakIn = 0, peakOut = 0;
    for (const auto& ch : x)
        for (float v : ch)
            peakIn = std::max(peakIn, double(std::fabs(v)));
    for (LONG level : {11, 29, 30, 31, 100, 1000, 0x7FFFFFFF}) {
        auto node = Make(48000, 2, level);
        EXPECT_EQ(node->GetLevel(), level) << "stored as set";
        const Planar y = RunInPlace(node.get(), x);
        EXPECT_EQ(y, ten) << "level " << level << " acts as 10";
    }
    for (LONG level : {-1, -30, static_cast<LONG>(0x80000000)})
        EXPECT_EQ(RunInPlace(Make(48000, 2, level).get(), x), zero) << "level " << level << " acts as 0";
    for (const auto& ch : ten)
        for (float v : ch) {
            ASSERT_TRUE(std::isfinite(v));
            peakOut = std::max(peakOut, double(std::fabs(v)));
        }
    std::printf("[ BRILLIANT] level 10 on full-scale noise: peak %.1f dB above the input's\n",
                20 * std::log10(peakOut / peakIn));
    EXPECT_LT(peakOut, 10 * peakIn);
}

TEST_F(AudioBrilliantTest, BelowThirtyTwoKilohertzTheBlockPassesThrough)
{
    for (ULONG rate : {8000u, 16000u, 22050u}) {
        auto node = Make(rate, 2, 10);
        const Planar x = {Scaled(BandLimitedNoise(4096, rate, 0.45 * rate, 3)),
                          Scaled(BandLimitedNoise(4096, rate, 0.45 * rate, 4))};
        const Planar y = RunInPlace(node.get(), x);
        for (ULONG c = 0; c < 2; ++c)
            EXPECT_GT(DelayedSnrDb(y[c], x[c], kFactoryRequestedBlock, 512, y[c].size()), 100.0)
                << rate << ": only the framework's block";
    }
}

TEST_F(AudioBrilliantTest, TheFactoryHandsOutOnlyACompleteNode)
{
    int handedOut = 0;
    for (ULONG n = 1; n < 200 && !handedOut; ++n) {
        NtVerifierFailNthAllocation(n);
        IAudioBrilliant* stage = reinterpret_cast<IAudioBrilliant*>(1);
        EXPECT_EQ(CreateAudioBrilliantNode(48000, 6, &stage), 1u);
        NtVerifierFailNthAllocation(0);
        if (stage) {
            ++handedOut;
            EXPECT_TRUE(static_cast<CAudioBrilliantNode*>(stage)->IsValid()) << "allocation " << n;
            EXPECT_EQ(stage->GetLevel(), 5) << "the constructor's level";
            stage->Destroy();
        }
    }
    EXPECT_GT(handedOut, 0) << "once the failure lies past the set-up";
}

}  // namespace
