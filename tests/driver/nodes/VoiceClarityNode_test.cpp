// The voice clarity node: its rate table, pass-through at level 0 and when
// anything failed to allocate, the mono path's two peaking sections
// against their formula, the level rules, and the measured SNR gain on a
// speech-like signal in noise (clarity and noise suppression).
#include "NodeFactory.h"
#include "VoiceClarityNode.h"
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

class VoiceClarityTest : public NodeTest {};

// The result is not checked here. A node whose set-up failed is still returned, so callers have to
// ask IsValid.
std::unique_ptr<CVoiceClarityNode> Make(ULONG rate, ULONG channels)
{
    return std::unique_ptr<CVoiceClarityNode>(
        new CVoiceClarityNode(rate, kFactoryRequestedBlock, channels, channels, kFactoryNodeGain));
}

TEST_F(VoiceClarityTest, RatesChooseTheInternalRateHopWindowAndTransform)
{
    // The low rates 11025 and 22050 are raised to 44100 by 4 and 2, while 96000 and 192000 are
    // brought down to 48000 and split. The window is two hops in each row, so the spectral delay
    // equals one hop; from 32000 up the transform is twice the window.
    const struct {
        ULONG rate, internal, hop, window, transform;
        BOOLEAN split;
    } table[] = {
        {8000, 8000, 64, 128, 128, FALSE},      {16000, 16000, 128, 256, 256, FALSE},
        {11025, 44100, 256, 512, 1024, FALSE},  {22050, 44100, 256, 512, 1024, FALSE},
        {32000, 32000, 256, 512, 1024, FALSE},  {44100, 44100, 256, 512, 1024, FALSE},
        {48000, 48000, 256, 512, 1024, FALSE},  {96000, 48000, 256, 512, 1024, TRUE},
        {192000, 48000, 256, 512, 1024, TRUE},
    };
    for (const auto& row : table) {
        auto node = Make(row.rate, 2);
        ASSERT_TRUE(node->IsValid()) << row.rate;
        EXPECT_EQ(node->InternalRate(), row.internal) << row.rate;
        EXPECT_EQ(node->InternalBlock(), row.hop) << row.rate;
        EXPECT_EQ(node->WindowLength(), row.window) << row.rate;
        EXPECT_EQ(node->TransformLength(), row.transform) << row.rate;
        EXPECT_EQ(node->SpectralDelay(), row.window - row.hop) << row.rate;
        EXPECT_EQ(node->SplitBand(), row.split) << row.rate;
        if (row.split) {
            // The spectral path's 256 samples count at the internal rate, so the high band must
            // wait Ratio() times as many at the outer rate: 64 + 512 = 576 for a ratio of 2 and
            // 1088 for 4.
            EXPECT_EQ(node->HighBandDelay(), 64 + 256 * node->Ratio()) << row.rate << ": latency 256";
        }
    }
}

TEST_F(VoiceClarityTest, LevelZeroWithoutSuppressionPassesTheBlockThrough)
{
    for (ULONG channels : {1u, 2u, 6u}) {
        auto node = Make(48000, channels);
        node->SetLevel(0);
        node->SetNoiseSuppressionLevel(0);
        Planar x;
        for (ULONG c = 0; c < channels; ++c)
            x.push_back(Scaled(BandLimitedNoise(8192, 48000, 20000, 40 + c)));
        // Each channel carries noise from its own seed, so swapped or mixed channels would fail
        // the comparison below.
        const Planar y = RunInPlace(node.get(), x);
        // Even with both levels at 0 the output is one 256-sample block late. The first 1024
        // samples are left out as start-up.
        for (ULONG c = 0; c < channels; ++c)
            EXPECT_GT(DelayedSnrDb(y[c], x[c], 256, 1024, y[c].size()), 100.0) << channels << " channel " << c;
    }
}

// The dry path of a stereo mix waits for the spectral path: the mix comes
// out 256 samples after the framework's block; noise suppression after
// clarity adds its own 256.
TEST_F(VoiceClarityTest, StereoClarityDelaysTheMixByTheSpectralPath)
{
    const Planar x = {Scaled(BandLimitedNoise(8192, 48000, 12000, 7)), Scaled(BandLimitedNoise(8192, 48000, 12000, 8))};
    for (LONG suppression : {0, 6}) {
        auto node = Make(48000, 2);
        node->SetLevel(1);
        node->SetNoiseSuppressionLevel(suppression);
        const Planar y = RunInPlace(node.get(), x);
        const long wanted = suppression ? 768 : 512;
        // Only the lag is checked, not an SNR, since clarity and suppression change the waveform.
        // The search up to 1000 covers both expected delays.
        EXPECT_EQ(BestLag(y[0], x[0], 0, 1000, 2048, y[0].size()), wanted) << suppression;
    }
}

