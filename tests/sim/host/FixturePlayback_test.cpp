// Every fixture headset that starts, at full and high speed and at -500 and
// +500 ppm, plays a chirp at its current format through every render
// filter it offers, and the wire carries it bit-exact (a client at the
// device's format converts nothing).
#include "TempPath.h"
#include "FilterProperties.h"
#include "PlayWav.h"
#include "SimulatedPc.h"
#include "support/ListedFilters.h"

#include "headset/Fixtures.h"
#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// A chirp 200 Hz upwards, each channel at its own level.
std::vector<SHORT> Chirp(ULONG rate, ULONG channels, ULONG frames)
{
    // Channel c is scaled by 1 - 0.08c, so channel 0 peaks at 12000 and channel 1 at 11040.
    // Swapped or duplicated channels therefore fail the comparison. The frequency rises as 200 +
    // 8000t, which reaches 2600 Hz after 0.3 seconds.
    std::vector<SHORT> samples(size_t(frames) * channels);
    for (ULONG i = 0; i < frames; ++i) {
        const double t = double(i) / rate, v = std::sin(2 * M_PI * (200 + 4000 * t) * t);
        for (ULONG c = 0; c < channels; ++c)
            samples[size_t(i) * channels + c] = SHORT(std::lround(12000 * v * (1.0 - 0.08 * c)));
    }
    return samples;
}

// The wire's frames as 16-bit samples (wider samples by their top 16 bits).
std::vector<LONG> Samples16(const kx::ksclient::WavData& wav)
{
    const ULONG bytes = wav.format.Format.wBitsPerSample / 8;
    std::vector<LONG> out;
    // Steps by whole samples; an incomplete sample at the end of the data is left out.
    for (size_t at = 0; at + bytes <= wav.samples.size(); at += bytes) {
        LONG v = 0;
        for (ULONG b = 0; b < bytes; ++b)
            v |= LONG(wav.samples[at + b]) << (8 * b);
        // Moves the sample's sign bit to the top of the 32-bit value, so that the right shift
        // below extends the sign. The 24-bit bytes 56 34 12 give 0x123456, then 0x12345600, then
        // 0x1234; the 16-bit value 0xFFFE becomes 0xFFFE0000 and then -2.
        v <<= 8 * (4 - bytes);
        out.push_back(v >> 16);
    }
    return out;
}

