// The virtual speaker panel, scripted on the simulated clock: free and
// rotate drags, the rotation thread (steps, direction, stops that wait for
// a blocked listener), refused indices, a panel too small for its circle,
// icon tooltips, a minute of rotation under paints and drags, and a golden.
#include "support/SkinTestSupport.h"

#include "skin/PanelVirtualSpeaker.h"
#include "skin/SkinToolTip.h"

#include <array>
#include <cmath>
#include <functional>
#include <mutex>

using namespace kx::skintest;

namespace {

// 20 x 20: a narrow yellow arrow pointing up on blue, so a turned icon shows.
uint32_t SpeakerPicture(int x, int y)
{
    // Works in doubled coordinates to be symmetrical about x = 9.5. Row 2 allows a distance of 1,
    // the two pixels 9 and 10; row 17 allows 6, the six pixels 7 to 12. The wide base is what
    // later tells which way an icon is turned.
    const bool arrow = y >= 2 && y <= 17 && std::abs(2 * x - 19) <= (y - 2) / 3 + 1;
    return arrow ? 0xFFF0D020u : 0xFF2040A0u;
}
uint32_t DisabledSpeakerPicture(int, int) { return 0xFF909090u; }
// 24 x 24: a light disc.
uint32_t HeadPicture(int x, int y)
{
    // Doubled as well, for a centre at 11.5 and a radius of 11 pixels. Pixels outside are fully
    // transparent.
    const int dx = 2 * x - 23, dy = 2 * y - 23;
    return dx * dx + dy * dy <= 22 * 22 ? 0xFFE8E0D0u : 0u;
}
// 180 x 180: a ring about the circle of speakers.
uint32_t BarPicture(int x, int y)
{
    // Radii 56 to 76 bracket the speakers' circle of 70 in the 200 x 200 room.
    const double r = std::hypot(x - 89.5, y - 89.5);
    return r >= 56 && r <= 76 ? 0xFF3A7050u : 0u;
}

// A 200 x 200 room, so its centre is (100, 100) and its circle, 200 - 60 = 140 wide, has a radius
// of 70. Angle 0 at distance 1 is thus (100, 30), a point used throughout the tests.
constexpr RECT kRoomPlace{50, 30, 250, 230};
// The speakers' places in the tests: angles and distances, speaker 2 at the top.
constexpr float kAngles[8] = {2.4f, 1.2f, 0.0f, -1.0f, 0.6f, -2.0f, 1.8f, 3.0f};
// Speaker 2 lies on the circle itself, so a press at (100, 30) finds it. The last entry is the
// subwoofer's.
constexpr float kDistances[8] = {0.8f, 0.8f, 1.0f, 0.8f, 0.8f, 0.8f, 0.8f, 0.6f};

// Records every call with its thread and the desktop time it returned.
class CSpeakerListener : public IPanelVirtualSpeakerListener {
public:
    // One record shape for the three callbacks: index is -1 where a call concerns no single
    // speaker, and angles is filled in for "changed" alone.
    struct Call {
        std::string what;
        int index;
        float angle, distance;
        int redraw;
        std::array<float, 8> angles;
        DWORD thread;
        uint64_t returned;
    };
    int OnSpeakerMoved(int index, float angle, float distance, int redraw) override
    {
        Note(Call{"moved", index, angle, distance, redraw, {}, ::GetCurrentThreadId(), 0});
        return 1;
    }
    int OnSpeakersChanged(const float* angles, int redraw) override
    {
        Call call{"changed", -1, 0, 0, redraw, {}, ::GetCurrentThreadId(), 0};
        // Copied before the sleep, so the record holds the angles as they were when the call
        // began.
        std::copy(angles, angles + 8, call.angles.begin());
        // The sleep comes before Note, so a blocked call is missing from Calls() until it is over.
        // The test of the stops relies on this.
        if (const DWORD ms = blockMs.load())
            ::Sleep(ms);
        Note(call);
        return 1;
    }
    void OnRotateTick() override { Note(Call{"tick", -1, 0, 0, 0, {}, ::GetCurrentThreadId(), 0}); }

