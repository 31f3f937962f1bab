// The bass-management page: the large-speaker mask written speaker by
// speaker, a refused write leaving the driver's flag, the stored bass level
// (slider + 12), the layout of each channel count, and the poll.
#include "support/PageTestSupport.h"

#include "pages/FlexBassHandler.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

// Builds a device configuration and a dialog of named skin controls in memory, then drives the
// bass page through the calls its window would make. Open seeds the driver's keys, creates the
// controls, binds the page and refreshes it, and must run before anything else in a test. From
// there a test acts on the page or changes a key, and compares three things: the writes that
// reached the driver, the reports sent out, and what the controls show. Shown condenses the layout
// into one string for the channel-count test.
constexpr const char16_t* kSmall[] = {u"FrontL", u"Center", u"FrontR", u"SideLS", u"SideRS", u"BackLB", u"BackRB"};
// Runs parallel to kSmall: index i names the two pictures of the same speaker, so both arrays must
// keep one order.
constexpr const char16_t* kLarge[] = {u"FrontL_LARGE", u"Center_LARGE", u"FrontR_LARGE", u"SideLS_LARGE",
                                      u"SideRS_LARGE", u"BackLB_LARGE", u"BackRB_LARGE"};
// Tests address the boxes by position: boxes[0] is the front pair and boxes[3] the side pair.
constexpr const char16_t* kBoxes[] = {u"FrontLR", u"BackLR", u"CenterCombox", u"SideLR"};
constexpr const char16_t* kTitles[] = {u"ComboxTitle_LbRb", u"ComboxTitle_C", u"ComboxTitle_LsRs"};

class FlexBassPage : public PageTest {
protected:
    // Call this once per test, because the control vectors are appended to and a second call would
    // shift the indices. The controls exist before the first Refresh, so that refresh already
    // fills them.
    void Open(std::vector<std::pair<const char16_t*, const char16_t*>> values)
    {
        Device(kEndpointSpeaker, std::move(values));
        for (size_t i = 0; i < 7; ++i) {
            small.push_back(Control_<CxSkinStatic>(kSmall[i]));
            large.push_back(Control_<CxSkinStatic>(kLarge[i]));
        }
        for (const char16_t* name : kBoxes)
            boxes.push_back(Combo(name, 2));
        for (const char16_t* name : kTitles)
            Control_<CxSkinStatic>(name);
        woofer = Control_<CxSkinStatic>(u"ImgWoofer");
        // The range -12 to 12 corresponds to stored values from 0 to 24.
        level = Slider(u"BassLevel", 12, -12);
        enable = Control_<CxSkinButton>(u"BtnEnableFlexBass");
        page.SetWindow(mainDialog->GetRoot());
        page.Refresh();
        // Drops whatever opening the page produced, so that later comparisons hold the test's own
        // actions and nothing else.
        TakeWrites();
        TakeReports();
    }
    // The visible names among the pictures, boxes, titles and the woofer.
    std::string Shown()
    {
        // The order is fixed (small and large picture per speaker, then boxes, titles, woofer)
        // because the string is compared whole. A name the page does not find is skipped like a
        // hidden one.
        std::string shown;
        auto add = [&](const char16_t* name) {
            if (CxSkinCtrl* control = page.FindControl(name); control != nullptr && control->IsVisible())
                shown += (shown.empty() ? "" : " ") + Narrow(name);
        };
        for (size_t i = 0; i < 7; ++i) {
            add(kSmall[i]);
            add(kLarge[i]);
        }
        for (const char16_t* name : kBoxes)
            add(name);
        for (const char16_t* name : kTitles)
            add(name);
        add(u"ImgWoofer");
        return shown;
    }

    CFlexBassHandler page;
    std::vector<CxSkinStatic*> small, large;
    std::vector<CxSkinComboBox*> boxes;
    CxSkinStatic* woofer = nullptr;
    CxSkinSlider* level = nullptr;
    CxSkinButton* enable = nullptr;
};

TEST_F(FlexBassPage, LargePairsWriteTheMaskSpeakerBySpeakerUpTo0x637)
{
    Open({{u"Enable_BM_GFX", u"1"}, {u"BM_LargeSpeaker", u"0"}, {u"DevChannelNumControl", u"8"}});
    page.OnSelectionChanged(u"FrontLR", 1);
    // One box covers two speakers and gives two writes: front left sets 1, then front right adds 2
    // and makes 3. The reports below carry 0 both times, not the mask.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"BM_LargeSpeaker 1", "BM_LargeSpeaker 3"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"BM_LargeSpeaker 0", "BM_LargeSpeaker 0"}));
    EXPECT_TRUE(large[0]->IsVisible());
    EXPECT_FALSE(small[0]->IsVisible());
    page.OnSelectionChanged(u"BackLR", 1);
    page.OnSelectionChanged(u"CenterCombox", 1);
    page.OnSelectionChanged(u"SideLR", 1);
    // Continues from 3: the back pair adds 16 and 32 (19, 51), the centre 4 (55), the side pair
    // 512 and 1024 (567, 1591, which is 0x637).
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"BM_LargeSpeaker 19", "BM_LargeSpeaker 51", "BM_LargeSpeaker 55",
                                                      "BM_LargeSpeaker 567", "BM_LargeSpeaker 1591"}));
    EXPECT_EQ(LargeSpeakerMask({1, 1, 1, 1, 1, 1, 1}), 0x637);
    // Clearing the centre removes its 4 alone: 1591 becomes 1587.
    page.OnSelectionChanged(u"CenterCombox", 0);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"BM_LargeSpeaker 1587"}));
    EXPECT_EQ(page.SetSpeakerLarge(7, 1), 0) << "no eighth speaker";
}

