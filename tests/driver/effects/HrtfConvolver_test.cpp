// The headphone surround engine's convolver: with the diffusion network off
// it is a direct convolution of each input with its two ears' 1024-tap
// filters (recovered here from the stored spectra in double precision); the
// network, on after Init, adds a tail that decays with a reverberation
// time of about 0.2 s; the FFT setup is one for the driver.
#include "HrtfConvolver.h"
#include "support/SurroundSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using kx::test::Noise;

namespace {

constexpr ULONG N = surround::kSurroundBlock;
constexpr ULONG kTaps = 2 * N;
constexpr ULONG kInputChannels[kHrtfInputs] = {0, 1, 2, 3, 4};  // FL, FR, side L, side R, C in engine order

// A table's 1024 taps: each partition's spectrum back to time (the inverse
// DFT of a real signal's bins 0..512).
std::vector<double> TapsOf(ULONG table, double* leakage)
{
    std::vector<double> taps(kTaps, 0.0);
    *leakage = 0;
    for (ULONG p = 0; p < kHrtfPartitions; ++p) {
        const float* bins = g_HrtfTables[table][p];
        for (ULONG t = 0; t < kTaps; ++t) {
            double v = bins[0] + bins[2 * N] * (t % 2 ? -1.0 : 1.0);
            for (ULONG k = 1; k < N; ++k) {
                const double w = 2 * M_PI * k * t / kTaps;
                v += 2 * (bins[2 * k] * std::cos(w) - bins[2 * k + 1] * std::sin(w));
            }
            v /= kTaps;
            if (t < N)
                taps[p * N + t] = v;
            else
                *leakage = std::fmax(*leakage, std::fabs(v));
        }
    }
    return taps;
}

class HrtfConvolverTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseSurroundFftSpec(); }
};

TEST_F(HrtfConvolverTest, WithoutDiffusionItIsTheDirectConvolutionOfEveryInput)
{
    std::vector<double> taps[kHrtfTables];
    for (ULONG t = 0; t < kHrtfTables; ++t) {
        double leakage = 0;
        taps[t] = TapsOf(t, &leakage);
        double peak = 0;
        for (double v : taps[t])
            peak = std::fmax(peak, std::fabs(v));
        EXPECT_LT(leakage, 1e-5 * peak) << "table " << t << " is not a 512-tap partition";
    }
    const ULONG blocks = 6;
    std::vector<float> in[8];
    for (ULONG c = 0; c < 8; ++c)
        in[c] = Noise(40 + c, blocks * N, 6000.0 + 500.0 * c);
    auto* convolver = new surround::CHrtfConvolver();
    ASSERT_TRUE(convolver->Init());
    convolver->SetDiffusion(FALSE);
    std::vector<float> ears[2] = {std::vector<float>(blocks * N), std::vector<float>(blocks * N)};
    for (ULONG b = 0; b < blocks; ++b) {
        std::vector<float> block[8];
        float* pointers[8];
        for (ULONG c = 0; c < 8; ++c) {
            block[c].assign(in[c].begin() + b * N, in[c].begin() + (b + 1) * N);
            pointers[c] = block[c].data();
        }
        convolver->Process(pointers, ears[0].data() + b * N, ears[1].data() + b * N);
    }
    delete convolver;
    // The LFE joins both fronts.
    std::vector<double> x[kHrtfInputs];
    for (ULONG i = 0; i < kHrtfInputs; ++i) {
        x[i].assign(in[kInputChannels[i]].begin(), in[kInputChannels[i]].end());
        if (i < 2)
            for (size_t n = 0; n < x[i].size(); ++n)
                x[i][n] += in[5][n];
    }
    for (ULONG e = 0; e < 2; ++e) {
        double error = 0, power = 0;
        for (size_t n = 0; n < blocks * N; ++n) {
            double y = 0;
            for (ULONG i = 0; i < kHrtfInputs; ++i)
                for (ULONG k = 0; k < kTaps && k <= n; ++k)
                    y += taps[2 * i + e][k] * x[i][n - k];
            error += (ears[e][n] - y) * (ears[e][n] - y);
            power += y * y;
        }
        EXPECT_GT(10 * std::log10(power / error), 100.0) << "ear " << e;
    }
}

