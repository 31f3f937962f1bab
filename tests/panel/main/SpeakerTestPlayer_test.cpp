// The speaker test: single tones, switches with their late end events,
// sequences, stops, and a page taken down while the library hangs.
#include "support/HandlerTestSupport.h"

#include "app/BaseHandler.h"
#include "app/EndpointNames.h"
#include "main/SpeakerTestPlayer.h"
#include "skin/SkinListeners.h"
#include "win32/shellapi.h"
#include "win32/sim.h"

#include <optional>

using namespace kx::apptest;

namespace {

// The trailing backslash matters, because the file names are appended to this path without a
// separator.
constexpr const char16_t* kSoundFolder = u"C:\\Program Files\\Mornvale\\sound\\";

// Collects what the player reports, in order, and remembers whether a report ever came in on a
// foreign thread. The thread that constructs the listener counts as the UI thread, so it has to be
// built on the test's own thread.
class ToneListener : public ISoundPlayListener {
public:
    void OnTestToneStarted(int channel) override { Note("started " + std::to_string(channel)); }
    void OnTestToneFinished(int channel) override { Note("finished " + std::to_string(channel)); }
    void Note(const std::string& line)
    {
        log.push_back(line);
        // The flag is set and not cleared again, so one report from another thread is enough to
        // show up at the end of a test.
        if (GetCurrentThreadId() != uiThread)
            offThread = true;
    }
    std::vector<std::string> log;
    DWORD uiThread = GetCurrentThreadId();
    bool offThread = false;
};

class SpeakerTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // The endpoint and its value go in before StartWithDevices, and the headset is selected
        // after it, so the player finds a device that is already chosen.
        const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive);
        config.SetValue(headphone, u"DefaultDeviceControl", u"1");
        SHCreateDirectoryExW(nullptr, kSoundFolder, nullptr);
        // The content is no real sound: the tests need the files to exist, since a code without a
        // file gives an empty path and plays nothing.
        for (const char16_t* file : {u"L-Front.wav", u"R-Front.wav", u"L-BackSurround.wav", u"Center.wav"})
            ASSERT_TRUE(kx::test::PutFile(std::u16string(kSoundFolder) + file, "RIFF"));
        StartWithDevices();
        driver->SelectDeviceByName(u"HeadPhoneVol");
        // The player is made after the devices have started, which is why it is an optional and
        // not a plain member.
        player.emplace();
        player->SetListener(&listener);
        // Calls made while starting up are dropped, so that a test's first trace holds its own
        // calls only.
        config.ClearCalls();
    }
    void TearDown() override
    {
        // The player goes first, while the devices set up by the base fixture are still there.
        player.reset();
        HandlerTest::TearDown();
    }
    // The listener's lines and the library's test-sound calls, in one trace.
    std::vector<std::string> Trace()
    {
        // The listener's log is copied first and the library calls are appended, so the trace
        // shows the order within each group but not between the two.
        std::vector<std::string> trace = listener.log;
        for (const std::string& call : config.Calls()) {
            // rfind with position 0 is a test for a prefix. Calls without TestSound in their text
            // are left out of the trace.
            if (call.rfind("PlayTestSound", 0) == 0) {
                // "PlayTestSound <host path> <mask> <device>": the path may hold spaces.
                const std::string head = call.substr(0, call.rfind(' '));
                // With "PlayTestSound /tmp/Program Files/a.wav 2 1", cutting at the last space
                // drops the device 1, and the word after the new last space is the mask 2. The
                // host path, which differs between runs, stays out of the trace.
                trace.push_back("play mask " + head.substr(head.rfind(' ') + 1));
            } else if (call.find("TestSound") != std::string::npos)
                trace.push_back(call);
        }
        // Both sources are emptied, so each call answers just what happened since the one before.
        // Clearing one alone would make the next step see old lines.
        listener.log.clear();
        config.ClearCalls();
        return trace;
    }

    // Declared before the player, so it is destroyed after it, and the pointer given to
    // SetListener stays valid for the player's whole life.
    ToneListener listener;
    std::optional<CSpeakerTestPlayer> player;
};

}  // namespace

