// Transparency of the render path on the class 1.0 headset: what a client
// plays through the headphone wave filter (voice, mixers, output stage,
// effect chain, physical render endpoint, USB stream) reaches the wire
// unchanged while the engine and the chain keep their default settings.
//
// Tolerances, as measured:
// - client rate = device rate (48 or 44.1 kHz, 16 bits, no dither): the
//   float path carries 16-bit samples exactly, so the wire is bit-exact,
//   and two clients at once are their exact integer sum; 8-, 24- and
//   32-bit and mono clients (plain, or extensible on the centre) arrive as
//   the 16-bit values they round to;
// - a 44.1 kHz client on the 48 kHz device (and a 48 kHz client on the
//   44.1 kHz device) goes through the mixer's polyphase converter: each
//   tone keeps its frequency and level, with an SNR (tone against
//   everything else on its channel) above 90 dB at -2.7 and -4.3 dBFS
//   (measured 92.4 and 90.3 dB up, 92.6 and 90.9 dB down). That is the two
//   16-bit roundings (client samples and wire: 2/12 LSB^2) plus less than
//   0.03 LSB^2 of the converter's; crosstalk stays below -120 dB.
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using kx::test::FirstSound;
using kx::test::kPlaybackInterface;
using kx::test::SetHeadphoneRate;
using kx::test::Sleep;

// Simulated time: a minute of audio plays in under ten seconds even under
// AddressSanitizer.
constexpr ULONG kLongSeconds = 60;

// Interleaved 16-bit stereo.
using Pcm = std::vector<SHORT>;

// Independent white noise on each channel (uniform in +-amplitude), both
// samples of frame 0 non-zero so the start can be found on the wire.
Pcm Noise(ULONG frames, LONG amplitude, ULONG seed)
{
    Pcm pcm(2 * size_t(frames));
    ULONG state = seed;
    for (SHORT& s : pcm) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<SHORT>(static_cast<LONG>((state >> 8) % ULONG(2 * amplitude + 1)) - amplitude);
    }
    pcm[0] = pcm[0] ? pcm[0] : 1;
    pcm[1] = pcm[1] ? pcm[1] : -1;
    return pcm;
}

struct ToneSpec {
    double frequency;
    double amplitude;
};

// A cosine of its own on each channel.
Pcm Tones(ULONG frames, double rate, ToneSpec left, ToneSpec right)
{
    Pcm pcm(2 * size_t(frames));
    for (ULONG i = 0; i < frames; ++i) {
        pcm[2 * size_t(i)] = static_cast<SHORT>(std::lround(left.amplitude * std::cos(2 * M_PI * left.frequency * i / rate)));
        pcm[2 * size_t(i) + 1] =
            static_cast<SHORT>(std::lround(right.amplitude * std::cos(2 * M_PI * right.frequency * i / rate)));
    }
    return pcm;
}

struct Wire {
    std::vector<SHORT> samples;  // interleaved stereo
    ULONG rate = 0;
    headset::SinkCounters sink{};
    size_t Frames() const { return samples.size() / 2; }
    ULONG Glitches() const { return sink.underruns + sink.overruns + sink.discontinuities + sink.malformedPackets; }
};

// Wire samples that differ from the expected stream (zeros where it ends):
// inside the expected sound, and non-zero ones where silence is expected.
struct Comparison {
    size_t differing = 0;
    size_t strays = 0;
};

Comparison Compare(const std::vector<LONG>& expected, const std::vector<SHORT>& wire)
{
    Comparison c;
    for (size_t i = 0; i < wire.size(); ++i) {
        const LONG want = i < expected.size() ? expected[i] : 0;
        if (wire[i] != want)
            ++(want == 0 ? c.strays : c.differing);
    }
    return c;
}

