// The volume pages: linked pairs by fraction and by dB, entries refused
// with the range error, dB texts, the whole mixer steps before Vista,
// mute, link and listen-to-device clicks, the poll, the S/PDIF pages and
// the factory's names.
#include "support/PageTestSupport.h"

#include "app/EndpointNames.h"
#include "app/HandlerFactory.h"
#include "pages/PageHandlers.h"
#include "pages/SpeakerVolHandler.h"
#include "pages/VolHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"

#include <array>
#include <cmath>
#include <memory>

using namespace kx::pagetest;

namespace {

// The message boxes shown, as "title: text (type)".
std::vector<std::string> Shown(const FakeAppServices& services)
{
    std::vector<std::string> out;
    for (const auto& m : services.messages)
        out.push_back(Narrow(m.title) + ": " + Narrow(m.text) + " (" + std::to_string(m.type) + ")");
    return out;
}

// Runs the volume pages against a fake endpoint with two channels. Handlers come from the factory
// and are held in owned, which gives them back through Release.
class VolPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The factory finds a page by its panel name, so the handlers have to be registered before
        // Build asks for one.
        RegisterPageHandlers();
        // These properties carry floats, and their writes then appear in the call log with six
        // decimals, as in 0.600000.
        for (const char16_t* name : {u"VolumeControl", u"VolumeScalarControl", u"GetMaxVol", u"GetMinVol"})
            config.SetKind(name, FakeKind::Float);
    }
    void TearDown() override
    {
        // The handler is released while the dialog and its controls still exist. On pages that a
        // panel owns, owned is empty and this does nothing.
        owned.reset();
        PageTest::TearDown();
    }
    // An endpoint of that type as the current device, with its limits and channel values.
    void Endpoint(LONG type, float leftFraction, float rightFraction, float leftDb = -20, float rightDb = -5,
                  const char16_t* features = u"0,0,0,0,0,0,0,0")
    {
        // Limits of -60 and 0 dB with mute off; the range and clamping tests count on these
        // numbers.
        id = PageTest::Device(type, {{u"GetMaxVol", u"0"}, {u"GetMinVol", u"-60"}, {u"MuteControl", u"0"}},
                              features);
        SetChannel(0, leftFraction, leftDb);
        SetChannel(1, rightFraction, rightDb);
    }
    // Stores the fraction and the dB value side by side without converting one to the other, so a
    // test may combine them freely. Channel -1 is the master.
    void SetChannel(LONG channel, float fraction, float db)
    {
        config.SetValue(id, u"VolumeScalarControl", channel, Text(fraction));
        config.SetValue(id, u"VolumeControl", channel, Text(db));
    }
    // std::to_string writes plain ASCII with six decimals, so each character can be widened alone:
    // 0.5 becomes "0.500000".
    static std::u16string Text(float value)
    {
        std::u16string out;
        for (char c : std::to_string(value))
            out.push_back(static_cast<char16_t>(c));
        return out;
    }
    // The page's panel under the main dialog, its handler made by the factory.
    CVolHandler* Build(const char16_t* panelName)
    {
        root = mainDialog.get();
        handler = dynamic_cast<CVolHandler*>(CreateHandlerByName(panelName));
        EXPECT_NE(handler, nullptr);
        // From here owned holds the reference, and handler is a typed view of the same object that
        // must not be released separately.
        owned.reset(handler);
        handler->SetWindow(mainDialog->GetRoot());
        left = Slider(u"LeftChannel", 100);
        right = Slider(u"RightChannel", 100);
        // The Tag holds the slider's channel number, which comes back as x0 and x1 in the recorded
        // writes.
        left->SetTag(u"0");
        right->SetTag(u"1");
        leftBox = Add<CxSkinTextBox>(root, u"LdB", {10, 210, 60, 230});
        rightBox = Add<CxSkinTextBox>(root, u"RdB", {70, 210, 120, 230});
        link = Add<CxSkinButton>(root, u"Balance", {130, 10, 160, 40});
        mute = Add<CxSkinButton>(root, u"Mute", {130, 50, 160, 80});
        return handler;
    }
    std::vector<std::string> Messages() { return Shown(services); }
    std::string BoxText(CxSkinTextBox* box) { return Narrow(box->GetEditText()); }
    // Stores the link flag on the endpoint directly, without going through the handler's
    // SetBalance.
    void Link(int on) { config.SetValue(id, u"__Balance", on ? u"1" : u"0"); }

    struct Releaser {
        // A handler is given up by Release and not by delete, so a plain unique_ptr would end it
        // the wrong way.
        void operator()(IHandler* h) const { h->Release(); }
    };
    LONG id = 0;
    CxSkinDialog* root = nullptr;
    std::unique_ptr<IHandler, Releaser> owned;
    CVolHandler* handler = nullptr;
    CxSkinSlider* left = nullptr;
    CxSkinSlider* right = nullptr;
    CxSkinTextBox* leftBox = nullptr;
    CxSkinTextBox* rightBox = nullptr;
    CxSkinButton* link = nullptr;
    CxSkinButton* mute = nullptr;
};

