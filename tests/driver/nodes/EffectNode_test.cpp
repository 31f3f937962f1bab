// The block framework: framing and its exact latency at every rate pair the
// nodes meet, the split band's alignment and reconstruction, pass-through
// at unsupported ratios, in-place use and the factory frame.
#include "ButterworthTables.h"
#include "EffectNode.h"
#include "NodeFactory.h"
#include "NodeStageInterfaces.h"
#include "support/NodeSignals.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace nodetest;

namespace {

// A node whose block copies its inputs, optionally through a delay of its
// own (then reported as its latency).
class CCopyNode : public CEffectNode {
public:
    CCopyNode(ULONG externalRate, ULONG internalRate, ULONG block, ULONG channels, BOOLEAN split = FALSE,
              ULONG ownDelay = 0)
        : CEffectNode(externalRate, 256, channels, channels, 1.0f), m_OwnDelay(ownDelay),
          m_History(channels, std::vector<float>(ownDelay + block, 0.0f))
    {
        m_ExternalRate = externalRate;
        m_InternalRate = internalRate;
        m_InternalBlock = block;
        m_SplitBand = split;
        SetLatency(ownDelay);
        Configure();
    }
    int m_Blocks = 0;

protected:
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n) override
    {
        ++m_Blocks;
        for (ULONG c = 0; c < nOut && c < nIn; ++c) {
            std::vector<float>& h = m_History[c];
            std::copy(h.begin() + n, h.end(), h.begin());
            std::copy(in[c], in[c] + n, h.begin() + m_OwnDelay);
            std::copy(h.begin(), h.begin() + n, out[c]);
        }
    }

private:
    ULONG m_OwnDelay;
    std::vector<std::vector<float>> m_History;
};

class EffectNodeTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

// Runs one channel through the node in uneven calls.
std::vector<float> RunMono(CEffectNode& node, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    const ULONG calls[] = {96, 1, 500, 127, 1024, 33};
    size_t at = 0;
    for (size_t k = 0; at < x.size(); ++k) {
        const ULONG n = static_cast<ULONG>(std::min<size_t>(calls[k % 6], x.size() - at));
        const float* in[1] = {&x[at]};
        float* out[1] = {&y[at]};
        node.Process(out, 1, in, 1, n);
        at += n;
    }
    return y;
}

// Exactly one block at equal rates; one block plus the two filters' 64
// samples at the higher rate when resampling, whichever rate is higher.
TEST_F(EffectNodeTest, DelayIsOneBlockPlusTheResamplerLookAheadAtEveryRatio)
{
    const struct {
        ULONG external, internal, block, expected;
    } cases[] = {
        {44100, 44100, 512, 512},            // equal rates
        {48000, 48000, 256, 256},            //
        {48000, 44100, 512, 512 + 128},      // ratio 1, filtered
        {96000, 48000, 256, 512 + 128},      // ratio 2
        {88200, 44100, 512, 1024 + 128},     //
        {144000, 48000, 256, 768 + 128},     // ratio 3
        {192000, 48000, 256, 1024 + 128},    // ratio 4
        {192000, 44100, 512, 2048 + 128},    // ratio 4 with a 2048-frame block
        {24000, 48000, 256, 128 + 128 / 2},  // internal rate above: filters at the internal rate
        {8000, 32000, 256, 64 + 128 / 4},    //
    };
    for (const auto& c : cases) {
        CCopyNode node(c.external, c.internal, c.block, 1);
        ASSERT_FALSE(node.PassesThrough()) << c.external << "/" << c.internal;
        EXPECT_EQ(node.FrameworkDelay(), c.expected);
        const double lower = std::min(c.external, c.internal);
        const std::vector<float> x = BandLimitedNoise(12 * 2048, c.external, 0.1 * lower, c.external + c.block);
        const std::vector<float> y = RunMono(node, x);
        double snr = 0;
        const long expected = static_cast<long>(c.expected);
        const long lag = BestLag(y, x, expected - 64, expected + 64, 4096, y.size(), &snr);
        EXPECT_EQ(lag, expected) << c.external << "/" << c.internal;
        EXPECT_GT(snr, 50.0) << c.external << "/" << c.internal;
    }
}

// |H(e^jw)| of a table row in double precision.
double RowMagnitude(const BUTTERWORTH_SECTION& s, double w)
{
    std::complex<double> n = 0, d = 0;
    for (int j = 0; j < 4; ++j) {
        n += double(s.B[j]) * std::polar(1.0, -w * j);
        d += double(s.A[j]) * std::polar(1.0, -w * j);
    }
    return std::abs(n / d);
}

