// The surround-speakers page: the angle slider's index (clamped 0..4), the
// loudspeaker view of the virtualiser's switch, its rivals, the stereo-only
// rule, unreadable modes, fields that start at zero, and the poll.
#include "support/PageTestSupport.h"

#include "pages/SurroundSpeakersHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

class SurroundSpeakersPage : public PageTest {
protected:
    // Puts the page in the state a test starts from. The fields are checked before SetWindow and
    // Refresh have run, because Refresh loads them from the device. The writes and reports of that
    // first Refresh are thrown away at the end, so a test sees just what it causes itself.
    void Build(std::vector<std::pair<const char16_t*, const char16_t*>> values)
    {
        Device(kEndpointSpeaker, std::move(values));
        root = Add<CxSkinPanel>(mainDialog.get(), u"SpeakerZorvelSurroundSpeakers", {0, 0, 400, 300});
        page = new CSpeakerZorvelSurroundSpeakersHandler;
        EXPECT_EQ(page->IsShownEnabled(), 0) << "fields start at zero";
        EXPECT_EQ(page->GetChannelCopy(), 0);
        EXPECT_EQ(page->GetSpeakerAngle(), 0.0f);
        root->SetHandler(page);
        page->SetWindow(root);
        enable = Add<CxSkinButton>(root, u"BtnEnableZorvelSurroundSpeakers", {0, 0, 20, 20});
        diagramOn = Add<CxSkinStatic>(root, u"Speaker_Diagram_On", {20, 0, 40, 20});
        Add<CxSkinPanel>(root, u"WarningContent", {0, 200, 400, 220});
        grey = Add<CxSkinPanel>(root, u"GreyMainContent", {0, 220, 400, 240});
        angle = Slider(u"SPKAngle", 35, 0, root);
        expansion = Slider(u"SFExpansion", 100, 0, root);
        tick = Add<CxSkinStatic>(root, u"Tick3", {0, 40, 20, 60});
        music = Add<CxSkinRadioButton>(root, u"BtnZorvelMusic", {0, 60, 20, 80});
        music->SetGroupName(u"Mode");
        Add<CxSkinRadioButton>(root, u"BtnZorvelMovie", {20, 60, 40, 80})->SetGroupName(u"Mode");
        page->Refresh();
        TakeWrites();
        TakeReports();
    }

    CSpeakerZorvelSurroundSpeakersHandler* page = nullptr;  // owned by root
    CxSkinPanel* root = nullptr;
    CxSkinPanel* grey = nullptr;
    CxSkinButton* enable = nullptr;
    CxSkinStatic* diagramOn = nullptr;
    CxSkinStatic* tick = nullptr;
    CxSkinSlider* angle = nullptr;
    CxSkinSlider* expansion = nullptr;
    CxSkinRadioButton* music = nullptr;
};

TEST(SpeakerAngle, SliderPositionsGiveIndicesClampedToTheFiveAngles)
{
    // The expected index is the position divided by 5, less one, then clamped: 15 gives 3 - 1 = 2,
    // while 35 gives 7 - 1 = 6 and is held at 4.
    const std::pair<float, LONG> toIndex[] = {{0, 0},  {3, 0},  {4.9f, 0}, {5, 0},  {10, 1}, {15, 2},
                                              {20, 3}, {25, 4}, {30, 4},   {35, 4}, {40, 4}, {-5, 0}};
    for (auto [slider, index] : toIndex)
        EXPECT_EQ(SpeakerAngleIndexFromSlider(slider), index) << slider;
    // The way back is not an exact inverse. Index 4 stands at 30, not 25, so a thumb dropped at 25
    // jumps to 30 once the stored index is read again. Indices outside 0..4 take the nearest end.
    const std::pair<LONG, float> toSlider[] = {{0, 5}, {1, 10}, {3, 20}, {4, 30}, {7, 30}, {-1, 5}};
    for (auto [index, slider] : toSlider)
        EXPECT_EQ(SpeakerAngleSliderFromIndex(index), slider) << index;
}

