// The frequency-steered decoder: its filter bank's reconstruction, the
// steering and level-mix cases in the steady state, and whole blocks at
// every rate.
#include "NeoDecoder.h"

#include "ChainStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(NeoFilterBank, TheCosineTransformIsTheDctFour)
{
    NEO_TRANSFORM_TABLES t;
    BuildNeoTransformTables(&t);
    double x[32], y[32];
    for (ULONG n = 0; n < 32; ++n)
        x[n] = std::sin(1.3 * n) + 0.01 * n;
    NeoDct4(t, x, y);
    for (ULONG k = 0; k < 32; ++k) {
        double s = 0;
        for (ULONG n = 0; n < 32; ++n)
            s += x[n] * std::cos((2.0 * k + 1) * (2.0 * n + 1) * 3.14159265358979323846 / 128.0);
        EXPECT_NEAR(y[k], s, 1e-12) << k;
    }
}

// Analysis then synthesis with the decoder's gains gives the input back,
// kNeoLatency samples later, to better than 60 dB.
TEST(NeoFilterBank, ReconstructsWhiteNoise)
{
    NEO_TRANSFORM_TABLES t;
    BuildNeoTransformTables(&t);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 3000.0);
    const ULONG frames = 600 * kNeoBands;
    std::vector<double> in(frames);
    for (double& v : in)
        v = noise(random);
    std::vector<float> out(frames);
    double history[kNeoTaps] = {};
    NEO_SYNTHESIS_STATE state;
    memset(&state, 0, sizeof(state));
    for (ULONG f = 0; f < frames / kNeoBands; ++f) {
        memmove(history, history + kNeoBands, (kNeoTaps - kNeoBands) * sizeof(double));
        for (ULONG i = 0; i < kNeoBands; ++i)
            history[kNeoTaps - kNeoBands + i] = in[f * kNeoBands + i] * 2965820.799975424;
        double bands[kNeoBands];
        NeoAnalyze(t, history, bands);
        NeoSynthesize(t, bands, &state, 1.0 / 65536.0, &out[f * kNeoBands]);
    }
    double signal = 0, error = 0;
    for (ULONG i = 4096; i < frames; ++i) {
        const double e = out[i] - in[i - kNeoLatency];
        error += e * e;
        signal += in[i - kNeoLatency] * in[i - kNeoLatency];
    }
    EXPECT_GT(10 * std::log10(signal / error), 60.0);
}

struct Decoded {
    double gain[8];  // rms of each engine channel over the rms of the left input
};

// Steady state of a decoder fed `left` noise and `right` = ratio x left.
Decoded Decode(ULONG outputs, ULONG mode, ULONG level, double ratio, float centreGain = 0.5f, ULONG rate = 48000)
{
    CNeoDecoder decoder(outputs, rate);
    decoder.SetCenterGain(centreGain);
    decoder.SetMode(mode);
    decoder.SetLevel(level);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 3000.0);
    const ULONG frames = 128;
    std::vector<std::vector<float>> data(8, std::vector<float>(frames));
    float* ptr[8];
    for (ULONG c = 0; c < 8; ++c)
        ptr[c] = data[c].data();
    double energy[8] = {}, input = 0;
    std::vector<double> history(2 * kNeoLatency + frames, 0.0);
    for (ULONG n = 0; n < 800; ++n) {
        for (ULONG c = 0; c < 8; ++c)
            std::fill(data[c].begin(), data[c].end(), 0.0f);
        for (ULONG i = 0; i < frames; ++i) {
            const double x = noise(random);
            ptr[0][i] = static_cast<float>(x);
            ptr[1][i] = static_cast<float>(ratio * x);
            if (n >= 400)
                input += x * x;
        }
        decoder.Process(ptr, ptr, frames);
        if (n >= 400)
            for (ULONG c = 0; c < 8; ++c)
                for (ULONG i = 0; i < frames; ++i)
                    energy[c] += double(ptr[c][i]) * ptr[c][i];
    }
    Decoded d;
    for (ULONG c = 0; c < 8; ++c)
        d.gain[c] = std::sqrt(energy[c] / input);
    return d;
}

struct SteeringCase {
    const char* name;
    ULONG outputs, mode, level;
    double ratio;  // right = ratio x left
    double gain[8];  // engine order FL, FR, SL, SR, C, LFE, BL, BR
};

class NeoSteering : public ::testing::TestWithParam<SteeringCase> {};