    std::vector<Call> Calls() const
    {
        // Returns a copy made under the lock, so a test can walk through it while the rotation
        // thread goes on adding calls.
        std::lock_guard<std::mutex> g(m_lock);
        return m_calls;
    }
    size_t Count(const std::string& what) const
    {
        const std::vector<Call> calls = Calls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
    }
    // Atomic because the test's thread sets it and the rotation thread reads it.
    std::atomic<DWORD> blockMs{0};

private:
    void Note(Call call)
    {
        // Taken as the callback is about to return, after any blocking, so it can be compared with
        // the time at which a stop returned.
        call.returned = kx::win32::ClockNowMicros();
        std::lock_guard<std::mutex> g(m_lock);
        m_calls.push_back(call);
    }
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

class PanelVirtualSpeakerTest : public SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        speaker = WritePicture("speaker", 20, 20, SpeakerPicture);
        speakerDisabled = WritePicture("speaker_disabled", 20, 20, DisabledSpeakerPicture);
        head = WritePicture("head", 24, 24, HeadPicture);
        bar = WritePicture("bar", 180, 180, BarPicture);
    }
    void TearDown() override
    {
        // The dialog and its room go before the base class takes the desktop down.
        dialog.reset();
        SkinDesktop::TearDown();
    }

    // A panel made the way markup makes one, its images and tips set first.
    CPanelVirtualSpeaker* AddRoom(IxSkinObject* parent, RECT place, std::function<void(CPanelVirtualSpeaker&)> before = {})
    {
        auto* room = new CPanelVirtualSpeaker;
        room->SetLeft(place.left);
        room->SetTop(place.top);
        room->SetWidth(place.right - place.left);
        room->SetHeight(place.bottom - place.top);
        room->SetBarNormalSkin(bar);
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(room->SetSpeakerImage(i, speaker));
            EXPECT_TRUE(room->SetSpeakerImage2(i, speakerDisabled));
        }
        // The listener's head goes through the same setter as the speakers, under an index of its
        // own.
        EXPECT_TRUE(room->SetSpeakerImage(CPanelVirtualSpeaker::kListenerIcon, head));
        // An empty function tests false, so callers with nothing to add can leave the argument
        // out. It runs before Create, which lets a test supply tooltips that exist from the start.
        if (before)
            before(*room);
        room->SetParent(parent);
        EXPECT_TRUE(room->Create());
        return room;
    }
    static void Place(CPanelVirtualSpeaker& room, const float* angles = kAngles)
    {
        for (int i = 0; i < 8; ++i)
            room.SetSpeakerPosition(i, angles[i], kDistances[i]);
    }
    // The usual scene: a 300 x 260 dialog (dialog), a room at kRoomPlace
    // talking to listener, its speakers at kAngles and kDistances.
    CPanelVirtualSpeaker* MakeRoom(CSpeakerListener& listener)
    {
        // The listener is a local of the test, while the dialog can last until TearDown. A test
        // that starts the rotation thread therefore stops it before its listener goes out of
        // scope. Placing the speakers with the listener already set is not reported to it, so the
        // counts start at zero.
        dialog = MakeDialog(300, 260);
        CPanelVirtualSpeaker* room = AddRoom(dialog.get(), kRoomPlace);
        room->SetListener(&listener);
        Place(*room);
        return room;
    }
    // Press at a point of the room, move to another, let go there.
    void Drag(POINT from, POINT to)
    {
        // Moves the clock on by a second between drags. Both points are in the room's coordinates
        // and are turned into the dialog's by At, which assumes the room is at kRoomPlace.
        AdvanceAndPump(1000);  // no double click
        Press(*dialog, At(from).x, At(from).y);
        MoveIn(*dialog, to);
        Up();
    }
    // A point of the room panel at kRoomPlace, in the dialog.
    static POINT At(POINT inRoom) { return POINT{inRoom.x + kRoomPlace.left, inRoom.y + kRoomPlace.top}; }
    void MoveIn(CxSkinDialog& d, POINT inRoom) { MoveTo(d, At(inRoom).x, At(inRoom).y); }
    // The left button up where the pointer is.
    static void Up()
    {
        kx::win32::InputMouseButton(kx::win32::MouseButton::Left, false);
        PumpUi();
    }
    static CSpeakerListener::Call LastChange(const CSpeakerListener& listener)
    {
        const auto calls = listener.Calls();
        // Searches from the newest call back, passing over the ticks that follow each change. With
        // no change recorded it returns an empty Call whose what is blank.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == "changed")
                return *it;
        return CSpeakerListener::Call{};
    }
    static std::array<float, 8> Angles(CPanelVirtualSpeaker& room)
    {
        std::array<float, 8> a{};
        // Either result pointer may be null when the caller does not want that value.
        for (int i = 0; i < 8; ++i)
            room.GetSpeakerPosition(i, &a[i], nullptr);
        return a;
    }

    std::u16string speaker, speakerDisabled, head, bar;
    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> dialog;
};