TEST_F(SpeakerTest, TheTestFilesOfTheCodesAndOnlyThoseThatExist)
{
    EXPECT_EQ(Narrow(TestSoundPath(0)), "C:\\Program Files\\Mornvale\\sound\\L-Front.wav");
    EXPECT_EQ(Narrow(TestSoundPath(4)), "C:\\Program Files\\Mornvale\\sound\\Center.wav");
    // A code with no test file gives an empty path, and so does a negative one. SelectChannel
    // meets the same case below with the codes 7 and 9.
    for (int code : {5, 6, 7, 8, 9, -1})
        EXPECT_TRUE(TestSoundPath(code).empty()) << code;
}

// A switch tells the listener at once that the old tone finished, although the library's own end
// event for it is still to come. That one event must be swallowed: after 0 then 1, the first end
// changes nothing, the second ends channel 1, and a third has no tone left to end. A sequence that
// moves on after an end event makes no StopTestSound call, because the tone is already over.
TEST_F(SpeakerTest, Scenarios)
{
    // One move in a scenario: act runs first, then its answer, the trace it caused and the playing
    // state are compared in that order.
    struct Step {
        std::function<int(CSpeakerTestPlayer&)> act;
        int answer;
        std::vector<std::string> trace;
        bool playingAfter;
    };
    auto select = [](int code) { return [code](CSpeakerTestPlayer& p) { return p.SelectChannel(code); }; };
    // The codes are captured by value, because the lists written in the table are gone by the time
    // the step runs.
    auto sequence = [](std::vector<int> codes) { return [codes](CSpeakerTestPlayer& p) { return p.PlaySequence(codes); }; };
    // OnPlayFinished gives no answer, so the 0 is a filler that makes the step fit the table.
    auto finished = [](CSpeakerTestPlayer& p) { p.OnPlayFinished(); return 0; };
    // Stop answers 0 with a tone playing as well as while idle, so the two are told apart by the
    // trace and not by the answer.
    auto stop = [](CSpeakerTestPlayer& p) { return p.Stop(1); };
    // Each string is either the listener's line or a library call;
    // the listener's lines come first in a step's trace.
    const std::pair<const char*, std::vector<Step>> scenarios[] = {
        {"switch 0 to 1 with its late event",
         {{select(0), 1, {"started 0", "CloseTestSound", "play mask 1"}, true},
          {select(0), 0, {}, true},
          {select(1), 1, {"finished 0", "started 1", "StopTestSound", "CloseTestSound", "play mask 2"}, true},
          {finished, 0, {}, true},  // channel 0's late end: swallowed, 1 still plays
          {finished, 0, {"finished 1"}, false},
          {finished, 0, {}, false}}},
        {"three codes in sequence",
         {{sequence({0, 4, 1}), 1, {"started 0", "CloseTestSound", "play mask 1"}, true},
          {sequence({2}), 0, {}, true},
          {finished, 0, {"finished 0", "started 4", "CloseTestSound", "play mask 4"}, true},
          {finished, 0, {"finished 4", "started 1", "CloseTestSound", "play mask 2"}, true},
          {finished, 0, {"finished 1"}, false}}},
        {"an empty sequence stops a single tone",
         {{select(2), 1, {"started 2", "CloseTestSound", "play mask 16"}, true},
          {sequence({}), 0, {"finished 2", "StopTestSound"}, false}}},
        {"a single channel ends a sequence",
         {{sequence({0, 1}), 1, {"started 0", "CloseTestSound", "play mask 1"}, true},
          {select(4), 1, {"finished 0", "started 4", "StopTestSound", "CloseTestSound", "play mask 4"}, true},
          {finished, 0, {}, true},
          {finished, 0, {"finished 4"}, false}}},
        {"stop while idle, codes without a file",
         {{stop, 0, {}, false},
          {select(9), 1, {}, false},
          {select(9), 0, {}, false},
          {select(7), 1, {}, false},
          {stop, 0, {}, false}}},
        {"stop",
         {{select(1), 1, {"started 1", "CloseTestSound", "play mask 2"}, true},
          {stop, 0, {"finished 1", "StopTestSound"}, false},
          {finished, 0, {}, false}}},
    };
    for (const auto& [name, steps] : scenarios) {
        // Each scenario gets a new player, as the chosen code and any end event still owed live in
        // the old one. The new player has no listener until it is set again.
        player.emplace();
        player->SetListener(&listener);
        // Whatever was logged while the players were exchanged is thrown away here.
        Trace();
        int index = 0;
        for (const Step& step : steps) {
            // The answer tells whether the choice changed, not whether a sound started: select(9)
            // has no file and still answers 1, and the same code again answers 0. A new sequence
            // during a running one answers 0 and leaves it alone.
            EXPECT_EQ(step.act(*player), step.answer) << name << " step " << index;
            EXPECT_EQ(Trace(), step.trace) << name << " step " << index;
            EXPECT_EQ(player->IsPlaying() != FALSE, step.playingAfter) << name << " step " << index;
            ++index;
        }
    }
}