TEST_P(NeoSteering, ChannelsFollowTheGrid)
{
    const SteeringCase& c = GetParam();
    const Decoded d = Decode(c.outputs, c.mode, c.level, c.ratio);
    for (ULONG ch = 0; ch < 8; ++ch)
        EXPECT_NEAR(d.gain[ch], c.gain[ch], 0.03 + 0.02 * c.gain[ch]) << c.name << " channel " << ch;
}

constexpr double kRoot2 = 1.41421356;

INSTANTIATE_TEST_SUITE_P(
    Cases, NeoSteering,
    ::testing::Values(
        // L = R: Y = 0, Z = 1: the centre takes 0.707 (L + R), the fronts cancel.
        SteeringCase{"centre", 5, 1, 7, 1.0, {0, 0, 0, 0, kRoot2, 0, 0, 0}},
        // L only: Y = 1, Z = 0: front left alone.
        SteeringCase{"leftOnly", 5, 1, 7, 0.0, {1, 0, 0, 0, 0, 0, 0, 0}},
        // L = -R: Z = -1: five outputs put 0.5 (L - R) on both sides.
        SteeringCase{"difference5", 5, 1, 7, -1.0, {0, 0, 1, 1, 0, 0, 0, 0}},
        // Seven outputs put the difference in the back, split evenly at Y = 0.
        SteeringCase{"difference7", 7, 1, 7, -1.0, {0, 0, 0, 0, 0, 0, 1, 1}},
        // Level 0 moves the fronts into the sides; 14 the sides into the fronts.
        SteeringCase{"leftOnlyLevel0", 5, 1, 0, 0.0, {0, 0, 1, 0, 0, 0, 0, 0}},
        SteeringCase{"difference5Level14", 5, 1, 14, -1.0, {1, 1, 0, 0, 0, 0, 0, 0}},
        // Level 0 with seven outputs: the centre at 0.7071 into both backs.
        SteeringCase{"centre7Level0", 7, 1, 0, 1.0, {0, 0, 0, 0, 0, 0, kRoot2 * 0.7071, kRoot2 * 0.7071}},
        // Mode 2: fronts unsteered minus 0.7071 x centre gain x the centre
        // (centre gain 0.5): (1 - 0.5) L; the centre at 0.5 x 1.414.
        SteeringCase{"centreMode2", 5, 2, 7, 1.0, {0.5, 0.5, 0, 0, 0.5 * kRoot2, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<SteeringCase>& info) { return std::string(info.param.name); });

// Whole blocks of the node's length at every rate; five outputs never
// write the backs or the LFE; a first configuration in mode 0 decodes.
TEST(NeoDecoder, DecodesWholeBlocksAtEveryRate)
{
    for (ULONG rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u}) {
        const ULONG frames = rate > 48000 ? rate / 48000 * 128 : 128;
        CNeoDecoder decoder(5, rate);
        decoder.SetCenterGain(0.5f);
        decoder.SetMode(0);
        decoder.SetLevel(7);
        ASSERT_TRUE(decoder.Initialised());
        std::vector<std::vector<float>> data(8, std::vector<float>(frames));
        float* ptr[8];
        for (ULONG c = 0; c < 8; ++c)
            ptr[c] = data[c].data();
        double tail = 0;
        for (ULONG n = 0; n < 40; ++n) {
            for (ULONG i = 0; i < frames; ++i) {
                ptr[0][i] = static_cast<float>(1000.0 * std::sin(0.05 * (n * frames + i)));
                ptr[1][i] = 0.0f;
                ptr[5][i] = ptr[6][i] = ptr[7][i] = 7.0f;
            }
            decoder.Process(ptr, ptr, frames);
            for (ULONG i = 0; i < frames; ++i) {
                ASSERT_TRUE(std::isfinite(ptr[0][i]));
                ASSERT_EQ(ptr[5][i], 7.0f);
                ASSERT_EQ(ptr[6][i], 7.0f);
                ASSERT_EQ(ptr[7][i], 7.0f);
            }
            if (n > 20)
                for (ULONG i = frames - 32; i < frames; ++i)
                    tail += std::fabs(ptr[0][i]);
        }
        EXPECT_GT(tail, 1000.0) << "the last frames of the block are decoded at " << rate;
        // The group layout changes above 64 kHz; all 32 bands stay covered.
        ULONG bands = 0;
        for (ULONG g = 0; g < kNeoGroups; ++g)
            bands += decoder.GroupSize(g);
        EXPECT_EQ(bands, kNeoBands);
    }
}

}  // namespace
