// The speaker shifter page: conversions, drags at the ring's limits, level
// steps at their limits, rotation modes and their stored flags, the master
// and copy switches with their rivals, start-up defaults on a device other
// than the current one, the poll while the panel turns, and a minute of
// rotation on a hidden page while another endpoint is current.
#include "support/PageTestSupport.h"

#include "app/DefaultWriterTable.h"
#include "base/wstring.h"
#include "pages/VirtualHandlers.h"
#include "skin/PanelVirtualSpeaker.h"
#include "skin/SkinButton.h"
#include "skin/SkinCheckbox.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"
#include "support/golden.h"
#include "win32/sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kx::pagetest;

namespace {

constexpr const char16_t* kShifterAndCopy = u"129,0,0,0,0,0,0,0";  // Virtual 0x1, ZevudedeDav 0x80
// E_INVALIDARG as a negative int, so it cannot be mistaken for the 0 that means success.
constexpr int kInvalidArgument = static_cast<int>(0x80070057);

// The library's two computed properties: level = round(4 - 17 ln(n/19) / ln(50/19)) dB and its inverse.
int AnswerLevel(WCHAR* value, const BYTE* extra, bool toDistance)
{
    // The caller passes two LONGs in extra: the first must be 28, the second is the distance or
    // the level to convert.
    LONG record[2] = {0, 0};
    if (extra == nullptr)
        return kInvalidArgument;
    // Copied rather than cast, because a BYTE pointer need not be aligned for a LONG.
    std::memcpy(record, extra, sizeof(record));
    if (record[0] != 28)
        return kInvalidArgument;
    const double span = std::log(50.0 / 19.0);
    long answer;
    if (toDistance) {
        // Level -4 gives 19 * exp(8 * 0.9676 / 17) = 29.96, so 30, and level -3 gives 28.3, so 28.
        // Levels beyond 4 or -13 are held at 19 or 50.
        answer = std::clamp(std::lround(19.0 * std::exp((4.0 - record[1]) * span / 17.0)), 19L, 50L);
    } else {
        // In this direction a value off the ring is an error instead of being clamped, which also
        // keeps zero and negative distances away from the logarithm.
        if (record[1] < 19 || record[1] > 50)
            return kInvalidArgument;
        // Distance 19 gives 4, 50 gives -13 and 30 gives -4.03, rounded to -4.
        answer = std::lround(4.0 - 17.0 * std::log(record[1] / 19.0) / span);
    }
    const std::u16string text = kx::Utf8ToWide(std::to_string(answer));
    // The longest answer is "-13", so the caller's buffer needs room for three characters and the
    // terminating zero.
    std::copy(text.begin(), text.end(), value);
    value[text.size()] = 0;
    return 0;
}

// Here the handler is a member of the fixture, not an object owned by the root panel, and the room
// panel calls it back as its listener. A rotation therefore has to be stopped before the fixture
// goes away.
class ShifterPage : public PageTest {
protected:
    // A test that took the page's panel out of the dialog puts it back here, before the base class
    // tears the dialog down, so the panel is handled with the rest of the tree.
    void TearDown() override
    {
        if (m_bDetached)
            mainDialog->GetRoot()->AddChild(root);
        PageTest::TearDown();
    }

    // Installs both computed properties as read-only: a set is refused, and a get goes through
    // AnswerLevel in one direction or the other. Tests that want failing queries leave this out.
    void AnswerQueries()
    {
        config.SetProperty(u"GetSpeakerShiftVolumeLevel", [](const DeviceKey&, WCHAR* value, BYTE* extra, bool set) {
            return set ? kInvalidArgument : AnswerLevel(value, extra, false);
        });
        config.SetProperty(u"GetSpeakerShiftDistanceByDB", [](const DeviceKey&, WCHAR* value, BYTE* extra, bool set) {
            return set ? kInvalidArgument : AnswerLevel(value, extra, true);
        });
    }