TEST_F(PanelVirtualSpeakerTest, AFreeDragKeepsTheSpeakerOnTheRingAndReportsEachMove)
{
    dialog = MakeDialog(300, 260);
    // With no listener set on the room, the report arrives at the dialog's handler, which writes
    // to log.
    dialog->SetHandler(new CRecordingHandler(&log));
    CPanelVirtualSpeaker* room = AddRoom(dialog.get(), kRoomPlace);
    Place(*room);
    const POINT start = room->GetIcon(2)->GetCenter();
    const POINT top = room->PolarToPoint(0, 1);
    ASSERT_TRUE(start.x == top.x && start.y == top.y);
    // The button stays down until the Up() at the end, so every move below belongs to this one
    // drag, including those after the listener is set.
    Press(*dialog, At(start).x, At(start).y);
    MoveIn(*dialog, POINT{120, 40});
    EXPECT_EQ(log, (std::vector<std::string>{"speaker 2 moved"})) << "the handler above is the listener";

    CSpeakerListener listener;
    room->SetListener(&listener);
    // The centre is (100, 100) and the radius 70. (100, 92) is 8 / 70 = 0.11 out and is raised to
    // 0.38; (100, 15) is 85 / 70 = 1.21 out and is lowered to 1. (150, 100) lies at 0.71 and is
    // kept. At (100, 5) the 20-pixel icon would stick out over the top.
    const struct {
        POINT to;
        bool moves;
        float distance;  // 0: where the pointer is
    } moves[] = {
        {{100, 92}, true, 0.38f},   // near the centre: out to the inner edge
        {{100, 15}, true, 1.0f},    // outside the circle: onto it
        {{100, 5}, false, 0},       // the icon would leave the panel: ignored
        {{150, 100}, true, 0},      // inside the ring: where the pointer is
    };
    for (const auto& m : moves) {
        const size_t before = listener.Count("moved");
        const POINT was = room->GetIcon(2)->GetCenter();
        MoveIn(*dialog, m.to);
        ASSERT_EQ(listener.Count("moved"), before + (m.moves ? 1 : 0)) << m.to.x << ", " << m.to.y;
        // A refused move is silent: no report, and the icon stays where the previous move put it.
        if (!m.moves) {
            EXPECT_EQ(room->GetIcon(2)->GetCenter().x, was.x);
            EXPECT_EQ(room->GetIcon(2)->GetCenter().y, was.y);
            continue;
        }
        const auto call = listener.Calls().back();
        EXPECT_EQ(call.index, 2);
        EXPECT_EQ(call.redraw, 1);
        // The pointer's direction from the centre (100, 100), clockwise from up.
        const double u = (m.to.x - 100) / 70.0, v = (100 - m.to.y) / 70.0;
        // atan2 counts anticlockwise from the right, so it is taken from a quarter turn. For (150,
        // 100) it is 0 and the angle comes out as 1.570795, straight to the right.
        EXPECT_NEAR(call.angle, 1.570795 - std::atan2(v, u), 1e-5);
        EXPECT_FLOAT_EQ(call.distance, m.distance != 0 ? m.distance : static_cast<float>(std::hypot(u, v)));
        const POINT centre = room->GetIcon(2)->GetCenter();
        // Where the distance was limited the icon sits at the limited polar place, not under the
        // pointer.
        const POINT expected = m.distance != 0 ? room->PolarToPoint(call.angle, call.distance) : m.to;
        EXPECT_EQ(centre.x, expected.x);
        EXPECT_EQ(centre.y, expected.y);
        float angle, distance;
        room->GetSpeakerPosition(2, &angle, &distance);
        // Compared exactly: the getter must hand back the very values the listener was told.
        EXPECT_EQ(angle, call.angle);
        EXPECT_EQ(distance, call.distance);
    }
    Up();
    EXPECT_EQ(listener.Count("changed"), 0u);
}

