// Playing across the life of the device, on the class 1.0 headset: render
// pins started, stopped and closed in every order, the headset unplugged
// mid-play and plugged back, the system suspended and resumed mid-play, and
// the device idling into selective suspend. Every scenario ends with a
// fresh pin whose tone must reach the wire, then the device goes away and
// the driver unloads: no client may hang, no pool block, timer or system
// thread may be left, and the verifier must stay silent.
#include "ksclient/audio_client.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "support/BootedPc.h"
#include "support/TonePlayer.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kx::test::kPlaybackInterface;
using kx::test::Ms;
using kx::test::Player;
using kx::test::Violations;
using kx::test::Sleep;
constexpr double kAmplitude = 6000;
// Tones of the two scenario pins and of the final play.
constexpr double kToneA = 1000, kToneB = 1500, kToneFinal = 2500;
constexpr ULONG kFinalMs = 500;
// A client whose stream outlives its deadline by this much is hung.
constexpr ULONGLONG kHangMs = 5000;
// After an unplug a stream must end within this.
constexpr ULONGLONG kPromptMs = 500;

enum class Op {
    Open,    // create the pin (STOP)
    Play,    // stream `ms` of its tone on a thread (PAUSE, RUN, drain)
    Finish,  // wait for the stream to end by itself; it must succeed
    Stop,    // KSSTATE_STOP from the test thread, under a running stream
    Pause,   // KSSTATE_PAUSE from the test thread
    Close,   // the client's stream has ended (or is joined first); close the pin
    Wait,    // let `ms` of time pass
    Unplug,  // surprise removal; every stream must fail promptly
    Replug,  // the headset on a new port, the driver starts again
    Sleep,   // system S3
    Asleep,  // `ms` pass in S3: the headset stays suspended and gets no packet
    Wake,    // system S0
    Idle,    // no file open for `ms`: the headset must be selectively suspended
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
    // Most, when not 0: a stopped pin falls silent.
    ULONG maxMsA = 0;
    ULONG maxMsB = 0;
};

constexpr int A = 0, B = 1;

