// The output mixers' sound-enhancement nodes as a user meets them, switched
// by name on the stereo headset's headphone filter at 44.1 kHz.
// Brilliance: a 5 kHz tone comes out raised by the dry-plus-shelf path of
// the default level 7 and with the exciter's 10 kHz harmonic, as the node's
// formulas and tables give them; off again, the wire is the plain tone.
// Voice clarity: centre speech in uncorrelated noise comes out with a
// better SNR (phase-inversion measure on the wire). The chain's nodes:
// virtual bass gives a 60 Hz tone its 120 and 180 Hz harmonics (filter
// bank, 200 Hz); adaptive volume raises a quiet programme.
#include "support/NodeSignals.h"
#include "support/WirePlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

constexpr ULONG kRate = 44100;
using Wire = std::vector<std::vector<double>>;

class SoundEnhancementCli : public kx::test::WirePlayTest {
protected:
    void SetUp() override
    {
        WirePlayTest::SetUp();
        Run("set current-format 44100/2/16");
    }
    // A stereo file from two channels of the 16-bit scale.
    std::string Stereo(const std::string& name, const std::vector<float>& l, const std::vector<float>& r)
    {
        std::vector<SHORT> frames(2 * l.size());
        for (size_t t = 0; t < l.size(); ++t) {
            frames[2 * t] = static_cast<SHORT>(std::lround(l[t]));
            frames[2 * t + 1] = static_cast<SHORT>(std::lround(r[t]));
        }
        return WriteInput(name, frames, 2, kRate);
    }
};

// Amplitude of the component at hz over [from, to), least squares.
double AmplitudeAt(const std::vector<double>& x, double hz, size_t from, size_t to)
{
    std::vector<float> f(x.begin(), x.end());
    return nodetest::AmplitudeAt(f, kRate, hz, from, to);
}

double Magnitude(const std::vector<double>& b, const std::vector<double>& a, double hz)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / kRate);
    std::complex<double> num = 0, den = 0, zk = 1;
    for (size_t k = 0; k < std::max(b.size(), a.size()); ++k, zk *= z) {
        if (k < b.size())
            num += b[k] * zk;
        if (k < a.size())
            den += a[k] * zk;
    }
    return std::abs(num / den);
}

TEST_F(SoundEnhancementCli, BrillianceRaisesTheTrebleAndAddsTheExcitersHarmonic)
{
    const double amplitude = 4000, hz = 5000;
    const size_t n = 2 * kRate;
    const std::vector<float> tone = nodetest::Tone(n, kRate, hz, amplitude);
    const std::string in = Stereo("kx-brilliance-tone.wav", tone, tone);
    const Wire off = Play(in, "kx-brilliance-off.wav", kRate);
    Run("set AudioBrilliantParam.0 1");  // level 7
    const Wire on = Play(in, "kx-brilliance-on.wav", kRate);
    Run("set AudioBrilliantParam.0 0");
    const Wire again = Play(in, "kx-brilliance-again.wav", kRate);

    // Level 7 at 44.1 kHz: shelf-path gain 10^(8.4 / 20), corner 9200 Hz,
    // the shelf forward and backward (its magnitude squared); exciter gain
    // 10^(6 / 20) on the rectified band's second harmonic 4a / (3 pi),
    // band-pass and high-pass squared.
    const double level = 7, g1 = std::pow(10.0, (2 * level - 8) / 20), g2 = std::pow(10.0, 1.2 * level / 20);
    const double w = (12000 - 400 * level) * 2 * M_PI / kRate, t = std::tan(w / 2), e = (t - 1) / (t + 1);
    const double shelf = Magnitude({(1 - e + 0.25 * e + 0.25) / 2, (e - 1 + 0.25 * e + 0.25) / 2}, {1, e}, hz);
    const double band = Magnitude({0.1928779, -0.0092121, -0.3626193, -0.0092121, 0.1928779},
                                  {1, -1.2433923, 0.9629689, -0.5990294, 0.3506912}, hz);
    const double high = Magnitude({0.4652156, -0.4652156}, {1, 0.0695689}, 2 * hz);
    const size_t from = kRate / 2, to = n - kRate / 4;
    const double plain = AmplitudeAt(off[0], hz, from, to);
    EXPECT_NEAR(plain, amplitude, 1.0) << "off, the wire is the tone";
    for (int ear = 0; ear < 2; ++ear) {
        const double raised = AmplitudeAt(on[ear], hz, from, to) / plain;
        const double harmonic = AmplitudeAt(on[ear], 2 * hz, from, to) / plain;
        const double wantRaised = 1 + g2 * shelf * shelf;
        const double wantHarmonic = g1 * band * band * 4 / (3 * M_PI) * high * high;
        std::printf("[ BRILLIANT] ear %d: 5 kHz %+.2f dB (formula %+.2f), 10 kHz harmonic %.1f dB (formula %.1f)\n", ear,
                    20 * std::log10(raised), 20 * std::log10(wantRaised), 20 * std::log10(harmonic),
                    20 * std::log10(wantHarmonic));
        EXPECT_NEAR(20 * std::log10(raised), 20 * std::log10(wantRaised), 0.05) << ear;
        EXPECT_NEAR(20 * std::log10(harmonic), 20 * std::log10(wantHarmonic), 0.2) << ear;
    }
    EXPECT_EQ(again, off) << "off again: the plain tone, sample for sample";
}