TEST_F(PanelVirtualSpeakerTest, ARotateDragTurnsEverySpeakerButTheSubwooferAndDraggingItMovesNothing)
{
    CSpeakerListener listener;
    CPanelVirtualSpeaker* room = MakeRoom(listener);
    room->SetMode(CPanelVirtualSpeaker::kModeRotateDrag);
    EXPECT_FALSE(room->IsRotating());
    // Speaker 2 from the top a quarter turn round to the right.
    Drag(POINT{100, 30}, POINT{170, 100});
    // The angles are added to without being brought back into one turn: speaker 0 goes from 2.4 to
    // about 3.97.
    const std::array<float, 8> turned = Angles(*room);
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(turned[i], kAngles[i] + 1.570795f) << i;
    EXPECT_EQ(turned[7], kAngles[7]);
    // The single pointer move gives a single report for all the speakers, with redraw 0 where a
    // free drag passes 1.
    ASSERT_EQ(listener.Count("changed"), 1u);
    EXPECT_EQ(LastChange(listener).angles, turned);
    EXPECT_EQ(LastChange(listener).redraw, 0);
    for (int i = 0; i < 8; ++i) {
        const POINT c = room->GetIcon(i)->GetCenter(), p = room->PolarToPoint(turned[i], kDistances[i]);
        EXPECT_TRUE(c.x == p.x && c.y == p.y) << i;
    }
    EXPECT_EQ(listener.Count("moved"), 0u);

    // The subwoofer is the speaker taken hold of here, and neither its own angle nor the others'
    // may change.
    Drag(room->GetIcon(7)->GetCenter(), POINT{40, 100});
    EXPECT_EQ(Angles(*room), turned);
    EXPECT_EQ(listener.Count("changed"), 1u);
}

TEST_F(PanelVirtualSpeakerTest, AutoRotationStepsAtOnceAndEvery150msOnItsThreadAndReversesOnIt)
{
    CSpeakerListener listener;
    CPanelVirtualSpeaker* room = MakeRoom(listener);
    const uint64_t start = kx::win32::ClockNowMicros();
    room->SetMode(CPanelVirtualSpeaker::kModeClockwise);
    EXPECT_TRUE(room->IsRotating());
    // Lets the new thread take its first step without moving the clock, so that step is timed at
    // 0.
    kx::win32::WaitUntilIdle();
    ASSERT_EQ(listener.Count("changed"), 1u) << "the first step at once";
    const auto calls = listener.Calls();
    // Each step makes two calls, the change and then the tick. The changes are therefore at even
    // places in the list, which the loop over 2 * k further down depends on.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "changed");
    EXPECT_EQ(calls[1].what, "tick");
    const DWORD worker = calls[0].thread;
    EXPECT_NE(worker, ::GetCurrentThreadId());
    EXPECT_EQ(calls[1].thread, worker);
    // Asking also clears the answer, so a second question with no step between them gives FALSE.
    EXPECT_TRUE(room->NeedsFrameRedraw()) << "speaker 0 turned 0.035";
    EXPECT_FALSE(room->NeedsFrameRedraw()) << "and not since";

    // One millisecond short of the second step.
    kx::win32::AdvanceClock(149);
    EXPECT_EQ(listener.Count("changed"), 1u);
    // Brings the total to 600 ms. Steps fall at 0, 150, 300, 450 and 600, five in all, each
    // turning by 0.035.
    kx::win32::AdvanceClock(1 + 3 * 150);
    EXPECT_EQ(listener.Count("changed"), 5u);
    const std::array<float, 8> after = Angles(*room);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(after[i], kAngles[i] + 5 * 0.035f, 1e-5) << i;
    EXPECT_EQ(after[7], kAngles[7]) << "the subwoofer stays";
    EXPECT_EQ(LastChange(listener).angles, after);
    for (size_t k = 0; k < 5; ++k) {
        const auto changed = listener.Calls()[2 * k];
        // The clock is in microseconds, and the times are compared exactly since they are
        // simulated: the steps do not drift.
        EXPECT_EQ(changed.returned - start, k * 150000) << k;
        EXPECT_EQ(changed.thread, worker);
    }

    room->SetMode(CPanelVirtualSpeaker::kModeCounterClockwise);
    kx::win32::AdvanceClock(150);
    EXPECT_EQ(listener.Count("changed"), 6u);
    // Five steps forward and one back leave four.
    EXPECT_NEAR(Angles(*room)[0], kAngles[0] + 4 * 0.035f, 1e-5) << "turning back";
    EXPECT_EQ(listener.Calls().back().thread, worker) << "on the same thread";

    room->SetMode(CPanelVirtualSpeaker::kModeFree);
    EXPECT_FALSE(room->IsRotating());
    // Steps were made since the last question, yet once the rotation has stopped no redraw is
    // asked for.
    EXPECT_FALSE(room->NeedsFrameRedraw());
    const size_t stopped = listener.Calls().size();
    kx::win32::AdvanceClock(1000);
    EXPECT_EQ(listener.Calls().size(), stopped);
}

