// The surround-headphone page: the switch as the headphone view of the
// virtualiser shows it, its rivals, the stereo-only rule, the speaker
// test's highlights, refused writes showing the driver's values, channel
// copy through the conflict table, and the poll.
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/PageHandlers.h"
#include "pages/SurroundHeadPhoneHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

// Eight comma-separated zeros, the default for Build, so a test that passes no features runs as a
// device with no speakers page beside this one.
constexpr const char16_t* kNoFeatures = u"0,0,0,0,0,0,0,0";
constexpr const char16_t* kBothViews = u"96,0,0,0,0,0,0,0";  // surround headphone and speakers

// The order matters: a picture's index here is the channel number the tests use. Tone 1 lights
// ImgRF, at index 1, and a click on ImgWoofer, at index 5, selects channel 5.
constexpr const char16_t* kPictures[] = {u"ImgLF", u"ImgRF", u"ImgLB", u"ImgRB",
                                         u"ImgCenter", u"ImgWoofer", u"ImgLS", u"ImgRS"};

// Fixture that puts one speaker-page handler on a hand-built panel. A test calls Build with the
// driver values it needs, calls Refresh to bring them onto the controls, then clicks or changes
// driver values and compares the writes, reports and player calls that follow. The same handler
// class also serves the tests that open a headphone endpoint; just the device type differs.
class SurroundHeadPhonePage : public PageTest {
protected:
    // The page on its panel (which owns it), with the page's controls.
    void Build(LONG type, std::vector<std::pair<const char16_t*, const char16_t*>> values,
               const char16_t* features = kNoFeatures)
    {
        // The device and its values are set up before the page exists, so whatever the page reads
        // from here on comes from this test's values.
        Device(type, std::move(values), features);
        root = Add<CxSkinPanel>(mainDialog.get(), u"SpeakerZorvelSurroundHeadPhone", {0, 0, 400, 300});
        page = new CSpeakerZorvelSurroundHeadPhoneHandler;
        root->SetHandler(page);
        page->SetWindow(root);
        enable = Add<CxSkinButton>(root, u"BtnEnableZorvelSurroundHeadPhone", {0, 0, 20, 20});
        on = Add<CxSkinStatic>(root, u"Headphone_Diagram_On", {20, 0, 40, 20});
        off = Add<CxSkinStatic>(root, u"Headphone_Diagram_Off", {40, 0, 60, 20});
        copy = Add<CxSkinButton>(root, u"ChannelCopy", {60, 0, 80, 20});
        test = Add<CxSkinButton>(root, u"BtnSpeakerTest", {80, 0, 100, 20});
        view = Add<CxSkinPanel>(root, u"SpeakerTestView", {0, 100, 400, 200});
        warning = Add<CxSkinPanel>(root, u"WarningContent", {0, 200, 400, 220});
        grey = Add<CxSkinPanel>(root, u"GreyMainContent", {0, 220, 400, 240});
        int left = 0;
        // The increment runs inside the call, so the three buttons start at 20, 40 and 60. The row
        // at top 30 keeps them clear of the controls in the first row.
        for (const char16_t* name : {u"RoomSizeS", u"RoomSizeM", u"RoomSizeL"})
            Radio(name, u"Room", left += 20, 30);
        Radio(u"BtnZorvelMusic", u"Mode", 0, 60);
        Radio(u"BtnZorvelMovie", u"Mode", 20, 60);
        Add<CxSkinStatic>(root, u"BtnZorvelMusic_Text", {40, 60, 60, 80});
        Add<CxSkinStatic>(root, u"BtnZorvelMovie_Text", {60, 60, 80, 80});
        left = 0;
        for (const char16_t* name : kPictures) {
            Add<CxSkinButton>(view, name, {left, 0, left + 20, 20});
            left += 20;
        }
        // Drops the calls recorded while the page was being built, so a test's lists start with
        // its own actions.
        config.ClearCalls();
    }
    // The group name keeps room sizes and modes apart, so that picking a room leaves the chosen
    // mode alone.
    void Radio(const char16_t* name, const char16_t* group, int left, int top)
    {
        Add<CxSkinRadioButton>(root, name, {left, top, left + 20, top + 20})->SetGroupName(group);
    }
    CxSkinButton* Button(const char16_t* name) { return DYNAMIC_DOWNCAST(CxSkinButton, page->FindControl(name)); }
    // Returns the names of the selected controls as one string, empty when none is selected. The
    // cast to CxSkinButton also accepts the radio buttons, so one helper serves rooms, modes and
    // speaker pictures; a control of another type counts as not selected.
    std::string Checked(std::initializer_list<const char16_t*> names)
    {
        return NamesWhere(*page, names, [](CxSkinCtrl& control) {
            auto* button = DYNAMIC_DOWNCAST(CxSkinButton, &control);
            return button != nullptr && button->IsSelected() != 0;
        });
    }