TEST_F(SoundEnhancementCli, VoiceClarityGivesSpeechInNoiseABetterSnr)
{
    const size_t n = 4 * kRate, from = 2 * kRate;
    const std::vector<float> speech = nodetest::SpeechLike(n, kRate, 6000, 21);
    const std::vector<float> left = nodetest::BandNoise(n, kRate, 100, 5000, 22);
    const std::vector<float> right = nodetest::BandNoise(n, kRate, 100, 5000, 23);
    std::vector<float> pl(n), pr(n), ml(n), mr(n);
    double s = 0, v = 0;
    for (size_t t = 0; t < n; ++t) {
        const double nl = 1200 * left[t], nr = 1200 * right[t];
        pl[t] = static_cast<float>(speech[t] + nl);
        pr[t] = static_cast<float>(speech[t] + nr);
        ml[t] = static_cast<float>(speech[t] - nl);
        mr[t] = static_cast<float>(speech[t] - nr);
        if (t >= from) {
            s += double(speech[t]) * speech[t];
            v += nl * nl;
        }
    }
    const std::string plus = Stereo("kx-clarity-plus.wav", pl, pr), minus = Stereo("kx-clarity-minus.wav", ml, mr);
    Run("set VoiceClarityParam.1 10");
    Run("set VoiceClarityParam.2 20");
    Run("set VoiceClarityParam.0 1");
    const Wire a = Play(plus, "kx-clarity-a.wav", kRate), b = Play(minus, "kx-clarity-b.wav", kRate);
    // The speech at the output is the half sum, the noise the half difference.
    double so = 0, vo = 0;
    for (size_t t = from; t < a[0].size() && t < b[0].size(); ++t) {
        const double sp = 0.5 * (a[0][t] + b[0][t]), no = 0.5 * (a[0][t] - b[0][t]);
        so += sp * sp;
        vo += no * no;
    }
    const double in = 10 * std::log10(s / v), out = 10 * std::log10(so / vo);
    std::printf("[ CLARITY  ] the wire: speech at %.1f dB SNR comes out at %.1f dB (%+.1f dB)\n", in, out, out - in);
    EXPECT_GT(out - in, 4.0);
}

TEST_F(SoundEnhancementCli, VirtualBassGivesALowToneItsHarmonics)
{
    const size_t n = 2 * kRate;
    const std::vector<float> tone = nodetest::Tone(n, kRate, 60, 8000);
    const std::string in = Stereo("kx-bass-tone.wav", tone, tone);
    const Wire off = Play(in, "kx-bass-off.wav", kRate);
    Run("set VirtualBassParam.1 0");  // the filter bank
    Run("set VirtualBassParam.3 200");
    Run("set VirtualBassParam.0 1");
    const Wire on = Play(in, "kx-bass-on.wav", kRate);
    const size_t from = kRate / 2, to = n - kRate / 4;
    for (double hz : {120.0, 180.0}) {
        const double before = 20 * std::log10(AmplitudeAt(off[0], hz, from, to) / 8000 + 1e-12);
        const double after = 20 * std::log10(AmplitudeAt(on[0], hz, from, to) / 8000 + 1e-12);
        std::printf("[ BASS     ] the wire at %.0f Hz: %.1f dB off, %.1f dB on (re the tone)\n", hz, before, after);
        EXPECT_LT(before, -80.0) << hz;
        EXPECT_GT(after, -50.0) << hz;
    }
}

TEST_F(SoundEnhancementCli, AdaptiveVolumeRaisesAQuietProgramme)
{
    // Noise bursts (20 ms on, 20 ms off) at about -40 dB.
    const size_t n = 4 * kRate, half = kRate / 50;
    std::vector<float> x = nodetest::WhiteNoise(n, 300, 31);
    for (size_t t = 0; t < n; ++t)
        if ((t / half) % 2)
            x[t] = 0.0f;
    const std::string in = Stereo("kx-adaptive-quiet.wav", x, x);
    const Wire off = Play(in, "kx-adaptive-off.wav", kRate);
    Run("set AdaptiveVolumeParam.0 1");
    const Wire on = Play(in, "kx-adaptive-on.wav", kRate);
    double a = 0, b = 0;
    for (size_t t = n - kRate; t < n - kRate / 4; ++t) {
        a += off[0][t] * off[0][t];
        b += on[0][t] * on[0][t];
    }
    const double raised = 10 * std::log10(b / a);
    std::printf("[ ADAPTIVE ] the wire: a quiet programme %+.1f dB louder after three seconds\n", raised);
    EXPECT_GT(raised, 5.0);
}

}  // namespace