TEST_F(VolPage, ALinkedPairKeepsItsDifferenceInFractionAndAPartnerAtTheEndStaysThere)
{
    Endpoint(kEndpointHeadPhone, 0.5f, 0.95f);
    Build(u"HeadPhoneVol");
    handler->SetBalance(u"Balance", 1);
    config.ClearCalls();
    // 60.7 is cut to whole percent, 0.60. The pair was 0.45 apart, so the right channel would
    // reach 1.05 and is held at 1.
    handler->OnSliderChanged(u"LeftChannel", 60.7f, TRUE);
    const std::string set = "set " + std::to_string(id) + " VolumeScalarControl ";
    EXPECT_EQ(config.Calls(set), (std::vector<std::string>{set + "0.600000 x0", set + "1.000000 x1"}));
    EXPECT_EQ(right->GetValue(), 100.0f);
    config.ClearCalls();
    // The difference is taken from the present values, not from the start: 0.60 and 1.00 are 0.40
    // apart, so 0.50 on the left gives 0.90 on the right and not the earlier 0.95.
    handler->OnSliderChanged(u"LeftChannel", 50, TRUE);
    EXPECT_EQ(config.Calls(set), (std::vector<std::string>{set + "0.500000 x0", set + "0.900000 x1"}));
    EXPECT_NEAR(right->GetValue(), 90.0f, 1e-4);
    EXPECT_GE(main.volumeRefreshes, 2);

    // Unlinked, only the moved channel is written.
    handler->SetBalance(u"Balance", 0);
    config.ClearCalls();
    handler->OnSliderChanged(u"LeftChannel", 30, TRUE);
    EXPECT_EQ(config.Calls(set), std::vector<std::string>{set + "0.300000 x0"});
}

TEST_F(VolPage, ALinkedDbEntryMovesThePartnerByTheSameStepClampedToTheLimit)
{
    Endpoint(kEndpointHeadPhone, 0.2f, 0.8f, -20, -5);
    Build(u"HeadPhoneVol");
    Link(1);
    config.ClearCalls();
    // The step from -20 to -10 is +10 dB. The partner would go from -5 to 5 and is held at the
    // limit of 0.
    EXPECT_TRUE(handler->OnTextEnter(u"LdB", u"-10"));
    const std::string set = "set " + std::to_string(id) + " VolumeControl ";
    EXPECT_EQ(config.Calls(set), (std::vector<std::string>{set + "-10.000000 x0", set + "0.000000 x1"}));
    EXPECT_EQ(BoxText(leftBox), "-10.00");
    EXPECT_EQ(BoxText(rightBox), "0.00");
    // Two channels were written, but the main volume is refreshed once for the whole entry.
    EXPECT_EQ(main.volumeRefreshes, 1) << "the headphone page refreshes the main volume after an entry";
}