    // Plain pointers that Build fills in. After a TearDown they must not be used until the next
    // Build has replaced them.
    CxSkinPanel* root = nullptr;
    CSpeakerZorvelSurroundHeadPhoneHandler* page = nullptr;
    CxSkinButton *enable = nullptr, *copy = nullptr, *test = nullptr;
    CxSkinStatic *on = nullptr, *off = nullptr;
    CxSkinPanel *view = nullptr, *warning = nullptr, *grey = nullptr;
};

TEST_F(SurroundHeadPhonePage, TheSwitchShowsTheHeadphoneViewAndSwitchingOnMovesTheEffectToHeadphones)
{
    // The driver's switch is 1 in all three cases, so the shown state depends on the other two
    // columns. TERVIK_HPSPK_USEHP 0 makes the page show off only when the features include the
    // speakers page; without it, the same 0 still shows on.
    struct Case {
        const char* what;
        const char16_t* features;
        const char16_t* useHeadphone;
        bool shown;
    } cases[] = {
        {"loudspeaker mode beside the speakers page", kBothViews, u"0", false},
        {"headphone mode beside the speakers page", kBothViews, u"1", true},
        {"loudspeaker mode, no speakers page", kNoFeatures, u"0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(kEndpointSpeaker, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"TERVIK_HPSPK_USEHP", c.useHeadphone},
                                 {u"DevChannelNumControl", u"2"}, {u"TERVIK_HPSPK_MODE", u"0"}},
              c.features);
        page->Refresh();
        EXPECT_EQ(enable->IsSelected() != 0, c.shown);
        EXPECT_EQ(on->IsVisible() != FALSE, c.shown);
        EXPECT_EQ(off->IsVisible() != FALSE, !c.shown);
        EXPECT_EQ(view->IsVisible() != FALSE, c.shown) << "the speaker test goes with the effect";
        EXPECT_EQ(copy->IsEnabled(FALSE) != FALSE, c.shown);
        // The switch stays usable even when the effect shows as off, since it is the way to turn
        // it on.
        EXPECT_TRUE(enable->IsEnabled(FALSE));
        // The framework runs SetUp and TearDown once per test, so the loop runs them itself to
        // give the next case a fresh dialog and config. Ending on SetUp leaves a live fixture for
        // the Build after the loop and for the framework's own final TearDown.
        TearDown();
        SetUp();
    }
    // The driver's switch is already 1, but the effect is in loudspeaker mode beside a speakers
    // page, so this page shows off. The click therefore has to switch on, not off.
    Build(kEndpointSpeaker, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"TERVIK_HPSPK_USEHP", u"0"},
                             {u"DevChannelNumControl", u"2"}, {u"Enable_DHDVS_LFX", u"1"},
                             {u"Enable_SURRSENS_LFX", u"1"}, {u"GFSControl", u"0"}, {u"Enable_Channel_COPY_LFX", u"0"}},
          kBothViews);
    page->Refresh();
    TakeWrites();
    EXPECT_EQ(page->OnClick(u"BtnEnableZorvelSurroundHeadPhone"), 1);
    // The switch is written again although it already holds 1. Its rivals go off next, and
    // TERVIK_HPSPK_USEHP, which moves the effect to headphones, comes last.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_TERVIK_HPSPK_LFX 1", "Enable_DHDVS_LFX 0",
                                                      "Enable_SURRSENS_LFX 0", "GFSControl 1", "TERVIK_HPSPK_USEHP 1"}));
    // The number in a report is not the value written: Enable_DHDVS_LFX is written as 0 and
    // reported with 1. Channel copy is reported here too, though the click does not write it.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_DHDVS_LFX 1", "Enable_SURRSENS_LFX 1",
                                                       "Enable_TERVIK_HPSPK_LFX 1", "TERVIK_HPSPK_USEHP 1",
                                                       "Enable_Channel_COPY_LFX 1"}));
    EXPECT_EQ(enable->IsSelected(), 1);
}

