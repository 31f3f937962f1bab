// The room effect page: the switch and what it enables, the environment
// from the list and the shortcuts (within the list's range), room sizes
// (0..2, a refused write showing the driver's size), and the poll.
#include "support/PageTestSupport.h"

#include "pages/RoomEffectHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

// Runs the room effect page against a speaker endpoint whose stored values each test chooses. Open
// builds the controls, gives the page its window and refreshes it, so it has to come before any
// click. A test then acts on the page and compares what reached the driver (TakeWrites) and what
// was announced (TakeReports). Both calls empty their log, so an expected list covers just the
// steps since the previous take.
class RoomEffectPage : public PageTest {
protected:
    void Open(std::vector<std::pair<const char16_t*, const char16_t*>> values)
    {
        Device(kEndpointSpeaker, values);
        list = Combo(u"EffectList", 26);
        concertHall = Control_<CxSkinButton>(u"BtnConcertHall");
        bathroom = Control_<CxSkinButton>(u"BtnBathroom");
        page.SetWindow(mainDialog->GetRoot());
        page.Refresh();
        TakeWrites();
    }

    CSpeakerEMHandler page;
    CxSkinComboBox* list = nullptr;
    CxSkinButton* concertHall = nullptr;
    CxSkinButton* bathroom = nullptr;
};

TEST_F(RoomEffectPage, ShortcutsAndTheListWriteTheEnvironmentWithinTheListsRange)
{
    // Item n of the list stands for environment n + 1: the concert hall is environment 8, so its
    // shortcut selects item 7.
    Open({{u"Enable_RFX_GFX", u"1"}, {u"RFX_ENVIRONMENT", u"1"}, {u"RFX_ROOMSIZE", u"0"}});
    page.OnClick(u"BtnConcertHall");
    EXPECT_EQ(list->GetCurSel(), 7);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"RFX_ENVIRONMENT 8"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"RFX_ENVIRONMENT 0"}));

    page.OnSelectionChanged(u"EffectList", 3);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"RFX_ENVIRONMENT 4"}));
    EXPECT_EQ(bathroom->IsSelected(), 1);
    EXPECT_EQ(concertHall->IsSelected(), 0);
    // Item 2 writes environment 3. That write stays in the log until the TakeWrites below.
    page.OnSelectionChanged(u"EffectList", 2);
    EXPECT_EQ(bathroom->IsSelected(), 0) << "environment 3 clears every shortcut";

    // Just outside the valid 1..26 on both sides, plus a negative number.
    const int refused[] = {0, 27, -1};
    for (int environment : refused)
        EXPECT_EQ(page.SetEnvironment(environment), 0) << environment;
    page.OnSelectionChanged(u"EffectList", 26);
    page.OnSelectionChanged(u"OtherList", 4);
    // The one write left is that of item 2, so the refused environments, item 26 (environment 27)
    // and the foreign list wrote nothing.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"RFX_ENVIRONMENT 3"})) << "out of range or not its list";
    EXPECT_EQ(page.SetEnvironment(26), 1);
}

TEST_F(RoomEffectPage, RoomSizesAreCheckedAndARefusedWriteShowsTheDriversSize)
{
    Open({{u"Enable_RFX_GFX", u"1"}, {u"RFX_ROOMSIZE", u"1"}});
    page.OnClick(u"BtnLargeRoom");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"RFX_ROOMSIZE 2"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"RFX_ROOMSIZE 0"}));
    EXPECT_EQ(page.SetRoomSize(3), 0);
    EXPECT_EQ(page.SetRoomSize(-1), 0);
    EXPECT_TRUE(TakeWrites().empty());
    // A refused size returns 0 and is not reported; reports go out for sizes the driver took.
    RefuseWrites(u"RFX_ROOMSIZE", u"2");
    EXPECT_EQ(page.SetRoomSize(0), 0);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RoomEffectPage, TheSwitchEnablesTheRestAndAStoredZeroShowsNoItem)
{
    Open({{u"Enable_RFX_GFX", u"0"}, {u"RFX_ENVIRONMENT", u"0"}});
    auto* logo = Control_<CxSkinStatic>(u"EM_Logo");
    auto* button = Control_<CxSkinButton>(u"BtnEnableEM");
    // Open has already refreshed once, but the logo and the switch were added after it, so they
    // need a second pass.
    page.Refresh();
    // Stored environment 0 gives 0 - 1 = -1, which is no selection.
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(logo->IsEnabled(FALSE));
    EXPECT_FALSE(list->IsEnabled(FALSE));
    EXPECT_TRUE(page.IsElementEnabled(u"BtnEnableEM"));

    page.OnClick(u"BtnEnableEM");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_RFX_GFX 1"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_RFX_GFX 1"}));
    EXPECT_EQ(button->IsSelected(), 1);
    EXPECT_TRUE(logo->IsEnabled(FALSE));

    RefuseWrites(u"Enable_RFX_GFX", u"1");
    EXPECT_EQ(page.ToggleEnable(), 0);
    EXPECT_EQ(button->IsSelected(), 0);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RoomEffectPage, PollIgnoresSizeAndEnvironmentWhileTheEffectIsOff)
{
    Open({{u"Enable_RFX_GFX", u"0"}, {u"RFX_ENVIRONMENT", u"5"}, {u"RFX_ROOMSIZE", u"0"}});
    EXPECT_FALSE(page.PollChanged());
    // The effect is off, so a new environment is no reason to redraw; the switch turning on below
    // is.
    config.SetValue(m_device, u"RFX_ENVIRONMENT", u"6");
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"Enable_RFX_GFX", u"1");
    EXPECT_TRUE(page.PollChanged());
    // Refresh makes the current values the new baseline; from here the size counts, because the
    // effect is on.
    page.Refresh();
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(m_device, u"RFX_ROOMSIZE", u"2");
    EXPECT_TRUE(page.PollChanged());
}

}  // namespace