// Adds `pcm` at frame `start` into `sum`.
void Place(const Pcm& pcm, size_t start, std::vector<LONG>* sum)
{
    if (sum->size() < 2 * start + pcm.size())
        sum->resize(2 * start + pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        (*sum)[2 * start + i] += pcm[i];
}

// Least-squares fit of one wire channel over [from, to) to cosines and sines
// at the given frequencies (cycles per sample); the amplitudes and the power
// of what is left.
struct ToneFit {
    double amplitude[2] = {};
    double phase[2] = {};
    double residualPower = 0;
};

ToneFit FitTones(const std::vector<SHORT>& stereo, ULONG channel, size_t from, size_t to, const double* frequency,
                 ULONG tones)
{
    const ULONG n = 2 * tones;
    double a[4][5] = {};
    auto basis = [&](size_t i, double* b) {
        for (ULONG t = 0; t < tones; ++t) {
            const double w = 2 * M_PI * frequency[t] * static_cast<double>(i);
            b[2 * t] = std::cos(w);
            b[2 * t + 1] = std::sin(w);
        }
    };
    for (size_t i = from; i < to; ++i) {
        double b[4];
        basis(i, b);
        const double y = stereo[2 * i + channel];
        for (ULONG r = 0; r < n; ++r) {
            for (ULONG k = 0; k < n; ++k)
                a[r][k] += b[r] * b[k];
            a[r][n] += b[r] * y;
        }
    }
    // Gauss-Jordan on the small normal equations.
    for (ULONG p = 0; p < n; ++p)
        for (ULONG r = 0; r < n; ++r) {
            if (r == p)
                continue;
            const double f = a[r][p] / a[p][p];
            for (ULONG k = p; k <= n; ++k)
                a[r][k] -= f * a[p][k];
        }
    double x[4];
    for (ULONG r = 0; r < n; ++r)
        x[r] = a[r][n] / a[r][r];
    ToneFit fit;
    for (ULONG t = 0; t < tones; ++t) {
        fit.amplitude[t] = std::hypot(x[2 * t], x[2 * t + 1]);
        fit.phase[t] = std::atan2(-x[2 * t + 1], x[2 * t]);
    }
    double e = 0;
    for (size_t i = from; i < to; ++i) {
        double b[4];
        basis(i, b);
        double y = stereo[2 * i + channel];
        for (ULONG r = 0; r < n; ++r)
            y -= x[r] * b[r];
        e += y * y;
    }
    fit.residualPower = e / static_cast<double>(to - from);
    return fit;
}

class EndToEndTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void Boot(double ppm)
    {
        auto fixture = headset::StereoHeadset();
        fixture.settings.ppm = ppm;
        BootedPc::Boot(fixture, "kx-e2e-wire.wav");
    }
    void TearDown() override { Shutdown(); }

    // Plays `pcm` at `rate` through a render pin; the wire afterwards.
    void Play(const Pcm& pcm, ULONG rate, Wire* wire)
    {
        const KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(rate, 2, 16, 16);
        PlayBytes(format, reinterpret_cast<const BYTE*>(pcm.data()), pcm.size() * sizeof(SHORT), wire);
    }

    void PlayBytes(const KSDATAFORMAT_WAVEFORMATEX& format, const BYTE* data, SIZE_T bytes, Wire* wire)
    {
        {
            kx::ksclient::KsFilter filter;
            ASSERT_EQ(filter.Open(u"HPOut00Wave"), STATUS_SUCCESS);
            kx::ksclient::KsPin pin;
            ASSERT_EQ(filter.CreatePin(0, &format.DataFormat, &pin), STATUS_SUCCESS);
            ASSERT_EQ(pin.Render(data, bytes), STATUS_SUCCESS);
            Sleep(200);  // the engine's latency reaches the wire
        }
        Collect(wire);
    }

    void Collect(Wire* wire)
    {
        kx::ksclient::WavData wav;
        ASSERT_NO_FATAL_FAILURE(ReadWire(&wav));
        wire->sink = m_headset->Sink(kPlaybackInterface);
        ASSERT_EQ(wav.format.Format.wBitsPerSample, 16);
        ASSERT_EQ(wav.format.Format.nChannels, 2);
        wire->rate = wav.format.Format.nSamplesPerSec;
        wire->samples = kx::test::SamplesOf(wav);
    }
};