TEST_F(VolPage, MalformedAndOutOfRangeEntriesShowTheRangeErrorAndRestoreTheBox)
{
    services.language[u"ml_HeadphoneVol_VoldB_Range_Error"] = u"Between {0:F2} and {1:F2} dB";
    services.language[u"ml_Message_Caption"] = u"Mornvale";
    Endpoint(kEndpointHeadPhone, 0.2f, 0.8f, -20, -5);
    Build(u"HeadPhoneVol");
    // The first four entries are not numbers. The last two are, but lie outside the limits: 5 is
    // above 0 and -61 below -60.
    for (const char16_t* entry : {u"1-2", u"1..2", u"-", u".", u"5", u"-61"}) {
        services.messages.clear();
        // Puts the refused text into the box as typing would, so the check for -20.00 proves that
        // the box was restored.
        leftBox->SetEditText(entry, FALSE);
        config.ClearCalls();
        EXPECT_FALSE(handler->OnTextEnter(u"LdB", entry)) << Narrow(entry);
        // Type 16 is MB_ICONERROR with a plain OK button. The two placeholders are filled with the
        // lower and the upper limit.
        EXPECT_EQ(Messages(), std::vector<std::string>{"Mornvale: Between -60.00 and 0.00 dB (16)"})
            << Narrow(entry);
        EXPECT_EQ(BoxText(leftBox), "-20.00") << Narrow(entry);
        EXPECT_TRUE(config.Calls("set").empty()) << Narrow(entry);
    }
    // An empty entry is 0 dB, within the limits.
    EXPECT_TRUE(handler->OnTextEnter(u"LdB", u""));
    EXPECT_EQ(BoxText(leftBox), "0.00");
    // A message without the first placeholder is shown as it stands.
    services.language[u"ml_HeadphoneVol_VoldB_Range_Error"] = u"Out of range {1:F2}";
    services.messages.clear();
    // 9 is over the limit of 0. As {0:F2} is missing from the message, {1:F2} is not replaced
    // either.
    handler->OnTextEnter(u"LdB", u"9");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Mornvale: Out of range {1:F2} (16)"});
}

TEST_F(VolPage, DbTextsAndSliderPositions)
{
    // A value that rounds to zero loses its minus sign, while -0.006 rounds to -0.01 and keeps it.
    EXPECT_EQ(Narrow(CVolHandler::FormatDb(-0.001f)), "0.00");
    EXPECT_EQ(Narrow(CVolHandler::FormatDb(-0.006f)), "-0.01");
    EXPECT_EQ(Narrow(CVolHandler::FormatDb(-12.345f)), "-12.35");
    // Both dB values lie outside -60..0 on purpose, to show that the boxes display the clamped
    // value.
    Endpoint(kEndpointStereoMix, 0.4999f, 0.25f, 3, -70);
    Build(u"StereoMixVol");
    handler->Refresh();
    EXPECT_NEAR(left->GetValue(), 49.99f, 1e-3) << "Vista and later: the fraction as it is";
    EXPECT_EQ(BoxText(leftBox), "0.00") << "clamped to the upper limit";
    EXPECT_EQ(BoxText(rightBox), "-60.00") << "clamped to the lower limit";
    services.vista = FALSE;
    handler->Refresh();
    // Before Vista the position 49.99 is rounded to 50; the device value itself has not changed.
    EXPECT_EQ(left->GetValue(), 50.0f) << "whole mixer steps before Vista";

    // A box that lost the focus with an unconfirmed entry shows the value in force.
    leftBox->SetEditText(u"-33", FALSE);
    handler->OnTextKillFocus(u"LdB", u"-33");
    // The device still holds 3 dB, so the value in force is shown clamped as 0.00 and the typed
    // -33 is dropped.
    EXPECT_EQ(BoxText(leftBox), "0.00");
}

TEST_F(VolPage, ClicksToggleMuteLinkAndListeningAndThePollSeesOutsideChanges)
{
    Endpoint(kEndpointHeadPhone, 0.5f, 0.5f);
    Build(u"HeadPhoneVol");
    auto* listen = Add<CxSkinButton>(root, u"ListenToDevice", {170, 10, 200, 40});
    listen->SetTag(u"MicIn");
    // Refresh gives PollChanged its basis for comparison; without it the first poll could differ
    // for no outside reason.
    handler->Refresh();
    EXPECT_FALSE(handler->PollChanged());

    config.ClearCalls();
    handler->OnClick(u"Mute");
    EXPECT_EQ(config.Calls("set"), std::vector<std::string>{"set " + std::to_string(id) + " MuteControl 1"});
    // The link's starting state is read instead of assumed, and the checks below just ask for its
    // opposite.
    const int linked = handler->GetBalance(u"Balance");
    EXPECT_EQ(link->IsSelected(), linked);
    handler->OnClick(u"Balance");
    EXPECT_EQ(link->IsSelected(), !linked);
    EXPECT_EQ(handler->GetBalance(u"Balance"), !linked);

    handler->OnClick(u"ListenToDevice");
    EXPECT_EQ(services.listen[0], 1);
    // Switching listening on saves the settings once. The foreign Tag further down must save
    // nothing.
    EXPECT_EQ(services.listenSaves, 1);
    handler->OnClick(u"ListenToDevice");
    EXPECT_EQ(services.listen[0], 0);

    // A Tag naming another type switches that type off and keeps the settings.
    listen->SetTag(u"Speaker");
    services.listenSaves = 0;
    handler->OnClick(u"ListenToDevice");
    EXPECT_EQ(services.listenSaves, 0);

    handler->Refresh();
    EXPECT_FALSE(handler->PollChanged());
    // The right channel moves from 0.50 to 0.51 and from -5 to -6 dB.
    SetChannel(1, 0.51f, -6);
    EXPECT_TRUE(handler->PollChanged()) << "0.01 apart";
    handler->Refresh();
    // The dB value stays at -6, so the fraction is the one difference. The tolerance lies
    // somewhere between 0.0015 and 0.01.
    SetChannel(1, 0.5115f, -6);
    EXPECT_FALSE(handler->PollChanged()) << "0.0015 apart is the same";
    // The click above had muted the endpoint, so putting 0 back is a change the page has not seen.
    config.SetValue(id, u"MuteControl", u"0");
    EXPECT_TRUE(handler->PollChanged()) << "mute changed outside";
}