TEST_F(SurroundHeadPhonePage, OtherChannelCountsGreyThePageAndAnUnreadableModeHidesTheModeButtons)
{
    Build(kEndpointHeadPhone, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"DevChannelNumControl", u"4"},
                               {u"TERVIK_HPSPK_ROOMSIZE", u"2"}, {u"TERVIK_HPSPK_MODE", u"1"}});
    page->Refresh();
    EXPECT_TRUE(warning->IsVisible());
    EXPECT_FALSE(grey->IsEnabled(FALSE));
    // The radio buttons still follow the driver while the page is greyed: room size 2 selects
    // RoomSizeS and mode 1 selects BtnZorvelMovie.
    EXPECT_EQ(Checked({u"RoomSizeS", u"RoomSizeM", u"RoomSizeL"}), "RoomSizeS");
    EXPECT_EQ(Checked({u"BtnZorvelMusic", u"BtnZorvelMovie"}), "BtnZorvelMovie");
    config.SetValue(m_device, u"DevChannelNumControl", u"2");
    // Replaces the stored value with a function that fails every access with E_FAIL. A mode that
    // cannot be read hides both buttons and their captions, so the page does not show a guessed
    // choice.
    config.SetProperty(u"TERVIK_HPSPK_MODE", [](const DeviceKey&, WCHAR*, BYTE*, bool) { return 0x80004005; });
    page->Refresh();
    EXPECT_FALSE(warning->IsVisible());
    EXPECT_TRUE(grey->IsEnabled(FALSE));
    for (const char16_t* name : {u"BtnZorvelMusic", u"BtnZorvelMusic_Text", u"BtnZorvelMovie", u"BtnZorvelMovie_Text"})
        EXPECT_FALSE(page->FindControl(name)->IsVisible()) << Narrow(name);
}

TEST_F(SurroundHeadPhonePage, TheSpeakerTestPlaysEveryChannelOrStopsAndSwitchingOffClearsEveryHighlight)
{
    Build(kEndpointHeadPhone, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"DevChannelNumControl", u"2"},
                               {u"Enable_SS_LFX", u"0"}, {u"Enable_Channel_COPY_LFX", u"1"}});
    page->Refresh();
    main.log.clear();
    page->OnClick(u"BtnSpeakerTest");
    // The eight numbers are channels in playing order, by the kPictures index: left front, centre,
    // right front, then round to the woofer last.
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{"PlaySequence 0 4 1 7 3 2 6 5"});
    EXPECT_EQ(main.listener, static_cast<ISoundPlayListener*>(page));
    EXPECT_EQ(test->IsSelected(), 1);
    // Channel 4 starts and finishes before channel 1 starts, so finding ImgRF alone proves that
    // the finish call cleared ImgCenter.
    page->OnTestToneStarted(4);
    page->OnTestToneFinished(4);
    page->OnTestToneStarted(1);
    EXPECT_EQ(Checked({kPictures[0], kPictures[1], kPictures[2], kPictures[3], kPictures[4], kPictures[5],
                       kPictures[6], kPictures[7]}),
              "ImgRF");
    page->OnClick(u"ImgWoofer");
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{"SelectChannel 5"}) << "a picture plays while a test runs";
    // Channel 1 has had no finish call when channel 5 starts. Switching off must therefore clear
    // the pictures itself and not wait for the player to report each tone's end.
    page->OnTestToneStarted(5);
    page->OnClick(u"BtnEnableZorvelSurroundHeadPhone");
    EXPECT_EQ(Checked({u"BtnSpeakerTest", kPictures[0], kPictures[1], kPictures[2], kPictures[3], kPictures[4],
                       kPictures[5], kPictures[6], kPictures[7]}),
              "");
    EXPECT_EQ(Value(u"GFSControl"), "0");
    EXPECT_EQ(Value(u"Enable_Channel_COPY_LFX"), "0") << "copy goes off with the virtualiser, the shifter being off";
    EXPECT_FALSE(view->IsVisible());
    // The button is no longer selected at this point, yet the click stops the player. The choice
    // between starting and stopping follows the player's state, not the button's look.
    main.playing = TRUE;
    page->OnClick(u"BtnSpeakerTest");
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{"Stop 1"});
    EXPECT_EQ(test->IsSelected(), 0);
    page->OnClick(u"ChannelsSetting");
    EXPECT_EQ(page->GetName(), u"SpeakerZorvelSurroundHeadPhoneHandler");
}