TEST_F(SpeakerTest, ASwitchPausesAHundredMillisecondsOnTheClock)
{
    player->SelectChannel(0);
    // Read after the first tone has started, so the measured span covers the switch alone.
    const uint64_t start = kx::win32::ClockNowMicros();
    player->SelectChannel(1);
    // 100 * 1000 microseconds are the hundred milliseconds. The check is exact, which works
    // because the test clock moves by the waits asked for and not by real time.
    EXPECT_EQ(kx::win32::ClockNowMicros() - start, 100u * 1000u);
}

namespace {

// A main window whose speaker test is the real player.
class PlayerMainHandler : public CRecordingMainHandler {
public:
    ISpeakerTestPlayer* GetSpeakerTestPlayer() override { return player; }
    // Borrowed from the fixture, which owns the player. It stays null until the test sets it.
    CSpeakerTestPlayer* player = nullptr;
};

}  // namespace

TEST_F(SpeakerTest, APageTakenDownWhileTheLibraryHangsReturnsAfterFiveSecondsAndTheListenerHearsOnThisThread)
{
    PlayerMainHandler playerMain;
    playerMain.player = &*player;
    MakeMainDialog(100, 100);
    // The page reaches the player through the main handler in services, so the recording handler
    // is exchanged for one that hands out the real player.
    services.mainHandler = &playerMain;
    CBaseHandler page(u"SpeakerSetting");
    page.SetWindow(mainDialog->GetRoot());
    player->SelectChannel(0);
    // Drops the lines of the starting tone, so the log below can be compared with "finished 0"
    // alone.
    Trace();
    // A manual-reset event that starts unset: StopTestSound hangs until the test sets it, and it
    // then stays set for whoever waits later.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    config.HangStopTestSound(release);
    const uint64_t start = kx::win32::ClockNowMicros();
    page.StopSpeakerTestAndWait(1);
    // Exactly 5000 ms on the test clock: the page stops waiting although the library call has not
    // come back, for the event is set only further down.
    EXPECT_EQ(kx::win32::ClockNowMicros() - start, 5000u * 1000u);
    EXPECT_FALSE(player->IsPlaying());
    // The listener has heard the end already, while the library still hangs, and on the thread
    // that took the page down.
    EXPECT_EQ(listener.log, std::vector<std::string>{"finished 0"});
    EXPECT_FALSE(listener.offThread);
    EXPECT_EQ(player->GetListener(), &listener) << "kept";
    // The tone was reported finished when it was stopped, so its real end must not add a second
    // line.
    player->OnPlayFinished();  // the stopped tone's end, late
    EXPECT_EQ(listener.log, std::vector<std::string>{"finished 0"});
    // The hung call is let go and given time to end before the handle is closed, as it still waits
    // on that event.
    SetEvent(release);
    kx::win32::WaitUntilIdle();
    CloseHandle(release);
    // playerMain is a local and dies with this test, so the fixture's own handler is put back
    // before the teardown can use it.
    services.mainHandler = &main;
}
