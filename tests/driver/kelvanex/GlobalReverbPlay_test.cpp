// The global environment of the headphone filter heard on the wire: set
// through effect-control id 4 as the panel sets it, it reverberates plain
// stereo playback (the voices that are not 3D send into the reverb), and a
// 5.1 client's send leaves its LFE out. A stored index past the presets
// loads as reverb off.
#include "DeviceExtension.h"
#include "Settings.h"
#include "WaveProperty.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using kx::test::FirstSound;
using kx::test::Sleep;
constexpr ULONG kRate = 48000;
constexpr double kToneHz = 1000;
constexpr ULONG kBurstMs = 300;
constexpr ULONG kNewFormOn = 0x100;
constexpr ULONG kNewFormOff = 0x200;
// Preset 1 at the medium size: decay 1.49 s, HF ratio 0.83.
constexpr ULONG kPreset = 1;
constexpr ULONG kMedium = 1;
constexpr double kPresetDecay = 1.49;

using Wire = std::vector<SHORT>;  // interleaved stereo

// RMS of the left channel over [from, from + frames).
double Rms(const Wire& wire, size_t from, size_t frames)
{
    return kx::test::ChannelRms(wire, 0, from, frames);
}

class GlobalReverbPlayTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        Boot(headset::StereoHeadset(), "kx-global-reverb-wire.wav");
        if (!HasFatalFailure())
            kx::test::SetHeadphoneRate(kRate);
    }
    void TearDown() override { Shutdown(); }

    NTSTATUS Reverb(ULONG verb, ULONG* words)
    {
        kx::ksclient::KsFilter filter;
        NTSTATUS status = filter.Open(u"HPOut00Wave");
        if (!NT_SUCCESS(status))
            return status;
        return filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_GLOBAL_REVERB, verb, nullptr, 0, words,
                               2 * sizeof(ULONG));
    }
    void SetReverb(ULONG flags, ULONG size)
    {
        ULONG words[2] = {flags, size};
        ASSERT_EQ(Reverb(KSPROPERTY_TYPE_SET, words), STATUS_SUCCESS);
    }
    // A 1 kHz burst on the client channels `sounding` of a `channels`-wide
    // 16-bit client, then silence; the wire after it and where it starts.
    void PlayBurst(WORD channels, ULONG sounding, Wire* wire, size_t* start)
    {
        const ULONG frames = kRate * 3;
        const ULONG burst = kRate * kBurstMs / 1000;
        std::vector<SHORT> pcm(static_cast<size_t>(frames) * channels, 0);
        for (ULONG i = 0; i < burst; ++i)
            for (ULONG c = 0; c < channels; ++c)
                if (sounding & (1u << c))
                    pcm[static_cast<size_t>(i) * channels + c] =
                        static_cast<SHORT>(std::lround(8000 * std::sin(2 * M_PI * kToneHz * i / kRate)));
        const KSDATAFORMAT_WAVEFORMATEX format =
            channels == 2 ? kx::test::PlainStereoFormat(kRate) : ks::MakeWaveFormat(kRate, channels, 16, 16);
        kx::ksclient::WavData wav;
        ASSERT_NO_FATAL_FAILURE(PlayAndReadWire(u"HPOut00Wave", format, pcm, &wav));
        ASSERT_EQ(wav.format.Format.nSamplesPerSec, kRate);
        *wire = kx::test::SamplesOf(wav);
        // The recording holds every play so far: this one starts after the last.
        *start = FirstSound(*wire, m_played);
        m_played = wire->size() / 2;
        ASSERT_LT(*start + 2 * kRate, wire->size() / 2) << "the wire ends early";
    }
    // The settings index of the headphone stream: endpoint type x 256 + stream 0.
    LONG SettingsIndex()
    {
        kx::ksclient::KsFilter filter;
        EXPECT_EQ(filter.Open(u"HPOut00Wave"), STATUS_SUCCESS);
        CapabilityRecord record = {};
        EXPECT_EQ(filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, KSPROPERTY_TYPE_GET,
                                  nullptr, 0, &record, sizeof(record)),
                  STATUS_SUCCESS);
        return static_cast<LONG>(record.endpointType * 256);
    }

    size_t m_played = 0;  // frames of the wire recording already looked at
};

