// No capture range is offered that an open refuses: on every fixture
// headset that starts, each capture filter's streaming pin opens formats
// from each of its data ranges (the lowest and highest rates, and 48 or
// 44.1 kHz inside; the most channels and bits) and records a microphone
// tone at each.
#include "TempPath.h"
#include "FilterAccess.h"
#include "FilterProperties.h"
#include "SimulatedPc.h"
#include "support/ListedFilters.h"

#include "headset/Fixtures.h"
#include "ks/wave_format.h"
#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// The range's lowest and highest rates, and 48 or 44.1 kHz inside it.
std::vector<ULONG> RatesOf(const KSDATARANGE_AUDIO& range)
{
    std::vector<ULONG> rates = {range.MinimumSampleFrequency};
    if (range.MaximumSampleFrequency != range.MinimumSampleFrequency)
        rates.push_back(range.MaximumSampleFrequency);
    for (ULONG rate : {48000u, 44100u})
        if (range.MinimumSampleFrequency < rate && rate < range.MaximumSampleFrequency) {
            rates.push_back(rate);
            break;
        }
    return rates;
}

std::string WriteTone(ULONG rate)
{
    const std::string path = kx::test::ProcessTempPath("kx-capture-range-" + std::to_string(rate) + ".wav").string();
    std::vector<SHORT> tone(rate / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = SHORT(std::lround(8000 * std::sin(2 * M_PI * 440.0 * double(i) / rate)));
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    EXPECT_EQ(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(tone.data()), tone.size() * 2),
              STATUS_SUCCESS);
    return path;
}

// Opens `rate` at the range's most channels and bits and records 0.2 s of
// a tone; the second half must not be silent.
void RecordOneFormat(kx::sim::SimulatedPc& pc, const kx::ksclient::KsFilter& filter, const KSDATARANGE_AUDIO& range,
                     ULONG rate)
{
    const WORD channels = WORD(range.MaximumChannels), bits = WORD(range.MaximumBitsPerSample);
    SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " ch, " + std::to_string(bits) + " bits");
    std::string error;
    const std::string mic = WriteTone(rate);
    ASSERT_TRUE(pc.SetMicrophone(mic, &error)) << error;
    KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(rate, channels, bits);
    std::vector<BYTE> format;
    ASSERT_EQ(filter.Intersect(0, &wanted.DataRange, &format), STATUS_SUCCESS);
    kx::ksclient::KsPin pin;
    NTSTATUS status = filter.CreatePin(0, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin);
    if (!NT_SUCCESS(status)) {
        // Wider than 16 bits: the device's own container.
        KSDATAFORMAT_WAVEFORMATEX own = ks::MakeWaveFormat(rate, channels, WORD((bits + 7) / 8 * 8), bits);
        status = filter.CreatePin(0, &own.DataFormat, &pin);
    }
    ASSERT_EQ(status, STATUS_SUCCESS);
    const WAVEFORMATEX* w = pin.WaveFormat();
    EXPECT_EQ(w->nSamplesPerSec, rate);
    EXPECT_EQ(w->nChannels, channels);
    std::vector<BYTE> captured(size_t(w->nAvgBytesPerSec) / 5);
    ASSERT_EQ(pin.Capture(captured.data(), captured.size()), STATUS_SUCCESS);
    pin.Close();
    size_t nonzero = 0;
    for (size_t i = captured.size() / 2; i < captured.size(); ++i)
        nonzero += captured[i] != 0;
    EXPECT_GT(nonzero, captured.size() / 8);
    std::filesystem::remove(mic);
}

TEST(CaptureRanges, EveryFixtureCaptureRangeOpensAndRecordsItsFormats)
{
    size_t opened = 0;
    for (const headset::Fixture& fixture : headset::AllFixtures()) {
        SCOPED_TRACE(fixture.name);
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach(fixture.name, &error)) << error;
        if (!pc.Start(&error))
            continue;  // refusals are DeviceClassStart's
        std::ostringstream listing;
        ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
        for (const std::string& name : kx::test::ListedStreamingFilters(listing.str(), "out")) {
            SCOPED_TRACE(name);
            kx::ksclient::KsFilter filter;
            ASSERT_TRUE(kx::sim::OpenFilter(name, &filter, &error)) << error;
            kx::ksclient::PinInfo info;
            ASSERT_EQ(filter.GetPin(0, &info), STATUS_SUCCESS);
            for (const std::vector<BYTE>& bytes : info.dataRanges) {
                KSDATARANGE_AUDIO range = {};
                if (bytes.size() < sizeof(range))
                    continue;  // not an audio range
                std::memcpy(&range, bytes.data(), sizeof(range));
                if (!IsEqualGUID(range.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
                    continue;
                for (const ULONG rate : RatesOf(range)) {
                    RecordOneFormat(pc, filter, range, rate);
                    RecordProperty(fixture.name + "/" + name + "/" + std::to_string(opened++),
                                   std::to_string(rate) + "/" + std::to_string(range.MaximumChannels) + "/" +
                                       std::to_string(range.MaximumBitsPerSample));
                }
            }
        }
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
    }
    EXPECT_GE(opened, 15u);
}

}  // namespace