struct ExactCase {
    ULONG rate;
    double ppm;
    ULONG seconds;
};

class BitExactPlay : public EndToEndTest, public ::testing::WithParamInterface<ExactCase> {};

// Different noise on left and right: any gain, crosstalk, lost, repeated or
// shifted frame shows as a differing sample.
TEST_P(BitExactPlay, TheWireHoldsTheClientsSamplesUnchanged)
{
    const ExactCase& c = GetParam();
    Boot(c.ppm);
    SetHeadphoneRate(c.rate);
    const Pcm input = Noise(c.rate * c.seconds, 16000, 0x5EED + c.rate);
    Wire wire;
    Play(input, c.rate, &wire);
    EXPECT_EQ(wire.rate, c.rate);
    EXPECT_EQ(wire.Glitches(), 0u);
    const size_t start = FirstSound(wire.samples);
    ASSERT_GE(wire.Frames(), start + input.size() / 2) << "the wire ends early";
    std::vector<LONG> expected;
    Place(input, start, &expected);
    const Comparison result = Compare(expected, wire.samples);
    EXPECT_EQ(result.differing, 0u) << "of " << input.size() << " samples";
    EXPECT_EQ(result.strays, 0u) << "sound on the wire after the client's last frame";
}

INSTANTIATE_TEST_SUITE_P(RatesAndClockOffsets, BitExactPlay,
                         ::testing::Values(ExactCase{48000, 0, kLongSeconds}, ExactCase{48000, -500, kLongSeconds},
                                           ExactCase{48000, 500, kLongSeconds}, ExactCase{44100, 0, 10},
                                           ExactCase{44100, -500, 10}, ExactCase{44100, 500, 10}),
                         [](const ::testing::TestParamInfo<ExactCase>& info) {
                             const ExactCase& c = info.param;
                             return std::to_string(c.rate) + "Hz_" + (c.ppm < 0 ? "minus" : "plus") +
                                    std::to_string(static_cast<int>(std::fabs(c.ppm))) + "ppm";
                         });

struct WidthCase {
    const char* name;
    WORD channels;
    WORD bits;
    bool plain;  // an 18-byte WAVEFORMATEX rather than the extensible form
};

// Client samples of other widths, and a mono client, on the 16-bit device:
// the wire holds the 16-bit value each sample rounds to. The samples keep
// clear of rounding ties (24 bits: low byte within +-0x70, 32 bits: low
// word within +-0x3000), so the expected value is the 16-bit noise they
// were made from.
class WidthPlay : public EndToEndTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthPlay, EverySampleArrivesAsItsSixteenBitValue)
{
    const WidthCase& c = GetParam();
    Boot(0);
    SetHeadphoneRate(48000);
    const ULONG frames = 48000;
    const Pcm noise = Noise(frames, 16000, 0xC0DE + c.bits);
    const Pcm offsets = Noise(frames, 0x3000, 0xF00D);
    std::vector<BYTE> data;
    std::vector<LONG> want;  // interleaved stereo, as the wire should hold it
    for (ULONG i = 0; i < frames; ++i)
        for (ULONG ch = 0; ch < c.channels; ++ch) {
            const size_t k = 2 * size_t(i) + ch;
            LONG value16 = noise[k];
            LONG sample = value16;
            if (c.bits == 8) {
                value16 = (noise[k] / 256) * 256;
                if (i == 0 && value16 == 0)
                    value16 = 256;  // frame 0 marks the start on the wire
                sample = value16 / 256 + 128;
            } else if (c.bits == 24) {
                sample = value16 * 256 + offsets[k] * 0x70 / 0x3000;
            } else if (c.bits == 32) {
                sample = static_cast<LONG>(static_cast<ULONG>(value16) << 16) + offsets[k];
            }
            for (ULONG b = 0; b < c.bits / 8u; ++b)
                data.push_back(static_cast<BYTE>(static_cast<ULONG>(sample) >> (8 * b)));
            want.push_back(value16);
            if (c.channels == 1)
                want.push_back(value16);  // a mono client plays on both front channels
        }
    KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(48000, c.channels, c.bits, c.bits);
    if (c.plain) {
        format.DataFormat.FormatSize = kDataFormatWaveFormatExSize;
        format.WaveFormatExt.Format.wFormatTag = WAVE_FORMAT_PCM;
        format.WaveFormatExt.Format.cbSize = 0;
    }
    Wire wire;
    PlayBytes(format, data.data(), data.size(), &wire);
    EXPECT_EQ(wire.Glitches(), 0u);
    const size_t start = FirstSound(wire.samples);
    ASSERT_GE(wire.Frames(), start + frames) << "the wire ends early";
    std::vector<LONG> expected(2 * start, 0);
    expected.insert(expected.end(), want.begin(), want.end());
    const Comparison result = Compare(expected, wire.samples);
    EXPECT_EQ(result.differing, 0u);
    EXPECT_EQ(result.strays, 0u);
}

