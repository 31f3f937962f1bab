// The settings pages: the speaker layout by channel count and what a count
// above stereo switches off, the speaker test's order and its 500 ms rule,
// the terminal list by the device's mask (its caption shown and hidden with
// it, the switch flag raised only by a write that succeeded), the amplifier list by the device's range, the
// switches with refused writes undone, the picture/channel-code map, and
// the poll.
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/PageHandlers.h"
#include "pages/SettingHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinStatic.h"
#include "win32/sim.h"

#include <cstring>

using namespace kx::pagetest;

namespace {

// Drives the speaker and headphone settings pages with a simulated device, clock and tone player.
// Build or BuildSpeakers sets up the endpoint, the page and its controls; tests may store further
// values before calling Refresh, which reads the device and shows the result. Clicks and list
// selections then go straight to the page, and the tests compare the writes, the reports and the
// player's calls, each log being emptied when taken. In this table the index of a picture is its
// channel code, so ImgCenter is 4; the mapping test relies on that order.
constexpr const char16_t* kPictures[] = {u"ImgLF", u"ImgRF", u"ImgLB", u"ImgRB",
                                         u"ImgCenter", u"ImgWoofer", u"ImgLS", u"ImgRS"};

class SettingPages : public PageTest {
protected:
    // The page on its panel (which owns it) with the controls of every settings page.
    template <typename Page>
    Page* Build(LONG type, std::vector<std::pair<const char16_t*, const char16_t*>> values,
                const char16_t* features = u"128,0,0,0,0,0,0,0")  // channel copy offered
    {
        Device(type, std::move(values), features);
        root = Add<CxSkinPanel>(mainDialog.get(), u"Setting", {0, 0, 400, 300});
        auto* page = new Page;
        root->SetHandler(page);
        page->SetWindow(root);
        int left = 0;
        for (const char16_t* name : {u"Channels2", u"Channels4", u"Channels6", u"Channels8", u"HeadPhone"}) {
            Add<CxSkinRadioButton>(root, name, {left, 0, left + 20, 20})->SetGroupName(u"Channels");
            left += 20;
        }
        left = 0;
        for (const char16_t* name : {u"Canvas_Channels4", u"Canvas_Channels6", u"Canvas_Channels8",
                                     u"Canvas_ChannelCopy", u"Canvas_WooferCenterSwap", u"AmplifierTB"}) {
            Add<CxSkinPanel>(root, name, {left, 30, left + 20, 50});
            left += 20;
        }
        // left carries on from the six panels above, which end at 120, so the buttons share their
        // row without overlapping them.
        for (const char16_t* name : {u"ChannelCopy", u"WooferCenterSwap", u"SideBackSwap", u"BtnSpeakerTest"}) {
            Add<CxSkinButton>(root, name, {left, 30, left + 20, 50});
            left += 20;
        }
        Add<CxSkinStatic>(root, u"ChannelCopy_Text", {0, 60, 20, 80});
        left = 0;
        for (const char16_t* name : kPictures) {
            // Each picture is alone in a group of its own name, so selecting one does not clear
            // another; the page itself manages the highlights.
            Add<CxSkinRadioButton>(root, name, {left, 100, left + 20, 120})->SetGroupName(name);
            left += 20;
        }
        // Forgets the calls of the set-up. The page has not been refreshed yet.
        config.ClearCalls();
        return page;
    }
    template <typename Page>
    Page* BuildSpeakers(const char16_t* channels, int maxChannels = 8, const char16_t* virtualizer = u"0")
    {
        // Here only the channel count matters, read from the first two bytes of the format block:
        // with a limit of 6, the counts 2, 4 and 6 are answered "1" and 8 is answered "0".
        config.SetProperty(u"IsSupportFormat", [maxChannels](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
            USHORT count = 0;
            std::memcpy(&count, extra, 2);
            value[0] = count <= maxChannels ? u'1' : u'0';
            value[1] = 0;
            return 0;
        });
        // The virtualizer argument fills both of its keys, since the page switches the two off
        // together.
        return Build<Page>(kEndpointSpeaker, {{u"DevChannelNumControl", channels},
                                              {u"Enable_TERVIK_HPSPK_LFX", virtualizer},
                                              {u"GFSControl", virtualizer},
                                              {u"OutputTerminalTypeControl", u"1"}});
    }
    // Null until a page is set on the panel. The cast relies on the panel carrying one of the
    // pages built here, which derive from CBaseHandler.
    CxSkinCtrl* Find(const char16_t* name) { return root->GetHandler() != nullptr
                                                        ? static_cast<CBaseHandler*>(root->GetHandler())->FindControl(name)
                                                        : nullptr; }
    CxSkinButton* Button(const char16_t* name) { return DYNAMIC_DOWNCAST(CxSkinButton, Find(name)); }
    std::string Shown(std::initializer_list<const char16_t*> names)
    {
        return NamesWhere(*static_cast<CBaseHandler*>(root->GetHandler()), names,
                          [](CxSkinCtrl& control) { return control.IsVisible() != FALSE; });
    }
    // Past the speaker test's 500 ms.
    void Later() { kx::win32::AdvanceClock(501); }

