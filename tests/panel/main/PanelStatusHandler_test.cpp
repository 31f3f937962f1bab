// The status panel: default endpoints, channel layouts, the sample rate,
// effect indicators in their wrap groups, and its poll.
#include "support/HandlerTestSupport.h"

#include "app/EndpointNames.h"
#include "app/HandlerFactory.h"
#include "main/MainWindowHandlers.h"
#include "main/PanelStatusHandler.h"
#include "skin/FormatString.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"

#include <cstring>
#include <map>

using namespace kx::apptest;

namespace {

// Builds the seven-field feature string with the effect mask in the first field and the surround
// mask in the fifth, both in decimal. Features(0x4) gives "4,0,0,0,0,0,0" and Features(0, 0xA)
// gives "0,0,0,0,10,0,0".
std::u16string Features(ULONG effect, ULONG surround = 0) { return FormatString(u"%u,0,0,0,%u,0,0", effect, surround); }

// These go straight on the dialog, outside the wrap panels, so the indicator layout does not move
// them. A name the tests look up must stand here or in one of Build's groups.
constexpr const char16_t* kLabels[] = {u"Render_Method", u"Capture_Method", u"2", u"4", u"5.1", u"7.1", u"2/", u"4/",
                                       u"5.1/", u"KHzVaule", u"KHz", u"KHz2", u"KHz3"};

// Each panel test sets up devices and their values, calls StartWithDevices, then Build, and only
// then drives the page. The helpers below read the result back from the controls themselves, not
// from the handler.
class StatusPanel : public HandlerTest {
protected:
    // A speaker taking up to maxChannels (and a microphone) as the default devices.
    void Devices(ULONG effect, int maxChannels = 8, ULONG micEffect = 0)
    {
        // The surround field is fixed at 2 + 8 = 10 for each speaker made here, so a test that
        // expects Dolby indicators need not ask for them.
        speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", Features(effect, 0x2 | 0x8));
        config.SetValue(speaker, u"DefaultDeviceControl", u"1");
        mic = config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\m", Features(micEffect));
        config.SetValue(mic, u"DefaultDeviceControl", u"1");
        // The fake driver's answer to a format question. It depends on the channel count alone:
        // with maxChannels 2, a format of 2 channels gets '1' and one of 4 gets '0'. The limit is
        // captured by value because the callback runs after Devices has returned.
        config.SetProperty(u"IsSupportFormat", [maxChannels](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
            USHORT channels = 0;
            // The count is taken from the first two bytes of the format. It is copied out because
            // a byte buffer need not be aligned for a USHORT.
            std::memcpy(&channels, extra, 2);
            value[0] = channels <= maxChannels ? u'1' : u'0';
            return 0;
        });
    }
    // The panel's elements: labels on the dialog, each group's indicators in its wrap panel.
    void Build()
    {
        MakeMainDialog(400, 300);
        for (const char16_t* name : kLabels)
            controls[name] = Add<CxSkinStatic>(mainDialog.get(), name, {0, 0, 20, 10});
        // The order within a list is the order of creation, and the tests count slots by it: EQ,
        // EM, VSS and FB are expected in the first four.
        const std::pair<const char16_t*, std::vector<const char16_t*>> groups[] = {
            {u"OutWrapPanel", {u"EQ", u"EM", u"VSS", u"FB", u"KS", u"VF", u"XSS", u"XSH", u"AB", u"DB", u"SVN", u"VC", u"SMX"}},
            {u"InWrapPanel", {u"SF", u"MV", u"ENC", u"AEC", u"BF", u"NR"}},
            {u"DolbyWrapPanel", {u"DS", u"PLIIX", u"DL"}},
            {u"DTSWrapPanel", {u"SS", u"Neo:PC", u"Interactive"}}};
        int top = 0;
        for (const auto& [wrap, indicators] : groups) {
            // The panels stand below each other, 60 high, at y 0, 60, 120 and 180.
            auto* panel = Add<CxSkinPanel>(mainDialog.get(), wrap, {100, top, 200, top + 60});
            controls[wrap] = panel;
            // Every indicator starts at (50, 50), which is no slot of the layout, so a tested
            // position such as (0, 0) can only come from the handler having placed it.
            for (const char16_t* name : indicators)
                controls[name] = Add<CxSkinStatic>(panel, name, {50, 50, 70, 60});
            top += 60;
        }
        // The group captions are separate controls from the wrap panels. Names are case-sensitive
        // keys in the map, so "dts" must be looked up in lower case.
        for (const char16_t* group : {u"Out", u"In", u"Dolby", u"dts"})
            controls[group] = Add<CxSkinStatic>(mainDialog.get(), group, {0, 0, 10, 10});
        // Done last, when all the controls are in the dialog's tree.
        page.SetWindow(mainDialog->GetRoot());
    }
    // Throws std::out_of_range for a name Build did not add, so a misspelt name fails the test
    // instead of passing as hidden.
    CxSkinCtrl* C(const char16_t* name) { return controls.at(name); }
    bool Shown(const char16_t* name) { return C(name)->IsVisible() != FALSE; }
    // An indicator is lit when its control is enabled. This is independent of Shown: an effect can
    // be visible and dark.
    bool Lit(const char16_t* name) { return C(name)->IsEnabled(FALSE) != FALSE; }
    std::string Text(const char16_t* name) { return Narrow(C(name)->GetText()); }
    std::pair<int, int> At(const char16_t* name) { return {C(name)->GetPosition().x, C(name)->GetPosition().y}; }