const Scenario kScenarios[] = {
    {"AStartBStartAStopBClose",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 1500}, {Op::Wait, 0, 200}, {Op::Play, B, 800}, {Op::Wait, 0, 200},
      {Op::Stop, A}, {Op::Close, A}, {Op::Finish, B}, {Op::Close, B}},
     300, 600},
    {"AStartBStartBStopAClose",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 1000}, {Op::Wait, 0, 100}, {Op::Play, B, 1500}, {Op::Wait, 0, 300},
      {Op::Stop, B}, {Op::Close, B}, {Op::Finish, A}, {Op::Close, A}},
     800, 200},
    {"BOpensWhileAPlaysAndClosesFirst",
     {{Op::Open, A}, {Op::Play, A, 1200}, {Op::Wait, 0, 300}, {Op::Open, B}, {Op::Play, B, 300}, {Op::Finish, B},
      {Op::Close, B}, {Op::Finish, A}, {Op::Close, A}},
     1000, 200},
    {"AFinishesBPlaysAfterOnTheSameStream",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 400}, {Op::Finish, A}, {Op::Play, B, 400}, {Op::Finish, B},
      {Op::Close, B}, {Op::Close, A}},
     300, 300},
    {"BothStoppedThenClosedInOpeningOrder",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 2000}, {Op::Play, B, 2000}, {Op::Wait, 0, 400}, {Op::Stop, A},
      {Op::Stop, B}, {Op::Close, A}, {Op::Close, B}},
     250, 250},
    {"PausedThenRunAgain",
     {{Op::Open, A}, {Op::Play, A, 1000}, {Op::Wait, 0, 300}, {Op::Pause, A}, {Op::Wait, 0, 200}, {Op::Stop, A},
      {Op::Play, A, 400}, {Op::Finish, A}, {Op::Close, A}},
     400, 0},
    {"ClosingARunningPin",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 300}, {Op::Play, B, 2000}, {Op::Finish, A}, {Op::Close, A},
      {Op::Wait, 0, 200}, {Op::Stop, B}, {Op::Close, B}},
     250, 300},
    {"UnplugWhilePlayingThenReplug",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 3000}, {Op::Play, B, 3000}, {Op::Wait, 0, 400}, {Op::Unplug},
      {Op::Close, A}, {Op::Close, B}, {Op::Replug}},
     250, 250},
    {"UnplugWithAStoppedPinOpen",
     {{Op::Open, A}, {Op::Open, B}, {Op::Play, A, 3000}, {Op::Wait, 0, 300}, {Op::Unplug}, {Op::Close, B},
      {Op::Close, A}, {Op::Replug}},
     200, 0},
    {"UnplugAndTheClientClosesLate",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 300}, {Op::Unplug}, {Op::Wait, 0, 3000}, {Op::Close, A},
      {Op::Replug}},
     200, 0},
    {"ReplugBeforeTheOldPinCloses",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 300}, {Op::Unplug}, {Op::Replug}, {Op::Wait, 0, 500},
      {Op::Close, A}},
     200, 0},
    {"UnplugWhileSuspended",
     {{Op::Open, A}, {Op::Play, A, 300}, {Op::Finish, A}, {Op::Sleep}, {Op::Unplug}, {Op::Close, A}, {Op::Wake},
      {Op::Replug}},
     250, 0},
    {"UnplugWhileAsleepUnderAPlayingPin",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 300}, {Op::Sleep}, {Op::Unplug}, {Op::Wake}, {Op::Close, A},
      {Op::Replug}},
     250, 0},
    {"UnplugWhileSelectivelySuspended", {{Op::Idle, 0, 12000}, {Op::Unplug}, {Op::Replug}}, 0, 0},
    {"SleepLongerThanTheClientWaits",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 300}, {Op::Sleep}, {Op::Asleep, 0, 5000}, {Op::Wake},
      {Op::Close, A}},
     250, 0},
    {"SleepAndWakeWhilePlaying",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 400}, {Op::Sleep}, {Op::Asleep, 0, 1000}, {Op::Wake},
      {Op::Wait, 0, 200}, {Op::Close, A}},
     300, 0},
    {"SleepWithAnIdlePinOpen",
     {{Op::Open, A}, {Op::Play, A, 300}, {Op::Finish, A}, {Op::Sleep}, {Op::Asleep, 0, 500}, {Op::Wake},
      {Op::Play, A, 400}, {Op::Finish, A}, {Op::Close, A}},
     500, 0},
    {"SleepAndWakeTwiceWhilePlaying",
     {{Op::Open, A}, {Op::Play, A, 3000}, {Op::Wait, 0, 300}, {Op::Sleep}, {Op::Asleep, 0, 500}, {Op::Wake},
      {Op::Wait, 0, 300}, {Op::Sleep}, {Op::Asleep, 0, 500}, {Op::Wake}, {Op::Finish, A}, {Op::Close, A}},
     2500, 0},
    {"ThreeUnplugReplugCycles",
     {{Op::Open, A}, {Op::Play, A, 2000}, {Op::Wait, 0, 200}, {Op::Unplug}, {Op::Close, A}, {Op::Replug},
      {Op::Open, A}, {Op::Play, A, 2000}, {Op::Wait, 0, 200}, {Op::Unplug}, {Op::Close, A}, {Op::Replug},
      {Op::Open, A}, {Op::Play, A, 300}, {Op::Finish, A}, {Op::Close, A}, {Op::Unplug}, {Op::Replug}},
     500, 0},
    {"SleepWhileSelectivelySuspended", {{Op::Idle, 0, 12000}, {Op::Sleep}, {Op::Asleep, 0, 500}, {Op::Wake}}, 0, 0},
    {"SelectiveSuspendThenPlay",
     {{Op::Open, A}, {Op::Play, A, 300}, {Op::Finish, A}, {Op::Close, A}, {Op::Idle, 0, 12000}},
     250, 0},
};

class LifecycleTest : public ::testing::TestWithParam<Scenario>, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        kx::test::ResetSimulatedPc();
        NtSimSetDeadlockTimeout(5000);
        NtVerifierSetViolationHandler(Violations::Handler, &m_violations);
        MakeHeadset(headset::StereoHeadset());
        if (HasFatalFailure())
            return;
        RecordWire(std::string("kx-lifecycle-") + GetParam().name + ".wav");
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

    // The headset on the bus and plugged in.
    void PlugAgain()
    {
        Connect();
        if (HasFatalFailure())
            return;
        kx::nt::PnpDeviceDescription identity = kx::test::StereoHeadsetIdentity();
        // Each port its own instance: a replug may come while the old one
        // still waits for its last file.
        identity.instanceId = u"USB\\VID_1234&PID_5678\\000" + std::u16string(1, static_cast<char16_t>(u'1' + m_old.size()));
        Plug(identity);
    }

    // Joins a stream within `ms`; a hung client ends the run here, since
    // its thread can neither be stopped nor left behind.
    void JoinOrAbort(Player& player, ULONGLONG ms, const char* what)
    {
        if (player.Join(ms))
            return;
        std::fprintf(stderr, "%s: %s: the client's stream still runs %llu ms later: hung\n", GetParam().name.c_str(), what,
                     static_cast<unsigned long long>(ms));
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
        case Op::Pause:
            EXPECT_EQ(p.pin.MoveTo(KSSTATE_PAUSE), STATUS_SUCCESS);
            break;
        case Op::Close:
            JoinOrAbort(p, kHangMs, "close");
            p.Close();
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
        case Op::Idle:
            Sleep(step.ms);
            EXPECT_TRUE(m_headset->Suspended()) << "the idle device was not selectively suspended";
            break;
        }
    }

    static ULONG ToneMs(const kx::ksclient::WavData& wav, double frequency)
    {
        return kx::test::ToneMs(wav, frequency, kAmplitude / 2);
    }

    Violations m_violations;
    Player m_players[2];
    // Device instances of earlier plugs: gone once their last file closed.
    std::vector<kx::nt::PnpDevice*> m_old;
    ULONGLONG m_deadline[2] = {};
};