    CxSkinPanel* root = nullptr;
};

TEST_F(SettingPages, FourChannelsShowTheBackPairAndTurnTheVirtualizerOff)
{
    // Starts in stereo with the virtualizer on, so that the step to four channels has something to
    // switch off.
    auto* page = BuildSpeakers<CSpeakerSettingHandler>(u"2", 8, u"1");
    page->Refresh();
    EXPECT_EQ(Shown({u"ImgLF", u"ImgRF", u"ImgLB", u"ImgRB", u"ImgCenter", u"ImgWoofer", u"ImgLS", u"ImgRS",
                     u"Canvas_ChannelCopy", u"Canvas_WooferCenterSwap"}),
              "ImgLF ImgRF");
    EXPECT_EQ(DYNAMIC_DOWNCAST(CxSkinRadioButton, Find(u"Channels2"))->GetCheck(), 1);
    TakeWrites();
    page->OnClick(u"Channels4");
    // The count is written first and the virtualizer's two keys after it; the reports go the other
    // way round, the virtualizer before the count.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"DevChannelNumControl 4", "Enable_TERVIK_HPSPK_LFX 0",
                                                      "GFSControl 0"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_TERVIK_HPSPK_LFX 1", "DevChannelNumControl 1"}));
    // Four channels add the back pair and the channel copy. The swap of woofer and centre stays
    // hidden, as neither speaker is shown.
    EXPECT_EQ(Shown({u"ImgLF", u"ImgRF", u"ImgLB", u"ImgRB", u"ImgCenter", u"ImgWoofer", u"ImgLS", u"ImgRS",
                     u"Canvas_ChannelCopy", u"Canvas_WooferCenterSwap"}),
              "ImgLF ImgRF ImgLB ImgRB Canvas_ChannelCopy");
    page->OnClick(u"Channels4");
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{}) << "the count already set";
    page->OnClick(u"Channels2");
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{"DevChannelNumControl 2"}) << "stereo turns nothing on";
    // From here the driver refuses a new count and stays at 2, which is what the page must fall
    // back to.
    RefuseWrites(u"DevChannelNumControl", u"2");
    page->OnClick(u"Channels8");
    EXPECT_EQ(page->GetChannelCount(), 2);
    // The reports have not been taken since the click on Channels4, so this one comes from the
    // return to stereo; the repeated and the refused click added none.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"DevChannelNumControl 1"}) << "only the successful write";
}

TEST_F(SettingPages, TheDeviceLimitHidesCountsAndTheTestPlaysTheShownSpeakersInOrder)
{
    // The sequences are channel codes, to be read through kPictures: for six channels 0 4 1 3 2 5
    // is ImgLF, ImgCenter, ImgRF, ImgRB, ImgLB, ImgWoofer. The woofer comes last wherever there is
    // one.
    struct Case {
        const char16_t* channels;
        const char* sequence;
    } cases[] = {
        {u"2", "PlaySequence 0 1"},
        {u"4", "PlaySequence 0 1 3 2"},
        {u"6", "PlaySequence 0 4 1 3 2 5"},
        {u"8", "PlaySequence 0 4 1 7 3 2 6 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.channels));
        // The limit stays at 6 for each case, even the one with eight stored channels: it hides
        // the button for 8, yet the test still plays the eight speakers of the stored count.
        auto* page = BuildSpeakers<CSpeakerSettingHandler>(c.channels, 6);
        page->Refresh();
        EXPECT_EQ(Shown({u"Canvas_Channels4", u"Canvas_Channels6", u"Canvas_Channels8"}),
                  "Canvas_Channels4 Canvas_Channels6");
        // Drops the calls Refresh made on the player, such as taking the listener's place.
        main.log.clear();
        page->OnClick(u"BtnSpeakerTest");
        EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{c.sequence});
        EXPECT_EQ(Button(u"BtnSpeakerTest")->IsSelected(), 1);
        // While the sequence runs, the pictures take no clicks and serve only to show which
        // speaker is sounding.
        EXPECT_FALSE(DYNAMIC_DOWNCAST(CxSkinRadioButton, Find(u"ImgLF"))->IsClickAccepted());
        // Puts the player back to idle, then rebuilds the whole desktop so that no case sees the
        // device or page of the one before. The closing SetUp pairs with the TearDown that the
        // test framework runs after the test.
        main.playing = main.sequence = FALSE;
        TearDown();
        SetUp();
    }
}

