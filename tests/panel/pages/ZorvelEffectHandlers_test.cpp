// The Zorvel effect pages: shown and stored levels, typed values checked
// against each box's range (a number too long for any box refused, not
// wrapped), resets at the default writing nothing, the dynamic bass mode,
// and the poll.
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/EffectPageHandlers.h"
#include "pages/ZorvelEffectHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinTextBox.h"

#include <memory>

using namespace kx::pagetest;

namespace {

// Drives each effect page through its public event calls against a simulated endpoint and compares
// what the page shows with what it writes. A test stores starting values with Device, creates the
// named controls, attaches the page to the dialog's root and calls Refresh, so the page starts
// from the stored state. TakeWrites is called after Refresh wherever a later check must see only
// the writes of the step under test. The last test instead asks the factory for pages by panel
// name and checks the type it gets.
class ZorvelPages : public PageTest {
protected:
    CxSkinTextBox* Box(const char16_t* name) { return Control_<CxSkinTextBox>(name); }
    static std::string Text(CxSkinTextBox* box)
    {
        std::u16string text;
        box->GetText(text);
        return Narrow(text);
    }
};

// A shown level n above 0 is stored as n + 4, so typing 1 writes 5 and typing 6 writes 10, while 0
// is stored as 0.
TEST_F(ZorvelPages, TypedLevelsAreCheckedAgainstTheBoxAndWrittenAsStored)
{
    // The rows share one page and run in order, so each starts from the level the row before left.
    // The refused rows show 3 because the stored 7 is still in force, and the second "1" writes
    // nothing only because the first already applied it.
    struct Case {
        const char16_t* typed;
        std::vector<std::string> writes;  // empty: nothing written
        const char* shown;
        bool message;
    } cases[] = {
        {u"7", {}, "3", true},
        {u"4294967297", {}, "3", true},
        {u"-1", {}, "3", true},
        {u"1", {"AUDIOBRILLIANT_LEVEL 5"}, "1", false},
        {u"1", {}, "1", false},  // the value already set
        {u"6", {"AUDIOBRILLIANT_LEVEL 10"}, "6", false},
        {u"abc", {"AUDIOBRILLIANT_LEVEL 0"}, "0", false},  // no number counts as 0
        {u"0", {}, "0", false},
    };
    Device(kEndpointHeadPhone, {{u"Enable_AUDIOBRILLIANT_LFX", u"1"}, {u"AUDIOBRILLIANT_LEVEL", u"7"}});
    services.language[u"ml_Message_Caption"] = u"Mornvale";
    auto* box = Box(u"LevelTextBox");
    auto* slider = Slider(u"BrilliantLevel", 6);
    CZorvelAudioBrilliantHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_EQ(Text(box), "3") << "stored 7 shows 3";
    TakeWrites();
    for (const Case& c : cases) {
        // Messages pile up over the rows, so each row counts only its own. The ASSERT on that
        // count also keeps back() from being called on an empty list.
        const size_t before = services.messages.size();
        page.OnTextEnter(u"LevelTextBox", c.typed);
        EXPECT_EQ(TakeWrites(), c.writes) << Narrow(c.typed);
        EXPECT_EQ(Text(box), c.shown) << Narrow(c.typed);
        ASSERT_EQ(services.messages.size() - before, c.message ? 1u : 0u) << Narrow(c.typed);
        if (c.message) {
            EXPECT_EQ(Narrow(services.messages.back().text), "Please input 0 -- 6");
            EXPECT_EQ(services.messages.back().type, 64u);
        }
    }
    EXPECT_EQ(slider->GetValue(), 0.0f) << "the slider follows an applied entry";
    // The 0 that returns is the level applied by the last row; leaving the box does not apply the
    // 5, though it is in range.
    page.OnTextKillFocus(u"LevelTextBox", u"5");
    EXPECT_EQ(Text(box), "0") << "an unconfirmed entry is discarded";
}

// The two boxes map differently: a stored level of 3 shows 0, but a stored suppression of 4 shows
// 4 and a typed 20 is written as 20, with no offset.
TEST_F(ZorvelPages, DriverLevelsOfOneToFourShowZeroAndTheSuppressionBoxHasItsOwnRange)
{
    Device(kEndpointSpeaker, {{u"Enable_VOICECLARITY_LFX", u"1"}, {u"VOICECLARITY_LEVEL", u"3"},
                              {u"VOICECLARITY_NOISESUPP_LEVEL", u"4"}});
    auto* level = Box(u"LevelTextBox");
    auto* supp = Box(u"SuppLevelTextBox");
    CZorvelVoiceClarityHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_EQ(Text(level), "0");
    EXPECT_EQ(Text(supp), "4");
    TakeWrites();
    // 21 is the first value past the range and 20 the last inside it, so the pair pins the upper
    // bound as inclusive.
    page.OnTextEnter(u"SuppLevelTextBox", u"21");
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(Narrow(services.messages.back().text), "Please input 0 -- 20");
    page.OnTextEnter(u"SuppLevelTextBox", u"20");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"VOICECLARITY_NOISESUPP_LEVEL 20"}));
    // The single report carries 0, not the 20 just written, and the refused 21 added none.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"VOICECLARITY_NOISESUPP_LEVEL 0"}));
}