TEST_P(LifecycleTest, EndsCleanlyAndPlaysAgain)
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
    Player last;
    ASSERT_EQ(last.Open(), STATUS_SUCCESS);
    ASSERT_TRUE(last.Play(kToneFinal, kFinalMs));
    JoinOrAbort(last, kFinalMs + kHangMs, "final play");
    EXPECT_EQ(last.result, STATUS_SUCCESS);
    last.Close();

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
    const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
    EXPECT_EQ(sink.malformedPackets, 0u);
    const ULONG final = ToneMs(wav, kToneFinal), a = ToneMs(wav, kToneA), b = ToneMs(wav, kToneB);
    std::printf("%s: on the wire %u ms of A, %u ms of B, %u ms of the final play; A's stream %x, B's %x\n",
                scenario.name.c_str(), a, b, final, static_cast<unsigned>(m_players[A].result),
                static_cast<unsigned>(m_players[B].result));
    EXPECT_GE(final, kFinalMs - 100) << "the play after the events did not reach the wire";
    EXPECT_GE(a, scenario.wireMsA);
    EXPECT_GE(b, scenario.wireMsB);
    if (scenario.maxMsA) {
        EXPECT_LE(a, scenario.maxMsA);
    }
    if (scenario.maxMsB) {
        EXPECT_LE(b, scenario.maxMsB);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LifecycleTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Both pins started, in either order, then each stopped and closed: every
// interleaving of the four ends that stops a pin before it closes it.
std::vector<Scenario> EveryStopAndCloseOrder()
{
    struct End {
        Op op;
        int player;
        const char* name;
    };
    const End ends[] = {{Op::Stop, A, "StopA"}, {Op::Close, A, "CloseA"}, {Op::Stop, B, "StopB"}, {Op::Close, B, "CloseB"}};
    std::vector<Scenario> scenarios;
    for (int first : {A, B}) {
        int order[] = {0, 1, 2, 3};
        do {
            // A pin's stop comes before its close.
            if (order[0] > order[1] || order[2] > order[3])
                continue;
            Scenario scenario;
            scenario.name = first == A ? "StartAB" : "StartBA";
            scenario.steps = {{Op::Open, A}, {Op::Open, B}, {Op::Play, first, 1500}, {Op::Wait, 0, 150},
                              {Op::Play, 1 - first, 1500}, {Op::Wait, 0, 150}};
            // order[i]: the position of ends[i] among the four.
            const End* sequence[4];
            for (int i = 0; i < 4; ++i)
                sequence[order[i]] = &ends[i];
            for (const End* end : sequence) {
                scenario.steps.push_back({end->op, end->player});
                scenario.steps.push_back({Op::Wait, 0, 100});
                scenario.name += end->name;
            }
            // Each pin sounds from its start to its stop, give or take the
            // 20 ms blocks of the measure and the path's latency.
            ULONG runMs[2];
            runMs[first] = 300 + 100 * order[first == A ? 0 : 2];
            runMs[1 - first] = 150 + 100 * order[first == A ? 2 : 0];
            scenario.wireMsA = runMs[A] - 60;
            scenario.wireMsB = runMs[B] - 60;
            scenario.maxMsA = runMs[A] + 100;
            scenario.maxMsB = runMs[B] + 100;
            scenarios.push_back(scenario);
        } while (std::next_permutation(order, order + 4));
    }
    return scenarios;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, LifecycleTest, ::testing::ValuesIn(EveryStopAndCloseOrder()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
