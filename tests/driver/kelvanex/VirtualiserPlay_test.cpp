// The headphone virtualisers heard on the wire of the class 1.0 stereo
// headset, switched on through the private property set as the panel's
// library does: a 7.1 client plays a noise burst on one channel at a time,
// and each burst's interaural time difference (the lag of the wire's
// cross-correlation peak) and level difference put it where its channel
// belongs; the centre and the LFE stay in the middle.
#include "HeadphoneProcessorProperty.h"
#include "SurroundProperty.h"
#include "WaveProperty.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using kx::test::FirstSound;
constexpr ULONG kRate = 48000;
constexpr ULONG kBurst = kRate * 3 / 10;  // 300 ms
constexpr ULONG kPeriod = kRate / 2;      // a burst every 500 ms
constexpr LONG kMaximumLag = 48;          // 1 ms
enum Speaker { FL, FR, C, LFE, BL, BR, SL, SR, kSpeakers };  // the client's channel order (mask 0x63F)

using Wire = std::vector<SHORT>;  // interleaved stereo

// Where a burst was heard: the right ear's delay behind the left (ms) and
// the left ear's level over the right's (dB).
struct Placement {
    double itdMs;
    double ildDb;
};

Placement Measure(const Wire& wire, size_t from, size_t frames)
{
    double energy[2] = {};
    for (size_t i = 0; i < frames; ++i)
        for (ULONG e = 0; e < 2; ++e)
            energy[e] += double(wire[2 * (from + i) + e]) * wire[2 * (from + i) + e];
    LONG best = 0;
    double bestSum = -1e300;
    for (LONG lag = -kMaximumLag; lag <= kMaximumLag; ++lag) {
        double sum = 0;
        for (size_t i = kMaximumLag; i + kMaximumLag < frames; ++i)
            sum += double(wire[2 * (from + i)]) * wire[2 * (from + i + lag) + 1];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return {1000.0 * best / kRate, 10 * std::log10(energy[0] / energy[1])};
}

struct Expected {
    Speaker speaker;
    const char* name;
    double itdLow, itdHigh;  // ms
    double ildLow, ildHigh;  // dB
};

class VirtualiserPlayTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        Boot(headset::StereoHeadset(), "kx-virtualiser-wire.wav");
        if (!HasFatalFailure())
            kx::test::SetHeadphoneRate(kRate);
    }
    void TearDown() override { Shutdown(); }

    NTSTATUS Set(ULONG id, VOID* value, ULONG bytes)
    {
        kx::ksclient::KsFilter filter;
        const NTSTATUS status = filter.Open(u"HPOut00Wave");
        if (!NT_SUCCESS(status))
            return status;
        return filter.Property(KSPROPSETID_EffectControl, id, KSPROPERTY_TYPE_SET, nullptr, 0, value, bytes);
    }
    // One noise burst per client channel in turn; where each was heard.
    void PlayBursts(Placement (&placement)[kSpeakers])
    {
        const ULONG frames = kPeriod * kSpeakers + kRate / 2;
        std::vector<SHORT> pcm(static_cast<size_t>(frames) * kSpeakers, 0);
        uint32_t state = 12345;
        for (ULONG s = 0; s < kSpeakers; ++s)
            for (ULONG i = 0; i < kBurst; ++i) {
                state = state * 1664525u + 1013904223u;
                pcm[(static_cast<size_t>(s) * kPeriod + i) * kSpeakers + s] =
                    static_cast<SHORT>(static_cast<int32_t>(state >> 16) - 32768) / 4;
            }
        const KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(kRate, kSpeakers, 16, 16);
        kx::ksclient::WavData wav;
        ASSERT_NO_FATAL_FAILURE(PlayAndReadWire(u"HPOut00Wave", format, pcm, &wav));
        const Wire wire = kx::test::SamplesOf(wav);
        const size_t start = FirstSound(wire);
        ASSERT_LT(start + frames, wire.size() / 2) << "the wire ends early";
        for (ULONG s = 0; s < kSpeakers; ++s)
            placement[s] = Measure(wire, start + s * kPeriod + kRate / 50, kBurst - kRate / 25);
    }
    void ExpectPlacements(const Expected* table, size_t count)
    {
        Placement placement[kSpeakers];
        ASSERT_NO_FATAL_FAILURE(PlayBursts(placement));
        for (size_t k = 0; k < count; ++k) {
            const Expected& e = table[k];
            const Placement& p = placement[e.speaker];
            SCOPED_TRACE(e.name);
            EXPECT_GE(p.itdMs, e.itdLow);
            EXPECT_LE(p.itdMs, e.itdHigh);
            EXPECT_GE(p.ildDb, e.ildLow);
            EXPECT_LE(p.ildDb, e.ildHigh);
            std::printf("%-12s ITD %+.3f ms, ILD %+.1f dB\n", e.name, p.itdMs, p.ildDb);
        }
    }
};

// The head-related convolution: fronts at 30 degrees (about 0.21 ms), the
// side and back pairs both at 110 (about 0.52 ms; the back pair reaches the
// ears through the sides), the centre and LFE in the middle.
TEST_F(VirtualiserPlayTest, TheHeadphoneSurroundPutsEachChannelWhereItBelongs)
{
    SURROUND_RECORD on = {1, 0, 0.0f, 0, 0.0f, 0.0f};
    ASSERT_EQ(Set(kHeadphoneSurroundPropertyId, &on, kHeadphoneSurroundRecordBytes), STATUS_SUCCESS);
    const Expected table[] = {
        {FL, "front left", 0.15, 0.30, 3.0, 20.0},   {FR, "front right", -0.30, -0.15, -20.0, -3.0},
        {SL, "side left", 0.40, 0.65, 5.0, 30.0},    {SR, "side right", -0.65, -0.40, -30.0, -5.0},
        {BL, "back left", 0.40, 0.65, 5.0, 30.0},    {BR, "back right", -0.65, -0.40, -30.0, -5.0},
        {C, "centre", -0.03, 0.03, -0.5, 0.5},       {LFE, "LFE", -0.03, 0.03, -0.5, 0.5},
    };
    ExpectPlacements(table, sizeof(table) / sizeof(table[0]));
}

// The multi-tap processor, switched on through id 20 (the route of the
// panel's Enable_DHV2_LFX): every left channel on the left, every right one
// on the right, the centre in the middle. Its room's four feedback lines
// differ in length, so at the lowest frequencies the room is not quite
// symmetric: the LFE's deep noise may lean up to 3 dB to a side.
TEST_F(VirtualiserPlayTest, TheHeadphoneProcessorKeepsEachSideOnItsSide)
{
    ULONG on = 1;
    ASSERT_EQ(Set(kHeadphoneProcessorPropertyId, &on, sizeof(on)), STATUS_SUCCESS);
    const Expected table[] = {
        {FL, "front left", 0.05, 0.40, 2.0, 30.0},   {FR, "front right", -0.40, -0.05, -30.0, -2.0},
        {SL, "side left", 0.20, 0.70, 2.0, 30.0},    {SR, "side right", -0.70, -0.20, -30.0, -2.0},
        {BL, "back left", 0.20, 0.70, 2.0, 30.0},    {BR, "back right", -0.70, -0.20, -30.0, -2.0},
        {C, "centre", -0.03, 0.03, -1.0, 1.0},       {LFE, "LFE", -0.03, 0.03, -3.0, 3.0},
    };
    ExpectPlacements(table, sizeof(table) / sizeof(table[0]));
}

}  // namespace
