// Playing across the life of the device, on the class 2.0 surround headset
// (high speed, one clock source): the headset unplugged mid-play and
// plugged back, the system suspended and resumed mid-play, and two pins
// started and ended in an interleaved order. Every scenario ends with a
// fresh pin whose tone must reach the wire, then the device goes away and
// the driver unloads: no pool block, timer or system thread may be left,
// and the verifier must stay silent.
#include "ksclient/audio_client.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "support/BootedPc.h"
#include "support/TonePlayer.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kx::test::Ms;
using kx::test::Player;
using kx::test::Sleep;
using kx::test::Violations;

constexpr const char16_t* kSpeaker = u"SPKOut00Wave";
constexpr ULONG kRate = 48000;
constexpr double kAmplitude = 6000;
constexpr double kToneA = 1000, kToneB = 1500, kToneFinal = 2500;
constexpr ULONG kFinalMs = 500;
// A client whose stream outlives its deadline by this much is hung.
constexpr ULONGLONG kHangMs = 5000;
// After an unplug a stream must end within this.
constexpr ULONGLONG kPromptMs = 500;

enum class Op {
    Open,    // create the pin (STOP)
    Play,    // stream `ms` of its tone on a thread
    Finish,  // wait for the stream to end by itself; it must succeed
    Stop,    // KSSTATE_STOP from the test thread, under a running stream
    Close,   // the stream has ended (or is joined first); close the pin
    Wait,    // let `ms` of time pass
    Unplug,  // surprise removal; every stream must fail promptly
    Replug,  // the headset on the bus again, the driver starts again
    Sleep,   // system S3
    Asleep,  // `ms` pass in S3: the headset stays suspended and gets no packet
    Wake,    // system S0
};

struct Step {
    Op op;
    int player = 0;  // 0: A, 1: B
    ULONG ms = 0;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    // Least milliseconds of A's and B's tones the wire must carry.
    ULONG wireMsA = 0;
    ULONG wireMsB = 0;
    // Most milliseconds of A's tone, when not 0: a stopped pin falls silent.
    ULONG maxMsA = 0;
};

constexpr int A = 0, B = 1;

const Scenario kScenarios[] = {
    {"UnplugWhilePlayingThenReplug",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 400}, {Op::Unplug}, {Op::Close, A}, {Op::Replug}},
     300},
    {"SleepAndWakeWhilePlaying",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 400}, {Op::Sleep}, {Op::Asleep, 0, 1000}, {Op::Wake},
      {Op::Finish, A}, {Op::Close, A}},
     2700},
    {"StartAStartBStopACloseBCloseA",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 2000}, {Op::Wait, 0, 200}, {Op::Play, B, 800}, {Op::Wait, 0, 200},
      {Op::Stop, A}, {Op::Finish, B}, {Op::Close, B}, {Op::Close, A}},
     340, 700, 600},
};