    // Both stay 0 in a test that does not add the endpoint.
    LONG speaker = 0, mic = 0;
    CPanelStatusHandler page;
    std::map<std::u16string, CxSkinCtrl*> controls;
};

}  // namespace

TEST_F(StatusPanel, EndpointNamesAndTheChannelLayoutsOfTheDefaultDevice)
{
    Devices(0);
    // Six channels is the 5.1 layout, so that label alone of the four may be lit, though all of
    // them are shown.
    config.SetValue(speaker, u"DevChannelNumControl", u"6");
    StartWithDevices();
    Build();
    page.Refresh();
    EXPECT_EQ(Text(u"Render_Method"), "Speakers Out");
    EXPECT_EQ(Text(u"Capture_Method"), "Mic In");
    for (const char16_t* name : {u"2", u"4", u"5.1", u"7.1", u"2/", u"4/", u"5.1/"})
        EXPECT_TRUE(Shown(name)) << Narrow(name);
    EXPECT_EQ((std::vector<bool>{Lit(u"2"), Lit(u"4"), Lit(u"5.1"), Lit(u"7.1")}),
              (std::vector<bool>{false, false, true, false}));
    config.SetValue(speaker, u"DevChannelNumControl", u"2");
    // The notification alone has to move the light from 5.1 to 2, as no Refresh follows.
    page.OnPropertyChanged(u"DevChannelNumControl");
    EXPECT_TRUE(Lit(u"2"));
    EXPECT_FALSE(Lit(u"5.1"));
}

TEST_F(StatusPanel, AStereoDeviceShowsOnlyItsOneLayout)
{
    // With a limit of 2 the driver refuses 4, 6 and 8 channels, which hides the larger layouts. No
    // channel count is set, so the lit label comes from the fallback.
    Devices(0, 2);
    StartWithDevices();
    Build();
    page.Refresh();
    EXPECT_TRUE(Shown(u"2"));
    EXPECT_TRUE(Lit(u"2")) << "an unreadable count is 2";
    for (const char16_t* name : {u"4", u"5.1", u"7.1", u"2/", u"4/", u"5.1/"})
        EXPECT_FALSE(Shown(name)) << Narrow(name);
}

TEST_F(StatusPanel, SampleRateTextAndItsUnitLabel)
{
    Devices(0);
    StartWithDevices();
    Build();
    struct Case {
        const char16_t* rate;
        const char* text;
        const char16_t* unit;  // the one unit label shown, null: none
    } cases[] = {{u"32000", "32", nullptr},   {u"44100", "44.1", u"KHz2"}, {u"48000", "48", u"KHz3"},
                 {u"88200", "88.2", u"KHz2"}, {u"96000", "96", u"KHz3"},   {u"176400", "176.4", u"KHz"},
                 {u"192000", "192", u"KHz2"}, {u"22050", "22", nullptr}};
    // One panel runs through all the rows, so each rate must also hide the unit label of the row
    // before: 192000 shows KHz2, and 22050 after it must leave none. The text keeps one decimal
    // for 44100 ("44.1"), but 22050 becomes "22".
    for (const Case& c : cases) {
        config.SetValue(speaker, u"DevSampleRateControl", c.rate);
        page.OnPropertyChanged(u"DevSampleRateControl");
        EXPECT_EQ(Text(u"KHzVaule"), c.text) << Narrow(c.rate);
        // The null test comes first because building or comparing a string from a null unit is not
        // allowed. The u16string makes the comparison one of text, not of pointers.
        for (const char16_t* unit : {u"KHz", u"KHz2", u"KHz3"})
            EXPECT_EQ(Shown(unit), c.unit != nullptr && std::u16string(unit) == c.unit) << Narrow(c.rate) << Narrow(unit);
    }
}