// Works in two stages for every mix of fixture, speed and clock offset: one PC lists the render
// filters, then each filter gets a fresh PC on which it plays and is recorded. The clock offset
// must change only the timing, never a sample value.
TEST(FixturePlayback, EveryRenderFilterPlaysItsCurrentFormatBitExact)
{
    const std::string in = kx::test::ProcessTempPath("kx-fixture-chirp.wav").string();
    const std::string wire = kx::test::ProcessTempPath("kx-fixture-wire.wav").string();
    // Counts only the runs that reach the bit-exact comparison; refused fixtures and 8 kHz filters
    // are not included.
    size_t played = 0;
    for (const headset::Fixture& fixture : headset::AllFixtures()) {
        for (bool high : {false, true}) {
            for (double ppm : {-500.0, 500.0}) {
                SCOPED_TRACE(fixture.name + (high ? " high" : " full") + " speed, " + std::to_string(ppm) + " ppm");
                kx::sim::HeadsetOverrides overrides;
                overrides.highSpeed = high;
                overrides.ppm = ppm;
                std::string error;
                std::vector<std::string> filters;
                {
                    // This PC serves only to learn the filter names, and its scope ends before the
                    // playback PCs are built. They attach with the same overrides, so the names
                    // still apply.
                    kx::sim::SimulatedPc pc;
                    ASSERT_TRUE(pc.Boot("", &error)) << error;
                    ASSERT_TRUE(pc.Attach(fixture.name, &error, overrides)) << error;
                    if (!pc.Start(&error)) {
                        // A refusal names its reason.
                        EXPECT_NE(error.find("): "), std::string::npos) << error;
                        continue;
                    }
                    std::ostringstream listing;
                    ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
                    filters = kx::test::ListedStreamingFilters(listing.str(), "in");
                    ASSERT_TRUE(pc.Shutdown(&error)) << error;
                }
                for (const std::string& filter : filters) {
                    SCOPED_TRACE(filter);
                    kx::sim::SimulatedPc pc;
                    ASSERT_TRUE(pc.Boot("", &error)) << error;
                    ASSERT_TRUE(pc.Attach(fixture.name, &error, overrides)) << error;
                    ASSERT_TRUE(pc.RecordWire(wire, &error)) << error;
                    ASSERT_TRUE(pc.Start(&error)) << error;
                    std::string current;
                    ASSERT_TRUE(kx::sim::GetFilterProperty(filter, "current-format", &current, &error)) << error;
                    unsigned rate = 0, channels = 0, bits = 0;
                    // All three fields must parse, but the bit depth is not used afterwards: the
                    // file is always 16-bit, and a wider wire is compared by its top 16 bits.
                    ASSERT_EQ(std::sscanf(current.c_str(), "%u/%u/%u", &rate, &channels, &bits), 3) << current;
                    // Three tenths of a second at the filter's own rate, for example 13230 frames
                    // at 44100 Hz. With the same rate and channel count as the device there is
                    // nothing to convert.
                    const std::vector<SHORT> chirp = Chirp(rate, channels, rate * 3 / 10);
                    WAVEFORMATEX format = {WAVE_FORMAT_PCM, WORD(channels), rate, rate * 2 * channels,
                                           WORD(2 * channels), 16, 0};
                    ASSERT_EQ(kx::ksclient::WriteWavFile(in, format, reinterpret_cast<const BYTE*>(chirp.data()),
                                                         chirp.size() * 2),
                              STATUS_SUCCESS);
                    kx::sim::PlayResult result;
                    ASSERT_TRUE(kx::sim::PlayWav(pc, filter, in, {}, &result, &error)) << error;
                    ASSERT_TRUE(pc.Shutdown(&error)) << error;
                    EXPECT_EQ(kx::sim::GlitchText(result.counters), "");
                    kx::ksclient::WavData sent;
                    ASSERT_EQ(kx::ksclient::ReadWavFile(wire, &sent), STATUS_SUCCESS);
                    ASSERT_EQ(sent.format.Format.nChannels, channels);
                    // The engine mixes at 48 kHz: an 8 kHz client converts up and
                    // the output stage's decimator down again, so nothing is
                    // bit-exact there (ConvertedTonesMeetTheConversionBound
                    // measures that path).
                    if (rate == 8000)
                        continue;
                    const std::vector<LONG> y = Samples16(sent);
                    size_t first = 0;
                    while (first < y.size() && y[first] == 0)
                        ++first;
                    // The first non-zero sample may belong to a later channel, so the index is
                    // rounded down to the start of its frame: 2003 becomes 2002 in stereo. Without
                    // this the channels could be compared one against another.
                    first -= first % channels;
                    size_t lead = 0;
                    while (chirp[lead] == 0)
                        ++lead;
                    // Rounded in the same way as the wire, so first - lead is a whole number of
                    // frames and gives the wire index of the chirp's first sample.
                    lead -= lead % channels;
                    // These two checks keep the unsigned difference from wrapping and the loop
                    // below inside the recording.
                    ASSERT_GE(first, lead);
                    ASSERT_LE(first - lead + chirp.size(), y.size());
                    size_t wrong = 0;
                    for (size_t i = 0; i < chirp.size(); ++i)
                        wrong += y[first - lead + i] != chirp[i];
                    EXPECT_EQ(wrong, 0u) << current;
                    ++played;
                }
            }
        }
    }
    // A guard against an empty pass: if fixtures stopped starting or listed no render filters, the
    // loops above would compare nothing and report no failure.
    EXPECT_GT(played, 30u);
    std::filesystem::remove(in);
    std::filesystem::remove(wire);
}

}  // namespace

namespace {

// Signal to noise and distortion of `y` (a steady stretch) against the best
// fitting sine at `frequency`, in double precision.
double SineSnrDb(const std::vector<LONG>& y, double frequency, double rate)
{
    // Correlates the samples with a cosine and a sine at the known frequency, which finds
    // amplitude and phase without aligning the recording first. Scaled by 2/N, the sums are the
    // least-squares fit when the stretch spans whole half cycles; 300 Hz over five eighths of a
    // second is 187.5 cycles.
    double c = 0, s = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        c += y[i] * std::cos(2 * M_PI * frequency * i / rate);
        s += y[i] * std::sin(2 * M_PI * frequency * i / rate);
    }
    c *= 2.0 / y.size();
    s *= 2.0 / y.size();
    double residual = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        // What remains after the fitted sine is taken away counts as noise, so distortion and
        // dropped samples lower the result just as rounding does.
        const double e = y[i] - c * std::cos(2 * M_PI * frequency * i / rate) - s * std::sin(2 * M_PI * frequency * i / rate);
        residual += e * e;
    }
    // A sine of amplitude A has power A * A / 2. At 12000 that is 7.2e7, and rounding to whole
    // steps adds about 1/12, so a single rounding limits the result to about 89 dB and two to
    // about 86. The bound of 85 therefore leaves little room for conversion errors.
    return 10 * std::log10((c * c + s * s) / 2 / (residual / y.size()));
}