    // The speaker endpoint current, a headphone endpoint beside it, the
    // page's elements under a panel of the main dialog, the page refreshed.
    void Open(std::vector<std::pair<const char16_t*, const char16_t*>> values, bool queries = true,
              bool pictures = false)
    {
        // The headphone is merely added. The call to Device after it makes the speaker the current
        // endpoint, which is the one the tests reach through m_device.
        headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\vid_3a11&pid_0001\\s1", kShifterAndCopy);
        Device(kEndpointSpeaker, values, kShifterAndCopy);
        if (queries)
            AnswerQueries();
        root = Add<CxSkinPanel>(mainDialog.get(), u"SpeakerVirtual", {0, 0, 400, 300});
        enable = Add<CxSkinCheckbox>(root, u"BtnEnableSpeakerVirtual", {300, 0, 320, 20});
        copy = Add<CxSkinCheckbox>(root, u"ChannelCopy", {300, 30, 320, 50});
        caption = Add<CxSkinStatic>(root, u"ChannelCopyTB", {330, 30, 390, 50});
        // One line per channel to the right of the room.
        LONG top = 10;
        for (const SpeakerLayoutRow& row : SpeakerLayoutPageNames) {
            // The bar runs from -13 to 4 dB, the levels of the farthest distance 50 and the
            // nearest distance 19.
            bars.push_back(Slider(row.levelBar, 4, -13, root));
            const RECT place{210, top, 310, top + 16};
            bars.back()->SetRect(&place, FALSE);
            texts.push_back(Add<CxSkinStatic>(root, row.levelText, {320, top, 360, top + 16}));
            top += 24;
        }
        room = pictures ? PicturedRoom() : Add<CPanelVirtualSpeaker>(root, u"PanelVSRoom", {0, 0, 200, 200});
        // Listener and window are both in place before Refresh, which fills the room and the rows
        // from the stored values.
        room->SetListener(&page);
        page.SetWindow(root);
        page.Refresh();
        // The opening refresh may write and report; what it left is dropped so the tests count
        // from zero.
        TakeWrites();
        TakeReports();
    }

    // The room panel with a floor ring, a head and speakers that show
    // which way they face (a light nose on a dark disc).
    CPanelVirtualSpeaker* PicturedRoom()
    {
        const std::u16string speaker = u"C:\\skin\\speaker.png", head = u"C:\\skin\\head.png",
                             floor = u"C:\\skin\\floor.png";
        // Coordinates are doubled so that the centre of an even-sized picture, 9.5 for 20 pixels,
        // stays a whole number. The radius is (size - 2) / 2, here 9 pixels, and points outside
        // are fully transparent. The size is captured by value because the inner lambda outlives
        // this call.
        auto disc = [](int size, uint32_t colour) {
            return [=](int x, int y) {
                const int dx = 2 * x - (size - 1), dy = 2 * y - (size - 1);
                return dx * dx + dy * dy <= (size - 2) * (size - 2) ? colour : 0u;
            };
        };
        EXPECT_TRUE(kx::drawtest::WritePngPicture(speaker, 20, 20, [&](int x, int y) {
            // The nose covers columns 7 to 12 of the top seven rows, which is symmetrical about
            // the centre 9.5, so a wrongly turned speaker shows in the picture.
            return y < 7 && x >= 7 && x <= 12 ? 0xFFF0E040u : disc(20, 0xFF304080u)(x, y);
        }));
        EXPECT_TRUE(kx::drawtest::WritePngPicture(head, 24, 24, disc(24, 0xFFE0D0C0u)));
        EXPECT_TRUE(kx::drawtest::WritePngPicture(floor, 180, 180, [](int x, int y) {
            const double r = std::hypot(x - 89.5, y - 89.5);
            return r >= 56 && r <= 76 ? 0xFF3A7050u : 0xFF202428u;
        }));
        // Built by hand instead of with Add, because the skin and the speaker pictures are set
        // before Create is called.
        auto* panel = new CPanelVirtualSpeaker;
        panel->SetName(u"PanelVSRoom");
        panel->SetLeft(0);
        panel->SetTop(0);
        panel->SetWidth(200);
        panel->SetHeight(200);
        panel->SetBarNormalSkin(floor);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(panel->SetSpeakerImage(i, speaker));
        EXPECT_TRUE(panel->SetSpeakerImage(CPanelVirtualSpeaker::kListenerIcon, head));
        panel->SetParent(root);
        EXPECT_TRUE(panel->Create());
        return panel;
    }