// Dry: silence right after the burst. With the environment on: a tail
// whose level falls at the rate of the preset's decay time (fitted over
// 50 ms windows from 100 to 700 ms after the burst, double precision).
TEST_F(GlobalReverbPlayTest, APlainStereoBurstLeavesATailThatDecaysAtThePresetsRate)
{
    Wire dry, wet;
    size_t dryStart = 0, wetStart = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBurst(2, 0x3, &dry, &dryStart));
    const size_t burst = kRate * kBurstMs / 1000;
    const double burstRms = Rms(dry, dryStart + burst / 4, burst / 2);
    EXPECT_NEAR(burstRms, 8000 / std::sqrt(2.0), 50);
    EXPECT_LT(Rms(dry, dryStart + burst + kRate / 20, kRate / 2), 1.0);

    SetReverb(kNewFormOn | kPreset, kMedium);
    ASSERT_NO_FATAL_FAILURE(PlayBurst(2, 0x3, &wet, &wetStart));
    // Fit dB against time over the tail.
    const size_t window = kRate / 20;
    double st = 0, sd = 0, stt = 0, std_ = 0;
    int n = 0;
    double first = 0;
    for (size_t k = 0; k < 12; ++k) {
        const size_t from = wetStart + burst + kRate / 10 + k * window;
        const double db = 20 * std::log10(Rms(wet, from, window) / burstRms);
        if (k == 0)
            first = db;
        const double t = double(k * window) / kRate;
        st += t, sd += db, stt += t * t, std_ += t * db, ++n;
    }
    const double slope = (n * std_ - st * sd) / (n * stt - st * st);  // dB per second
    const double rt60 = -60.0 / slope;
    std::printf("tail %.1f dB re the burst 100 ms after it, RT60 %.2f s (preset %.2f s)\n", first, rt60,
                kPresetDecay);
    EXPECT_GT(first, -40.0);
    EXPECT_GT(rt60, 0.8 * kPresetDecay);
    EXPECT_LT(rt60, 1.2 * kPresetDecay);

    // Off again: dry as before.
    SetReverb(kNewFormOff | kPreset, kMedium);
    ASSERT_NO_FATAL_FAILURE(PlayBurst(2, 0x3, &dry, &dryStart));
    EXPECT_LT(Rms(dry, dryStart + burst + kRate / 20, kRate / 2), 1.0);
}

// A 5.1 client's send: its centre reverberates, its LFE does not.
TEST_F(GlobalReverbPlayTest, AFivePointOneClientSendsItsCentreButNotItsLfe)
{
    SetReverb(kNewFormOn | kPreset, kMedium);
    const size_t burst = kRate * kBurstMs / 1000;
    const struct {
        const char* name;
        ULONG channel;  // FL FR C LFE BL BR
        bool tail;
    } cases[] = {{"centre", 2, true}, {"LFE", 3, false}, {"back left", 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wire wire;
        size_t start = 0;
        ASSERT_NO_FATAL_FAILURE(PlayBurst(6, 1u << c.channel, &wire, &start));
        const double burstRms = Rms(wire, start + burst / 4, burst / 2);
        ASSERT_GT(burstRms, 1000.0);  // every channel is heard in the fold
        const double tailDb = 20 * std::log10(Rms(wire, start + burst + kRate / 10, kRate / 5) / burstRms + 1e-9);
        std::printf("%s: tail %.1f dB re the burst\n", c.name, tailDb);
        if (c.tail)
            EXPECT_GT(tailDb, -40.0);
        else
            EXPECT_LT(tailDb, -80.0);
    }
}

// An index past the presets in the registry (an older driver, a hand
// edit) loads as off; SETs of such indices are refused.
TEST_F(GlobalReverbPlayTest, AStoredIndexPastThePresetsLoadsAsOff)
{
    SetReverb(kNewFormOn | kPreset, kMedium);
    ULONG refused[2] = {kNewFormOn | 40, kMedium};
    EXPECT_EQ(Reverb(KSPROPERTY_TYPE_SET, refused), STATUS_INVALID_PARAMETER);
    ULONG words[2] = {};
    ASSERT_EQ(Reverb(KSPROPERTY_TYPE_GET, words), STATUS_SUCCESS);
    EXPECT_EQ(words[0], kNewFormOn | kPreset);
    IAudioHal* hal = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter;
    ULONG stored = 40;
    const LONG index = SettingsIndex();
    ASSERT_EQ(AccessIndexedSetting(hal->GetDeviceObject(), SettingWrite, &stored, sizeof(stored), u"GlobalReverb",
                                   index),
              STATUS_SUCCESS);
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Plug());
    ASSERT_EQ(Reverb(KSPROPERTY_TYPE_GET, words), STATUS_SUCCESS);
    EXPECT_EQ(words[0], kNewFormOff | 40);  // reported off, in the form last chosen
    Wire wire;
    size_t start = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBurst(2, 0x3, &wire, &start));
    EXPECT_LT(Rms(wire, start + kRate * kBurstMs / 1000 + kRate / 20, kRate / 2), 1.0);
}

}  // namespace