INSTANTIATE_TEST_SUITE_P(ClientFormats, WidthPlay,
                         ::testing::Values(WidthCase{"Stereo8", 2, 8, false}, WidthCase{"Stereo24", 2, 24, false},
                                           WidthCase{"Stereo32", 2, 32, false}, WidthCase{"PlainMono16", 1, 16, true},
                                           WidthCase{"CentreMono16", 1, 16, false}),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// A client streaming on a thread of its own into a pin of the headphone filter.
struct Client : kx::test::ClientThread {
    ULONG rate = 48000;

    void Start(Pcm pcm)
    {
        format = ks::MakeWaveFormat(rate, 2, 16, 16);
        samples = std::move(pcm);
        ClientThread::Start();
    }
};

// Two clients at once: the wire is the exact sum of both, each at the frame
// where the engine started it, with nothing lost while the second voice
// joins the mix.
TEST_F(EndToEndTest, TwoClientsAtOnceAreTheirExactSum)
{
    Boot(0);
    SetHeadphoneRate(48000);
    Client first, second;
    const Pcm a = Noise(48000 * 5, 8000, 11), b = Noise(48000 * 4, 8000, 23);
    first.Start(a);
    second.Start(b);
    first.Wait();
    second.Wait();
    ASSERT_EQ(first.open, STATUS_SUCCESS);
    ASSERT_EQ(second.open, STATUS_SUCCESS);
    EXPECT_EQ(first.rendered, STATUS_SUCCESS);
    EXPECT_EQ(second.rendered, STATUS_SUCCESS);
    Sleep(200);
    Wire wire;
    Collect(&wire);
    EXPECT_EQ(wire.Glitches(), 0u);
    // The first sound on the wire is the first frame of whichever voice the
    // engine started first; the second starts where the wire stops being
    // the first alone.
    const size_t earliest = FirstSound(wire.samples);
    ASSERT_LT(earliest, wire.Frames());
    const bool aFirst = wire.samples[2 * earliest] == a[0] && wire.samples[2 * earliest + 1] == a[1];
    const Pcm& lead = aFirst ? a : b;
    const Pcm& other = aFirst ? b : a;
    std::vector<LONG> expected;
    Place(lead, earliest, &expected);
    size_t later = earliest;
    while (later < wire.Frames() &&
           (2 * later + 1 >= expected.size() ||
            (wire.samples[2 * later] == expected[2 * later] && wire.samples[2 * later + 1] == expected[2 * later + 1])))
        ++later;
    ASSERT_LT(later, wire.Frames()) << "the second client never reached the wire";
    Place(other, later, &expected);
    const Comparison result = Compare(expected, wire.samples);
    std::printf("voices start at frames %zu and %zu\n", earliest, later);
    EXPECT_EQ(result.differing, 0u);
    EXPECT_EQ(result.strays, 0u);
}

struct ConvertCase {
    ULONG clientRate;
    ULONG deviceRate;
    double ppm;
};

class ConvertedPlay : public EndToEndTest, public ::testing::WithParamInterface<ConvertCase> {};

// A client whose rate the device is not set to: the mixer's polyphase
// converters (44.1 -> 48 kHz and 48 -> 44.1 kHz).
TEST_P(ConvertedPlay, EachToneKeepsItsFrequencyLevelAndChannel)
{
    const ConvertCase& c = GetParam();
    Boot(c.ppm);
    SetHeadphoneRate(c.deviceRate);
    const ToneSpec tones[2] = {{1000.0, 24000.0}, {1500.0, 20000.0}};
    const ULONG seconds = 6;
    const Pcm input = Tones(c.clientRate * seconds, c.clientRate, tones[0], tones[1]);
    Wire wire;
    Play(input, c.clientRate, &wire);
    EXPECT_EQ(wire.rate, c.deviceRate);
    EXPECT_EQ(wire.Glitches(), 0u);
    const double rate = c.deviceRate;
    const size_t start = FirstSound(wire.samples);
    // Away from the converter's start and end.
    const size_t from = start + c.deviceRate / 5, to = start + c.deviceRate * (seconds - 1);
    ASSERT_LT(to, wire.Frames());
    for (ULONG channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        // The channel's own tone and the other channel's, at the device rate.
        const double frequency[2] = {tones[channel].frequency / rate, tones[1 - channel].frequency / rate};
        const ToneFit fit = FitTones(wire.samples, channel, from, to, frequency, 2);
        const ToneFit own = FitTones(wire.samples, channel, from, to, frequency, 1);
        const double gainDb = 20 * std::log10(fit.amplitude[0] / tones[channel].amplitude);
        const double snrDb = 10 * std::log10(own.amplitude[0] * own.amplitude[0] / 2 / own.residualPower);
        const double crosstalkDb = 20 * std::log10((fit.amplitude[1] + 1e-9) / tones[1 - channel].amplitude);
        // The frequency from the phase drift between the two halves.
        const size_t middle = (from + to) / 2;
        const ToneFit early = FitTones(wire.samples, channel, from, middle, frequency, 1);
        const ToneFit late = FitTones(wire.samples, channel, middle, to, frequency, 1);
        const double drift = std::remainder(late.phase[0] - early.phase[0], 2 * M_PI);
        const double measuredHz =
            tones[channel].frequency + drift / (2 * M_PI) / (static_cast<double>(middle - from) / rate);
        std::printf("%u -> %u Hz, channel %u: %.4f Hz, gain %.4f dB, SNR %.1f dB, residual %.3f LSB^2, "
                    "crosstalk %.1f dB\n",
                    c.clientRate, c.deviceRate, channel, measuredHz, gainDb, snrDb, own.residualPower, crosstalkDb);
        EXPECT_NEAR(measuredHz, tones[channel].frequency, 0.001);
        EXPECT_NEAR(gainDb, 0.0, 0.01);
        EXPECT_GT(snrDb, 90.0);
        // Rounding to 16 bits at the client's rate and again on the wire
        // leaves 2/12 LSB^2; the converter adds less than a fifth of that.
        EXPECT_LT(own.residualPower, 0.2);
        EXPECT_LT(crosstalkDb, -90.0);
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndClockOffsets, ConvertedPlay,
                         ::testing::Values(ConvertCase{44100, 48000, -500}, ConvertCase{44100, 48000, 0},
                                           ConvertCase{44100, 48000, 500}, ConvertCase{48000, 44100, 0}),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                             const ConvertCase& c = info.param;
                             return std::to_string(c.clientRate) + "To" + std::to_string(c.deviceRate) + "_" +
                                    (c.ppm < 0 ? "minus" : "plus") + std::to_string(static_cast<int>(std::fabs(c.ppm))) +
                                    "ppm";
                         });

}  // namespace