TEST_F(FlexBassPage, ARefusedLargeWriteKeepsTheDriversFlag)
{
    Open({{u"Enable_BM_GFX", u"1"}, {u"DevChannelNumControl", u"8"}});
    // The second argument is what the driver answers on reading while it refuses writes. The 16
    // was not there when the page opened, so seeing it later proves a fresh read.
    RefuseWrites(u"BM_LargeSpeaker", u"16");  // back left already large
    EXPECT_EQ(page.SetFrontLarge(1), 0);
    EXPECT_EQ(page.IsLarge(kFrontL), 0);
    EXPECT_EQ(page.IsLarge(kFrontR), 0);
    EXPECT_EQ(page.IsLarge(kBackLB), 1) << "the driver's mask, read again";
    EXPECT_EQ(boxes[0]->GetCurSel(), 0);
    EXPECT_TRUE(small[0]->IsVisible());
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(FlexBassPage, TheBassLevelIsStoredTwelveAboveTheSliderAndTheSwitchShowsTheDriver)
{
    Open({{u"Enable_BM_GFX", u"0"}, {u"BM_Slider_BassLevel", u"15"}, {u"DevChannelNumControl", u"2"}});
    // 15 stored minus 12 puts the slider at 3.
    EXPECT_EQ(level->GetPos(), 3.0f);
    // The first call passes FALSE and the others TRUE, yet the test ends with three reports, so
    // this page reports during a drag as well. The frequency has no offset and is truncated, 80.7
    // to 80.
    page.OnSliderChanged(u"BassLevel", 0.0f, FALSE);
    page.OnSliderChanged(u"BassLevel", -12.0f, TRUE);
    page.OnSliderChanged(u"CutFrequency", 80.7f, TRUE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"BM_Slider_BassLevel 12", "BM_Slider_BassLevel 0",
                                                      "BM_Slider_Frequency 80"}));
    RefuseWrites(u"Enable_BM_GFX", u"0");
    page.OnClick(u"BtnEnableFlexBass");
    EXPECT_EQ(page.IsEnabled(), 0);
    EXPECT_FALSE(enable->IsSelected());
    EXPECT_TRUE(TakeReports().size() == 3u) << "the three values, not the refused switch";
}

TEST_F(FlexBassPage, EachChannelCountShowsItsSpeakersAndTheBoxesItReaches)
{
    // A count outside 2, 4, 6 and 8, here 3, shows the seven speakers but just the front box,
    // without titles or woofer.
    const struct {
        const char16_t* channels;
        const char* shown;
    } cases[] = {
        {u"2", "FrontL FrontR FrontLR"},
        {u"4", "FrontL FrontR BackLB BackRB FrontLR BackLR ComboxTitle_LbRb"},
        {u"6", "FrontL Center FrontR BackLB BackRB FrontLR BackLR CenterCombox ComboxTitle_LbRb ComboxTitle_C ImgWoofer"},
        {u"8", "FrontL Center FrontR SideLS SideRS BackLB BackRB FrontLR BackLR CenterCombox SideLR ComboxTitle_LbRb "
               "ComboxTitle_C ComboxTitle_LsRs ImgWoofer"},
        {u"3", "FrontL Center FrontR SideLS SideRS BackLB BackRB FrontLR"},
    };
    Open({{u"Enable_BM_GFX", u"1"}, {u"BM_LargeSpeaker", u"0"}});
    // One page runs through the counts in turn, so a refresh must also hide what the previous
    // count showed: 3 after 8 drops three boxes, the titles and the woofer.
    for (const auto& c : cases) {
        config.SetValue(m_device, u"DevChannelNumControl", c.channels);
        page.Refresh();
        EXPECT_EQ(Shown(), c.shown) << Narrow(c.channels);
    }
    // 1024 is the right side speaker alone. The count is still 3, which shows the side pictures.
    config.SetValue(m_device, u"BM_LargeSpeaker", u"1024");
    page.Refresh();
    EXPECT_TRUE(Shown().find("SideRS_LARGE") != std::string::npos);
    EXPECT_EQ(boxes[3]->GetCurSel(), 0) << "the side box follows the left side speaker";
}

TEST_F(FlexBassPage, ThePollIgnoresTheSettingsWhileTheSwitchIsOff)
{
    Open({{u"Enable_BM_GFX", u"0"}, {u"BM_Slider_Frequency", u"100"}, {u"DevChannelNumControl", u"2"}});
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"BM_Slider_Frequency", u"120");
    EXPECT_FALSE(page.PollChanged());
    // Both the switch and the frequency now differ from the last refresh; the next Refresh takes
    // them over and the poll falls quiet.
    config.SetValue(m_device, u"Enable_BM_GFX", u"1");
    EXPECT_TRUE(page.PollChanged());
    page.Refresh();
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"DevChannelNumControl", u"6");
    EXPECT_TRUE(page.PollChanged());
}

}  // namespace