TEST_F(ZorvelPages, ResetsAtTheDefaultWriteNothingAndTheBassModeFollowsSwitchingOn)
{
    Device(kEndpointSpeaker, {{u"Enable_VIRTUALBASS_LFX", u"0"}, {u"VIRTUALBASS_Level", u"5"},
                              {u"VIRTUALBASS_CutOffFrequency", u"300"}});
    auto* frequency = Box(u"FrequencyTextBox");
    auto* content = Control_<CxSkinPanel>(u"MainContent");
    CZorvelDynamicBassHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_FALSE(content->IsEnabled(FALSE));
    TakeWrites();
    // The effect is still off and its content disabled here, yet the resets act: the level of 5
    // needs no write, while the frequency goes from 300 to 200.
    page.OnClick(u"ResetBassLevel");
    EXPECT_TRUE(TakeWrites().empty()) << "the level already has its default";
    page.OnClick(u"ResetFrequency");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"VIRTUALBASS_CutOffFrequency 200"}));
    EXPECT_EQ(Text(frequency), "200");
    page.OnTextEnter(u"FrequencyTextBox", u"99");
    // Text without a number counts as 0 here too, but 0 lies outside this box's range, so it is
    // refused rather than written as in the level box.
    page.OnTextEnter(u"FrequencyTextBox", u"x");
    EXPECT_TRUE(TakeWrites().empty()) << "below the range, and no number (0)";

    // Switching on writes the enable value first and then mode 1; switching off writes the enable
    // value alone and leaves the mode as it is.
    page.OnClick(u"BtnEnableDynamicBass");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_VIRTUALBASS_LFX 1", "VIRTUALBASS_Mode 1"}));
    EXPECT_TRUE(content->IsEnabled(FALSE));
    page.OnClick(u"BtnEnableDynamicBass");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_VIRTUALBASS_LFX 0"}));

    // The slider asks for 8 while the level is 5, so a page that took over the new value despite
    // the failed write would report 8.
    RefuseWrites(u"VIRTUALBASS_Level", u"5");
    page.OnSliderChanged(u"BassLevel", 8.0f, TRUE);
    EXPECT_EQ(page.LevelAt(0), 5) << "a failed write changes no field";
}

TEST_F(ZorvelPages, SmartVolumeModeAndThePollIgnoringLevelsWhileOff)
{
    Device(kEndpointSpeaker, {{u"Enable_ADAPTIVEVOLUME_GFX", u"0"}, {u"ADAPTIVEVOLUME_LEVEL", u"70"},
                              {u"ADAPTIVEVOLUME_MODE", u"0"}});
    CZorvelSmartVolHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    // Both calls pass the same value 1, so the single write expected below shows that a selection
    // from a control other than Mode is ignored.
    page.OnSelectionChanged(u"Other", 1);
    page.OnSelectionChanged(u"Mode", 1);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"ADAPTIVEVOLUME_MODE 1"}));
    // Changes the configuration directly, without going through the page, as the poll is there to
    // notice.
    config.SetValue(m_device, u"ADAPTIVEVOLUME_LEVEL", u"40");
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"Enable_ADAPTIVEVOLUME_GFX", u"1");
    EXPECT_TRUE(page.PollChanged());
    // Refresh takes in the new state, after which the poll has nothing to report. It also picks up
    // the 40 that was stored while the effect was off.
    page.Refresh();
    EXPECT_FALSE(page.PollChanged());
    EXPECT_EQ(page.LevelAt(0), 40);
}

TEST_F(ZorvelPages, TheFactoryServesEveryEndpointsPanelByItsFeatureWord)
{
    // The panel names must be registered before CreateHandlerByName can resolve them.
    RegisterEffectPageHandlers();
    auto made = [](const char16_t* panel) {
        IHandler* page = CreateHandlerByName(panel);
        EXPECT_NE(page, nullptr) << Narrow(panel);
        EXPECT_EQ(page != nullptr ? Narrow(page->GetName()) : "-", "");
        // The handler is given back through Release, not delete. The temporary pointer lives to
        // the end of the full expression, so each dynamic_cast below looks at a live object.
        return std::unique_ptr<IHandler, void (*)(IHandler*)>(page, [](IHandler* p) { if (p) p->Release(); });
    };
    // The names vary in endpoint prefix, including the longer SpeakerQuarter, so the choice has to
    // rest on the rest of the name.
    EXPECT_NE(dynamic_cast<CZorvelAudioBrilliantHandler*>(made(u"HeadPhoneZorvelAudioBrilliant").get()), nullptr);
    EXPECT_NE(dynamic_cast<CZorvelDynamicBassHandler*>(made(u"SpeakerQuarterZorvelDynamicBass").get()), nullptr);
    EXPECT_NE(dynamic_cast<CZorvelSmartVolHandler*>(made(u"SpeakerZorvelSmartVolume").get()), nullptr);
    EXPECT_NE(dynamic_cast<CZorvelVoiceClarityHandler*>(made(u"HeadPhoneZorvelVoiceClarity").get()), nullptr);
}

}  // namespace
