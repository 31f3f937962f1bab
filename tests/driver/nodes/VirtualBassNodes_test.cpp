// The virtual bass nodes: silence stays silence, the harmonic signal stays
// within the bounds the processors state, only the front pair receives it,
// the block node's band, the harmonics a 60 Hz tone gains in each mode,
// the designed generator sets, and the holder's rules.
#include "NodeFactory.h"
#include "VirtualBassNode.h"
#include "support/NodeRun.h"
#include "support/NodeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace nodetest;

namespace {

class VirtualBassTest : public NodeTest {};

constexpr float kScale = 32768.0f;

template <class TNode>
std::unique_ptr<TNode> Make(ULONG rate, ULONG channels, LONG cutOff, float level)
{
    std::unique_ptr<TNode> node(new TNode(rate, kFactoryRequestedBlock, channels, channels, kScale));
    node->SetCutOff(cutOff);
    node->SetLevel(level);
    return node;
}

// A node's input and output through its process slot.
template <class TNode>
Planar RunNode(TNode* node, const Planar& x)
{
    Planar y = x;
    std::vector<const float*> in(x.size());
    std::vector<float*> out(x.size());
    const size_t n = x[0].size();
    for (size_t at = 0; at < n; at += 128) {
        const ULONG frames = static_cast<ULONG>(std::min<size_t>(128, n - at));
        for (size_t c = 0; c < x.size(); ++c) {
            in[c] = &x[c][at];
            out[c] = &y[c][at];
        }
        node->Process(out.data(), ULONG(x.size()), in.data(), ULONG(x.size()), frames);
    }
    return y;
}

// What the node added: its output less the input delayed by its whole delay.
std::vector<double> Added(const std::vector<float>& y, const std::vector<float>& x, size_t delay)
{
    std::vector<double> b(y.size());
    for (size_t t = 0; t < y.size(); ++t)
        b[t] = y[t] - (t >= delay ? double(x[t - delay]) : 0.0);
    return b;
}

double Peak(const std::vector<double>& x)
{
    double p = 0;
    for (double v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

double AmplitudeOf(const std::vector<double>& x, double rate, double hz, size_t from)
{
    return AmplitudeAt(std::vector<float>(x.begin(), x.end()), rate, hz, from, x.size());
}

const LONG kCutOffs[] = {100, 150, 200, 300, 400};

TEST_F(VirtualBassTest, SilenceComesOutSilent)
{
    for (LONG fc : kCutOffs) {
        const Planar x(2, std::vector<float>(8192, 0.0f));
        for (const Planar& y : {RunNode(Make<CVirtualBassFilterBank>(48000, 2, fc, 10).get(), x),
                                RunNode(Make<CVirtualBassBlock>(48000, 2, fc, 10).get(), x)})
            for (const auto& ch : y)
                for (float v : ch)
                    ASSERT_LT(std::fabs(v), 1e-4f) << fc << ": no more than the framework's denormal offset";
    }
}

// Full-scale bass noise at the highest level: the filter bank's harmonics
// stay within 1.6 x scale x gain, the block node's within scale x gain (its
// peak control); with 4..8 channels times the mix gain.
TEST_F(VirtualBassTest, TheHarmonicsStayWithinTheStatedBound)
{
    for (ULONG channels : {2u, 6u}) {
        Planar x;
        for (ULONG c = 0; c < channels; ++c)
            x.push_back(Scaled(BandLimitedNoise(24000, 48000, 400, 10 + c), 32767.0f));
        const float mix = channels == 2 ? 1.0f : kVirtualBassMixGain;
        for (LONG fc : kCutOffs) {
            auto bank = Make<CVirtualBassFilterBank>(48000, channels, fc, 10);
            const size_t bankDelay = 256 + bank->DryDelay();
            const double bankPeak = Peak(Added(RunNode(bank.get(), x)[0], x[0], bankDelay));
            EXPECT_LE(bankPeak, 1.6 * kScale * 1.0 * mix * 1.0001) << fc << " / " << channels;
            auto block = Make<CVirtualBassBlock>(48000, channels, fc, 10);
            const double blockPeak = Peak(Added(RunNode(block.get(), x)[0], x[0], 256 + 256));
            EXPECT_LE(blockPeak, kScale * 1.0 * mix * 1.0001) << fc << " / " << channels;
            EXPECT_GT(bankPeak, 0.05 * kScale) << "something is generated";
            EXPECT_GT(blockPeak, 0.05 * kScale);
        }
    }
}

TEST_F(VirtualBassTest, OnlyTheFrontPairReceivesTheBass)
{
    Planar x;
    for (ULONG c = 0; c < 6; ++c)
        x.push_back(Scaled(Tone(16384, 48000, 60, 0.5)));
    for (int mode = 0; mode < 2; ++mode) {
        std::unique_ptr<CVirtualBassFrame> node;
        if (mode)
            node = Make<CVirtualBassBlock>(48000, 6, 200, 5);
        else
            node = Make<CVirtualBassFilterBank>(48000, 6, 200, 5);
        const size_t delay = 256 + node->DryDelay();
        const Planar y = RunNode(node.get(), x);
        for (ULONG c = 2; c < 6; ++c)
            EXPECT_GT(DelayedSnrDb(y[c], x[c], long(delay), delay, y[c].size()), 100.0) << mode << " channel " << c;
        for (ULONG c = 0; c < 2; ++c)
            EXPECT_GT(Peak(Added(y[c], x[c], delay)), 100.0) << mode << " channel " << c;
    }
}

// The block node's band: from the fc/2 bin to 2 fc (150 Hz and below) or
// fc + 150 Hz above: at 48 kHz with N = 1024, 200 Hz ends at the 350 Hz bin (7).
TEST_F(VirtualBassTest, TheBlockNodesBandEndsWhereTheCutOffPutsIt)
{
    const struct {
        ULONG rate, N;
        LONG fc;
        ULONG first, last;
    } table[] = {{48000, 1024, 200, 2, 7},  {48000, 1024, 150, 2, 6},  {48000, 1024, 100, 1, 4},
                 {48000, 1024, 400, 4, 11}, {44100, 1024, 200, 2, 8},  {8000, 512, 200, 6, 22},
                 {16000, 512, 300, 5, 14},  {11025, 512, 400, 9, 25}};
    for (const auto& row : table) {
        CSpectralBassEnhancer e(row.rate, row.N, row.N / 2, row.N / 4, kScale);
        ASSERT_TRUE(e.IsValid());
        ASSERT_TRUE(e.SetCutOff(row.fc));
        EXPECT_EQ(e.FirstBandBin(), row.first) << row.rate << " " << row.fc;
        EXPECT_EQ(e.LastBandBin(), row.last) << row.rate << " " << row.fc;
    }
    CSpectralBassEnhancer e(48000, 1024, 512, 256, kScale);
    for (LONG bad : {0, -200, 250, 650, 20000, 0x7FFFFFFF}) {
        EXPECT_FALSE(e.SetCutOff(bad)) << bad;
        EXPECT_EQ(e.CutOff(), 100) << "kept";
    }
}

// A 60 Hz tone at the default 200 Hz cut-off. The filter bank's
// generators make its harmonics (120, 180 Hz). The block node keeps the
// phases of the band (94..328 Hz) and only reshapes its magnitudes by the
// stretched harmonic profile (2nd, 4th, 6th), so a pure tone gains no even
// harmonic at all: what it adds is the fundamental's own leakage into the
// band and, as the frames' phase against the tone turns, a faint 180 Hz;
// a tone that brings its harmonics along has them raised. Levels of what
// the node adds (output less the delayed input), against the tone's
// amplitude and, with the harmonic series, against each harmonic's own.
TEST_F(VirtualBassTest, ASixtyHertzToneGainsTheHarmonicsOfEachMode)
{
    const double rate = 48000, amplitude = 8000;
    const double harmonics[] = {60, 120, 180, 240, 300, 360};
    // The fit runs over 40 whole periods of 60 Hz (from 16000 to 48000), so
    // the components of the series are orthogonal: no leakage of the
    // fundamental reads as a harmonic.
    constexpr size_t kSettled = 16000;
    auto measure = [&](int mode, BOOLEAN series, double* level) {
        std::vector<float> x(48000, 0.0f);
        for (int h = 1; h <= (series ? 6 : 1); ++h) {
            const std::vector<float> t = Tone(x.size(), rate, 60.0 * h, h == 1 ? amplitude : amplitude / 10);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += t[i];
        }
        std::unique_ptr<CVirtualBassFrame> node;
        if (mode)
            node = Make<CVirtualBassBlock>(48000, 2, 200, 5);
        else
            node = Make<CVirtualBassFilterBank>(48000, 2, 200, 5);
        const std::vector<double> b = Added(RunNode(node.get(), Planar{x, x})[0], x, 256 + node->DryDelay());
        for (int h = 0; h < 6; ++h) {
            const double reference = series && h ? amplitude / 10 : amplitude;
            level[h] = 20 * std::log10(AmplitudeOf(b, rate, harmonics[h], kSettled) / reference + 1e-12);
        }
        std::printf("[ BASS     ] mode %d, 60 Hz %s at 200 Hz, added: 60 %+.1f, 120 %+.1f, 180 %+.1f, 240 %+.1f, "
                    "300 %+.1f, 360 %+.1f dB\n",
                    mode, series ? "with 5 harmonics at -20 dB" : "tone", level[0], level[1], level[2], level[3],
                    level[4], level[5]);
    };
    double tone[2][6], series[2][6];
    for (int mode = 0; mode < 2; ++mode) {
        measure(mode, FALSE, tone[mode]);
        measure(mode, TRUE, series[mode]);
    }
    // Generated: nothing linear puts anything at 120, 180 or 240 Hz.
    EXPECT_GT(tone[0][1], -50.0);
    EXPECT_GT(tone[0][2], -50.0);
    // The block node: no even harmonic of a pure tone, the odd product faint.
    EXPECT_LT(tone[1][1], -120.0);
    EXPECT_LT(tone[1][3], -120.0);
    EXPECT_LT(tone[1][2], -40.0);
    // Harmonics already there come out raised in both modes.
    for (int mode = 0; mode < 2; ++mode)
        for (int h : {2, 3, 4})
            EXPECT_GT(series[mode][h], -3.0) << mode << " " << harmonics[h];
}

// Every designed set on a tone at 0.4 of its cut-off: its harmonics come
// out above the fundamental (the main section's high-pass at fc rejects the
// bass itself), and the bound holds.
TEST_F(VirtualBassTest, EveryGeneratorSetTurnsTheBassIntoHarmonics)
{
    for (ULONG rate : {48000u, 44100u, 32000u})
        for (LONG fc : kCutOffs) {
            CBassHarmonicGenerator g(rate, kScale);
            ASSERT_TRUE(g.IsValid());
            ASSERT_TRUE(g.SetCutOff(fc));
            g.SetLevel(10);
            const double f0 = 0.4 * fc;
            const std::vector<float> x = Scaled(Tone(rate, rate, f0, 1.0), 16000.0f);
            std::vector<double> y(x.size());
            for (size_t at = 0; at + 256 <= x.size(); at += 256) {
                const float* out = g.ProcessMono(&x[at], 256);
                ASSERT_NE(out, nullptr);
                for (size_t i = 0; i < 256; ++i)
                    y[at + i] = out[i];
            }
            const size_t from = rate / 2;
            const double fundamental = AmplitudeOf(y, rate, f0, from);
            const double second = AmplitudeOf(y, rate, 2 * f0, from), third = AmplitudeOf(y, rate, 3 * f0, from);
            std::printf("[ BASS     ] %u Hz, cut-off %3d: fundamental %+.1f dB, 2nd %+.1f, 3rd %+.1f (re scale)\n",
                        rate, fc, 20 * std::log10(fundamental / kScale + 1e-12),
                        20 * std::log10(second / kScale + 1e-12), 20 * std::log10(third / kScale + 1e-12));
            // Harmonics come out in every set; from 200 Hz (two paths, the
            // bass band's fundamentals rejected by both main sections) above
            // the fundamental. Below 200 Hz the given design's single
            // generator lets the fundamental through about as strongly.
            EXPECT_GT(second, 0.03 * kScale) << rate << " " << fc;
            if (fc >= 200) {
                EXPECT_GT(std::max(second, third), fundamental) << rate << " " << fc;
            }
            EXPECT_LE(Peak(y), 1.6 * kScale * 1.0001) << rate << " " << fc;
        }
    CBassHarmonicGenerator g(48000, kScale);
    ASSERT_TRUE(g.SetCutOff(300));
    EXPECT_FALSE(g.SetCutOff(250));
    EXPECT_EQ(g.CutOff(), 300) << "another value keeps the set";
    EXPECT_EQ(g.Delay(), 270u);
}

// A cut-off change between blocks moves the filter bank's dry delay to the
// new set's generator delay without allocating.
TEST_F(VirtualBassTest, ACutOffChangeMovesTheDryDelayWithoutAllocating)
{
    auto node = Make<CVirtualBassFilterBank>(48000, 2, 200, 0);
    EXPECT_EQ(node->DryDelay(), 290u);
    NtVerifierFailAllocationsWithTag(kEnginePoolTag, TRUE);
    EXPECT_TRUE(node->SetCutOff(100));
    NtVerifierFailAllocationsWithTag(kEnginePoolTag, FALSE);
    EXPECT_EQ(node->DryDelay(), 184u);
    // Level 0: no harmonics, only the dry path.
    const Planar x = {Scaled(BandLimitedNoise(8192, 48000, 8000, 3)), Scaled(BandLimitedNoise(8192, 48000, 8000, 4))};
    const Planar y = RunNode(node.get(), x);
    EXPECT_GT(DelayedSnrDb(y[0], x[0], 256 + 184, 1024, y[0].size()), 100.0);
}

TEST_F(VirtualBassTest, TheHolderRunsOneNodeByModeWithItsOwnSettingsInForce)
{
    IVirtualBass* holder = nullptr;
    ASSERT_EQ(CreateVirtualBassNode(48000, 2, &holder), 1u);
    ASSERT_NE(holder, nullptr);
    auto* self = static_cast<CVirtualBassNode*>(holder);
    EXPECT_EQ(holder->GetMode(), 0);
    EXPECT_EQ(holder->GetLevel(), 5);
    EXPECT_EQ(holder->GetCutOffFrequency(), 150);
    // The factory's values are the nodes' (a setting equal to them is not sent again).
    EXPECT_EQ(self->FilterBank()->CutOff(), 150);
    EXPECT_EQ(self->Block()->CutOff(), 150);
    EXPECT_FLOAT_EQ(self->FilterBank()->Generator()->Gain(), 0.5f);
    EXPECT_FLOAT_EQ(self->Block()->Enhancer()->Gain(), 0.5f);
    holder->SetGain(0);
    EXPECT_EQ(self->FilterBank()->MixGain(), 1.0f) << "0 means 1";
    holder->SetGain(3);
    EXPECT_EQ(self->Block()->MixGain(), 3.0f);
    // Mode 2: nothing processed, the outputs left as they are.
    holder->SetMode(2);
    std::vector<float> in(128, 100.0f), out(128, -7.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    EXPECT_EQ(holder->Process(ins, 2, outs, 2, 128), 2);
    EXPECT_EQ(out, std::vector<float>(128, -7.0f));
    holder->Destroy();
}

// Each allocation the factory makes fails in turn: either no holder, or a
// holder whose missing node is never run (its mode leaves the outputs as
// they are) while the node that was built still runs; nothing leaks.
TEST_F(VirtualBassTest, AHolderWithAMissingNodeNeverRunsIt)
{
    std::vector<float> in(128, 1000.0f), out(128);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    ULONG missing[2] = {0, 0};
    for (ULONG n = 1; n < 400; ++n) {
        IVirtualBass* holder = nullptr;
        NtVerifierFailNthAllocation(n);
        CreateVirtualBassNode(48000, 2, &holder);
        const BOOLEAN failed = NtVerifierInjectedFailureCount() != 0;
        NtVerifierClearFaultInjection();
        if (!failed) {
            ASSERT_NE(holder, nullptr);
            holder->Destroy();
            break;
        }
        if (!holder)
            continue;
        auto* self = static_cast<CVirtualBassNode*>(holder);
        const CVirtualBassFrame* nodes[2] = {self->FilterBank(), self->Block()};
        for (LONG mode = 0; mode < 2; ++mode) {
            holder->SetMode(mode);
            holder->SetCutOffFrequency(300);
            holder->SetLevel(7);
            std::fill(out.begin(), out.end(), -7.0f);
            const LONG result = holder->Process(ins, 2, outs, 2, 128);
            if (!nodes[mode]) {
                ++missing[mode];
                EXPECT_EQ(result, mode) << n;
                EXPECT_EQ(out, std::vector<float>(128, -7.0f)) << n;
            } else {
                EXPECT_NE(out, std::vector<float>(128, -7.0f)) << n << ": the built node ran";
            }
        }
        holder->Destroy();
    }
    EXPECT_GT(missing[0], 0u) << "the filter bank was missing in some round";
    EXPECT_GT(missing[1], 0u) << "the block node was missing in some round";
}

// 4, 6 or 8 inputs: the bass input is half the sum of all channels, added
// times the mix gain; a mono input gets its bass on its one channel.
TEST_F(VirtualBassTest, TheBassMixOfManyChannelsIsHalfTheirSum)
{
    const std::vector<float> tone = Scaled(Tone(16384, 48000, 60, 0.1));
    for (ULONG channels : {4u, 6u, 8u}) {
        Planar many(channels, tone);
        std::vector<float> sum(tone.size());
        for (size_t t = 0; t < tone.size(); ++t)
            sum[t] = 0.5f * channels * tone[t];
        auto wide = Make<CVirtualBassFilterBank>(48000, channels, 200, 5);
        auto mono = Make<CVirtualBassFilterBank>(48000, 1, 200, 5);
        const size_t delay = 256 + wide->DryDelay();
        const std::vector<double> b = Added(RunNode(wide.get(), many)[0], tone, delay);
        const std::vector<double> m = Added(RunNode(mono.get(), Planar{sum})[0], sum, delay);
        double error = 0, signal = 0;
        for (size_t t = 0; t < b.size(); ++t) {
            error += (b[t] - kVirtualBassMixGain * m[t]) * (b[t] - kVirtualBassMixGain * m[t]);
            signal += b[t] * b[t];
        }
        // (The two sums round differently; the generators' recursion keeps that small.)
        EXPECT_GT(10 * std::log10(signal / error), 40.0) << channels;
    }
}

}  // namespace
