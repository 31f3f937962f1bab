// The headphone room heard on the wire: with the shipped filter data in
// the system folder, switching the room on through the headphone-room
// property (effect-control id 13) as the panel does leaves a tone burst a
// reverberant tail that decays at the room's rate; off, the burst ends
// dry; the choice survives unplugging. Without the file the switch is
// refused and the sound stays dry.
#include "DolbyHeadphoneProperty.h"
#include "WaveProperty.h"

#include "ksclient/audio_client.h"
#include "nt/zw.h"
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using kx::test::FirstSound;
using kx::test::Sleep;
constexpr ULONG kRate = 48000;
constexpr double kToneHz = 1000;
constexpr ULONG kBurstMs = 300;
constexpr ULONG kStudio = 1;
constexpr double kStudioRt60 = 0.277;  // Sabine, sim/filterdata/README.md

using Wire = std::vector<SHORT>;  // interleaved stereo

using kx::test::ChannelRms;

class RoomPlayTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        m_root = kx::test::ProcessTempPath(std::string("room-root-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "System32");
        kx::test::ResetSimulatedPc();
        kx::nt::SetSystemRoot(m_root.string());
    }
    void TearDown() override
    {
        Shutdown();
        kx::nt::SetSystemRoot("");
        std::filesystem::remove_all(m_root);
    }
    void InstallFilterData()
    {
        std::filesystem::copy_file(KX_RESOURCES_DIR "/Kestflt.dll", m_root / "System32" / "Kestflt.dll");
    }
    void StartHeadset()
    {
        Start(headset::StereoHeadset(), "kx-room-wire.wav");
        if (!HasFatalFailure())
            kx::test::SetHeadphoneRate(kRate);
    }
    NTSTATUS Room(ULONG verb, HEADPHONE_ROOM_RECORD* record)
    {
        kx::ksclient::KsFilter filter;
        const NTSTATUS status = filter.Open(u"HPOut00Wave");
        if (!NT_SUCCESS(status))
            return status;
        return filter.Property(KSPROPSETID_EffectControl, kHeadphoneRoomPropertyId, verb, nullptr, 0, record,
                               sizeof(*record));
    }
    // A 1 kHz burst on both channels, then silence; the wire after it and
    // where it starts.
    void PlayBurst(Wire* wire, size_t* start)
    {
        const ULONG frames = kRate * 2;
        const ULONG burst = kRate * kBurstMs / 1000;
        std::vector<SHORT> pcm(2 * static_cast<size_t>(frames), 0);
        for (ULONG i = 0; i < burst; ++i)
            pcm[2 * i] = pcm[2 * i + 1] =
                static_cast<SHORT>(std::lround(8000 * std::sin(2 * M_PI * kToneHz * i / kRate)));
        const KSDATAFORMAT_WAVEFORMATEX format = kx::test::PlainStereoFormat(kRate);
        kx::ksclient::WavData wav;
        ASSERT_NO_FATAL_FAILURE(PlayAndReadWire(u"HPOut00Wave", format, pcm, &wav));
        ASSERT_EQ(wav.format.Format.nSamplesPerSec, kRate);
        *wire = kx::test::SamplesOf(wav);
        *start = FirstSound(*wire, m_played);
        m_played = wire->size() / 2;
        ASSERT_LT(*start + kRate, wire->size() / 2) << "the wire ends early";
    }
    // The tail after the burst of each ear in dB re the burst, 20 ms
    // windows from the burst's end on; and the decay fitted over them.
    struct Tail {
        double firstDb[2];
        double rt60;
    };
    Tail MeasureTail(const Wire& wire, size_t start)
    {
        const size_t burst = kRate * kBurstMs / 1000, window = kRate / 50;
        Tail tail = {};
        double st = 0, sd = 0, stt = 0, std_ = 0;
        int n = 0;
        for (size_t ear = 0; ear < 2; ++ear) {
            const double level = ChannelRms(wire, ear, start + burst / 4, burst / 2);
            // The room's first 60 ms after the burst end (the release of the
            // direct sound and the early part excluded).
            for (size_t k = 0; k < 4; ++k) {
                const size_t from = start + burst + kRate / 50 + k * window;
                const double db = 20 * std::log10(ChannelRms(wire, ear, from, window) / level + 1e-12);
                if (k == 0)
                    tail.firstDb[ear] = db;
                const double t = double(k * window) / kRate;
                st += t, sd += db, stt += t * t, std_ += t * db, ++n;
            }
        }
        tail.rt60 = -60.0 / ((n * std_ - st * sd) / (n * stt - st * st));
        return tail;
    }
    bool Dry(const Wire& wire, size_t start)
    {
        const size_t after = start + kRate * kBurstMs / 1000 + kRate / 50;
        return ChannelRms(wire, 0, after, kRate / 2) < 1.0 && ChannelRms(wire, 1, after, kRate / 2) < 1.0;
    }

    std::filesystem::path m_root;
    size_t m_played = 0;
};