TEST_F(PanelVirtualSpeakerTest, AStopReturnsAfterTheListenerCallInProgressAndNoCallFollows)
{
    // Three ways to end the rotation: to free mode, to rotate drags, and by taking the room's
    // children away. Each has to wait for the thread.
    const struct {
        const char* what;
        std::function<void(CPanelVirtualSpeaker&)> stop;
    } stops[] = {
        {"SetMode(0)", [](CPanelVirtualSpeaker& r) { r.SetMode(CPanelVirtualSpeaker::kModeFree); }},
        {"SetMode(3)", [](CPanelVirtualSpeaker& r) { r.SetMode(CPanelVirtualSpeaker::kModeRotateDrag); }},
        {"DestroyChildren", [](CPanelVirtualSpeaker& r) { r.DestroyChildren(); }},
    };
    for (const auto& s : stops) {
        CSpeakerListener listener;
        // Set before the rotation starts, so that the very first step blocks.
        listener.blockMs = 300;
        CPanelVirtualSpeaker* room = MakeRoom(listener);
        room->SetMode(CPanelVirtualSpeaker::kModeClockwise);
        kx::win32::WaitUntilIdle();  // the thread sits in the listener's 300 ms
        ASSERT_EQ(listener.Calls().size(), 0u);
        const uint64_t asked = kx::win32::ClockNowMicros();
        s.stop(*room);
        const uint64_t returned = kx::win32::ClockNowMicros();
        // The stop is asked for at the start of the 300 ms and nothing else moves the clock, so
        // the whole wait falls inside the stop.
        EXPECT_EQ(returned - asked, 300000u) << s.what;
        EXPECT_FALSE(room->IsRotating()) << s.what;
        const auto calls = listener.Calls();
        // The step under way is finished, tick included, before the stop returns; the check below
        // holds both calls to that time.
        ASSERT_EQ(calls.size(), 2u) << s.what << ": the blocked call and its step's tick";
        for (const auto& c : calls)
            EXPECT_LE(c.returned, returned) << s.what;
        // Long enough for six more steps if the thread were still running.
        kx::win32::AdvanceClock(1000);
        EXPECT_EQ(listener.Calls().size(), 2u) << s.what;
    }
}