TEST_F(VolPage, TheSpdifPagesShowAnUnavailableVolumeDisabled)
{
    Endpoint(kEndpointSpdifOut, 0.3f, 0.3f);
    config.SetResult(u"VolumeScalarControl", 1);
    Build(u"SPDIFOutVol");
    handler->Refresh();
    EXPECT_FALSE(left->IsEnabled());
    EXPECT_FALSE(leftBox->IsEnabled(TRUE));
    EXPECT_EQ(left->GetValue(), 100.0f);
    EXPECT_EQ(BoxText(rightBox), "0.00");
    handler->OnClick(u"Mute");
    // A mute click still leads to a mute refresh of the main window, even with the volume controls
    // disabled.
    EXPECT_EQ(main.muteRefreshes, 1);
}

TEST_F(VolPage, TheFactoryMakesEachPageUnderItsHandlerName)
{
    struct Case {
        const char16_t* panel;
        const char* handlerName;
    };
    // MicInVol and DesktopMicVol are two panels served by handlers of the same name.
    for (const Case& c : {Case{u"HDMIVol", "HDMIVolHandler"}, Case{u"HeadPhoneVol", "HeadPhoneVolHandler"},
                          Case{u"SPDIFInVol", "SPDIFInVolHandler"}, Case{u"SPDIFOutVol", "SPDIFOutVolHandler"},
                          Case{u"StereoMixVol", "StereoMixVolHandler"}, Case{u"LineInVol", "LineInVolHandler"},
                          Case{u"MicInVol", "MicrophoneVolHandler"}, Case{u"DesktopMicVol", "MicrophoneVolHandler"}}) {
        IHandler* h = CreateHandlerByName(c.panel);
        // ASSERT and not EXPECT, since the next line uses the pointer.
        ASSERT_NE(h, nullptr) << Narrow(c.panel);
        EXPECT_EQ(Narrow(h->GetName()), c.handlerName);
        h->Release();
    }
}

TEST_F(VolPage, TheLineInGroupMovesByHalfTheGroupDistanceWhileTheSecondPathIsAbsent)
{
    Endpoint(kEndpointLineIn, 0.5f, 0.5f);
    config.SetKind(u"AAVolumeControl", FakeKind::Float);
    Build(u"LineInVol");
    auto* aaLeft = Slider(u"AALeft", 100);
    // Sets the second group 200 to the right of the main slider at 0. Half of this distance is the
    // shift expected below.
    aaLeft->MoveTo(200, 0);
    // The rest of each group follows: the AA boxes and mute its visibility,
    // the main boxes and mute the main group's place.
    auto* aaBox = Add<CxSkinTextBox>(root, u"AALdB", {200, 210, 240, 230});
    auto* aaMute = Add<CxSkinButton>(root, u"AAMute", {250, 10, 270, 30});
    auto* listen = Add<CxSkinButton>(root, u"ListenToDevice", {300, 10, 330, 40});
    // Noted before the first Refresh, because that call already moves the box.
    const LONG leftBoxX = leftBox->GetPosition().x;
    handler->Refresh();
    EXPECT_FALSE(aaLeft->IsVisible());
    EXPECT_FALSE(aaBox->IsVisible());
    EXPECT_FALSE(aaMute->IsVisible());
    EXPECT_EQ(left->GetPosition().x, 100) << "half of the 200 between the groups";
    EXPECT_EQ(leftBox->GetPosition().x, leftBoxX + 100);
    EXPECT_EQ(mute->GetPosition().x, 230);
    EXPECT_TRUE(listen->IsVisible());
    // The shift must start from the places measured first. Worked out again from the moved slider,
    // it would be (200 - 100) / 2 = 50 and push the slider on to 150.
    handler->Refresh();
    EXPECT_EQ(left->GetPosition().x, 100) << "no drift";
    EXPECT_EQ(mute->GetPosition().x, 230) << "no drift";
    // With a dB value and a fraction stored for channel 0 the second path exists, so its group
    // appears and the main group moves back.
    config.SetValue(id, u"AAVolumeControl", 0, u"-10");
    config.SetValue(id, u"AAVolumeScalarControl", 0, u"0.5");
    handler->Refresh();
    EXPECT_TRUE(aaLeft->IsVisible());
    EXPECT_TRUE(aaBox->IsVisible());
    EXPECT_TRUE(aaMute->IsVisible());
    EXPECT_EQ(left->GetPosition().x, 0) << "back at its measured place";
    EXPECT_EQ(leftBox->GetPosition().x, leftBoxX);
    EXPECT_EQ(mute->GetPosition().x, 130);
    // The listen button shows just while the second path is absent.
    EXPECT_FALSE(listen->IsVisible());
}