TEST_F(SurroundSpeakersPage, TheAngleSliderWritesEveryStepAndShowsTheStoredAngle)
{
    Build({{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"TERVIK_HPSPK_USEHP", u"0"}, {u"DevChannelNumControl", u"2"},
           {u"TERVIK_HPSPK_SPKANGLE", u"1"}, {u"TERVIK_HPSPK_MODE", u"0"}});
    // The stored index 1 is shown as position 10.
    EXPECT_EQ(angle->GetPos(), 10.0f);
    // The last argument differs between these calls, yet a write follows both FALSE and TRUE. The
    // expansion is cut, not rounded: 41.8 is stored as 41.
    page->OnSliderChanged(u"SPKAngle", 25.0f, FALSE);
    page->OnSliderChanged(u"SPKAngle", 3.0f, FALSE);
    page->OnSliderChanged(u"SPKAngle", 35.0f, TRUE);
    page->OnSliderChanged(u"SFExpansion", 41.8f, FALSE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"TERVIK_HPSPK_SPKANGLE 4", "TERVIK_HPSPK_SPKANGLE 0",
                                                      "TERVIK_HPSPK_SPKANGLE 4", "TERVIK_HPSPK_SFX 41"}));
    EXPECT_EQ(TakeReports().size(), 4u);
    page->OnSliderChanged(u"SPKAngle", 25.0f, TRUE);
    page->Refresh();
    EXPECT_EQ(angle->GetPos(), 30.0f) << "25 is stored as the widest angle";
    EXPECT_EQ(expansion->GetPos(), 41.0f);
    // Drops the report of the 25 above, so that the empty list below speaks for the refused write
    // alone.
    TakeReports();
    RefuseWrites(u"TERVIK_HPSPK_SFX", u"41");
    EXPECT_EQ(page->SetSoundFieldExpansion(60), 0);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SurroundSpeakersPage, TheHeadphoneViewShowsOffAndTheSwitchMovesTheEffectToLoudspeakers)
{
    // The effect itself is on, but it runs for headphones. The page shows the loudspeaker side, so
    // it must look switched off.
    Build({{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"TERVIK_HPSPK_USEHP", u"1"}, {u"DevChannelNumControl", u"2"},
           {u"Enable_SURRSENS_LFX", u"1"}, {u"TERVIK_HPSPK_MODE", u"1"}});
    EXPECT_FALSE(enable->IsSelected());
    EXPECT_FALSE(diagramOn->IsVisible());
    EXPECT_FALSE(angle->IsEnabled(FALSE));
    EXPECT_FALSE(tick->IsEnabled(FALSE));
    page->OnClick(u"BtnEnableZorvelSurroundSpeakers");
    // Switching on here means changing USEHP from 1 to 0. The enable value was already 1 and has
    // to stay so.
    EXPECT_EQ(Value(u"Enable_TERVIK_HPSPK_LFX"), "1");
    EXPECT_EQ(Value(u"TERVIK_HPSPK_USEHP"), "0");
    EXPECT_EQ(Value(u"Enable_SURRSENS_LFX"), "0") << "a rival virtualiser goes off";
    EXPECT_TRUE(enable->IsSelected());
    EXPECT_TRUE(tick->IsEnabled(FALSE));
    EXPECT_TRUE(angle->IsEnabled(FALSE));

    // An unreadable mode counts as off.
    config.RemoveValue(m_device, u"TERVIK_HPSPK_USEHP");
    page->Refresh();
    EXPECT_FALSE(enable->IsSelected());
}

TEST_F(SurroundSpeakersPage, MoreThanTwoChannelsGreyThePageAndAnUnreadableModeHidesItsButtons)
{
    // TERVIK_HPSPK_MODE is left out on purpose: with no readable mode the Music button is hidden,
    // which is independent of the greying caused by six channels.
    Build({{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"TERVIK_HPSPK_USEHP", u"0"}, {u"DevChannelNumControl", u"6"}});
    EXPECT_FALSE(grey->IsEnabled(FALSE));
    EXPECT_FALSE(music->IsVisible());
    config.SetValue(m_device, u"DevChannelNumControl", u"2");
    config.SetValue(m_device, u"TERVIK_HPSPK_MODE", u"0");
    // PollChanged compares the device with what the last Refresh loaded, so it reports a
    // difference until the page is refreshed, and then goes quiet.
    EXPECT_TRUE(page->PollChanged());
    page->Refresh();
    EXPECT_TRUE(grey->IsEnabled(FALSE));
    EXPECT_FALSE(page->PollChanged());
    config.SetValue(m_device, u"TERVIK_HPSPK_SPKANGLE", u"2");
    EXPECT_TRUE(page->PollChanged());
}

}  // namespace