    // The stored distance of every channel.
    std::vector<std::pair<const char16_t*, const char16_t*>> AllAt(const char16_t* distance, const char16_t* on = u"1")
    {
        // Gives no angles, just the switch, two channels and one distance for the eight channels.
        // Callers may append further values to the list.
        std::vector<std::pair<const char16_t*, const char16_t*>> values{{u"Enable_SS_LFX", on},
                                                                        {u"DevChannelNumControl", u"2"}};
        for (const SpeakerShiftKeys& channel : kSpeakerShiftChannels)
            values.push_back({channel.distanceKey, distance});
        return values;
    }

    std::string Shown(size_t row) { return Narrow(texts[row]->GetText()); }

    CSpeakerVirtualHandler page;
    LONG headphone = 0;
    CxSkinPanel* root = nullptr;
    CxSkinCheckbox* enable = nullptr;
    CxSkinCheckbox* copy = nullptr;
    CxSkinStatic* caption = nullptr;
    // bars and texts are filled in the order of SpeakerLayoutPageNames. The tests use the same
    // index for a row, for the room's speaker and for OnSpeakerMoved: 1 is LF, 5 is RB.
    std::vector<CxSkinSlider*> bars;
    std::vector<CxSkinStatic*> texts;
    CPanelVirtualSpeaker* room = nullptr;
    // Set while root is out of the dialog's tree; TearDown reads it.
    bool m_bDetached = false;
};

TEST(ShifterConversions, AnglesWrapIntoMinus180To179AndDistancesStayOnTheRing)
{
    // The results agree with radians times 57.3, cut towards zero and then wrapped. 3.325 gives
    // 190.5, cut to 190, so -170. 0.7853975 gives 45.003, so 45, where the exact factor would give
    // 44.99996 and a cut to 44. Half a turn in either direction becomes -180, never 180.
    const struct {
        float radians;
        LONG degrees;
    } angles[] = {
        {190 * 0.0175f, -170}, {-190 * 0.0175f, 170}, {3.14159265f, -180}, {-3.14159265f, -180},
        {0.0f, 0},             {-0.7853975f, -45},    {2.3561926f, 135},   {0.2617992f, 15},
        {14.0f, 82},  // 802.2 degrees: two turns and 82
    };
    for (const auto& a : angles)
        EXPECT_EQ(VirtualDegreesFromRadians(a.radians), a.degrees) << a.radians;
    const struct {
        float radii;
        LONG stored;
    } distances[] = {{0.38f, 19}, {1.0f, 50}, {0.1f, 19}, {0.599f, 29}};
    // The stored distance is the radius times 50, cut and held within 19..50: 0.599 gives 29.95
    // and so 29, while 0.1 gives 5 and is raised to 19.
    for (const auto& d : distances)
        EXPECT_EQ(VirtualStoredDistance(d.radii), d.stored) << d.radii;
}

TEST_F(ShifterPage, DragsAtTheRingsLimitsWrite19And50AndShowTheirLevels)
{
    Open(AllAt(u"30"));
    EXPECT_EQ(Shown(1), "-4");
    // One drag writes the angle first and the distance second, but just the distance is reported.
    // The number in the report is not the stored value: 19 is written and 0 reported.
    EXPECT_EQ(page.OnSpeakerMoved(1, -0.7853975f, 0.38f, 1), 1);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"SS_LF_ANGLE -45", "SS_LF_DIST 19"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"SS_LF_DIST 0"}));
    EXPECT_EQ(Shown(1), "4");
    EXPECT_EQ(bars[1]->GetPos(), 4.0f);
    // 190 degrees wraps to -170, and the outer edge 1.0 is distance 50, which shows as -13 dB.
    page.OnSpeakerMoved(1, 190 * 0.0175f, 1.0f, 1);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"SS_LF_ANGLE -170", "SS_LF_DIST 50"}));
    EXPECT_EQ(Shown(1), "-13");
    // Speakers count from 0 to 7. Index 8 returns 0 before anything is written.
    EXPECT_EQ(page.OnSpeakerMoved(8, 0, 0.5f, 1), 0) << "no ninth speaker";
    EXPECT_TRUE(TakeWrites().empty());
}