TEST_F(SettingPages, TestClicksWithin500MsDoNothingAndAPictureDuringASequenceOnlyLosesItsHighlight)
{
    auto* page = BuildSpeakers<CSpeakerSettingHandler>(u"2");
    page->Refresh();
    EXPECT_EQ(main.listener, static_cast<ISoundPlayListener*>(page)) << "every refresh listens to the test";
    main.log.clear();
    Later();
    page->OnClick(u"BtnSpeakerTest");
    // 400 ms after the first click is still inside the 500 ms, so the next click neither stops nor
    // restarts the sequence and the button stays selected.
    kx::win32::AdvanceClock(400);
    page->OnClick(u"BtnSpeakerTest");
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{"PlaySequence 0 1"}) << "the second click came too early";
    EXPECT_EQ(Button(u"BtnSpeakerTest")->IsSelected(), 1);
    page->OnTestToneStarted(0);
    EXPECT_EQ(Button(u"ImgLF")->IsSelected(), 1);
    Later();
    // Imitates the selection that a real click leaves on the button before the handler is called;
    // the page has to take it back.
    Button(u"ImgRF")->SetSelected(1, FALSE);
    page->OnClick(u"ImgRF");
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{});
    EXPECT_EQ(Button(u"ImgRF")->IsSelected(), 0);
    // The end of one tone clears its picture, but the sequence goes on with the next, so the
    // pictures stay locked.
    page->OnTestToneFinished(0);
    EXPECT_EQ(Button(u"ImgLF")->IsSelected(), 0);
    EXPECT_FALSE(DYNAMIC_DOWNCAST(CxSkinRadioButton, Find(u"ImgLF"))->IsClickAccepted()) << "the sequence runs on";
    Later();
    // More than 500 ms have passed, so this click counts, and during a sequence it means stop: the
    // button is released and the pictures accept clicks again.
    page->OnClick(u"BtnSpeakerTest");
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{"Stop 1"});
    EXPECT_EQ(Button(u"BtnSpeakerTest")->IsSelected(), 0);
    EXPECT_TRUE(DYNAMIC_DOWNCAST(CxSkinRadioButton, Find(u"ImgLF"))->IsClickAccepted());
    Later();
    // With nothing playing, a picture plays its own speaker; ImgRF is channel code 1.
    page->OnClick(u"ImgRF");
    EXPECT_EQ(TakePlayerCalls(), std::vector<std::string>{"SelectChannel 1"});
    // With no sequence running, the end of the tone unlocks the pictures at once, unlike the
    // earlier end of a tone within the sequence.
    main.sequence = FALSE;
    page->OnTestToneFinished(1);
    EXPECT_TRUE(DYNAMIC_DOWNCAST(CxSkinRadioButton, Find(u"ImgLF"))->IsClickAccepted()) << "one tone ended";
}