// After Init the diffusion network is on: an impulse leaves a tail past the
// filters' 1024 taps whose energy falls 60 dB in 0.1 to 0.4 s, on both
// ears; without the network nothing follows the filters.
TEST_F(HrtfConvolverTest, TheDiffusionNetworkAddsADecayingTail)
{
    const ULONG blocks = 60;
    for (BOOLEAN diffusion : {TRUE, FALSE}) {
        SCOPED_TRACE(diffusion ? "diffusion on" : "diffusion off");
        auto* convolver = new surround::CHrtfConvolver();
        ASSERT_TRUE(convolver->Init());
        EXPECT_TRUE(convolver->Diffusion());
        EXPECT_FALSE(convolver->Limiter());
        convolver->SetDiffusion(diffusion);
        std::vector<float> ears[2] = {std::vector<float>(blocks * N), std::vector<float>(blocks * N)};
        std::vector<float> block[8];
        float* pointers[8];
        for (ULONG b = 0; b < blocks; ++b) {
            for (ULONG c = 0; c < 8; ++c) {
                block[c].assign(N, 0.0f);
                pointers[c] = block[c].data();
            }
            if (b == 0)
                block[0][0] = 10000.0f;
            convolver->Process(pointers, ears[0].data() + b * N, ears[1].data() + b * N);
        }
        delete convolver;
        for (ULONG e = 0; e < 2; ++e) {
            const size_t window = 2048;
            std::vector<double> t, level;
            for (size_t at = 2 * window; at + window <= ears[e].size(); at += window) {
                const double energy = kx::test::Energy(ears[e].data() + at, window);
                if (!diffusion) {
                    EXPECT_EQ(energy, 0.0) << at;
                    continue;
                }
                t.push_back((at + window / 2) / 48000.0);
                level.push_back(10 * std::log10(energy));
            }
            if (!diffusion)
                continue;
            double mt = 0, ml = 0;
            for (size_t i = 0; i < t.size(); ++i) {
                mt += t[i] / t.size();
                ml += level[i] / t.size();
            }
            double num = 0, den = 0;
            for (size_t i = 0; i < t.size(); ++i) {
                num += (t[i] - mt) * (level[i] - ml);
                den += (t[i] - mt) * (t[i] - mt);
            }
            const double rt60 = -60.0 / (num / den);
            EXPECT_GT(rt60, 0.1) << "ear " << e;
            EXPECT_LT(rt60, 0.4) << "ear " << e;
        }
    }
}

TEST_F(HrtfConvolverTest, EveryConvolverSharesTheDriversFftSetup)
{
    const kx::dsp::FftSetup* first = SurroundFftSpec();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SurroundFftSpec(), first);
    EXPECT_EQ(ExistingSurroundFftSpec(), first);
    ReleaseSurroundFftSpec();
    EXPECT_EQ(ExistingSurroundFftSpec(), nullptr);
    // A convolver used before Init takes no setup of its own making: it is
    // silent until the driver's setup exists.
    auto* convolver = new surround::CHrtfConvolver();
    std::vector<float> block[8];
    float* pointers[8];
    for (ULONG c = 0; c < 8; ++c) {
        block[c].assign(N, 1000.0f);
        pointers[c] = block[c].data();
    }
    std::vector<float> left(N, 1.0f), right(N, 1.0f);
    convolver->Process(pointers, left.data(), right.data());
    EXPECT_EQ(ExistingSurroundFftSpec(), nullptr);
    EXPECT_EQ(kx::test::PeakOf(left.data(), N) + kx::test::PeakOf(right.data(), N), 0.0);
    EXPECT_FALSE(convolver->WideScale());
    EXPECT_TRUE(convolver->Limiter());
    delete convolver;
}

}  // namespace