TEST_F(ShifterPage, LevelStepsStopAtTheirLimitsAndAFailedQueryWritesNothing)
{
    // 19 is 4 dB: nothing moves up; 30 (-4 dB) moves to -3 dB (28).
    Open(AllAt(u"19"));
    page.OnClick(u"BtnAdddB");
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_TRUE(TakeReports().empty());
    // The value is changed on the device without telling the page, so the click has to start from
    // the device's distance. The other seven channels still stand at 4 dB, which is why a single
    // write follows.
    config.SetValue(m_device, u"SS_RB_DIST", u"30");
    page.OnClick(u"BtnAdddB");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"SS_RB_DIST 28"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"SS_RB_DIST 0"}));
    EXPECT_EQ(Shown(5), "-3");
    float distance = 0;
    room->GetSpeakerPosition(5, nullptr, &distance);
    // The room is moved along with the stored value: 28 * 0.02 is a radius of 0.56.
    EXPECT_FLOAT_EQ(distance, 28 * 0.02f);

    page.OnClick(u"BtnSubdB");
    // RB goes from -3 to -4 dB and the other seven from 4 to 3. None is at the lower limit of -13,
    // so eight writes are expected.
    EXPECT_EQ(TakeWrites().size(), 8u) << "every channel down one dB";
    // The level can still be read; just the way back from level to distance fails. The step must
    // then be dropped, since storing the unanswered distance would put a 0 on the device, below
    // the ring's minimum of 19.
    config.SetResult(u"GetSpeakerShiftDistanceByDB", kInvalidArgument);
    page.OnClick(u"BtnSubdB");
    EXPECT_TRUE(TakeWrites().empty()) << "no distance 0 after a failed query";
}

TEST_F(ShifterPage, ResetEndsInManualWithTheDefaultLayoutAtMinus4dB)
{
    Open(AllAt(u"19"), false);
    // An angle differing from the default, so that the layout written by Reset replaces something.
    config.SetValue(m_device, u"SS_C_ANGLE", u"77");
    page.OnClick(u"Reset");
    const std::vector<std::string> writes = TakeWrites();
    std::vector<std::string> expected;
    for (const SpeakerShiftKeys& channel : kSpeakerShiftChannels) {
        expected.push_back(Narrow(channel.angleKey) + " " + std::to_string(channel.defaultAngle));
        expected.push_back(Narrow(channel.distanceKey) + " 30");  // the query fails: -4 dB's distance
    }
    // The comparison also fixes the order: channel by channel as in kSpeakerShiftChannels, the
    // angle before its distance.
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(Shown(0), "-4");
    EXPECT_EQ(ReadInteger(*driver, u"__Manual"), 1);
    EXPECT_EQ(room->GetRotationMode(), 0);
    float angle = 0;
    room->GetSpeakerPosition(3, &angle, nullptr);
    // The room turns degrees into radians with 0.0175, so -90 is -1.575 and not -pi/2. The exact
    // value would fail this comparison.
    EXPECT_FLOAT_EQ(angle, -90 * 0.0175f);
}

TEST_F(ShifterPage, ChoosingTheRunningRotationAgainStopsItAndStoresManual)
{
    Open(AllAt(u"30"));
    // The modes seen in these tests are 0 for manual, 1 for clockwise, 2 for counter-clockwise and
    // 3 for __WiseArround. A click stores the matching flag through the device access.
    page.OnClick(u"Clockwise");
    EXPECT_EQ(room->GetRotationMode(), 1);
    EXPECT_EQ(ReadInteger(*driver, u"__Clockwise"), 1);
    page.OnClick(u"Clockwise");
    EXPECT_EQ(room->GetRotationMode(), 0);
    EXPECT_FALSE(room->IsRotating());
    const std::pair<const char16_t*, int> flags[] = {
        {u"__Clockwise", 0}, {u"__CounterClockwise", 0}, {u"__WiseArround", 0}, {u"__Manual", 1}};
    // The four flags exclude one another: stopping clears the rotation's flag and sets __Manual.
    for (auto [flag, value] : flags)
        EXPECT_EQ(ReadInteger(*driver, flag), value) << Narrow(flag);

    // A stored rotation resumes at the next refresh with the effect on; a
    // deactivation stops it and leaves the flags.
    page.OnClick(u"CounterClockwise");
    // Deactivate stops the panel but keeps __CounterClockwise at 1. That kept flag is what lets
    // the Refresh below start mode 2 again.
    page.Deactivate();
    EXPECT_EQ(room->GetRotationMode(), 0);
    EXPECT_EQ(ReadInteger(*driver, u"__CounterClockwise"), 1);
    page.Refresh();
    EXPECT_EQ(room->GetRotationMode(), 2);
    // Called with 1, the stop is stored as well: __Manual becomes 1, in contrast to Deactivate.
    page.StopRoomRotation(1);
    EXPECT_EQ(ReadInteger(*driver, u"__Manual"), 1);
}