TEST_F(VolPage, MicrophoneVoiceEffectsLockThePairAndAnUnreadableRightChannelShowsOneSlider)
{
    // One microphone setting per case: the feature list, the echo switch, whether the link button
    // stays usable, and the writes that Refresh must cause.
    struct Case {
        const char* what;
        const char16_t* features;
        const char16_t* echo;
        bool linkEnabled;
        std::vector<std::string> writes;
    } cases[] = {
        {"noise cancellation", u"4096,0,0,0,0,0,0,0", u"0", false, {}},
        {"echo cancellation on", u"2048,0,0,0,0,0,0,0", u"1", false, {"VolumeScalarControl 0.300000 x1"}},
        {"echo cancellation off", u"2048,0,0,0,0,0,0,0", u"0", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Endpoint(kEndpointMicIn, 0.3f, 0.8f, -20, -5, c.features);
        config.SetValue(id, u"Enable_AEC_LFX", c.echo);
        Build(u"MicInVol");
        handler->SetBalance(u"Balance", 0);  // the user unlinked the pair
        config.ClearCalls();
        handler->Refresh();
        // With echo cancellation on, the right channel's 0.8 is brought to the left's 0.3. Noise
        // cancellation locks the link but writes nothing.
        EXPECT_EQ(TakeWrites(), c.writes);
        EXPECT_EQ(link->IsEnabled(FALSE) != FALSE, c.linkEnabled);
        // The stored choice is unlinked, so a selected button in the two locked cases comes from
        // the lock. In the third case the user's own choice shows.
        EXPECT_EQ(link->IsSelected(), c.linkEnabled ? 0 : 1);
        owned.reset();
        // Starts the next case on a new dialog and device. The last round also leaves a fresh
        // fixture for the single-slider part below.
        TearDown();
        SetUp();
    }
    Endpoint(kEndpointMicIn, 0.3f, 0.8f);
    // The fake keeps a channel's value under the name, a # and the channel number. Just the dB
    // value is removed; the right channel's fraction stays, and the page still counts the channel
    // as unreadable.
    config.RemoveValue(id, u"VolumeControl#1");
    Build(u"MicInVol");
    handler->Refresh();
    EXPECT_FALSE(right->IsVisible());
    EXPECT_FALSE(rightBox->IsVisible());
    EXPECT_FALSE(link->IsVisible());
    // With one slider left, the slider and its box move to places of their own for the single
    // channel.
    EXPECT_EQ(left->GetPosition().x, 90);
    EXPECT_EQ(left->GetPosition().y, 31);
    EXPECT_EQ(leftBox->GetPosition().x, 85);
    EXPECT_EQ(leftBox->GetPosition().y, 251);
    config.SetValue(id, u"Enable_AEC_LFX", u"1");
    EXPECT_TRUE(handler->PollChanged()) << "the voice effects are polled";
}

// Works with the eight-channel speaker page, which its panel owns. Build is not used here, so
// owned, handler and the left and right pointers of VolPage stay null, and tests go through page
// and look controls up by name.
class SpeakerVolPage : public VolPage {
protected:
    // Eight channels at 0.1 × (channel + 1) and -(channel + 1) dB, the master
    // at masterDb; the four groups with left edges at lefts.
    CSpeakerVolHandler* BuildSpeakers(const char16_t* channels, std::array<int, 4> lefts, float masterDb = -10)
    {
        Endpoint(kEndpointSpeaker, 0.1f, 0.2f, -1, -2);
        for (LONG channel = 2; channel < 8; ++channel)
            SetChannel(channel, 0.1f * static_cast<float>(channel + 1), -static_cast<float>(channel + 1));
        SetChannel(-1, 0.5f, masterDb);
        config.SetValue(id, u"DevChannelNumControl", channels);
        config.SetValue(id, u"DeviceSpecificControl", u"0");
        // The panel owns its page (its radio buttons are grouped under the page).
        auto* panel = Add<CxSkinPanel>(mainDialog.get(), u"SpeakerVol", {0, 0, 400, 300});
        // Not handed to owned: the panel takes the page over with SetHandler, and a second owner
        // would release it twice.
        page = new CSpeakerVolHandler;
        panel->SetHandler(page);
        page->SetWindow(panel);
        const char16_t* groups[] = {u"FrontChannels", u"RearChannels", u"CWChannels", u"SideChannels"};
        for (int i = 0; i < 4; ++i)
            Add<CxSkinPanel>(panel, groups[i], {lefts[i], 50, lefts[i] + 90, 250});
        // sliders and boxes are both in channel order, so index 4 is CWLeft with CdB.
        const char16_t* sliders[] = {u"FrontLeft", u"FrontRight", u"RearLeft", u"RearRight",
                                     u"CWLeft",    u"CWRight",    u"SideLeft", u"SideRight"};
        const char16_t* boxes[] = {u"LFdB", u"RFdB", u"LBdB", u"RBdB", u"CdB", u"WdB", u"LSdB", u"RSdB"};
        for (int i = 0; i < 8; ++i) {
            // The Tag must be the bare channel digit, so "4.000000" is cut to "4".
            Slider(sliders[i], 100, 0, panel)->SetTag(Text(static_cast<float>(i)).substr(0, 1));
            Add<CxSkinTextBox>(panel, boxes[i], {0, 260, 40, 280});
        }
        for (const char16_t* link : {u"FrontBalance", u"RearBalance", u"CWBalance", u"SideBalance"})
            Add<CxSkinButton>(panel, link, {0, 230, 20, 250});
        // The master slider gets no Tag, unlike the eight channel sliders; OnSliderChanged is told
        // its name.
        Slider(u"MasterVol", 100, 0, panel);
        master = Add<CxSkinTextBox>(panel, u"MasterdB", {0, 280, 40, 300});
        for (const char16_t* jack : {u"BtnDeviceSpecificControlHP", u"BtnDeviceSpecificControlRCA"})
            Add<CxSkinRadioButton>(panel, jack, {300, 0, 320, 20})->SetGroupName(u"Jack");
        return page;
    }
    LONG Left(const char16_t* name)
    {
        RECT r;
        page->FindControl(name)->GetRect(&r);
        return r.left;
    }
    CxSkinSlider* SliderOf(const char16_t* name) { return DYNAMIC_DOWNCAST(CxSkinSlider, page->FindControl(name)); }
    std::string TextOf(const char16_t* name)
    {
        return Narrow(DYNAMIC_DOWNCAST(CxSkinTextBox, page->FindControl(name))->GetEditText());
    }

    CSpeakerVolHandler* page = nullptr;
    CxSkinTextBox* master = nullptr;
};

TEST_F(SpeakerVolPage, TheShownGroupsAreCentredInTheRowOfFour)
{
    // The shift is half the width of the missing groups. At a spacing of 100, two channels show
    // one group moved by 300 / 2 = 150, and six channels show three moved by 50. A spacing of 101
    // gives 303 / 2 = 151.5, cut to 151.
    struct Case {
        const char16_t* channels;
        std::array<int, 4> lefts;
        std::string shown;  // the left edges of the shown groups
    } cases[] = {
        {u"2", {0, 100, 200, 300}, "150"},
        {u"4", {0, 100, 200, 300}, "100 200"},
        {u"6", {0, 100, 200, 300}, "50 150 250"},
        {u"8", {0, 100, 200, 300}, "0 100 200 300"},
        {u"2", {0, 101, 202, 303}, "151"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.channels));
        BuildSpeakers(c.channels, c.lefts);
        page->Refresh();
        std::string shown;
        // Joins the left edges of the visible groups in row order, so one text checks both which
        // groups show and where.
        for (const char16_t* group : {u"FrontChannels", u"RearChannels", u"CWChannels", u"SideChannels"})
            if (page->FindControl(group)->IsVisible())
                shown += (shown.empty() ? "" : " ") + std::to_string(Left(group));
        EXPECT_EQ(shown, c.shown);
        // BuildSpeakers adds its controls anew, so each case needs an empty dialog.
        owned.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(SpeakerVolPage, PositionsTheVolumeNodeLacksAreGreyedWithAnEmptyBox)
{
    // A headset with eight channels whose volume node has the front pair only.
    BuildSpeakers(u"8", {0, 100, 200, 300});
    // Takes away the fraction and the dB value of channels 2 to 7, while the device still claims
    // eight channels. The groups therefore stay in place and are greyed instead of hidden.
    for (int channel = 2; channel < 8; ++channel)
        for (const std::u16string name : {u"VolumeScalarControl#", u"VolumeControl#"})
            config.RemoveValue(id, name + Text(static_cast<float>(channel)).substr(0, 1));
    page->Refresh();
    struct Row {
        const char16_t* slider;
        const char16_t* box;
        bool readable;
        const char* text;
    };
    const Row rows[] = {{u"FrontLeft", u"LFdB", true, "-1.00"}, {u"FrontRight", u"RFdB", true, "-2.00"},
                        {u"CWLeft", u"CdB", false, ""},      {u"SideRight", u"RSdB", false, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(Narrow(r.slider));
        EXPECT_EQ(page->FindControl(r.slider)->IsEnabled(FALSE), r.readable ? TRUE : FALSE);
        EXPECT_EQ(page->FindControl(r.box)->IsEnabled(FALSE), r.readable ? TRUE : FALSE);
        EXPECT_EQ(TextOf(r.box), r.text);
    }
    // An unreadable position rests at 0 and does not keep an earlier value.
    EXPECT_EQ(SliderOf(u"CWLeft")->GetValue(), 0.0f);
    // The links of the wholly greyed groups are greyed with them.
    EXPECT_TRUE(page->FindControl(u"FrontBalance")->IsEnabled(FALSE));
    for (const char16_t* link : {u"RearBalance", u"CWBalance", u"SideBalance"})
        EXPECT_FALSE(page->FindControl(link)->IsEnabled(FALSE)) << Narrow(link);
    // Readable again, the position is shown as any other, and its group's link can be used.
    SetChannel(4, 0.5f, -5);
    page->Refresh();
    // Channel 5, the other half of this group, is still unreadable. One readable channel is enough
    // to free the link.
    EXPECT_TRUE(page->FindControl(u"CWBalance")->IsEnabled(FALSE));
    EXPECT_TRUE(page->FindControl(u"CWLeft")->IsEnabled(FALSE));
    EXPECT_TRUE(page->FindControl(u"CdB")->IsEnabled(FALSE));
    EXPECT_EQ(TextOf(u"CdB"), "-5.00");
    EXPECT_FLOAT_EQ(SliderOf(u"CWLeft")->GetValue(), 50.0f);
}

TEST_F(SpeakerVolPage, TheMasterMovesEveryShownChannelAndNearALimitShowsTheValueAsRead)
{
    BuildSpeakers(u"4", {0, 100, 200, 300}, 0.03f);
    page->Refresh();
    // 0.03 lies above the maximum of 0, yet it is shown as read because the excess is below 0.05.
    EXPECT_EQ(TextOf(u"MasterdB"), "0.03") << "within 0.05 of the maximum: unclamped";
    EXPECT_EQ(TextOf(u"LBdB"), "-3.00");
    // RearRight is channel 3, built with the fraction 0.1 * 4, hence position 40.
    EXPECT_EQ(SliderOf(u"RearRight")->GetValue(), 40.0f);
    // The driver moves every channel with the master.
    config.SetProperty(u"VolumeScalarControl", [&](const DeviceKey&, WCHAR* value, BYTE* extra, bool set) {
        // Sets succeed without storing anything and reads answer 0.7 for whichever channel is
        // asked, as if the driver had moved them together.
        if (set)
            return 0;
        const char16_t* text = u"0.700000";
        // Nine characters: the eight of "0.700000" and the terminating zero.
        std::copy(text, text + 9, value);
        return 0;
    });
    // The channel sliders must be read again from the device after the master moves; their old
    // positions were 10 to 40.
    page->OnSliderChanged(u"MasterVol", 70.0f, TRUE);
    for (const char16_t* slider : {u"FrontLeft", u"FrontRight", u"RearLeft", u"RearRight"})
        EXPECT_EQ(SliderOf(slider)->GetValue(), 70.0f) << Narrow(slider);
    EXPECT_EQ(main.volumeRefreshes > 0, true);
    SetChannel(-1, 0.5f, 0.5f);
    page->Refresh();
    EXPECT_EQ(TextOf(u"MasterdB"), "0.00") << "half a dB over: clamped to the maximum";
}

TEST_F(SpeakerVolPage, ARefusedJackStaysOnTheJackInForceAndTheCacheDecidesThePoll)
{
    BuildSpeakers(u"2", {0, 100, 200, 300});
    page->Refresh();
    auto* hp = DYNAMIC_DOWNCAST(CxSkinRadioButton, page->FindControl(u"BtnDeviceSpecificControlHP"));
    auto* rca = DYNAMIC_DOWNCAST(CxSkinRadioButton, page->FindControl(u"BtnDeviceSpecificControlRCA"));
    EXPECT_EQ(hp->GetCheck(), 1);
    RefuseWrites(u"DeviceSpecificControl", u"0");
    // Selects the button before OnClick, as a real click would have done, so the page has a wrong
    // selection to take back.
    rca->Select(FALSE);
    TakeReports();
    page->OnClick(u"BtnDeviceSpecificControlRCA");
    EXPECT_EQ(hp->GetCheck(), 1);
    EXPECT_EQ(rca->GetCheck(), 0);
    // A refused write must not be reported, or listeners would act on a jack that is not in force.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{});
    // Lifts the refusal and stores 1 directly, so the click on the RCA button now meets a device
    // that accepts it.
    config.SetProperty(u"DeviceSpecificControl", nullptr);
    config.SetValue(id, u"DeviceSpecificControl", u"1");
    page->OnClick(u"BtnDeviceSpecificControlRCA");
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"DeviceSpecificControl 0"});
    page->Refresh();
    EXPECT_FALSE(page->PollChanged()) << "a cached 1 equal to the driver's";
    config.SetValue(id, u"DeviceSpecificControl", u"0");
    // The cached 1 and the device's 0 now differ, which is what makes the poll answer true.
    EXPECT_TRUE(page->PollChanged());
    RegisterPageHandlers();
    // Both speaker panels lead to a handler of the same name.
    for (const char16_t* panel : {u"SpeakerVol", u"SpeakerQuarterVol"}) {
        IHandler* made = CreateHandlerByName(panel);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Narrow(made->GetName()), "SpeakerVolHandler");
        made->Release();
    }
}

