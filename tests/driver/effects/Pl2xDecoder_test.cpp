// The steered Lt/Rt decoder: the closed-form steady states of its core,
// scenes made with the passive Lt/Rt matrix steered to their direction,
// and the mode delays at every rate the node runs at.
#include "Pl2xDecoder.h"

#include "ChainStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Planar engine block of eight channels.
struct Block {
    explicit Block(ULONG frames) : data(8, std::vector<float>(frames, 0.0f))
    {
        for (ULONG c = 0; c < 8; ++c)
            ptr[c] = data[c].data();
    }
    std::vector<std::vector<float>> data;
    float* ptr[8];
};

struct CoreRun {
    explicit CoreRun(ULONG mode, ULONG code = 7, USHORT switches = kPl2xSwitchAutobalanceOff)
        : mode(mode), code(code), switches(switches)
    {
    }
    // Runs `subBlocks` sub-blocks; in(i) gives (L, R) of frame i.
    template <class F>
    void Run(ULONG subBlocks, F in)
    {
        for (ULONG b = 0; b < subBlocks; ++b) {
            for (ULONG i = 0; i < kPl2xSubBlock; ++i) {
                const auto [l, r] = in(frame + i);
                work[Pl2xL][i] = l;
                work[Pl2xR][i] = r;
            }
            PL2X_CORE_PARAMS p{};
            for (ULONG c = 0; c < kPl2xCoreChannels; ++c) {
                p.Input[c] = p.Output[c] = work[c];
                p.InputStride[c] = p.OutputStride[c] = 1;
            }
            p.Config = Pl2xConfigWord(code, mode, kPl2xRate48000);
            p.Switches = switches;
            p.SubBlocks = 1;
            p.OutputGain = 1.0;
            core.Run(p);
            for (ULONG c = 0; c < kPl2xCoreChannels; ++c)
                for (ULONG i = 0; i < kPl2xSubBlock; ++i)
                    out[c].push_back(work[c][i]);
            frame += kPl2xSubBlock;
        }
    }
    ULONG mode, code;
    USHORT switches;
    CPl2xCore core;
    double work[kPl2xCoreChannels][kPl2xSubBlock] = {};
    std::vector<double> out[kPl2xCoreChannels];
    ULONG frame = 0;
};

// Silence: every envelope stays 0, the controls settle at E(-0.24) and the
// matrix at B0 + 0.0696 (B1 + B2 + B3 + B4) + 0.001439 (B5 + B6).
TEST(Pl2xCore, SilenceSettlesOnTheRestingMatrix)
{
    CoreRun run(1);
    run.Run(2000, [](ULONG) { return std::pair{0.0, 0.0}; });
    const double(*b)[kPl2xCoefficients] = g_Pl2xBasis[1];
    for (ULONG n = 0; n < kPl2xCoefficients; ++n) {
        const double expected = b[0][n] + 0.06961370028 * (b[1][n] + b[2][n] + b[3][n] + b[4][n]) +
                                0.001439 * (b[5][n] + b[6][n]);
        EXPECT_NEAR(run.core.Coefficients()[n], expected, 2e-6) << "c" << n;
    }
    EXPECT_NEAR(run.core.Control(1), 0.06961370028, 1e-9);
}

// A source on one input only drives lr to +-1: g1 = E(-0.0025), g2 = E(-0.4775).
TEST(Pl2xCore, OneSidedInputSaturatesTheLeftRightControl)
{
    for (int side : {+1, -1}) {
        CoreRun run(1);
        run.Run(12000, [side](ULONG i) {
            const double x = 0.3 * std::sin(2 * kPi * 4000.0 * i / 48000.0);
            return side > 0 ? std::pair{x, 0.0} : std::pair{0.0, x};
        });
        const double near = 0.97338, far = 0.0050034;
        EXPECT_NEAR(run.core.Control(side > 0 ? 1 : 2), near, 2e-4) << side;
        EXPECT_NEAR(run.core.Control(side > 0 ? 2 : 1), far, 2e-5) << side;
        EXPECT_NEAR(run.core.LeftRight(), side, 1e-3);
    }
}

double Rms(const std::vector<double>& x, size_t from)
{
    double s = 0;
    for (size_t i = from; i < x.size(); ++i)
        s += x[i] * x[i];
    return std::sqrt(s / (x.size() - from));
}

// Mode 4 is the fixed passive matrix B0 of set 1 times 0.79, behind the
// input gains of 0.7071 and the factor 2 of the matrix.
TEST(Pl2xCore, ModeFourIsThePassiveMatrix)
{
    const double* b0 = g_Pl2xBasis[1][0];
    for (int side : {0, 1}) {
        CoreRun run(4);
        run.Run(6000, [side](ULONG i) {
            const double x = 0.25 * std::sin(2 * kPi * 1000.0 * i / 48000.0);
            return side == 0 ? std::pair{x, 0.0} : std::pair{0.0, x};
        });
        const double input = 0.25 / std::sqrt(2.0);
        const ULONG channels[3] = {Pl2xL, Pl2xC, Pl2xR};
        for (ULONG k = 0; k < 3; ++k) {
            const double gain = Rms(run.out[channels[k]], 24000) / input;
            const double expected = std::fabs(0.79 * 2 * kPl2xInputGain * b0[2 * k + side]);
            EXPECT_NEAR(gain, expected, 1e-4) << "output " << k << " from input " << side;
        }
    }
}