TEST_F(ShifterPage, WithTheEffectOffOnlyDragAllIsRestoredAndThePageIsGreyed)
{
    // Each flag with the mode expected after a refresh while the effect is off. The two rotations
    // are not resumed; __WiseArround alone gives its mode, 3.
    const std::pair<const char16_t*, int> cases[] = {{u"__Clockwise", 0}, {u"__CounterClockwise", 0},
                                                     {u"__WiseArround", 3}, {u"__Manual", 0}};
    Open(AllAt(u"30", u"0"));
    EXPECT_FALSE(enable->IsSelected());
    EXPECT_FALSE(room->IsEnabled(FALSE));
    EXPECT_FALSE(bars[0]->IsEnabled(FALSE));
    EXPECT_FALSE(page.IsElementEnabled(u"VSS_Logo"));
    // The master switch must stay usable on the greyed page, or the effect could not be turned on
    // from it.
    EXPECT_TRUE(page.IsElementEnabled(u"BtnEnableSpeakerVirtual"));
    for (auto [flag, mode] : cases) {
        // The flags are the device access's own: set them through it.
        const LONG one = 1;
        driver->SetProperty(flag, &one, 0, 0, nullptr, 0, 0);
        page.Refresh();
        EXPECT_EQ(room->GetRotationMode(), mode) << Narrow(flag);
        const LONG zero = 0;
        // Clears the flag again, so the next case starts with just its own flag set.
        driver->SetProperty(flag, &zero, 0, 0, nullptr, 0, 0);
    }
}

TEST_F(ShifterPage, TheMasterSwitchTakesCopyAlongOnlyWhenItReallyWentOff)
{
    Open({{u"Enable_SS_LFX", u"1"}, {u"DevChannelNumControl", u"2"}, {u"Enable_TERVIK_HPSPK_LFX", u"0"},
          {u"Enable_Channel_COPY_LFX", u"1"}, {u"GFSControl", u"0"}});
    // Writes to the switch now fail while reads keep answering 1. ToggleEnable has to notice that
    // the effect is still on and leave channel copy alone.
    RefuseWrites(u"Enable_SS_LFX", u"1");
    EXPECT_EQ(page.ToggleEnable(), 0);
    EXPECT_EQ(Value(u"Enable_Channel_COPY_LFX"), "1") << "the shifter is still on";
    EXPECT_TRUE(enable->IsSelected());
    // Removes the refusing override and puts the plain value back, so the next click can succeed.
    config.SetProperty(u"Enable_SS_LFX", nullptr);
    config.SetValue(m_device, u"Enable_SS_LFX", u"1");
    TakeWrites();
    TakeReports();
    page.OnClick(u"BtnEnableSpeakerVirtual");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_SS_LFX 0", "Enable_Channel_COPY_LFX 0"}));
    // Reports come in the opposite order to the writes: the switch is written first, but channel
    // copy is reported first.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_Channel_COPY_LFX 1", "Enable_SS_LFX 1"}));
    EXPECT_FALSE(enable->IsSelected());
    page.OnClick(u"BtnEnableSpeakerVirtual");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_SS_LFX 1"})) << "switching on changes nothing else";
}