TEST_F(SurroundHeadPhonePage, RefusedWritesLeaveThePageShowingTheDriver)
{
    Build(kEndpointHeadPhone, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"DevChannelNumControl", u"2"},
                               {u"TERVIK_HPSPK_ROOMSIZE", u"1"}, {u"TERVIK_HPSPK_MODE", u"0"}});
    page->Refresh();
    // The second argument is the value the page must show again after the refusal: switch on, copy
    // off, room size 1 (RoomSizeM) and mode 0 (BtnZorvelMusic).
    RefuseWrites(u"Enable_TERVIK_HPSPK_LFX", u"1");
    RefuseWrites(u"Enable_Channel_COPY_LFX", u"0");
    RefuseWrites(u"TERVIK_HPSPK_ROOMSIZE", u"1");
    RefuseWrites(u"TERVIK_HPSPK_MODE", u"0");
    main.log.clear();
    EXPECT_EQ(page->ToggleEnable(), 0);
    EXPECT_EQ(page->IsShownEnabled(), 1);
    EXPECT_EQ(enable->IsSelected(), 1);
    EXPECT_EQ(page->OnClick(u"ChannelCopy"), 0);
    EXPECT_EQ(page->GetChannelCopy(), 0);
    EXPECT_EQ(copy->IsSelected(), 0);
    // Selects the new button first, as a real click would. Without this RoomSizeM would still be
    // selected and the check below would pass even if the page restored nothing.
    DYNAMIC_DOWNCAST(CxSkinRadioButton, page->FindControl(u"RoomSizeL"))->Select(FALSE);
    EXPECT_EQ(page->OnClick(u"RoomSizeL"), 1);
    EXPECT_EQ(Checked({u"RoomSizeS", u"RoomSizeM", u"RoomSizeL"}), "RoomSizeM");
    DYNAMIC_DOWNCAST(CxSkinRadioButton, page->FindControl(u"BtnZorvelMovie"))->Select(FALSE);
    // A refused mode click returns 0, while the refused room click above returns 1, so the result
    // of OnClick cannot be read as success in general.
    EXPECT_EQ(page->OnClick(u"BtnZorvelMovie"), 0);
    EXPECT_EQ(Checked({u"BtnZorvelMusic", u"BtnZorvelMovie"}), "BtnZorvelMusic");
    EXPECT_EQ(TakeReports(), std::vector<std::string>{});
}

TEST_F(SurroundHeadPhonePage, CopyOnTurnsTheMatrixDecodersOffAndSettingsAreReported)
{
    Build(kEndpointHeadPhone, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"DevChannelNumControl", u"2"},
                               {u"Enable_Channel_COPY_LFX", u"0"}, {u"Enable_PLIIX_LFX", u"1"},
                               {u"Enable_NEOPC_LFX", u"1"}, {u"GFSControl", u"1"}});
    page->Refresh();
    TakeWrites();
    TakeReports();
    EXPECT_EQ(page->OnClick(u"ChannelCopy"), 1);
    // Copy writes its own value first and then turns off the two decoders. GFSControl drops to 0
    // although the virtualiser stays on.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_Channel_COPY_LFX 1", "Enable_PLIIX_LFX 0",
                                                      "Enable_NEOPC_LFX 0", "GFSControl 0"}));
    // Reports come in the opposite order to the writes: the rivals first, the copy switch last.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_PLIIX_LFX 1", "Enable_NEOPC_LFX 1",
                                                       "Enable_Channel_COPY_LFX 1"}));
    page->OnClick(u"ChannelCopy");
    // The decoders stay off; switching copy off does not bring back what switching it on turned
    // off.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_Channel_COPY_LFX 0", "GFSControl 1"}))
        << "copy off has no rivals; GFSControl follows the virtualiser again";
    TakeReports();
    page->OnClick(u"RoomSizeS");
    page->OnClick(u"BtnZorvelMovie");
    // Room sizes are stored in reverse, with the small room as 2 and the medium one as 1.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"TERVIK_HPSPK_ROOMSIZE 2", "TERVIK_HPSPK_MODE 1"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"TERVIK_HPSPK_ROOMSIZE 0", "TERVIK_HPSPK_MODE 0"}));
}