TEST_F(SpeakerVolPage, TheMasterBoxTakesEntriesWithinTheLimitsAndRestoresTheValueInForce)
{
    BuildSpeakers(u"2", {0, 100, 200, 300}, -10);
    services.language[u"ml_SpeakerVol_VoldB_Range_Error"] = u"Between {0:F2} and {1:F2} dB";
    services.language[u"ml_Message_Caption"] = u"Mornvale";
    page->Refresh();
    TakeWrites();
    // The first two are outside -60..0 and the other two are not numbers. Both kinds are refused
    // alike, with the box put back to -10.00.
    for (const char16_t* refused : {u"5", u"-61", u"1-2", u"-"}) {
        EXPECT_FALSE(page->OnTextEnter(u"MasterdB", refused)) << Narrow(refused);
        EXPECT_EQ(TextOf(u"MasterdB"), "-10.00") << Narrow(refused);
    }
    // One message for each refused entry. ASSERT keeps the next line from reading the back of an
    // empty list.
    ASSERT_EQ(services.messages.size(), 4u);
    EXPECT_EQ(Messages().back(), "Mornvale: Between -60.00 and 0.00 dB (16)");
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{}) << "a refused entry writes nothing";
    EXPECT_TRUE(page->OnTextEnter(u"MasterdB", u"-20"));
    // x-1 is the master channel. The entry is written there alone, with no separate writes for the
    // two speakers.
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{"VolumeControl -20.000000 x-1"});
    EXPECT_EQ(TextOf(u"MasterdB"), "-20.00");
    EXPECT_GT(main.volumeRefreshes, 0);
    // -3 would be a valid entry. It is dropped because leaving the box does not confirm it.
    page->OnTextKillFocus(u"MasterdB", u"-3");
    EXPECT_EQ(TextOf(u"MasterdB"), "-20.00") << "an unconfirmed entry gives way to the value in force";
}

}  // namespace