TEST_F(ShifterPage, CopyTurnsTheDecodersOffOnlyAfterItsOwnWriteAndHidesWithoutTheFeature)
{
    Open({{u"Enable_SS_LFX", u"1"}, {u"Enable_Channel_COPY_LFX", u"0"}, {u"Enable_PLIIX_LFX", u"1"},
          {u"Enable_NEOPC_LFX", u"1"}});
    EXPECT_TRUE(copy->IsVisible());
    // If the decoders went off before the copy write had succeeded, a refusal would leave the user
    // with neither. Both must still read 1 after the failed toggle.
    RefuseWrites(u"Enable_Channel_COPY_LFX", u"0");
    EXPECT_EQ(page.ToggleChannelCopy(), 0);
    EXPECT_EQ(Value(u"Enable_PLIIX_LFX"), "1");
    EXPECT_EQ(Value(u"Enable_NEOPC_LFX"), "1");
    EXPECT_FALSE(copy->IsSelected());
    config.SetProperty(u"Enable_Channel_COPY_LFX", nullptr);
    config.SetValue(m_device, u"Enable_Channel_COPY_LFX", u"0");
    page.OnClick(u"ChannelCopy");
    EXPECT_EQ(Value(u"Enable_Channel_COPY_LFX"), "1");
    EXPECT_EQ(Value(u"Enable_PLIIX_LFX"), "0");
    EXPECT_EQ(Value(u"Enable_NEOPC_LFX"), "0");
    // The coupling works one way. A decoder turned on by hand while copy is on survives copy being
    // switched off.
    config.SetValue(m_device, u"Enable_PLIIX_LFX", u"1");
    page.OnClick(u"ChannelCopy");
    EXPECT_EQ(Value(u"Enable_PLIIX_LFX"), "1") << "switching copy off leaves the decoders";
}

TEST_F(ShifterPage, AFreshDeviceOtherThanTheCurrentOneGetsDefaultAnglesAndMinus4dB)
{
    Open(AllAt(u"30"), false);
    // The current device is the speaker; the headphone has no stored switch.
    for (bool answered : {false, true}) {
        if (answered)
            AnswerQueries();
        config.ClearCalls();
        // The speaker is current during this call, so the endpoint number in the recorded writes
        // shows whether the defaults reached the headphone.
        CHeadPhoneVirtualHandler::InitDefaults(kEndpointHeadPhone);
        const std::string prefix = "set " + std::to_string(headphone) + " ";
        // The switch is written as 0 ahead of the angles and distances. Once it can be read, a
        // later InitDefaults changes nothing, as the end of this test shows.
        std::vector<std::string> expected{prefix + "Enable_SS_LFX 0"};
        for (const SpeakerShiftKeys& channel : kSpeakerShiftChannels) {
            expected.push_back(prefix + Narrow(channel.angleKey) + " " + std::to_string(channel.defaultAngle));
            expected.push_back(prefix + Narrow(channel.distanceKey) + " 30");
        }
        EXPECT_EQ(config.Calls("set "), expected) << (answered ? "asked of the headphone" : "the query failed");
        // Makes the headphone look fresh again for the next pass.
        config.RemoveValue(headphone, u"Enable_SS_LFX");
    }
    // Counts the calls of the second pass, as the log was cleared at its start. The distance for
    // -4 dB is asked once and used for the eight channels.
    EXPECT_EQ(config.Calls("get " + std::to_string(headphone) + " GetSpeakerShiftDistanceByDB").size(), 1u);
    config.ClearCalls();
    config.SetValue(headphone, u"Enable_SS_LFX", u"1");
    CHeadPhoneVirtualHandler::InitDefaults(kEndpointHeadPhone);
    EXPECT_TRUE(config.Calls("set ").empty()) << "a readable switch keeps every value";
}

TEST_F(ShifterPage, WhileThePanelTurnsThePollIgnoresAnglesAndTakesDistancesAtOnce)
{
    Open(AllAt(u"30"));
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"SS_RS_ANGLE", u"100");
    // With the room standing still a changed angle counts; this is the contrast to the same kind
    // of change during the rotation below.
    EXPECT_TRUE(page.PollChanged());
    page.Refresh();
    page.OnClick(u"Clockwise");
    // Lets the first step, which is taken at once, finish before the test changes values on the
    // device.
    kx::win32::WaitUntilIdle();
    // The rotation writes angles behind the cache's back: they are not compared.
    config.SetValue(m_device, u"SS_RS_ANGLE", u"101");
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"SS_LFE_DIST", u"40");
    // The poll does more than answer here: it moves the room itself. No Refresh lies between it
    // and the position read below, and 40 * 0.02 is 0.8.
    EXPECT_TRUE(page.PollChanged());
    float distance = 0;
    room->GetSpeakerPosition(7, nullptr, &distance);
    EXPECT_FLOAT_EQ(distance, 0.8f);
    // Ends the rotation before the fixture is torn down.
    page.OnClick(u"Manual");
}