// Scenes through the public passive Lt/Rt matrix:
//   Lt = L + 0.7071 C - 0.8165 Ls - 0.5774 Rs - 0.7071 B
//   Rt = R + 0.7071 C + 0.5774 Ls + 0.8165 Rs + 0.7071 B
// decoded in mode 3 to 7.1; the energy of the target channels over the others.
struct Scene {
    const char* name;
    double c, ls, rs, back;
    ULONG target[2];  // engine channels that must carry it (second may repeat the first)
    ULONG rival[2];   // channels that must stay well below
    double minimumDb;
};

class Pl2xScenes : public ::testing::TestWithParam<Scene> {};

TEST_P(Pl2xScenes, SteerTowardsTheEncodedDirection)
{
    const Scene& s = GetParam();
    CPl2xDecoder decoder(nullptr);
    ASSERT_EQ(decoder.Init(9, FALSE, 48000, 8), 1u);
    decoder.SetEnable(1);
    decoder.SetMode(3);
    const PL2X_LAYOUT layout = {0, 0, 0, 1};
    decoder.SetOutputLayout(&layout);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 3000.0);
    double energy[8] = {};
    Block block(128);
    for (ULONG n = 0; n < 750; ++n) {  // 2 s
        for (ULONG i = 0; i < 128; ++i) {
            const double x = noise(random);
            block.ptr[0][i] = static_cast<float>(x * (0.7071 * s.c - 0.8165 * s.ls - 0.5774 * s.rs - 0.7071 * s.back));
            block.ptr[1][i] = static_cast<float>(x * (0.7071 * s.c + 0.5774 * s.ls + 0.8165 * s.rs + 0.7071 * s.back));
        }
        decoder.Process(block.ptr, block.ptr, 128, FALSE);
        if (n >= 375)
            for (ULONG c = 0; c < 8; ++c)
                for (ULONG i = 0; i < 128; ++i)
                    energy[c] += double(block.ptr[c][i]) * block.ptr[c][i];
    }
    const double target = std::min(energy[s.target[0]], energy[s.target[1]]);
    for (ULONG r : s.rival)
        EXPECT_GT(10 * std::log10(target / energy[r]), s.minimumDb) << s.name << ": channel " << r;
}

INSTANTIATE_TEST_SUITE_P(
    PassiveMatrix, Pl2xScenes,
    ::testing::Values(Scene{"centre", 1, 0, 0, 0, {ChCentre, ChCentre}, {ChFrontLeft, ChSideLeft}, 15.0},
                      Scene{"leftSurround", 0, 1, 0, 0, {ChSideLeft, ChSideLeft}, {ChSideRight, ChCentre}, 6.0},
                      Scene{"rightSurround", 0, 0, 1, 0, {ChSideRight, ChSideRight}, {ChSideLeft, ChCentre}, 6.0},
                      Scene{"back", 0, 0, 0, 1, {ChSideLeft, ChSideRight}, {ChFrontLeft, ChCentre}, 15.0}),
    [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// Mode 3 delays the sides by 10 ms and the backs by 20 ms at whatever rate
// the node runs; blocks of the node's length (up to 512 frames) are
// decoded in runs of 128 into delay lines sized for the rate.
TEST(Pl2xDecoder, ModeDelaysHoldAtEveryRate)
{
    for (ULONG rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u}) {
        const ULONG frames = rate > 48000 ? rate / 48000 * 128 : 128;
        CPl2xDecoder decoder(nullptr);
        ASSERT_EQ(decoder.Init(9, FALSE, rate, 8), 1u);
        EXPECT_GE(decoder.DelayCapacity(), 20 * rate / 1000 + 128);
        decoder.SetEnable(1);
        decoder.SetMode(3);
        const PL2X_LAYOUT layout = {0, 0, 0, 1};
        decoder.SetOutputLayout(&layout);
        Block block(frames);
        long first[8];
        for (long& f : first)
            f = -1;
        const ULONG blocks = rate / frames / 4;  // a quarter second
        for (ULONG n = 0; n < blocks; ++n) {
            for (ULONG c = 0; c < 8; ++c)
                std::fill(block.data[c].begin(), block.data[c].end(), 0.0f);
            if (n == 2) {  // one difference click
                block.ptr[0][5] = 10000.0f;
                block.ptr[1][5] = -10000.0f;
            }
            decoder.Process(block.ptr, block.ptr, frames, FALSE);
            for (ULONG c = 0; c < 8; ++c)
                for (ULONG i = 0; i < frames; ++i) {
                    ASSERT_TRUE(std::isfinite(block.ptr[c][i]));
                    if (first[c] < 0 && std::fabs(block.ptr[c][i]) > 1e-3f)
                        first[c] = static_cast<long>(n * frames + i);
                }
        }
        ASSERT_GE(first[ChFrontLeft], 0) << rate;
        EXPECT_EQ(first[ChSideLeft] - first[ChFrontLeft], static_cast<long>(10 * rate / 1000)) << rate;
        EXPECT_EQ(first[ChBackLeft] - first[ChFrontLeft], static_cast<long>(20 * rate / 1000)) << rate;
    }
}

}  // namespace