TEST_F(SettingPages, TheTerminalListFollowsTheMaskAndOnlyASuccessfulWriteRaisesTheSwitchFlag)
{
    auto* page = BuildSpeakers<CSpeakerSettingHandler>(u"2");
    // Index 2 of the key holds the mask of offered terminals and index 0 the current one. Terminal
    // t is offered when bit t - 1 is set: 5 is binary 101, so terminals 1 and 3.
    config.SetValue(m_device, u"OutputTerminalTypeControl", 2, u"5");  // speaker and S/PDIF, no headphone
    config.SetValue(m_device, u"OutputTerminalTypeControl", 0, u"3");
    auto* list = Combo(u"OutputTerminalTypeControl", 0, root);
    auto* caption = Add<CxSkinStatic>(root, u"TerminalCaption", {0, 140, 20, 160});
    page->Refresh();
    EXPECT_TRUE(list->IsVisible() && caption->IsVisible());
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Narrow(list->GetItemValue(0)), "Speaker");
    EXPECT_EQ(Narrow(list->GetItemValue(1)), "SPDIF Out");
    // The current terminal 3 is the second one offered, hence item 1: items count the offered
    // terminals, not the terminal numbers.
    EXPECT_EQ(list->GetCurSel(), 1);
    TakeWrites();
    page->OnSelectionChanged(u"OutputTerminalTypeControl", 1);
    // Item 1 is translated back to terminal 3 before it is written.
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{"OutputTerminalTypeControl 3 x0"});
    EXPECT_EQ(services.terminalSwitches, 1);
    // A failing result code, negative once cast to int. It applies to the whole key, so the write
    // below is refused and the following Refresh cannot read the terminal either.
    config.SetResult(u"OutputTerminalTypeControl", static_cast<int>(0x80004005));
    page->OnSelectionChanged(u"OutputTerminalTypeControl", 0);
    EXPECT_EQ(services.terminalSwitches, 1) << "a refused write switches nothing";
    page->Refresh();
    EXPECT_FALSE(list->IsVisible()) << "an unreadable terminal hides the list";
    EXPECT_FALSE(caption->IsVisible()) << "and its caption";
    config.SetResult(u"OutputTerminalTypeControl", 0);
    page->Refresh();
    EXPECT_TRUE(list->IsVisible() && caption->IsVisible()) << "a readable terminal shows both again";
    // Now the terminal can be read but the mask offers none, which hides the list just as an
    // unreadable terminal does.
    config.SetValue(m_device, u"OutputTerminalTypeControl", 2, u"0");
    page->Refresh();
    EXPECT_FALSE(list->IsVisible()) << "a mask of 0 hides it";
    EXPECT_FALSE(caption->IsVisible()) << "and its caption";
}

TEST_F(SettingPages, TheAmplifierListHasAnItemPerStepAndARangeWithoutStepsHidesIt)
{
    struct Case {
        const char* what;
        const char16_t *level, *maximum, *minimum, *step;
        int items;     // -1: hidden
        int selected;
    } cases[] = {
        {"0 to 12 step 3", u"6", u"12", u"0", u"3", 5, 2},
        {"step 0", u"6", u"12", u"0", u"0", -1, -1},
        {"negative step", u"6", u"12", u"0", u"-3", -1, -1},
        {"maximum below minimum", u"6", u"0", u"12", u"3", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No format is supported here; the amplifier list depends on its own range and not on this
        // answer.
        config.SetProperty(u"IsSupportFormat", [](const DeviceKey&, WCHAR* value, BYTE*, bool) {
            value[0] = u'0';
            value[1] = 0;
            return 0;
        });
        // Six channels are stored on purpose: Refresh must bring the headphones back to two, with
        // a write but without a report.
        Device(kEndpointHeadPhone, {{u"HPAmplifierControl", c.level}, {u"DevChannelNumControl", u"6"}});
        // Index 0 holds the level, and 1, 2 and 3 hold the maximum, the minimum and the step.
        config.SetValue(m_device, u"HPAmplifierControl", 1, c.maximum);
        config.SetValue(m_device, u"HPAmplifierControl", 2, c.minimum);
        config.SetValue(m_device, u"HPAmplifierControl", 3, c.step);
        root = Add<CxSkinPanel>(mainDialog.get(), u"Setting", {0, 0, 400, 300});
        auto* page = new CHeadPhoneSettingHandler;
        root->SetHandler(page);
        page->SetWindow(root);
        auto* list = Combo(u"Amplifier", 8, root);
        auto* panel = Add<CxSkinPanel>(root, u"AmplifierTB", {0, 0, 20, 20});
        config.ClearCalls();
        page->Refresh();
        EXPECT_EQ(TakeWrites(), std::vector<std::string>{"DevChannelNumControl 2"}) << "headphones stay stereo";
        EXPECT_EQ(TakeReports(), std::vector<std::string>{});
        EXPECT_EQ(list->IsVisible() != FALSE, c.items >= 0);
        EXPECT_EQ(panel->IsVisible() != FALSE, c.items >= 0);
        if (c.items >= 0) {
            EXPECT_EQ(list->GetCount(), c.items);
            EXPECT_EQ(list->GetCurSel(), c.selected);
            // Item 4 is worth 0 + 4 * 3 = 12, the maximum; it is written to index 0, the level.
            page->OnSelectionChanged(u"Amplifier", 4);
            EXPECT_EQ(TakeWrites(), std::vector<std::string>{"HPAmplifierControl 12 x0"});
        }
        // Each case gets a fresh desktop, because the controls are added under the same names
        // again.
        TearDown();
        SetUp();
    }
}

TEST_F(SettingPages, RefusedSwitchesPutTheirButtonBackAndCopyTurnsTheDecodersOff)
{
    auto* page = BuildSpeakers<CSpeakerSettingHandler>(u"6");
    // One decoder is stored as on and the copy as off, so the click has to switch the copy on and
    // the decoder off.
    config.SetValue(m_device, u"Enable_PLIIX_LFX", u"1");
    config.SetValue(m_device, u"Enable_Channel_COPY_LFX", u"0");
    page->Refresh();
    EXPECT_TRUE(Find(u"ChannelCopy")->IsVisible());
    TakeWrites();
    page->OnClick(u"ChannelCopy");
    // The copy is written first and then both decoders, though only one was stored as on. The
    // reports name the decoders first and the copy last.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_Channel_COPY_LFX 1", "Enable_PLIIX_LFX 0",
                                                      "Enable_NEOPC_LFX 0"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_PLIIX_LFX 1", "Enable_NEOPC_LFX 1",
                                                       "Enable_Channel_COPY_LFX 1"}));
    // The driver keeps the swap at 1, so after the refused click the button must show 1 again and
    // nothing is reported.
    RefuseWrites(u"Enable_SwapLfeCn_LFX", u"1");
    Button(u"WooferCenterSwap")->SetSelected(0, FALSE);  // the click's own flip
    page->OnClick(u"WooferCenterSwap");
    EXPECT_EQ(Button(u"WooferCenterSwap")->IsSelected(), 1);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{});
    // Drops anything the refused click logged, so that the next list holds only the side and back
    // swap.
    TakeWrites();
    page->OnClick(u"SideBackSwap");
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{"Enable_SwapSrBk_LFX 1"});
}