TEST_F(PanelVirtualSpeakerTest, IndicesOutside0To7AreRefusedAndADistanceAboveOneIsNotClamped)
{
    CSpeakerListener listener;
    CPanelVirtualSpeaker* room = MakeRoom(listener);
    const std::array<float, 8> angles = Angles(*room);
    // The first index past the end, one below zero, and two far out. The angles and distances read
    // back afterwards show that no neighbouring entry was written.
    for (const int bad : {8, -1, 100, 0x7FFFFFFF}) {
        room->SetSpeakerPosition(bad, 0.5f, 0.5f);
        room->SetSpeakerDistance(bad, 0.5f);
        EXPECT_FALSE(room->GetSpeakerPosition(bad, nullptr, nullptr)) << bad;
    }
    EXPECT_EQ(Angles(*room), angles);
    for (int i = 0; i < 8; ++i) {
        float distance;
        room->GetSpeakerPosition(i, nullptr, &distance);
        EXPECT_EQ(distance, kDistances[i]);
    }
    EXPECT_FALSE(room->SetSpeakerImage(8, speaker));
    EXPECT_FALSE(room->SetSpeakerImage2(-1, speaker));
    EXPECT_FALSE(room->SetSpeakerToolTip(101, u"?"));
    // The listener's icon takes a tooltip through the same setter that refuses 101.
    EXPECT_TRUE(room->SetSpeakerToolTip(CPanelVirtualSpeaker::kListenerIcon, u"You"));

    room->SetSpeakerPosition(3, 0.5f, 1.5f);
    const POINT outside = room->GetIcon(3)->GetCenter();
    // 1.5 * 70 = 105 pixels from the centre; the margin allows for icon centres being whole
    // pixels.
    EXPECT_NEAR(std::hypot(outside.x - 100, outside.y - 100), 1.5 * 70, 1.5) << "beyond the circle's 70";
    // Changes the distance alone; the angle of 0.5 set before must survive.
    room->SetSpeakerDistance(3, 0.5f);
    float angle;
    room->GetSpeakerPosition(3, &angle, nullptr);
    EXPECT_EQ(angle, 0.5f);
    const POINT nearer = room->GetIcon(3)->GetCenter(), expected = room->PolarToPoint(0.5f, 0.5f);
    EXPECT_TRUE(nearer.x == expected.x && nearer.y == expected.y);
}

// 50 or 60 pixels leave no circle (its width is the size less 60): free
// drags are ignored, rotate drags and placing still work, nothing overflows.
TEST_F(PanelVirtualSpeakerTest, APanelTooSmallForItsCircleIgnoresFreeDrags)
{
    for (const int size : {50, 60}) {
        dialog = MakeDialog(300, 260);
        const RECT small{50, 30, 50 + size, 30 + size};
        CPanelVirtualSpeaker* room = AddRoom(dialog.get(), small);
        CSpeakerListener listener;
        room->SetListener(&listener);
        // A place far beyond any pixel coordinate, tried first; the next line brings the speaker
        // back to an ordinary one.
        room->SetSpeakerPosition(0, 1e30f, 1e30f);
        room->SetSpeakerPosition(0, 0, 1);
        const POINT icon = room->GetIcon(0)->GetCenter();
        // Does the work of Drag, which would add kRoomPlace's corner and not that of this small
        // room. The press is always at the icon's first centre, and this holds because the free
        // drags leave it there.
        auto drag = [&](std::initializer_list<POINT> path) {
            AdvanceAndPump(1000);
            Press(*dialog, small.left + icon.x, small.top + icon.y);
            for (const POINT& p : path)
                MoveTo(*dialog, small.left + p.x, small.top + p.y);
            Up();
        };
        drag({{25, 25}, {26, 31}, {40, 40}, {10, 10}});
        EXPECT_EQ(listener.Calls().size(), 0u) << size;
        room->SetMode(CPanelVirtualSpeaker::kModeRotateDrag);
        drag({{25, 25}, {26, 31}, {40, 40}});
        // Rotate drags use the pointer's direction and not the circle's size, so each of the three
        // moves is reported.
        EXPECT_EQ(listener.Count("changed"), 3u) << size;
        // Ends the room while its listener, declared in the loop body, still exists.
        dialog.reset();
    }
}