TEST_F(VoiceClarityTest, ANodeThatFailedToAllocatePassesItsBlocksThroughAndFreesEverything)
{
    int invalid = 0;
    const Planar x = {Scaled(BandLimitedNoise(4096, 48000, 20000, 1)), Scaled(BandLimitedNoise(4096, 48000, 20000, 2))};
    // Counting from 2 lets the first allocation succeed; the node is used below without a null
    // check.
    for (ULONG n = 2; n < 80; ++n) {
        NtVerifierFailNthAllocation(n);
        auto node = Make(48000, 2);
        // Injection is switched off before anything else runs, so that a large n can't strike the
        // test's own later calls.
        NtVerifierFailNthAllocation(0);
        if (node->IsValid())
            continue;
        ++invalid;
        // High levels are set on purpose: if any processing still ran, the output would differ
        // from the input.
        node->SetLevel(10);
        node->SetNoiseSuppressionLevel(20);
        const Planar y = RunInPlace(node.get(), x);
        for (ULONG c = 0; c < 2; ++c) {
            // Which allocation failed decides whether the block framing still works, so either
            // delay is accepted and the better match counts.
            const double snr = std::max(DelayedSnrDb(y[c], x[c], 0, 1024, y[c].size()),
                                        DelayedSnrDb(y[c], x[c], 256, 1024, y[c].size()));
            EXPECT_GT(snr, 100.0) << "allocation " << n << ": the input, undelayed or one block late";
        }
    }
    // Guards against a loop that skipped nearly all rounds as valid and so tested nothing.
    EXPECT_GT(invalid, 20) << "failures inside the node's own set-up";
    // The factory hands out no node that could not be built.
    int handedOut = 0;
    for (ULONG n = 1; n < 80; ++n) {
        NtVerifierFailNthAllocation(n);
        // A non-null start value shows whether the factory writes the pointer on failure too. If
        // it left the pointer alone, the branch below would use the bogus address.
        IVoiceClarity* stage = reinterpret_cast<IVoiceClarity*>(1);
        // The return value is 1 even when the set-up fails, so a null pointer is the only sign of
        // failure.
        EXPECT_EQ(CreateVoiceClarityNode(48000, 2, &stage), 1u);
        NtVerifierFailNthAllocation(0);
        if (stage) {
            ++handedOut;
            EXPECT_TRUE(static_cast<CVoiceClarityNode*>(stage)->IsValid()) << "allocation " << n;
            stage->Destroy();
        }
    }
    EXPECT_GT(handedOut, 0) << "once the failure lies past the set-up";
}

// The two peaking sections of the mono path at a boost, in double precision.
struct PeakModel {
    // Indexed by section, then by delay: b holds the numerators and a the denominators.
    double b[2][3], a[2][3];
    PeakModel(double rate, double boostDb)
    {
        // G is the linear gain at each centre: 6 dB gives 1.995. At 0 Hz and at half the rate the
        // sections have a gain of 1.
        const double fc[2] = {1750.0, 3250.0}, G = std::pow(10.0, boostDb / 20.0);
        for (int k = 0; k < 2; ++k) {
            // The quarter angle sets the bandwidth to half the centre frequency, 875 and 1625 Hz.
            // For 1750 Hz at 48000, t is 0.0573 and m is 0.892, which gives b[0][0] = 1.054 at 6
            // dB.
            const double w = 2.0 * M_PI * fc[k] / rate, t = std::tan(w / 4.0), m = (1 - t) / (1 + t);
            b[k][0] = ((1 + m) + G * (1 - m)) / 2;
            b[k][1] = a[k][1] = -(1 + m) * std::cos(w);
            b[k][2] = ((1 + m) - G * (1 - m)) / 2;
            // The leading denominator term is 1, so Filter needs no division.
            a[k][0] = 1;
            a[k][2] = m;
        }
    }
    double GainAt(double hz, double rate) const
    {
        // The negative angle makes z the one-sample delay, so it multiplies the coefficients with
        // index 1 and its square those with index 2.
        const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / rate);
        std::complex<double> h = 1.0;
        // The sections run in series, so their responses multiply.
        for (int k = 0; k < 2; ++k)
            h *= (b[k][0] + b[k][1] * z + b[k][2] * z * z) / (a[k][0] + a[k][1] * z + a[k][2] * z * z);
        return std::abs(h);
    }
    std::vector<float> Filter(const std::vector<float>& x) const
    {
        std::vector<double> y(x.begin(), x.end());
        // The second section filters the first one's output in place, with its own history
        // starting from zero.
        for (int k = 0; k < 2; ++k) {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : y) {
                const double out = b[k][0] * v + b[k][1] * x1 + b[k][2] * x2 - a[k][1] * y1 - a[k][2] * y2;
                x2 = x1;
                // The input has to be saved before v is overwritten with the output below;
                // otherwise x1 would hold an output sample.
                x1 = v;
                y2 = y1;
                y1 = out;
                v = out;
            }
        }
        return std::vector<float>(y.begin(), y.end());
    }
};

