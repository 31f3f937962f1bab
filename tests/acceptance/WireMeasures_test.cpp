// The wire measures the whole-system checks rest on, against signals whose
// answers are known: a band's level change through a known filter, the
// leakage of a scaled copy, and where tone bursts start and on which channel.
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace {

constexpr double kRate = 48000;

std::vector<SHORT> Stereo(const std::vector<double>& left, const std::vector<double>& right)
{
    std::vector<SHORT> frames(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        frames[2 * i] = static_cast<SHORT>(std::lround(left[i] * 32767));
        frames[2 * i + 1] = static_cast<SHORT>(std::lround(right[i] * 32767));
    }
    return frames;
}

std::vector<double> Noise(size_t n, double level, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0.0, level);
    std::vector<double> x(n);
    for (double& s : x)
        s = white(random);
    return x;
}

TEST(WireMeasures, BandLevelChangeThroughAFilterIsItsResponse)
{
    // A peaking biquad (+6 dB at 1 kHz, Q 1) over white noise; the level
    // change at each frequency is the filter's magnitude there.
    const double f0 = 1000, q = 1, gain = std::pow(10.0, 6.0 / 40);
    const double w0 = 2 * M_PI * f0 / kRate, alpha = std::sin(w0) / (2 * q);
    const double b0 = 1 + alpha * gain, b1 = -2 * std::cos(w0), b2 = 1 - alpha * gain;
    const double a0 = 1 + alpha / gain, a1 = -2 * std::cos(w0), a2 = 1 - alpha / gain;
    const std::vector<double> in = Noise(8 * 48000, 0.05, 1);
    std::vector<double> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        out[i] = (b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1, x1 = in[i], y2 = y1, y1 = out[i];
    }
    const std::vector<SHORT> before = Stereo(in, in), after = Stereo(out, out);
    for (double f : {250.0, 1000.0, 4000.0}) {
        const std::complex<double> z = std::polar(1.0, -w0 * f / f0);
        const double expected = 20 * std::log10(std::abs((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)));
        const double measured = kx::test::BandLevelDb(after, 2, 0, kRate, f, 0, in.size()) -
                                kx::test::BandLevelDb(before, 2, 0, kRate, f, 0, in.size());
        EXPECT_NEAR(measured, expected, 0.2) << f << " Hz";
        // Over a third of an octave: the filter's power averaged over the band's bins.
        const std::vector<double> bins = kx::test::BandBinFrequencies(kRate, f, 4096, 1.0 / 3);
        EXPECT_GE(bins.front(), f * std::pow(2.0, -1.0 / 6));
        EXPECT_LE(bins.back(), f * std::pow(2.0, 1.0 / 6));
        double power = 0;
        for (double bin : bins) {
            const std::complex<double> zb = std::polar(1.0, -2 * M_PI * bin / kRate);
            power += std::norm((b0 + b1 * zb + b2 * zb * zb) / (a0 + a1 * zb + a2 * zb * zb));
        }
        const double band = kx::test::BandLevelDb(after, 2, 0, kRate, f, 0, in.size(), 4096, 1.0 / 3) -
                            kx::test::BandLevelDb(before, 2, 0, kRate, f, 0, in.size(), 4096, 1.0 / 3);
        EXPECT_NEAR(band, 10 * std::log10(power / bins.size()), 0.1) << f << " Hz, a third of an octave";
    }
    // A band with nothing in it has no level.
    const std::vector<SHORT> silent(2 * 48000, 0);
    EXPECT_TRUE(std::isinf(kx::test::BandLevelDb(silent, 2, 0, kRate, 1000, 0, 48000)));
}

TEST(WireMeasures, LeakageIsTheEnergyRatioOfTheTwoChannels)
{
    const std::vector<double> left = Noise(48000, 0.1, 2);
    std::vector<double> right(left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = left[i] * 0.01;
    const std::vector<SHORT> frames = Stereo(left, right);
    EXPECT_NEAR(kx::test::LeakageDb(frames, 2, 0, 1, 0, 48000), -40.0, 0.2);
    EXPECT_NEAR(kx::test::ChannelEnergy(frames, 2, 0, 0, 48000), 0.01, 0.0005);
    const std::vector<SHORT> leftOnly = Stereo(left, std::vector<double>(left.size(), 0.0));
    EXPECT_TRUE(std::isinf(kx::test::LeakageDb(leftOnly, 2, 0, 1, 0, 48000)));
}

TEST(WireMeasures, ToneBurstsGiveTheirStartAndTheirOneChannel)
{
    // Left 0.2-0.7 s, right 1.0-1.5 s, each a 440 Hz tone at half scale,
    // the other channel at -60 dB of it during the left burst.
    std::vector<double> left(2 * 48000, 0.0), right(left.size(), 0.0);
    for (size_t i = 9600; i < 33600; ++i) {
        left[i] = 0.5 * std::sin(2 * M_PI * 440 * i / kRate);
        right[i] = 0.0005 * std::sin(2 * M_PI * 440 * i / kRate);
    }
    for (size_t i = 48000; i < 72000; ++i)
        right[i] = 0.5 * std::sin(2 * M_PI * 440 * i / kRate);
    const auto bursts = kx::test::ToneBursts(Stereo(left, right), 2, kRate);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_EQ(bursts[0].channel, 0u);
    EXPECT_EQ(bursts[0].start, 9600u);
    EXPECT_EQ(bursts[0].end, 33600u);
    EXPECT_NEAR(bursts[0].othersDb, -60.0, 0.5);
    EXPECT_EQ(bursts[1].channel, 1u);
    EXPECT_EQ(bursts[1].start, 48000u);
    EXPECT_LT(bursts[1].othersDb, -200.0);
    // A 100 ms pause splits a burst unless the gap allowed is longer.
    std::vector<double> word(48000, 0.0);
    for (size_t i = 0; i < 48000; ++i)
        if (i < 19200 || i >= 24000)
            word[i] = 0.5 * std::sin(2 * M_PI * 440 * i / kRate);
    const std::vector<SHORT> spoken = Stereo(word, std::vector<double>(word.size(), 0.0));
    EXPECT_EQ(kx::test::ToneBursts(spoken, 2, kRate).size(), 2u);
    const auto joined = kx::test::ToneBursts(spoken, 2, kRate, 0.01, 300);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].start, 0u);
    EXPECT_EQ(joined[0].end, 48000u);
    // Nothing loud, no burst.
    EXPECT_TRUE(kx::test::ToneBursts(std::vector<SHORT>(2 * 48000, 3), 2, kRate).empty());
}

}  // namespace