TEST_F(ShifterPage, TheRoomMidRotationAtTheStoredDistances)
{
    auto values = AllAt(u"30");
    // AllAt already lists these two keys with 30, so the test relies on the later entry winning.
    // It puts LF at the inner limit and RB at the outer one.
    values.push_back({u"SS_LF_DIST", u"19"});
    values.push_back({u"SS_RB_DIST", u"50"});
    Open(values, true, true);
    page.OnClick(u"Clockwise");
    ::Sleep(19 * 150 + 75);  // twenty steps of 0.035 rad, the first at once
    // Stops the turning before the angle is read and the picture taken. The steps fall at 0, 150
    // and so on up to 2850 ms and the next would come at 3000, so stopping at 2925 leaves half a
    // step of margin on both sides.
    page.Deactivate();
    float angle = 0;
    room->GetSpeakerPosition(0, &angle, nullptr);
    // Speaker 0 starts at 0, so twenty steps bring it to 0.7 rad.
    EXPECT_NEAR(angle, 20 * 0.035f, 1e-4);
    mainDialog->Redraw(TRUE);
    PumpUi();
    EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::PresentedPicture(mainDialog->GetSafeHwnd()),
                                            "pages_shifter_mid_rotation"));
}

TEST_F(ShifterPage, AMinuteOfRotationOnAHiddenPageWritesItsOwnEndpointAndPostsItsReports)
{
    Open(AllAt(u"30"));
    page.OnClick(u"Clockwise");
    // The main window keeps the page hidden and out of its tree; the headphone is current.
    root->SetVisible(FALSE, FALSE);
    mainDialog->GetRoot()->RemoveChild(root);
    // Set straight after the removal, because the ASSERT below may leave the test early and
    // TearDown must still put the panel back.
    m_bDetached = true;
    // From here on the current endpoint is no longer the page's own. A rotation that wrote to the
    // current device would now reach the headphone.
    ASSERT_EQ(driver->SelectDeviceByName(u"HeadPhoneVol"), 1);
    kx::win32::WaitUntilIdle();
    // Forgets the calls and posted reports of the start, so the counts below cover the minute
    // alone.
    config.ClearCalls();
    main.TakePosted();
    ::Sleep(60000);
    // The rotation is stopped before the logs are read, so that no further step is added while
    // they are compared.
    page.Deactivate();
    EXPECT_FALSE(room->IsRotating());

    const std::vector<std::string> sets = config.Calls("set ");
    const std::string speaker = "set " + std::to_string(m_device) + " SS_";
    // A step every 150 ms, eight angles each.
    ASSERT_GE(sets.size(), 399u * 8);
    EXPECT_LE(sets.size(), 401u * 8);
    // A remainder would mean that the stop had cut a step in half, leaving some channels one step
    // behind.
    EXPECT_EQ(sets.size() % 8, 0u);
    for (const std::string& set : sets)
        ASSERT_EQ(set.rfind(speaker, 0), 0u) << set;
    const auto posted = main.TakePosted();
    EXPECT_EQ(posted.size(), sets.size());
    for (const auto& report : posted) {
        // The reports are posted from the rotation's thread, one for each write, instead of being
        // delivered directly.
        ASSERT_NE(report.thread, ::GetCurrentThreadId());
        ASSERT_EQ(report.name.rfind("Speaker.SS_", 0), 0u) << report.name;
    }
    EXPECT_TRUE(TakeReports().empty()) << "nothing reported off the main window's thread";
    // The stored angles must match the room's after the last step, even though the page was hidden
    // throughout.
    for (size_t row = 0; row < 8; ++row) {
        float angle = 0;
        room->GetSpeakerPosition(static_cast<int>(row), &angle, nullptr);
        EXPECT_EQ(Narrow(config.ValueOf(m_device, kSpeakerShiftChannels[row].angleKey)),
                  std::to_string(VirtualDegreesFromRadians(angle)))
            << row;
    }
    // The subwoofer is written with each step too, as the count of eight shows, but its angle does
    // not turn.
    EXPECT_EQ(Narrow(config.ValueOf(m_device, u"SS_LFE_ANGLE")), "15") << "the subwoofer stays";
}

}  // namespace