// Tones through `kelvanex-sim play` on a fixture headset, measured on the
// wire (channel 0) against the best fitting sine in double precision: at
// least 85 dB for 16 bits whatever converts. An 8 kHz device mixes a 48 kHz
// client at 48 kHz and its output stage converts to 8 kHz; 8 and 16 kHz
// clients convert up to the mix band-limited, on an 8 kHz and on a 48 kHz
// device.
TEST(FixturePlayback, ConvertedTonesMeetTheConversionBound)
{
    // Each case pairs a client rate with a device format. The tone stays below half of the lower
    // of the two rates, so it can pass the conversion: 3000 Hz where 8 kHz is involved, and up to
    // 6000 Hz for a 16 kHz client.
    struct Case {
        const char* fixture;
        const char* filter;
        ULONG clientRate;
        const char* deviceFormat;  // current-format, RATE/CHANNELS/BITS
        double frequency;
    };
    const Case cases[] = {
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 48000, "8000/1/16", 300},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 48000, "8000/1/16", 1000},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 48000, "8000/1/16", 3000},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 8000, "8000/1/16", 300},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 8000, "8000/1/16", 1000},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 8000, "8000/1/16", 3000},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 16000, "8000/1/16", 1000},
        {"narrowband_headset_uac1", "HeadSetOut00Wave", 16000, "8000/1/16", 3000},
        {"stereo_headset_uac1", "HPOut00Wave", 8000, "48000/2/16", 1000},
        {"stereo_headset_uac1", "HPOut00Wave", 8000, "48000/2/16", 3000},
        {"stereo_headset_uac1", "HPOut00Wave", 16000, "48000/2/16", 1000},
        {"stereo_headset_uac1", "HPOut00Wave", 16000, "48000/2/16", 6000},
        {"stereo_headset_uac1", "HPOut00Wave", 8000, "44100/2/16", 3000},
        {"stereo_headset_uac1", "HPOut00Wave", 16000, "44100/2/16", 6000},
    };
    const std::string in = kx::test::ProcessTempPath("kx-converted-tone.wav").string();
    const std::string wire = kx::test::ProcessTempPath("kx-converted-wire.wav").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " at " + c.deviceFormat + ", " + std::to_string(c.clientRate) +
                     " Hz client, " + std::to_string(c.frequency) + " Hz");
        // stoul stops at the first slash, so "8000/1/16" gives 8000.
        const ULONG deviceRate = ULONG(std::stoul(c.deviceFormat));
        const ULONG rate = c.clientRate;
        // One second of mono at the client's rate.
        std::vector<SHORT> tone(rate);
        for (ULONG i = 0; i < rate; ++i)
            tone[i] = SHORT(std::lround(12000 * std::sin(2 * M_PI * c.frequency * i / rate)));
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
        ASSERT_EQ(kx::ksclient::WriteWavFile(in, format, reinterpret_cast<const BYTE*>(tone.data()), tone.size() * 2),
                  STATUS_SUCCESS);
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach(c.fixture, &error)) << error;
        ASSERT_TRUE(pc.RecordWire(wire, &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        // The format is set on the started PC and before PlayWav, so that the stream opens with
        // the conversion the case asks for.
        ASSERT_TRUE(kx::sim::SetFilterProperty(c.filter, "current-format", c.deviceFormat, &error)) << error;
        kx::sim::PlayResult result;
        ASSERT_TRUE(kx::sim::PlayWav(pc, c.filter, in, {}, &result, &error)) << error;
        ASSERT_TRUE(pc.Shutdown(&error)) << error;
        kx::ksclient::WavData sent;
        ASSERT_EQ(kx::ksclient::ReadWavFile(wire, &sent), STATUS_SUCCESS);
        // Shows that the requested format took effect. The positions and the sine fit below are
        // all computed from deviceRate and would be wrong for a wire at another rate.
        ASSERT_EQ(sent.format.Format.nSamplesPerSec, deviceRate);
        const ULONG channels = sent.format.Format.nChannels;
        const std::vector<LONG> all = Samples16(sent);
        std::vector<LONG> y;
        for (size_t i = 0; i < all.size(); i += channels)
            y.push_back(all[i]);
        size_t first = 0;
        while (first < y.size() && y[first] == 0)
            ++first;
        // The measured stretch runs from 1/8 to 3/4 of a second after the first sound. At 8000 Hz
        // that is samples 1000 to 6000 past first, 5000 in all. It leaves out the converter's
        // settling at the start and the end of the one-second tone.
        const size_t length = deviceRate * 3 / 4;
        ASSERT_GE(y.size(), first + length);
        const std::vector<LONG> steady(y.begin() + first + deviceRate / 8, y.begin() + first + length);
        const double snr = SineSnrDb(steady, c.frequency, deviceRate);
        // Stores the measured value in the test report, so a result that drifts towards the bound
        // can be seen while the test still passes. The key joins fixture, both rates and
        // frequency, which keeps the cases apart.
        RecordProperty(std::string("snr_") + c.fixture + "_" + std::to_string(deviceRate) + "_" +
                           std::to_string(rate) + "_" + std::to_string(int(c.frequency)),
                       std::to_string(snr));
        EXPECT_GE(snr, 85.0);
    }
    std::filesystem::remove(in);
    std::filesystem::remove(wire);
}

}  // namespace