TEST_F(VoiceClarityTest, MonoClarityIsTheTwoPeakingSectionsAndNothingElse)
{
    // Level 5 expects 3.857 dB, not the 4.33 dB of a straight line from level 1 to 10. Level 11
    // gives the same boost as 10.
    const struct {
        LONG level;
        double boostDb;
    } levels[] = {{1, 3.0}, {5, 3.0 + 3.0 * 2 / 7}, {10, 6.0}, {11, 6.0}};
    for (const auto& row : levels) {
        const PeakModel model(48000, row.boostDb);
        for (double hz : {300.0, 1750.0, 2500.0, 3250.0, 8000.0}) {
            // A new node for each tone keeps filter history from one frequency out of the next.
            auto node = Make(48000, 1);
            node->SetLevel(row.level);
            const Planar y = RunInPlace(node.get(), {Tone(12000, 48000, hz, 8000)});
            // The fit starts at sample 4096, after the onset has died away, and the division by
            // the tone's amplitude turns it into a gain.
            const double gain = AmplitudeAt(y[0], 48000, hz, 4096, 12000) / 8000;
            EXPECT_NEAR(20 * std::log10(gain), 20 * std::log10(model.GainAt(hz, 48000)), 0.01)
                << "level " << row.level << " at " << hz << " Hz";
        }
        // Noise: the sections' output one block late, no spectral path.
        auto node = Make(48000, 1);
        node->SetLevel(row.level);
        const std::vector<float> x = Scaled(BandLimitedNoise(8192, 48000, 20000, 9));
        const Planar y = RunInPlace(node.get(), {x});
        // Comparing waveforms checks the sections' phase as well, which the tone gains above can't
        // show.
        EXPECT_GT(DelayedSnrDb(y[0], model.Filter(x), 256, 512, y[0].size()), 80.0) << "level " << row.level;
    }
}

TEST_F(VoiceClarityTest, LevelsBeyondTheRangeActAsItsEndsAndAreStoredAsSet)
{
    const Planar x = {SpeechLike(48000, 48000, 8000, 3), BandLimitedNoise(48000, 48000, 8000, 4)};
    auto ten = Make(48000, 2), eleven = Make(48000, 2), zero = Make(48000, 2), negative = Make(48000, 2);
    ten->SetLevel(10);
    eleven->SetLevel(11);
    zero->SetLevel(0);
    negative->SetLevel(-3);
    EXPECT_EQ(eleven->GetLevel(), 11);
    EXPECT_EQ(negative->GetLevel(), -3);
    // The outputs must match bit for bit. That works because both nodes are fresh and get the same
    // blocks, so a range limit applied anywhere but before the level's use would show.
    EXPECT_EQ(RunInPlace(eleven.get(), x), RunInPlace(ten.get(), x));
    EXPECT_EQ(RunInPlace(negative.get(), x), RunInPlace(zero.get(), x));
    // Suppression levels 1..5 act as 6.
    auto one = Make(48000, 2), six = Make(48000, 2);
    one->SetNoiseSuppressionLevel(1);
    six->SetNoiseSuppressionLevel(6);
    EXPECT_EQ(RunInPlace(one.get(), x), RunInPlace(six.get(), x));
    // The getter returns the level as set; the raise to 6 affects processing only.
    EXPECT_EQ(one->GetNoiseSuppressionLevel(), 1);
}

TEST_F(VoiceClarityTest, NoiseSuppressionHoldsTheWetGainAtItsHighLimit)
{
    auto node = Make(48000, 2);
    node->SetLevel(7);
    // Read before any block has run, so this is the initial value, 0.631.
    EXPECT_NEAR(node->AdaptiveGain(), std::pow(10.0, -4.0 / 20.0), 1e-6) << "starts at -4 dB";
    node->SetNoiseSuppressionLevel(12);
    RunInPlace(node.get(), {SpeechLike(4096, 48000, 8000, 1), SpeechLike(4096, 48000, 8000, 1)});
    // The gain has reached 1.413 after just 4096 samples.
    EXPECT_NEAR(node->AdaptiveGain(), std::pow(10.0, 3.0 / 20.0), 1e-6) << "level 7: 7 - 4 dB";
}