TEST_F(PanelVirtualSpeakerTest, SpeakerIconsCarryTheirOwnTooltips)
{
    dialog = MakeDialog(300, 260);
    CPanelVirtualSpeaker* room = AddRoom(dialog.get(), kRoomPlace, [](CPanelVirtualSpeaker& r) {
        r.SetSpeakerToolTip(2, u"Left back");
        r.SetSpeakerToolTip(CPanelVirtualSpeaker::kListenerIcon, u"You");
    });
    Place(*room);
    dialog->Redraw(TRUE);
    CxSkinToolTip* tip = dialog->GetToolTip();
    EXPECT_TRUE(tip->HasTool(room->GetIcon(2), 0));
    EXPECT_TRUE(tip->HasTool(room->GetIcon(CPanelVirtualSpeaker::kListenerIcon), 0));
    EXPECT_FALSE(tip->HasTool(room->GetIcon(0), 0)) << "no text, no tool";
    // Goes to an empty corner first and waits there, so a tip left from the previous point cannot
    // be mistaken for the new one. The answer is empty when no tip is showing.
    auto shownText = [&](POINT inRoom) {
        MoveIn(*dialog, POINT{5, 5});
        AdvanceAndPump(600);
        MoveIn(*dialog, inRoom);
        AdvanceAndPump(600);
        return tip->IsWindowVisible() && tip->GetCurrentTool() != nullptr ? tip->GetCurrentTool()->text : u"";
    };
    EXPECT_EQ(shownText(POINT{100, 100}), u"You");
    EXPECT_EQ(shownText(POINT{100, 30}), u"Left back");
    // The text is replaced while the icon already has its tool, and then the icon is moved: a
    // quarter turn at distance 1 is (170, 100).
    room->SetSpeakerToolTip(2, u"Back left");
    room->SetSpeakerPosition(2, 1.570795f, 1.0f);
    EXPECT_EQ(shownText(POINT{170, 100}), u"Back left") << "at its new place, with its new text";
}

TEST_F(PanelVirtualSpeakerTest, AMinuteOfRotationUnderPaintsAndDragsLeavesTheThreadsConsistent)
{
    CSpeakerListener listener;
    CPanelVirtualSpeaker* room = MakeRoom(listener);
    for (int i = 0; i < 8; ++i)
        room->SetSpeakerToolTip(i, u"Speaker");
    room->SetMode(CPanelVirtualSpeaker::kModeClockwise);
    std::vector<CLayerWnd*> frameRedraws;
    for (int step = 0; step < 400; ++step) {
        // Both wake at the same moment of the desktop's clock, so the step
        // and this thread's paints and drags run at once.
        ::Sleep(150);
        const POINT c = room->GetIcon(step % 8)->GetCenter();
        // Presses at steps 0, 10, 20 and so on, and releases five steps later, so half of the
        // moves are made with the button down.
        if (step % 10 == 0)
            Press(*dialog, At(c).x, At(c).y);
        MoveIn(*dialog, POINT{c.x + 3, c.y - 2});
        if (step % 10 == 5)
            Release(*dialog, At(c).x, At(c).y);
        room->Refresh();
        frameRedraws.clear();
        // Collects the elements that ask for a redraw with the frame and paints them here, so this
        // thread reads the angles while the other is changing them.
        dialog->CollectFrameRedrawElements(frameRedraws);
        for (CLayerWnd* e : frameRedraws)
            e->Redraw(FALSE);
        // Turns the direction round after each 100 steps without passing through a stop.
        if (step % 100 == 99)
            room->SetMode(room->GetMode() == CPanelVirtualSpeaker::kModeClockwise
                              ? CPanelVirtualSpeaker::kModeCounterClockwise
                              : CPanelVirtualSpeaker::kModeClockwise);
    }
    room->SetMode(CPanelVirtualSpeaker::kModeFree);
    // The last step and the stop fall on the same moment.
    const size_t steps = listener.Count("changed");
    // 400 sleeps of 150 ms make a minute: one step at 0, 399 between, and one at the very end that
    // may or may not get in before the stop.
    EXPECT_TRUE(steps == 400 || steps == 401) << steps << ": a step at the start and every 150 ms";
    EXPECT_EQ(listener.Count("moved"), 0u) << "drags move nothing while it turns";
    // Every step turned all seven together, whichever way it went.
    const std::array<float, 8> end = Angles(*room);
    // Compares the turns, not the angles. The margin takes up the rounding of some 400 float
    // additions.
    for (int i = 1; i < 7; ++i)
        EXPECT_NEAR(end[i] - kAngles[i], end[0] - kAngles[0], 1e-4) << i;
    EXPECT_EQ(end[7], kAngles[7]);
    // What was last reported is what the room holds, so no step went unreported.
    EXPECT_EQ(LastChange(listener).angles, end);
}