TEST_F(RoomPlayTest, TheRoomPutsAReverberantTailOnTheWireAndOffTakesItAway)
{
    InstallFilterData();
    ASSERT_NO_FATAL_FAILURE(StartHeadset());
    Wire wire;
    size_t start = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBurst(&wire, &start));
    EXPECT_TRUE(Dry(wire, start));

    HEADPHONE_ROOM_RECORD on = {1, kStudio};
    ASSERT_EQ(Room(KSPROPERTY_TYPE_SET, &on), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(PlayBurst(&wire, &start));
    const Tail tail = MeasureTail(wire, start);
    std::printf("studio: tail %.1f / %.1f dB re the burst 20 ms after it, decay %.2f s RT60 (model %.2f s)\n",
                tail.firstDb[0], tail.firstDb[1], tail.rt60, kStudioRt60);
    EXPECT_GT(tail.firstDb[0], -40.0);
    EXPECT_GT(tail.firstDb[1], -40.0);
    EXPECT_GT(tail.rt60, 0.5 * kStudioRt60);
    EXPECT_LT(tail.rt60, 2.0 * kStudioRt60);

    HEADPHONE_ROOM_RECORD off = {0, kStudio};
    ASSERT_EQ(Room(KSPROPERTY_TYPE_SET, &off), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(PlayBurst(&wire, &start));
    EXPECT_TRUE(Dry(wire, start));
}

TEST_F(RoomPlayTest, TheChoiceSurvivesUnplugging)
{
    InstallFilterData();
    ASSERT_NO_FATAL_FAILURE(StartHeadset());
    HEADPHONE_ROOM_RECORD on = {1, 2};
    ASSERT_EQ(Room(KSPROPERTY_TYPE_SET, &on), STATUS_SUCCESS);
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Plug());
    kx::test::SetHeadphoneRate(kRate);
    HEADPHONE_ROOM_RECORD record = {};
    ASSERT_EQ(Room(KSPROPERTY_TYPE_GET, &record), STATUS_SUCCESS);
    EXPECT_EQ(record.Enable, 1u);
    EXPECT_EQ(record.Room, 2u);
    Wire wire;
    size_t start = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBurst(&wire, &start));
    EXPECT_GT(MeasureTail(wire, start).firstDb[0], -40.0);
}

TEST_F(RoomPlayTest, WithoutTheFileTheRoomIsRefusedAndTheSoundStaysDry)
{
    ASSERT_NO_FATAL_FAILURE(StartHeadset());
    HEADPHONE_ROOM_RECORD on = {1, kStudio};
    EXPECT_FALSE(NT_SUCCESS(Room(KSPROPERTY_TYPE_SET, &on)));
    Wire wire;
    size_t start = 0;
    ASSERT_NO_FATAL_FAILURE(PlayBurst(&wire, &start));
    EXPECT_TRUE(Dry(wire, start));
}

}  // namespace