// The SNR of the node's left output for speech S in noise N, by the phase
// inversion method (Hagerman and Olofsson 2004): with y1 = out(S + N) and
// y2 = out(S - N), the speech at the output is (y1 + y2) / 2 and the noise
// (y1 - y2) / 2. Measured over the last `window` samples.
struct SnrGain {
    double inDb, outDb;
};
// Two separate nodes are used so that both runs start from the same state. The split is exact only
// if both apply the same gains: for y = g (S + N) and g (S - N), the half sum is g S and the half
// difference g N. The window must not exceed the signal length, as n - window is unsigned.
SnrGain MeasureSnr(ULONG level, ULONG suppression, const Planar& speech, const Planar& noise, size_t window)
{
    const size_t n = speech[0].size();
    Planar plus = speech, minus = speech;
    for (size_t c = 0; c < speech.size(); ++c)
        for (size_t t = 0; t < n; ++t) {
            plus[c][t] += noise[c][t];
            minus[c][t] -= noise[c][t];
        }
    auto a = Make(48000, ULONG(speech.size())), b = Make(48000, ULONG(speech.size()));
    for (CVoiceClarityNode* node : {a.get(), b.get()}) {
        node->SetLevel(level);
        node->SetNoiseSuppressionLevel(suppression);
    }
    const Planar y1 = RunInPlace(a.get(), plus), y2 = RunInPlace(b.get(), minus);
    // The local named sin is a power sum and hides the sine function inside this body.
    double s = 0, v = 0, sin = 0, nin = 0;
    for (size_t t = n - window; t < n; ++t) {
        const double speechOut = 0.5 * (y1[0][t] + y2[0][t]), noiseOut = 0.5 * (y1[0][t] - y2[0][t]);
        s += speechOut * speechOut;
        v += noiseOut * noiseOut;
        // The input powers are taken without shifting by the node's delay. Over a window of 144000
        // samples, a few hundred samples at the edges hardly change the ratio.
        sin += double(speech[0][t]) * speech[0][t];
        nin += double(noise[0][t]) * noise[0][t];
    }
    // Each ratio is taken within one side, so an overall gain of the node cancels out.
    return {10 * std::log10(sin / nin), 10 * std::log10(s / v)};
}

TEST_F(VoiceClarityTest, SpeechInNoiseComesOutWithABetterSnr)
{
    // Six seconds are run and the last three measured, which gives the adaptive parts the first
    // three to settle.
    const size_t n = 6 * 48000, window = 3 * 48000;
    const std::vector<float> speech = SpeechLike(n, 48000, 6000, 21);
    // The same speech on both sides puts it in the centre, while the noise differs from side to
    // side.
    const Planar centre = {speech, speech};
    // Uncorrelated noise in the speech band on each side.
    const Planar noise = {BandNoise(n, 48000, 100, 5000, 22), BandNoise(n, 48000, 100, 5000, 23)};
    Planar quiet = noise;
    for (auto& ch : quiet)
        for (float& v : ch)
            v *= 1200.0f;
    const struct {
        LONG level, suppression;
        double atLeastDb;
        const char* what;
    } table[] = {
        {10, 0, 1.5, "clarity 10"},
        {0, 20, 4.0, "noise suppression 20 dB"},
        {10, 20, 5.0, "clarity 10 and noise suppression 20 dB"},
    };
    for (const auto& row : table) {
        const SnrGain g = MeasureSnr(row.level, row.suppression, centre, quiet, window);
        std::printf("[ CLARITY  ] %s: speech at %.1f dB SNR comes out at %.1f dB (%+.1f dB)\n", row.what, g.inDb,
                    g.outDb, g.outDb - g.inDb);
        // The limit applies to the improvement, output less input SNR, and not to the output SNR
        // itself.
        EXPECT_GT(g.outDb - g.inDb, row.atLeastDb) << row.what;
    }
    // The control run: with both stages off the method must report no change, which shows that the
    // gains above don't come from the measurement. The 0.05 dB leaves room for the delay at the
    // window's edges.
    const SnrGain off = MeasureSnr(0, 0, centre, quiet, window);
    EXPECT_NEAR(off.outDb, off.inDb, 0.05) << "level 0 passes through";
}

}  // namespace