TEST_F(StatusPanel, IndicatorsFillColumnsOfThreeAndHiddenOnesLeaveNoGap)
{
    Devices(0x1 | 0x2 | 0x4 | 0x8);  // Virtual, EM, EQ, FlexBass
    config.SetValue(speaker, u"Enable_EQ_GFX", u"1");
    config.SetValue(speaker, u"Enable_RFX_GFX", u"0");
    StartWithDevices();
    Build();
    page.Refresh();
    // Positions are relative to the wrap panel. Slot n, counted from 0, lies at x = n / 3 * 25 and
    // y = n % 3 * 20, so FB in slot 3 starts the second column at (25, 0).
    EXPECT_EQ(At(u"EQ"), std::make_pair(0, 0));
    EXPECT_EQ(At(u"EM"), std::make_pair(0, 20));
    EXPECT_EQ(At(u"VSS"), std::make_pair(0, 40));
    EXPECT_EQ(At(u"FB"), std::make_pair(25, 0));
    EXPECT_TRUE(Lit(u"EQ"));
    // An effect that is switched off but supported keeps its slot and only goes dark.
    EXPECT_FALSE(Lit(u"EM"));
    EXPECT_FALSE(Shown(u"KS"));
    EXPECT_TRUE(Shown(u"Out"));
    EXPECT_FALSE(Shown(u"In")) << "a microphone without effects";
    EXPECT_TRUE(Shown(u"Dolby")) << "the speaker's Dolby headphone";
    EXPECT_FALSE(Shown(u"dts"));
}

TEST_F(StatusPanel, TheVirtualiserLightsItsHeadphoneOrSpeakerFaceOnStereoOnly)
{
    Devices(0x20 | 0x40);
    config.SetValue(speaker, u"Enable_TERVIK_HPSPK_LFX", u"1");
    config.SetValue(speaker, u"Enable_DHDVS_LFX", u"1");
    config.SetValue(speaker, u"Enable_PLIIX_LFX", u"1");
    StartWithDevices();
    Build();
    struct Case {
        const char16_t* channels;
        const char16_t* useHeadphone;
        bool xsh, xss, dolbyHeadphone, proLogic;
    } cases[] = {{u"2", u"1", true, false, true, false}, {u"2", u"0", false, true, true, false},
                 {u"6", u"1", false, false, false, true}};
    // All three switches stay on throughout, so the lights change only with the channel count and
    // the headphone choice. With 6 channels both virtualiser faces go dark and PLIIX takes over
    // from DS.
    for (const Case& c : cases) {
        config.SetValue(speaker, u"DevChannelNumControl", c.channels);
        config.SetValue(speaker, u"TERVIK_HPSPK_USEHP", c.useHeadphone);
        // Only the switch's own key is announced, though the channel count and the headphone
        // choice are what changed. The handler must therefore read those two afresh here.
        page.OnPropertyChanged(u"Enable_TERVIK_HPSPK_LFX");
        EXPECT_EQ(Lit(u"XSH"), c.xsh) << Narrow(c.channels) << Narrow(c.useHeadphone);
        EXPECT_EQ(Lit(u"XSS"), c.xss) << Narrow(c.channels) << Narrow(c.useHeadphone);
        page.Refresh();
        EXPECT_EQ(Lit(u"DS"), c.dolbyHeadphone) << Narrow(c.channels);
        EXPECT_EQ(Lit(u"PLIIX"), c.proLogic) << Narrow(c.channels);
    }
}

