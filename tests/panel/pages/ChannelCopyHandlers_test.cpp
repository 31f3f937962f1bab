// The channel-copy and Dolby Headphone version 2 pages: copy through the
// conflict table's copy row, GFSControl following, the stereo warning
// and the layout diagram; and the pages reached through the factory.
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/ChannelCopyHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

class ChannelCopyPages : public PageTest {};

TEST_F(ChannelCopyPages, CopyTurnsTheDecodersOffAndGfsControlFollowsTheVirtualizer)
{
    // One click on the copy button per case. Turning copy on writes 0 to both decoders, even to
    // NEOPC, which is already 0. GFSControl is written only when the virtualiser is on, and it
    // never appears among the reports.
    struct Case {
        const char* what;
        const char16_t* virtualizer;
        const char16_t* copy;
        std::vector<std::string> writes;
        std::vector<std::string> reports;
    } cases[] = {
        {"on with the virtualiser on", u"1", u"0",
         {"Enable_Channel_COPY_LFX 1", "Enable_PLIIX_LFX 0", "Enable_NEOPC_LFX 0", "GFSControl 0"},
         {"Enable_PLIIX_LFX 1", "Enable_NEOPC_LFX 1", "Enable_Channel_COPY_LFX 1"}},
        {"off with the virtualiser on", u"1", u"1", {"Enable_Channel_COPY_LFX 0", "GFSControl 1"},
         {"Enable_Channel_COPY_LFX 1"}},
        {"off with the virtualiser off", u"0", u"1", {"Enable_Channel_COPY_LFX 0"}, {"Enable_Channel_COPY_LFX 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GFSControl starts in agreement with the other two values: 0 when copy is on, otherwise
        // the virtualiser's value. The three cases thus start at 1, 0 and 0, and a write to it can
        // only result from the click.
        Device(kEndpointSpeaker, {{u"Enable_TERVIK_HPSPK_LFX", c.virtualizer}, {u"Enable_Channel_COPY_LFX", c.copy},
                                  {u"GFSControl", c.copy[0] == u'1' ? u"0" : c.virtualizer},
                                  {u"Enable_PLIIX_LFX", u"1"}, {u"Enable_NEOPC_LFX", u"0"},
                                  {u"DevChannelNumControl", u"6"}});
        {
            // The inner block destroys the page before TearDown takes the dialog away from under
            // it.
            CSpeakerZevudedeDavHandler page;
            page.SetWindow(mainDialog->GetRoot());
            page.Refresh();
            // Empties the list of writes, so that the comparison below sees the click alone.
            TakeWrites();
            page.OnClick(u"BtnEnableSM");
            EXPECT_EQ(TakeWrites(), c.writes);
            EXPECT_EQ(TakeReports(), c.reports);
            // GFSControl must end at 1 only with the virtualiser on and copy off: 0, 1 and 0 for
            // the three cases.
            EXPECT_EQ(Value(u"GFSControl"), c.virtualizer[0] == u'1' && CZevudedeDavHandler::IsOn() == 0 ? "1" : "0");
        }
        // The framework sets the fixture up once per test, not per case, so it is renewed by hand.
        // The last SetUp leaves a live fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(ChannelCopyPages, ARefusedCopyChangesNoRivalAndTheButtonShowsTheDriver)
{
    // PLIIX starts at 1, so a rival turned off too early would show. With two channels the shifter
    // is on, which keeps the stereo warning out of this test.
    Device(kEndpointHeadPhone, {{u"Enable_Channel_COPY_LFX", u"0"}, {u"Enable_PLIIX_LFX", u"1"},
                                {u"DevChannelNumControl", u"2"}, {u"Enable_SS_LFX", u"1"}});
    auto* button = Control_<CxSkinButton>(u"BtnEnableSM");
    CHeadPhoneZevudedeDavHandler page;
    page.SetWindow(mainDialog->GetRoot());
    RefuseWrites(u"Enable_Channel_COPY_LFX", u"0");
    // The refusal is tried twice, by a direct call and through the button, since both ways must
    // leave the rival alone.
    EXPECT_EQ(page.ToggleEnable(), 0);
    page.OnClick(u"BtnEnableSM");
    EXPECT_EQ(Value(u"Enable_PLIIX_LFX"), "1");
    // The button must show the driver's value, still 0, and not the state the click asked for.
    EXPECT_EQ(button->IsSelected(), 0);
    EXPECT_EQ(CZevudedeDavHandler::IsOn(), 0);
}

TEST_F(ChannelCopyPages, StereoWithoutShifterOrVirtualizerIsGreyedAndStereoShowsEightSpeakers)
{
    // The warning needs two channels and the shifter at 0; the second row differs from the first
    // only in the shifter and has none. Two channels show the eight-speaker picture. Five channels
    // have no picture even with copy on, and with copy off no layout is shown.
    struct Case {
        const char16_t* channels;
        const char16_t* shifter;
        const char16_t* copy;
        bool warning;
        const char16_t* diagram;  // the one layout shown, or null
    } cases[] = {
        {u"2", u"0", u"1", true, u"Diagram_SM_8"}, {u"2", u"1", u"1", false, u"Diagram_SM_8"},
        {u"4", u"0", u"1", false, u"Diagram_SM_4"}, {u"6", u"0", u"1", false, u"Diagram_SM_6"},
        {u"6", u"0", u"0", false, nullptr},        {u"5", u"0", u"1", false, nullptr},
    };
    // The virtualiser stays off for the whole test, so the shifter alone decides the warning in
    // the stereo rows.
    Device(kEndpointSpeaker, {{u"Enable_TERVIK_HPSPK_LFX", u"0"}});
    auto* warning = Control_<CxSkinPanel>(u"WarningContent");
    auto* off = Control_<CxSkinStatic>(u"Diagram_SM_Off");
    const char16_t* layouts[] = {u"Diagram_SM_4", u"Diagram_SM_6", u"Diagram_SM_8"};
    std::vector<CxSkinStatic*> pictures;
    for (const char16_t* name : layouts)
        pictures.push_back(Control_<CxSkinStatic>(name));
    CSpeakerZevudedeDavHandler page;
    page.SetWindow(mainDialog->GetRoot());
    // One page is refreshed through all rows, so a picture left over from the row before is caught
    // too: going from four to six channels must hide Diagram_SM_4.
    for (const Case& c : cases) {
        config.SetValue(m_device, u"DevChannelNumControl", c.channels);
        config.SetValue(m_device, u"Enable_SS_LFX", c.shifter);
        config.SetValue(m_device, u"Enable_Channel_COPY_LFX", c.copy);
        page.Refresh();
        SCOPED_TRACE(Narrow(c.channels) + " channels, copy " + Narrow(c.copy));
        EXPECT_EQ(warning->IsVisible() != FALSE, c.warning);
        // The off picture follows the copy value alone, so five channels with copy on show neither
        // it nor a layout.
        EXPECT_EQ(off->IsVisible() != FALSE, c.copy[0] == u'0');
        // All three pictures are checked in each row, so a second one shown beside the right one
        // fails as well.
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(pictures[i]->IsVisible() != FALSE, c.diagram != nullptr && std::u16string(c.diagram) == layouts[i])
                << Narrow(layouts[i]);
    }
}

TEST_F(ChannelCopyPages, DolbyHeadphoneV2ShowsOnlyOneAsOnAndAnOddValueTogglesOn)
{
    // 2 is neither on nor off: a plain non-zero test would light the button. DHDVS starts at 1 so
    // that an unwanted write to another effect would be noticed.
    Device(kEndpointHeadPhone, {{u"Enable_DHV2_LFX", u"2"}, {u"Enable_DHDVS_LFX", u"1"}});
    auto* button = Control_<CxSkinButton>(u"BtnEnableDolbySurroundEffect");
    auto* title = Control_<CxSkinStatic>(u"TitleCheckDolbyHP");
    CHeadPhoneDolbyHPV2Handler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_EQ(button->IsSelected(), 0);
    EXPECT_FALSE(title->IsEnabled(FALSE));
    EXPECT_EQ(page.OnClick(u"Other"), FALSE);
    TakeWrites();
    // From 2 the click writes 1, not 0, because anything but 1 counts as off.
    EXPECT_EQ(page.OnClick(u"BtnEnableDolbySurroundEffect"), TRUE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_DHV2_LFX 1"})) << "it turns no other effect off";
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_DHV2_LFX 1"}));
    EXPECT_EQ(button->IsSelected(), 1);
    EXPECT_TRUE(title->IsEnabled(FALSE));
    // The page's own write must not look like a change from outside; the 0 set directly in the
    // settings below must.
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"Enable_DHV2_LFX", u"0");
    EXPECT_TRUE(page.PollChanged());
}

TEST_F(ChannelCopyPages, TheFactoryBuildsEveryEffectPageByItsPanelNames)
{
    RegisterEffectPageHandlers();
    // Pairs of panel name and the name the page gives itself. Several panels share a handler, such
    // as MicInAEC and DesktopMicAEC, and some handler names lack the "Handler" ending, so neither
    // name can be derived from the other.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"MicInAEC", u"MicInAECHandler"},
        {u"DesktopMicAEC", u"MicInAECHandler"},
        {u"MicInBeamForming", u"MicInBeamForming"},
        {u"DesktopMicENC", u"MicInENCHandler"},
        {u"MicInNoiseReduction", u"MicInNoiseReductionHandler"},
        {u"SpeakerQuarterDolbyPLIIx", u"SpeakerDolbyPLIIx"},
        {u"SpeakerDTSNeoPC", u"SpeakerDTSNeoPC"},
        {u"SpeakerQuarterZevudedeDav", u"SpeakerZevudedeDavHandler"},
        {u"HeadPhoneZevudedeDav", u"HeadPhoneZevudedeDavHandler"},
        {u"SpeakerDolbyHPV2", u"SpeakerDolbyHPV2Handler"},
        {u"HeadPhoneDolbyHPV2", u"HeadPhoneDolbyHPV2Handler"},
        {u"SpeakerQuarterEM", u"SpeakerEMHandler"},
        {u"HeadPhoneEM", u"HeadPhoneEMHandler"},
        {u"SPDIFOutEM", u"SPDIFOutEMHandler"},
        {u"SpeakerQuarterDTSSS", u"SpeakerDTSSSHandler"},
        {u"HeadPhoneDTSSS", u"HeadPhoneDTSSSHandler"},
        {u"SpeakerQuarterDolbyHPVS", u"SpeakerDolbyHPVSHandler"},
        {u"HeadPhoneDolbyHPVS", u"HeadPhoneDolbyHPVSHandler"},
        {u"HeadPhoneZorvelCarolix", u"HeadPhoneKaraokeHandler"},
        {u"SpeakerQuarterKaraoke", u"SpeakerKaraokeHandler"},
        {u"SPDIFOutKaraoke", u"SPDIFOutKaraokeHandler"},
        {u"DesktopMicZorvelMagicVoice", u"MicInKaraokeHandler"},
        {u"MicInKaraoke", u"MicInKaraokeHandler"},
        {u"SpeakerVirtual", u"SpeakerVirtualHandler"},
        {u"SpeakerQuarterVirtual", u"SpeakerQuarterVirtualHandler"},
        {u"HeadPhoneVirtual", u"HeadPhoneVirtualHandler"},
        {u"SPDIFOutVirtual", u"SPDIFOutVirtualHandler"},
        {u"SpeakerQuarterZorvelSurroundSpeakers", u"SpeakerZorvelSurroundSpeakersHandler"},
        {u"HeadPhoneZorvelSurroundSpeakers", u"HeadPhoneZorvelSurroundSpeakers"},
        {u"SpeakerFlexBass", u"FlexBassHandler"},
    };
    for (auto [panel, handler] : cases) {
        IHandler* page = CreateHandlerByName(panel);
        // A missing page ends the test here, before the null pointer is used. The name check is
        // only an EXPECT, so a wrong name still reaches Release and the remaining panels are
        // tried.
        ASSERT_NE(page, nullptr) << Narrow(panel);
        EXPECT_EQ(Narrow(page->GetName()), Narrow(handler));
        page->Release();
    }
}

}  // namespace
