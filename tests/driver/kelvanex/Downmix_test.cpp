// Multichannel clients on the class 1.0 stereo headset: every channel of a
// quad, 5.1 or 7.1 client reaches the two wire channels through the effect
// chain's fold of the engine's channels into the stereo layout:
//
//   left  = FL + SL + BL + 0.70795 (C + LFE)
//   right = FR + SR + BR + 0.70795 (C + LFE)
//
// (a 5.1 or quad client's rear pair plays on the engine's side pair, a 7.1
// client's on its side and back pairs). The fold keeps the front pair and
// the surrounds at unity and gives no headroom: a client at full scale on
// every channel passes full scale, and the smart volume's peak limiter
// brings it back under the rails.
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kx::test::FirstSound;
using kx::test::kPlaybackInterface;
using kx::test::Sleep;
constexpr ULONG kRate = 48000;
constexpr double kFold = 0.70795;  // centre and LFE into each front channel

// Speaker positions of the client's channel mask, in mask order.
enum Speaker { FL, FR, C, LFE, BL, BR, SL, SR };

// Where a speaker lands on the wire: its gain into the left and right channels.
struct WireGain {
    double left;
    double right;
};

WireGain GainOf(Speaker speaker)
{
    switch (speaker) {
    case FL:
    case BL:
    case SL:
        return {1.0, 0.0};
    case FR:
    case BR:
    case SR:
        return {0.0, 1.0};
    default:
        return {kFold, kFold};
    }
}

struct ClientLayout {
    const char* name;
    WORD channels;
    std::vector<Speaker> speakers;  // in the order of the client's samples
};

void PrintTo(const ClientLayout& layout, std::ostream* os)
{
    *os << layout.name;
}

// A tone of its own on each client channel: whole cycles per second, so
// that over a one-second window every tone is orthogonal to the others.
struct Tone {
    double hz;
    double amplitude;
};

using Wire = std::vector<SHORT>;  // interleaved stereo

// Amplitude of a whole-cycle tone over [from, from + kRate) of one channel.
double ToneAmplitude(const Wire& wire, ULONG channel, size_t from, double hz)
{
    return kx::test::ToneLevel(wire.data() + 2 * from + channel, 2, kRate, kRate, hz);
}

double Power(const Wire& wire, ULONG channel, size_t from)
{
    double e = 0;
    for (size_t i = 0; i < kRate; ++i) {
        const double x = wire[2 * (from + i) + channel];
        e += x * x;
    }
    return e / kRate;
}

class DownmixTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        Boot(headset::StereoHeadset(), "kx-downmix-wire.wav");
        if (!HasFatalFailure())
            kx::test::SetHeadphoneRate(kRate);
    }
    void TearDown() override { Shutdown(); }

    // Plays `tones` (one per client channel, `seconds` long, 16-bit) through
    // the headphone filter with the layout's default mask; the wire after it.
    void Play(const ClientLayout& layout, const std::vector<Tone>& tones, ULONG seconds, Wire* wire)
    {
        const ULONG frames = kRate * seconds;
        std::vector<SHORT> pcm(static_cast<size_t>(frames) * layout.channels);
        for (ULONG i = 0; i < frames; ++i)
            for (ULONG c = 0; c < layout.channels; ++c) {
                const double x = tones[c].amplitude * std::cos(2 * M_PI * tones[c].hz * i / kRate);
                pcm[static_cast<size_t>(i) * layout.channels + c] =
                    static_cast<SHORT>(std::lround(x > 32767.0 ? 32767.0 : x));
            }
        const KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(kRate, layout.channels, 16, 16);
        kx::ksclient::WavData wav;
        ASSERT_NO_FATAL_FAILURE(PlayAndReadWire(u"HPOut00Wave", format, pcm, &wav));
        const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
        EXPECT_EQ(sink.underruns + sink.overruns + sink.discontinuities + sink.malformedPackets, 0u);
        ASSERT_EQ(wav.format.Format.nChannels, 2);
        ASSERT_EQ(wav.format.Format.wBitsPerSample, 16);
        ASSERT_EQ(wav.format.Format.nSamplesPerSec, kRate);
        *wire = kx::test::SamplesOf(wav);
    }
};