// Split band: the high band bypasses the node and lines up with the low
// band, which passes the anti-alias filter, the node's own delay and the
// anti-image filter. Aligned, every tone comes out with the phase of the
// input delayed by the node's delay and the gain |LP|^4 + |HP|^2 of the
// two zero-phase paths; a misaligned high band would show in the
// crossover region as a phase error and a different gain.
TEST_F(EffectNodeTest, SplitBandHighBandLinesUpWithTheLowBand)
{
    const struct {
        ULONG external, latency;
    } cases[] = {{96000, 0}, {96000, 37}, {192000, 37}};
    for (const auto& c : cases) {
        CCopyNode node(c.external, 48000, 256, 1, TRUE, c.latency);
        const ULONG ratio = c.external / 48000;
        ASSERT_EQ(node.HighBandDelay(), 64 + c.latency * ratio);
        const ULONG delay = node.FrameworkDelay() + c.latency * ratio;
        const BUTTERWORTH_SECTION& low = g_LowPassTable[ratio - 1];
        const BUTTERWORTH_SECTION& high = g_HighPassTable[ratio - 2];
        for (double hz : {3000.0, 12000.0, 17000.0, 20000.0, 23000.0, 26000.0, 30000.0, 40000.0}) {
            if (hz >= 0.45 * c.external)
                continue;
            CCopyNode fresh(c.external, 48000, 256, 1, TRUE, c.latency);
            const std::vector<float> x = Tone(16 * 2048, c.external, hz);
            const std::vector<float> y = RunMono(fresh, x);
            const double w = 2 * M_PI * hz / c.external;
            const double lp = RowMagnitude(low, w), hp = RowMagnitude(high, w);
            const double predicted = lp * lp * lp * lp + hp * hp;
            // Fit y = A sin(w (t - delay)) + B cos(w (t - delay)).
            double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
            for (size_t t = 8192; t < y.size(); ++t) {
                const double s = std::sin(w * (double(t) - delay)), k = std::cos(w * (double(t) - delay));
                ss += s * s;
                cc += k * k;
                sc += s * k;
                ys += y[t] * s;
                yc += y[t] * k;
            }
            const double det = ss * cc - sc * sc;
            const double a = (ys * cc - yc * sc) / det / 0.5, b = (yc * ss - ys * sc) / det / 0.5;
            const double phaseDeg = std::atan2(b, a) * 180 / M_PI;
            EXPECT_NEAR(20 * std::log10(std::hypot(a, b)), 20 * std::log10(predicted), 0.05)
                << c.external << " Hz stream, tone " << hz;
            EXPECT_NEAR(phaseDeg, 0.0, 0.5) << c.external << " Hz stream, tone " << hz;
        }
    }
}

// The reconstruction error of the sum outside the crossover gap (between
// the low-pass corner and the lower rate's Nyquist frequency): programme
// below half the low-pass corner and programme above 1.5 x the lower
// Nyquist each come back within -40 dB.
TEST_F(EffectNodeTest, SplitBandSumReconstructsTheInputOutsideTheCrossover)
{
    for (ULONG external : {96000u, 192000u}) {
        const ULONG ratio = external / 48000;
        const double corner = external / 2.0 / (ratio + 1);
        const double lowNyquist = 24000.0;
        struct Band {
            double lo, hi;
        } bands[] = {{20.0, 0.5 * corner}, {1.5 * lowNyquist, 0.45 * external}};
        for (const Band& band : bands) {
            if (band.lo >= band.hi)
                continue;
            CCopyNode node(external, 48000, 256, 1, TRUE, 19);
            const std::vector<float> x =
                BandNoise(16 * 2048, external, band.lo, band.hi, external + static_cast<uint32_t>(band.lo));
            const std::vector<float> y = RunMono(node, x);
            const long delay = static_cast<long>(node.FrameworkDelay() + 19 * ratio);
            EXPECT_GT(DelayedSnrDb(y, x, delay, 8192, y.size()), 40.0) << external << " band " << band.lo;
        }
    }
}

TEST_F(EffectNodeTest, ShortCallsCollectAndTheBlockRunsInTheCallThatFillsIt)
{
    CCopyNode node(48000, 48000, 256, 2);
    std::vector<float> a(600, 1.0f), b(600, 2.0f), outA(600, -1.0f), outB(600, -1.0f);
    const float* in[2] = {a.data(), b.data()};
    float* out[2] = {outA.data(), outB.data()};
    EXPECT_EQ(node.Process(out, 2, in, 2, 100), 0u);
    EXPECT_EQ(node.m_Blocks, 0);
    EXPECT_EQ(outA[99], 0.0f);  // the silent first block
    const float* in2[2] = {a.data() + 100, b.data() + 100};
    float* out2[2] = {outA.data() + 100, outB.data() + 100};
    EXPECT_EQ(node.Process(out2, 2, in2, 2, 500), 2u);  // fills at 256 and at 512, mid-call
    EXPECT_EQ(node.m_Blocks, 2);
    EXPECT_EQ(outA[255], 0.0f);
    EXPECT_FLOAT_EQ(outA[256], 1.0f);
    EXPECT_FLOAT_EQ(outB[599], 2.0f);
}