TEST_F(PanelVirtualSpeakerTest, EachSpeakerIsDrawnTurnedByItsOwnAngle)
{
    dialog = MakeDialog(220, 220);
    const RECT place{10, 10, 210, 210};
    CPanelVirtualSpeaker* room = AddRoom(dialog.get(), place);
    // The usual places, the subwoofer inside at the back, clear of the others.
    const float angles[8] = {0.0f, -0.7853975f, -2.3561926f, -1.570795f, 0.7853975f, 2.3561926f, 1.570795f, 3.14159f};
    // At 0.85 the seven lie about 60 pixels from the centre, and the subwoofer at 0.4 only 28
    // below it.
    for (int i = 0; i < 8; ++i)
        room->SetSpeakerPosition(i, angles[i], i < 7 ? 0.85f : 0.4f);
    dialog->Redraw(TRUE);
    const kx::drawtest::Picture shown = PresentedPicture(dialog->GetSafeHwnd());
    for (int i = 0; i < 8; ++i) {
        // The arrow's ink lies towards its wide base: its tip points the other way.
        const POINT c = room->GetIcon(i)->GetCenter();
        const int cx = c.x + place.left, cy = c.y + place.top;
        double sx = 0, sy = 0, n = 0;
        // The half diagonal of a 20 x 20 icon is about 14.1, so this square takes in the arrow at
        // any angle.
        for (int y = cy - 14; y <= cy + 14; ++y) {
            for (int x = cx - 14; x <= cx + 14; ++x) {
                const uint32_t p = shown.At(x, y);
                // Picks out the arrow's yellow (240, 208, 32). The icon's blue and the ring fail
                // on red, and the pale head fails on blue.
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 170 && (p & 0xFF) < 100)
                    sx += x + 0.5 - cx, sy += y + 0.5 - cy, ++n;  // pixel centres
            }
        }
        // Too few pixels would make the average below meaningless.
        ASSERT_GT(n, 10) << i;
        // The average offset points to the base, so both signs are turned to get the tip. Upright,
        // the ink lies below the centre: sx is 0, sy is positive and the result is 0.
        const double turned = std::atan2(-sx / n, sy / n);  // 0 up, clockwise
        // Brings the difference into half a turn either way. The subwoofer's 3.14159 may be
        // measured as about -3.14, which is the same direction and must count as close to 0.
        const double off = std::remainder(turned - angles[i], 2 * 3.14159265358979);
        EXPECT_LT(std::fabs(off), 0.15) << "speaker " << i << " drawn at " << turned << ", its angle " << angles[i];
    }
}

TEST_F(PanelVirtualSpeakerTest, TurnedSpeakersKeepFacingTheListenerAndADisabledPanelGreys)
{
    dialog = MakeDialog(460, 220);
    CPanelVirtualSpeaker* rooms[2] = {AddRoom(dialog.get(), RECT{10, 10, 210, 210}),
                                      AddRoom(dialog.get(), RECT{250, 10, 450, 210})};
    const float upright[8] = {0.0f, -0.7853975f, -2.3561926f, -1.570795f, 0.7853975f, 2.3561926f, 1.570795f, 0.2617992f};
    // Speaker 7 gets no extra turn, as in a rotation, which leaves the subwoofer where it is.
    for (CPanelVirtualSpeaker* room : rooms)
        for (int i = 0; i < 8; ++i)
            room->SetSpeakerPosition(i, upright[i] + (i < 7 ? 0.6f : 0.0f), 0.85f);
    // Set before the redraw, so one picture holds the enabled and the disabled room side by side
    // with the same angles.
    rooms[1]->SetEnabled(FALSE, FALSE);
    dialog->Redraw(TRUE);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(dialog->GetSafeHwnd()), "skin_room_panel_turned", 8, 40));
}

}  // namespace