TEST_F(SurroundHeadPhonePage, ThePollLooksAtTheSettingsOnlyWhileTheDriverHoldsTheSwitchOn)
{
    Build(kEndpointHeadPhone, {{u"Enable_TERVIK_HPSPK_LFX", u"0"}, {u"DevChannelNumControl", u"2"},
                               {u"TERVIK_HPSPK_ROOMSIZE", u"1"}, {u"TERVIK_HPSPK_MODE", u"0"},
                               {u"TERVIK_HPSPK_USEHP", u"1"}, {u"Enable_Channel_COPY_LFX", u"0"}});
    // Refresh sets the values that later polls compare against.
    page->Refresh();
    EXPECT_FALSE(page->PollChanged());
    config.SetValue(m_device, u"TERVIK_HPSPK_ROOMSIZE", u"0");
    EXPECT_FALSE(page->PollChanged()) << "switch off: settings not compared";
    config.SetValue(m_device, u"DevChannelNumControl", u"4");
    EXPECT_TRUE(page->PollChanged()) << "the channel count is always compared";
    config.SetValue(m_device, u"DevChannelNumControl", u"2");
    // The channel count is back at 2, so this change comes from the switch, and from the room
    // size, which now counts again: the driver holds 0 where Refresh read 1.
    config.SetValue(m_device, u"Enable_TERVIK_HPSPK_LFX", u"1");
    EXPECT_TRUE(page->PollChanged());
    page->Refresh();
    EXPECT_FALSE(page->PollChanged());
    config.SetValue(m_device, u"TERVIK_HPSPK_MODE", u"1");
    EXPECT_TRUE(page->PollChanged());
}

TEST_F(SurroundHeadPhonePage, TheFactoryMakesBothPagesAndDefaultsAreWrittenOnlyWithoutASwitch)
{
    RegisterPageHandlers();
    // std::pair deduces plain pointers from the literals, so names of different lengths still give
    // one element type, as the list requires. Two of the three panels share the speaker handler.
    for (auto [panel, handler] : {std::pair{u"HeadPhoneZorvelSurroundHeadPhone", u"HeadPhoneZorvelSurroundHeadPhoneHandler"},
                                  std::pair{u"SpeakerZorvelSurroundHeadPhone", u"SpeakerZorvelSurroundHeadPhoneHandler"},
                                  std::pair{u"SpeakerQuarterZorvelSurroundHeadPhone",
                                            u"SpeakerZorvelSurroundHeadPhoneHandler"}}) {
        IHandler* made = CreateHandlerByName(panel);
        ASSERT_NE(made, nullptr) << Narrow(panel);
        EXPECT_EQ(Narrow(made->GetName()), Narrow(handler));
        // The caller holds the reference that the factory returns and has to release it; no panel
        // has taken this handler.
        made->Release();
    }
    Device(kEndpointHeadPhone, {});
    // Reading the switch fails while writing it succeeds, which is how a device without a stored
    // switch looks to InitDefaults. The write is still recorded, so it appears first in the list
    // below.
    config.SetProperty(u"Enable_TERVIK_HPSPK_LFX", [](const DeviceKey&, WCHAR*, BYTE*, bool set) {
        return set ? 0 : static_cast<int>(0x80004005);
    });
    CZorvelSurroundHeadPhoneHandler::InitDefaults(kEndpointHeadPhone);
    // The defaults are switch off, headphone mode, copy off, the medium room and music mode.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_TERVIK_HPSPK_LFX 0", "TERVIK_HPSPK_USEHP 1",
                                                      "Enable_Channel_COPY_LFX 0", "TERVIK_HPSPK_ROOMSIZE 1",
                                                      "TERVIK_HPSPK_MODE 0"}));
}

}  // namespace