TEST_F(SettingPages, SpeakerPicturesMapToChannelCodesBothWays)
{
    // Goes through all eight codes in both directions, so a change to the page's mapping or to the
    // order of kPictures fails here.
    for (int code = 0; code < 8; ++code) {
        EXPECT_EQ(SpeakerImageFromChannel(code), kPictures[code]);
        EXPECT_EQ(ChannelFromSpeakerImage(kPictures[code]), code);
    }
    // An unknown picture yields 0, the same code as ImgLF, so callers cannot tell the two apart by
    // the result.
    EXPECT_EQ(ChannelFromSpeakerImage(u"ImgNone"), 0);
    // Codes on either side of 0..7 give an empty name instead of reading outside the table.
    EXPECT_EQ(SpeakerImageFromChannel(9), u"");
    EXPECT_EQ(SpeakerImageFromChannel(-1), u"");
}

TEST_F(SettingPages, ThePollComparesEachPagesKeysAndTheFactoryMakesThePages)
{
    auto* page = BuildSpeakers<CSpeakerSettingHandler>(u"2");
    // The three switches are stored before Refresh, so the poll starts from known values and the
    // single change below is what it detects.
    config.SetValue(m_device, u"Enable_SwapSrBk_LFX", u"0");
    config.SetValue(m_device, u"Enable_SwapLfeCn_LFX", u"0");
    config.SetValue(m_device, u"Enable_Channel_COPY_LFX", u"0");
    page->Refresh();
    EXPECT_FALSE(page->PollChanged());
    config.SetValue(m_device, u"Enable_SwapSrBk_LFX", u"1");
    EXPECT_TRUE(page->PollChanged());
    RegisterPageHandlers();
    // Two panels share the speaker handler, so the handler's name does not always follow from the
    // panel's.
    for (auto [panel, handler] : {std::pair{u"SpeakerSetting", u"SpeakerSettingHandler"},
                                  std::pair{u"SpeakerQuarterSetting", u"SpeakerSettingHandler"},
                                  std::pair{u"HeadPhoneSetting", u"HeadPhoneSettingHandler"},
                                  std::pair{u"SPDIFOutSetting", u"SPDIFOutSettingHandler"}}) {
        IHandler* made = CreateHandlerByName(panel);
        ASSERT_NE(made, nullptr) << Narrow(panel);
        EXPECT_EQ(Narrow(made->GetName()), Narrow(handler));
        // PollChanged is called on each new page, although none has a window or a refresh behind
        // it; the result is checked only for the S/PDIF page, which must report no change.
        EXPECT_FALSE(made->PollChanged() && Narrow(handler) == "SPDIFOutSettingHandler");
        made->Release();
    }
}

}  // namespace