class Lifecycle20Test : public ::testing::TestWithParam<Scenario>, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        kx::test::ResetSimulatedPc();
        NtSimSetDeadlockTimeout(5000);
        NtVerifierSetViolationHandler(Violations::Handler, &m_violations);
        for (Player* p : {&m_players[A], &m_players[B], &m_last}) {
            p->filterName = kSpeaker;
            p->rate = kRate;
            p->amplitude = kAmplitude;
        }
        MakeHeadset(headset::SurroundHeadset());
        if (HasFatalFailure())
            return;
        RecordWire(std::string("kx-lifecycle20-") + GetParam().name + ".wav");
        LoadDriver();
        if (HasFatalFailure())
            return;
        PlugAgain();
    }
    void TearDown() override
    {
        NtVerifierSetViolationHandler(nullptr, nullptr);
        PowerOff();
    }

    // The headset on the bus, plugged in under an instance of its own (a
    // replug may come while the old one still waits for its last file) and
    // its speaker set to 48 kHz 7.1 16-bit.
    void PlugAgain()
    {
        Connect();
        if (HasFatalFailure())
            return;
        kx::nt::PnpDeviceDescription identity = kx::test::SurroundHeadsetIdentity();
        identity.instanceId =
            u"USB\\VID_3A11&PID_2001\\000" + std::u16string(1, static_cast<char16_t>(u'1' + m_old.size()));
        Plug(identity);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(kx::test::SetDeviceFormat(kSpeaker, kRate, 8, 16), STATUS_SUCCESS);
    }

    // Joins a stream within `ms`; a hung client ends the run here, since
    // its thread can neither be stopped nor left behind.
    void JoinOrAbort(Player& player, ULONGLONG ms, const char* what)
    {
        if (player.Join(ms))
            return;
        std::fprintf(stderr, "%s: %s: the client's stream still runs %llu ms later: hung\n", GetParam().name.c_str(),
                     what, static_cast<unsigned long long>(ms));
        std::fflush(stderr);
        std::abort();
    }

    void Run(const Step& step)
    {
        Player& p = m_players[step.player];
        switch (step.op) {
        case Op::Open:
            ASSERT_EQ(p.Open(), STATUS_SUCCESS);
            break;
        case Op::Play:
            JoinOrAbort(p, kHangMs, "play");
            ASSERT_TRUE(p.Play(step.player == A ? kToneA : kToneB, step.ms));
            m_deadline[step.player] = NtSimNow() + Ms(step.ms);
            break;
        case Op::Finish:
            JoinOrAbort(p, (m_deadline[step.player] - std::min(m_deadline[step.player], NtSimNow())) / 10000 + kHangMs,
                        "finish");
            EXPECT_EQ(p.result, STATUS_SUCCESS) << "player " << step.player;
            break;
        case Op::Stop:
            EXPECT_EQ(p.pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);
            JoinOrAbort(p, kPromptMs, "stop");
            break;
        case Op::Close:
            JoinOrAbort(p, kHangMs, "close");
            EXPECT_EQ(p.pin.Close(), STATUS_SUCCESS) << "player " << step.player;
            EXPECT_EQ(p.filter.Close(), STATUS_SUCCESS) << "player " << step.player;
            break;
        case Op::Wait:
            Sleep(step.ms);
            break;
        case Op::Unplug: {
            const ULONGLONG at = NtSimNow();
            ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
            for (Player& q : m_players) {
                if (!q.streaming)
                    continue;
                JoinOrAbort(q, kPromptMs, "unplug");
                EXPECT_FALSE(NT_SUCCESS(q.result)) << "a stream over a removed device reported success";
                EXPECT_LE(q.endedAt - at, Ms(kPromptMs));
            }
            break;
        }
        case Op::Replug:
            m_old.push_back(m_device);
            PlugAgain();
            break;
        case Op::Sleep:
            ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemSleeping3), STATUS_SUCCESS);
            break;
        case Op::Asleep: {
            const ULONGLONG packets = m_port->Counters().packetsSent;
            Sleep(step.ms);
            EXPECT_TRUE(m_headset->Suspended()) << "the headset woke up while the system sleeps";
            EXPECT_EQ(m_port->Counters().packetsSent, packets) << "packets went out while the system sleeps";
            break;
        }
        case Op::Wake:
            ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemWorking), STATUS_SUCCESS);
            break;
        }
    }

    Violations m_violations;
    Player m_players[2];
    Player m_last;
    // Device instances of earlier plugs: gone once their last file closed.
    std::vector<kx::nt::PnpDevice*> m_old;
    ULONGLONG m_deadline[2] = {};
};

TEST_P(Lifecycle20Test, EndsCleanlyAndPlaysAgain)
{
    const Scenario& scenario = GetParam();
    for (const Step& step : scenario.steps) {
        Run(step);
        if (HasFatalFailure())
            return;
    }
    for (Player& p : m_players) {
        JoinOrAbort(p, kHangMs, "end");
        p.Close();
    }

    // A fresh client plays after whatever happened.
    ASSERT_EQ(m_last.Open(), STATUS_SUCCESS);
    ASSERT_TRUE(m_last.Play(kToneFinal, kFinalMs));
    JoinOrAbort(m_last, kFinalMs + kHangMs, "final play");
    EXPECT_EQ(m_last.result, STATUS_SUCCESS);
    Sleep(200);  // the engine's latency reaches the wire
    m_last.Close();

    // The device goes, the driver unloads clean.
    for (kx::nt::PnpDevice* old : m_old)
        EXPECT_EQ(kx::nt::PnpGetState(old), kx::nt::PnpState::Removed);
    ASSERT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpUnloadDriver(m_driver), STATUS_SUCCESS) << "pool left at unload";
    EXPECT_EQ(NtSimLiveSystemThreadCount(), 0u);
    m_headset->FlushRecordings();
    m_bus.reset();  // its frame timer goes with it
    EXPECT_EQ(NtSimQueuedTimerCount(), 0u) << "a timer outlived the driver";
    EXPECT_EQ(m_violations.count, 0u) << m_violations.last;

    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, &wav), STATUS_SUCCESS);
    ASSERT_EQ(wav.format.Format.nChannels, 8u);
    ASSERT_EQ(wav.format.Format.wBitsPerSample, 16u);
    EXPECT_EQ(m_headset->Sink(kx::test::kPlaybackInterface).malformedPackets, 0u);
    const double level = kAmplitude * 0.4;
    const ULONG final = kx::test::ToneMs(wav, kToneFinal, level), a = kx::test::ToneMs(wav, kToneA, level),
                b = kx::test::ToneMs(wav, kToneB, level);
    std::printf("%s: on the wire %u ms of A, %u ms of B, %u ms of the final play; A's stream %x, B's %x\n",
                scenario.name.c_str(), a, b, final, static_cast<unsigned>(m_players[A].result),
                static_cast<unsigned>(m_players[B].result));
    EXPECT_GE(final, kFinalMs - 100) << "the play after the events did not reach the wire";
    EXPECT_GE(a, scenario.wireMsA);
    EXPECT_GE(b, scenario.wireMsB);
    if (scenario.maxMsA) {
        EXPECT_LE(a, scenario.maxMsA);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Lifecycle20Test, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
