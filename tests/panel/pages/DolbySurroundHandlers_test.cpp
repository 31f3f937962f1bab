// The Dolby headphone and virtual speaker page: the warning on other than
// two channels of the current device, rivals off only after the switch's
// own write, the groups and pictures following the keys.
#include "support/PageTestSupport.h"

#include "pages/DolbySurroundHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

// Open has to run before a test touches the page: until then the panel pointers are null and the
// page has no window. It makes a headphone endpoint holding the given values, so each test states
// the whole stored state it starts from.
class DolbySurroundPage : public PageTest {
protected:
    void Open(std::vector<std::pair<const char16_t*, const char16_t*>> values)
    {
        Device(kEndpointHeadPhone, values);
        content = Control_<CxSkinPanel>(u"MainContent");
        warning = Control_<CxSkinPanel>(u"WarningContent");
        page.SetWindow(mainDialog->GetRoot());
    }

    CHeadPhoneDolbyHPVSHandler page;
    CxSkinPanel* content = nullptr;
    CxSkinPanel* warning = nullptr;
};

TEST_F(DolbySurroundPage, SixChannelsShowTheWarningAndTwoTheContent)
{
    // The effect is stored as on, so a button still at 0 after Refresh shows that the six-channel
    // case ends at the warning and never reaches the buttons.
    Open({{u"DevChannelNumControl", u"6"}, {u"Enable_DHDVS_LFX", u"1"}});
    auto* button = Control_<CxSkinButton>(u"BtnEnableDolbySurroundEffect");
    page.Refresh();
    EXPECT_TRUE(warning->IsVisible());
    EXPECT_FALSE(content->IsVisible());
    EXPECT_EQ(button->IsSelected(), 0) << "the buttons are left alone";
    // Only the channel count changes. The stored switch has been 1 all along, so this Refresh has
    // to swap the panels and also select the button.
    config.SetValue(m_device, u"DevChannelNumControl", u"2");
    page.Refresh();
    EXPECT_TRUE(content->IsVisible());
    EXPECT_FALSE(warning->IsVisible()) << "the current device is asked in both places";
    EXPECT_EQ(button->IsSelected(), 1);
}

TEST_F(DolbySurroundPage, SwitchingOnTurnsTheRivalsOffOnlyAfterItsOwnWrite)
{
    // The other effects start at 1, so turning one off too early would show up both in the
    // recorded writes and in the stored value.
    Open({{u"DevChannelNumControl", u"2"}, {u"Enable_DHDVS_LFX", u"0"}, {u"Enable_SURRSENS_LFX", u"1"},
          {u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"1"}});
    // The attempt is recorded even though it is refused, so the expected list holds that one
    // write, with no rival after it and no report.
    RefuseWrites(u"Enable_DHDVS_LFX", u"0");
    page.OnClick(u"BtnEnableDolbySurroundEffect");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_DHDVS_LFX 1"}));
    EXPECT_EQ(Value(u"Enable_SURRSENS_LFX"), "1");
    EXPECT_TRUE(TakeReports().empty());
    // Sets now succeed, but reads keep answering 0. The next click is therefore a switch-on again,
    // and the rivals go off because the write was accepted, not because a changed value was read
    // back.
    config.SetProperty(u"Enable_DHDVS_LFX", [](const DeviceKey&, WCHAR* value, BYTE*, bool set) {
        if (!set && value != nullptr) {
            value[0] = u'0';
            value[1] = 0;
        }
        return 0;
    });
    page.OnClick(u"BtnEnableDolbySurroundEffect");
    // The vectors are compared in order: the page's own switch must come first, then the two
    // rivals, then GFSControl.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_DHDVS_LFX 1", "Enable_SURRSENS_LFX 0",
                                                      "Enable_TERVIK_HPSPK_LFX 0", "GFSControl 0"}));
    EXPECT_EQ(TakeReports().back(), "Enable_DHDVS_LFX 1");
}

TEST_F(DolbySurroundPage, GroupsAndPicturesFollowTheKeys)
{
    // DHDVS_USEDH at 1 picks the headphone group, and DH_Mode 3 lies outside the modes that have a
    // button. The modes count from 0, which is why BtnHPDH2 writes 1 below.
    Open({{u"DevChannelNumControl", u"2"}, {u"Enable_DHDVS_LFX", u"0"}, {u"DHDVS_USEDH", u"1"}, {u"DH_Mode", u"3"}});
    auto* headphoneGroup = Control_<CxSkinPanel>(u"BSDHP");
    auto* speakerGroup = Control_<CxSkinPanel>(u"BSDVS");
    auto* dh1 = Control_<CxSkinButton>(u"BtnHPDH1");
    auto* picture = Control_<CxSkinStatic>(u"ImgHPDH2");
    page.Refresh();
    EXPECT_TRUE(headphoneGroup->IsVisible());
    EXPECT_FALSE(speakerGroup->IsVisible());
    EXPECT_FALSE(dh1->IsEnabled(FALSE)) << "disabled while the effect is off, but visible";
    EXPECT_TRUE(dh1->IsVisible());
    EXPECT_EQ(dh1->IsSelected(), 0) << "mode 3 selects no button";
    EXPECT_FALSE(picture->IsVisible());
    page.OnClick(u"BtnHPDH2");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"DH_Mode 1"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"DH_Mode 0"}));
    EXPECT_TRUE(picture->IsVisible());
    page.OnClick(u"BtnEnableVS");
    EXPECT_FALSE(headphoneGroup->IsVisible());
    EXPECT_TRUE(speakerGroup->IsVisible());
    // The click before had made this picture visible, so hiding it here is the work of the change
    // to the speaker group.
    EXPECT_FALSE(picture->IsVisible());
    // A name the page does not know gives FALSE, so a caller can tell that the click was not
    // handled.
    EXPECT_EQ(page.OnClick(u"Other"), FALSE);
}

}  // namespace
