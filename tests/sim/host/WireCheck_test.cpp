// The wire check of kelvanex-sim play: a wire that holds the input bit for
// bit from some frame on is bit-exact at that offset; a changed sample, a
// gap or a missing tail is found at its frame with the count of differing
// samples; a wire at another rate or width is measured against the input
// resampled, its SNR and delay checked against a wire made here in double
// precision from the tones' formulas.
#include "TempPath.h"
#include "WireCheck.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using kx::sim::WireVerdict;

constexpr ULONG kInputRate = 48000;
constexpr size_t kInputFrames = 24000;

// The input's two channels at frame time t (in input frames).
double Left(double t) { return 0.30 * std::sin(2 * M_PI * 1000.0 * t / kInputRate); }
double Right(double t) { return 0.20 * std::sin(2 * M_PI * 1500.0 * t / kInputRate + 0.3); }

SHORT Quantised(double v) { return static_cast<SHORT>(std::lround(v * 32767)); }

std::string WritePcm16(const std::string& name, ULONG rate, const std::vector<SHORT>& interleaved)
{
    const std::string path = kx::test::ProcessTempPath(name).string();
    EXPECT_TRUE(kx::test::WriteStereoWav(path, interleaved, rate));
    return path;
}

std::vector<SHORT> Input()
{
    std::vector<SHORT> s(2 * kInputFrames);
    for (size_t i = 0; i < kInputFrames; ++i) {
        s[2 * i] = Quantised(Left(double(i)));
        s[2 * i + 1] = Quantised(Right(double(i)));
    }
    return s;
}

// `lead` silent frames, then the input, then `tail` silent frames.
std::vector<SHORT> Wire(size_t lead, size_t tail)
{
    std::vector<SHORT> wire(2 * lead, 0);
    const std::vector<SHORT> input = Input();
    wire.insert(wire.end(), input.begin(), input.end());
    wire.insert(wire.end(), 2 * tail, 0);
    return wire;
}

class WireCheckTest : public ::testing::Test {
protected:
    void SetUp() override { m_input = WritePcm16("kx-wirecheck-in.wav", kInputRate, Input()); }
    void TearDown() override
    {
        std::filesystem::remove(m_input);
        for (const std::string& f : m_files)
            std::filesystem::remove(f);
    }
    WireVerdict Check(const std::string& wire)
    {
        m_files.push_back(wire);
        WireVerdict verdict;
        std::string error;
        EXPECT_TRUE(kx::sim::CheckWire(m_input, kInputFrames, wire, &verdict, &error)) << error;
        return verdict;
    }

    std::string m_input;
    std::vector<std::string> m_files;
};

TEST_F(WireCheckTest, TheSameSamplesAreBitExactOrFoundWhereTheyDiffer)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<SHORT>&)> damage;  // on a wire of 441 lead and 300 tail frames
        WireVerdict::Kind kind;
        ULONGLONG firstDifferent, differentSamples;
    };
    const Case cases[] = {
        {"intact", [](std::vector<SHORT>&) {}, WireVerdict::Kind::BitExact, 0, 0},
        {"one sample off by one", [](std::vector<SHORT>& w) { w[2 * (441 + 1000) + 1] += 1; },
         WireVerdict::Kind::Differs, 1000, 1},
        {"a gap of zeros shifts the rest",
         [](std::vector<SHORT>& w) { w.insert(w.begin() + 2 * (441 + 12000), 2 * 101, SHORT(0)); },
         WireVerdict::Kind::Differs, 12000, 0},
        {"the last 100 frames missing", [](std::vector<SHORT>& w) { w.resize(2 * (441 + kInputFrames - 100)); },
         WireVerdict::Kind::Differs, kInputFrames - 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SHORT> wire = Wire(441, 300);
        c.damage(wire);
        const WireVerdict v = Check(WritePcm16("kx-wirecheck-wire.wav", kInputRate, wire));
        EXPECT_EQ(v.kind, c.kind) << kx::sim::WireVerdictText(v);
        EXPECT_EQ(v.offset, 441u);
        EXPECT_EQ(v.comparedFrames, kInputFrames);
        if (c.kind == WireVerdict::Kind::Differs) {
            EXPECT_EQ(v.firstDifferent, c.firstDifferent);
            if (c.differentSamples)
                EXPECT_EQ(v.differentSamples, c.differentSamples);
            else  // past a gap nearly every sample differs
                EXPECT_GT(v.differentSamples, (kInputFrames - 12000) * 2 * 9 / 10);
        }
    }
}

TEST_F(WireCheckTest, AConvertedWireIsMeasuredAgainstTheInputResampled)
{
    // The ideal wire at the device's rate, `delay` wire frames late, from
    // the formulas, quantised to 16 bits: the SNR is the quantisation's
    // (about 86 dB for these levels), the delay found to a small fraction.
    struct Case {
        ULONG rate;
        double delay;
    };
    for (const Case c : {Case{44100, 441.37}, Case{96000, 200.5}, Case{48000, 37.25}}) {
        SCOPED_TRACE(c.rate);
        const double ratio = double(kInputRate) / c.rate;
        const size_t frames = static_cast<size_t>(kInputFrames / ratio + c.delay + 200);
        std::vector<SHORT> wire(2 * frames, 0);
        for (size_t n = 0; n < frames; ++n) {
            const double t = (double(n) - c.delay) * ratio;
            if (t < 0 || t >= double(kInputFrames))
                continue;
            wire[2 * n] = Quantised(Left(t));
            wire[2 * n + 1] = Quantised(Right(t));
        }
        if (c.rate == kInputRate) {
            // Same rate: a fractional delay is a conversion, not a copy.
            const WireVerdict v = Check(WritePcm16("kx-wirecheck-conv.wav", c.rate, wire));
            EXPECT_EQ(v.kind, WireVerdict::Kind::Differs);
            continue;
        }
        const WireVerdict v = Check(WritePcm16("kx-wirecheck-conv.wav", c.rate, wire));
        ASSERT_EQ(v.kind, WireVerdict::Kind::Converted) << kx::sim::WireVerdictText(v);
        EXPECT_GT(v.snrDb, 80.0);
        EXPECT_NEAR(v.delayFrames, c.delay, 0.05);
        EXPECT_GT(v.comparedFrames, frames * 9 / 10 - static_cast<size_t>(c.delay));
    }
}

TEST_F(WireCheckTest, ANoisyConvertedWireShowsItsNoise)
{
    // Noise at -40 dB of the signal on a 44.1 kHz wire: SNR 40 dB.
    const ULONG rate = 44100;
    const double ratio = double(kInputRate) / rate, delay = 300;
    const size_t frames = static_cast<size_t>(kInputFrames / ratio + delay);
    std::vector<SHORT> wire(2 * frames, 0);
    unsigned seed = 12345;
    double signal = 0, noise = 0;
    for (size_t n = static_cast<size_t>(delay); n < frames; ++n) {
        const double t = (double(n) - delay) * ratio;
        const double l = Left(t), r = Right(t);
        seed = seed * 1103515245u + 12345u;
        const double e = ((seed >> 8) / double(1u << 24) - 0.5) * 0.0127;
        signal += l * l + r * r;
        noise += 2 * e * e;
        wire[2 * n] = Quantised(l + e);
        wire[2 * n + 1] = Quantised(r - e);
    }
    const WireVerdict v = Check(WritePcm16("kx-wirecheck-noisy.wav", rate, wire));
    ASSERT_EQ(v.kind, WireVerdict::Kind::Converted);
    EXPECT_NEAR(v.snrDb, 10 * std::log10(signal / noise), 1.0);
}

}  // namespace