TEST_F(EffectNodeTest, InPlaceUseEqualsSeparateBuffers)
{
    CCopyNode separate(96000, 48000, 256, 2), inPlace(96000, 48000, 256, 2);
    const std::vector<float> l = BandLimitedNoise(8000, 96000, 10000, 1), r = BandLimitedNoise(8000, 96000, 10000, 2);
    std::vector<float> l1(8000), r1(8000), l2 = l, r2 = r;
    for (size_t at = 0; at < 8000; at += 400) {
        const float* in[2] = {&l[at], &r[at]};
        float* out[2] = {&l1[at], &r1[at]};
        separate.Process(out, 2, in, 2, 400);
        float* both[2] = {&l2[at], &r2[at]};
        inPlace.Process(both, 2, both, 2, 400);
    }
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

// A ratio with no Butterworth row passes the audio through at once.
TEST_F(EffectNodeTest, UnsupportedRatioPassesThroughWithoutProcessing)
{
    CCopyNode node(220500, 44100, 512, 1);
    EXPECT_EQ(node.Ratio(), 5u);
    ASSERT_TRUE(node.PassesThrough());
    const std::vector<float> x = BandLimitedNoise(3000, 220500, 20000, 9);
    const std::vector<float> y = RunMono(node, x);
    EXPECT_EQ(y, x);
    EXPECT_EQ(node.m_Blocks, 0);
}

TEST_F(EffectNodeTest, SetLatencyRebuildsOnlyTheSplitBandDelay)
{
    CCopyNode split(96000, 48000, 256, 2, TRUE, 0), plain(48000, 48000, 256, 2);
    split.SetLatency(10);
    EXPECT_EQ(split.HighBandDelay(), 64u + 20u);
    split.SetLatency(10);  // the same value: nothing happens
    EXPECT_EQ(split.HighBandDelay(), 84u);
    plain.SetLatency(10);
    EXPECT_EQ(plain.Latency(), 10u);
    EXPECT_EQ(plain.HighBandDelay(), 0u);
}

// The factory frame: the interface steps back to its node, Destroy frees
// it, and a node that cannot be allocated gives a null interface.
class CTestStage : public TEffectNodeFace<IAudioBrilliant> {
public:
    CTestStage(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
        : TEffectNodeFace(rate, block, inputs, outputs, gain)
    {
        m_ExternalRate = m_InternalRate = rate;
        m_InternalBlock = block;
        Configure();
    }
    BOOLEAN IsValid() const { return !PassesThrough(); }
    LONG GetLevel() override { return m_Level; }
    VOID SetLevel(LONG level) override { m_Level = level; }

protected:
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n) override
    {
        for (ULONG c = 0; c < nOut && c < nIn; ++c)
            for (ULONG k = 0; k < n; ++k)
                out[c][k] = 2.0f * in[c][k];
    }

private:
    LONG m_Level = 0;
};

TEST_F(EffectNodeTest, FactoryHandsOutTheInterfaceOrNull)
{
    IAudioBrilliant* stage = nullptr;
    EXPECT_EQ((CreateEffectNode<CTestStage, IAudioBrilliant>(48000, 2, &stage)), 1u);
    ASSERT_NE(stage, nullptr);
    std::vector<float> l(512, 0.25f), r(512, -0.25f);
    float* io[2] = {l.data(), r.data()};
    stage->Process(io, 2, io, 2, 512);
    EXPECT_EQ(l[255], 0.0f);
    EXPECT_NEAR(l[256], 0.5f, 1e-4f);  // one 256-frame block late, doubled
    EXPECT_NEAR(r[511], -0.5f, 1e-4f);
    stage->Destroy();

    NtVerifierFailNthAllocation(1);
    stage = reinterpret_cast<IAudioBrilliant*>(1);
    EXPECT_EQ((CreateEffectNode<CTestStage, IAudioBrilliant>(48000, 2, &stage)), 1u);
    EXPECT_EQ(stage, nullptr);
    NtVerifierClearFaultInjection();
}

}  // namespace