TEST_F(StatusPanel, TheMicrophoneEchoIndicatorStandsForTheVoiceChangerToo)
{
    // Echo with the voice changer: only "SF" is offered, and lit by either switch.
    Devices(0, 2, 0x20000 | 0x8000);
    // Echo off and voice changer on, so a lit "SF" can only come from the voice changer.
    config.SetValue(mic, u"Enable_MICECHO", u"0");
    config.SetValue(mic, u"Enable_MAGICVOICE", u"1");
    StartWithDevices();
    Build();
    page.Refresh();
    EXPECT_TRUE(Shown(u"SF"));
    EXPECT_TRUE(Lit(u"SF")) << "the voice changer on";
    EXPECT_FALSE(Shown(u"MV"));
    EXPECT_TRUE(Shown(u"In"));
    EXPECT_EQ(At(u"SF"), std::make_pair(0, 0));
}

TEST_F(StatusPanel, TheEchoIndicatorKeepsItsSlotWhileOnlyTheVoiceChangerIsShown)
{
    Devices(0, 2, 0x20000);  // the voice changer alone
    StartWithDevices();
    Build();
    page.Refresh();
    EXPECT_FALSE(Shown(u"SF"));
    EXPECT_TRUE(Shown(u"MV"));
    // Hidden, yet moved from (50, 50) to the first slot.
    EXPECT_EQ(At(u"SF"), std::make_pair(0, 0));
    EXPECT_TRUE(Shown(u"In"));
}

TEST_F(StatusPanel, WithoutADefaultRenderDeviceTheRenderSideEmpties)
{
    mic = config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\m", Features(0));
    config.SetValue(mic, u"DefaultDeviceControl", u"1");
    StartWithDevices();
    Build();
    // Old texts are put in first, so that the empty ones below prove they were cleared and not
    // merely never set.
    C(u"Render_Method")->SetText(u"old");
    C(u"KHzVaule")->SetText(u"48");
    page.Refresh();
    EXPECT_EQ(Text(u"Render_Method"), "");
    EXPECT_EQ(Text(u"KHzVaule"), "");
    for (const char16_t* name : {u"KHz", u"KHz2", u"KHz3", u"EQ", u"DS", u"Out", u"Dolby", u"dts", u"In"})
        EXPECT_FALSE(Shown(name)) << Narrow(name);
    EXPECT_TRUE(Lit(u"2")) << "the count falls back to 2";
}

TEST_F(StatusPanel, PollAnswersOnceAShownValueMovesBehindItsBack)
{
    Devices(0x4);
    config.SetValue(speaker, u"Enable_EQ_GFX", u"0");
    config.SetValue(speaker, u"DevSampleRateControl", u"48000");
    config.SetValue(speaker, u"DevChannelNumControl", u"2");
    StartWithDevices();
    Build();
    page.Refresh();
    // Refresh has just taken in the current values, so the poll has nothing to report.
    EXPECT_FALSE(page.PollChanged());
    const std::pair<const char16_t*, const char16_t*> changes[] = {
        {u"Enable_EQ_GFX", u"1"}, {u"DevSampleRateControl", u"44100"}, {u"DevChannelNumControl", u"6"}};
    // The changes add up on the same device. Each must be noticed by itself, and the Refresh after
    // it must settle the poll again before the next one.
    for (auto [key, value] : changes) {
        config.SetValue(speaker, key, value);
        EXPECT_TRUE(page.PollChanged()) << Narrow(key);
        page.Refresh();
        EXPECT_FALSE(page.PollChanged()) << Narrow(key);
    }
    EXPECT_TRUE(Lit(u"EQ"));
}

TEST(SplitAtBar, KeepsEmptyPieces)
{
    // There is one piece more than there are bars: three bars give four pieces, the last one
    // empty, and an empty text gives one.
    const auto pieces = SplitAtBar(u"a||b|");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], u"a");
    EXPECT_EQ(pieces[1], u"");
    EXPECT_EQ(pieces[2], u"b");
    EXPECT_EQ(pieces[3], u"");
    EXPECT_EQ(SplitAtBar(u"").size(), 1u);
}

TEST(MainWindowHandlers, TheStatusPanelIsMadeByName)
{
    // Must come before the creation by name, which relies on the registered creators.
    RegisterMainWindowHandlers();
    IHandler* handler = CreateHandlerByName(u"PanelStatus");
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(Narrow(handler->GetName()), "PanelStatus");
    handler->Release();
    // The registration outlives the test, so this class's creator is set back to null.
    RegisterHandlerCreator(HandlerClass::PanelStatus, nullptr);
}