const ClientLayout kQuad{"Quad", 4, {FL, FR, BL, BR}};
const ClientLayout k51{"FivePointOne", 6, {FL, FR, C, LFE, BL, BR}};
const ClientLayout k71{"SevenPointOne", 8, {FL, FR, C, LFE, BL, BR, SL, SR}};

class FoldPlay : public DownmixTest, public ::testing::WithParamInterface<ClientLayout> {};

// Each client channel's tone, measured on both wire channels, against the
// fold's gain for its speaker; what is left over is the 16-bit rounding.
TEST_P(FoldPlay, EveryChannelReachesTheWireAtItsFoldGain)
{
    const ClientLayout& layout = GetParam();
    // The LFE plays a low tone, as it would; the others distinct mid tones.
    static const double kHz[8] = {500, 700, 1000, 1100, 1300, 1700, 2300, 2900};
    std::vector<Tone> tones;
    for (ULONG c = 0; c < layout.channels; ++c)
        tones.push_back(Tone{layout.speakers[c] == LFE ? 60.0 : kHz[c], 2000.0 + 300.0 * c});
    Wire wire;
    Play(layout, tones, 3, &wire);
    const size_t start = FirstSound(wire);
    const size_t from = start + kRate / 2;  // one second in the middle of the tones
    ASSERT_LT(2 * (from + kRate), wire.size()) << "the wire ends early";
    for (ULONG channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel == 0 ? "left" : "right");
        double tonePower = 0;
        for (ULONG c = 0; c < layout.channels; ++c) {
            const WireGain g = GainOf(layout.speakers[c]);
            const double want = tones[c].amplitude * (channel == 0 ? g.left : g.right);
            const double got = ToneAmplitude(wire, channel, from, tones[c].hz);
            std::printf("%s channel %u (%.0f Hz) on wire %u: %.2f (want %.2f)\n", layout.name, c, tones[c].hz,
                        channel, got, want);
            EXPECT_NEAR(got, want, 1.0) << "client channel " << c;
            tonePower += got * got / 2;
        }
        // Nothing but rounding besides the tones (1/12 LSB^2 per rounding).
        EXPECT_LT(Power(wire, channel, from) - tonePower, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FoldPlay, ::testing::Values(kQuad, k51, k71),
                         [](const ::testing::TestParamInfo<ClientLayout>& info) {
                             return std::string(info.param.name);
                         });

// A 5.1 client at full scale on every channel, all in phase: the fold sums
// to 1 + 1 + 2 x 0.70795 of full scale, and the smart volume's peak limiter
// (mode 0, the default) scales the sum back to full scale: the wire holds
// the fold's sine at one constant gain, with the sign of the sum, never
// wrapped.
TEST_F(DownmixTest, FullScaleOnEveryChannelIsLimitedWithoutWrapping)
{
    const std::vector<Tone> tones(6, Tone{250.0, 32767.0});
    Wire wire;
    Play(k51, tones, 2, &wire);
    const size_t start = FirstSound(wire);
    const size_t from = start + kRate / 4;
    ASSERT_LT(2 * (from + kRate), wire.size()) << "the wire ends early";
    const double sum = 2.0 + 2.0 * kFold;
    std::vector<double> folded(kRate);
    double peak = 0;
    for (size_t i = 0; i < kRate; ++i) {
        const double x = std::lround(32767.0 * std::cos(2 * M_PI * 250.0 * static_cast<double>(from - start + i) /
                                                        kRate));
        folded[i] = static_cast<float>(x * sum);
        peak = std::fmax(peak, std::fabs(folded[i]));
    }
    const double gain = 32768.0 / peak;
    size_t wrong = 0;
    for (size_t i = 0; i < kRate; ++i) {
        const double limited = folded[i] * gain;
        const double want = limited >= 32767.0 ? 32767.0 : std::round(limited);
        for (ULONG channel = 0; channel < 2; ++channel)
            if (std::fabs(wire[2 * (from + i) + channel] - want) > 2.0)
                ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "gain " << gain;
}

}  // namespace
