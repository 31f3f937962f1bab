// The profile row in the shipped main window (the build's program folder)
// with the real main window's and profile panel's handlers: the shipped
// entries are listed, a profile typed into the shipped add dialog becomes
// the selected entry of the headphones, every entry shows its name under
// its glyph, and the row is drawn
// (program-profiles.png in the test's folder, to be looked at).
#include "support/ModalStep.h"
#include "support/ProgramDesktop.h"

#include "app/UIDialog.h"
#include "base/wstring.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "main/PanelProfileHandler.h"
#include "main/ProfileAddingDlgHandler.h"
#include "skin/SkinButton.h"
#include "skin/SkinTextBox.h"
#include "win32/screen.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <functional>

using namespace kx::apptest;

namespace {

// With the main window's own handlers, not the pages'.
class ProgramProfiles : public ProgramDesktop {
protected:
    void RegisterHandlers() override { RegisterMainWindowHandlers(); }
};

// Rows of the entry's unchecked face, counted from its bottom, that carry
// glyph ink (near white) where the button draws its bottom-aligned caption.
int InkRowsUnderCaption(CxSkinButton& entry)
{
    Gdiplus::Bitmap* face = entry.GetImage(ButtonImage::Normal);
    if (face == nullptr)
        return -1;
    const int height = static_cast<int>(face->GetHeight()), width = static_cast<int>(face->GetWidth());
    const int caption = entry.MeasureText().cy;
    int inked = 0;
    for (int y = height - caption; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Gdiplus::Color c;
            face->GetPixel(x, y, &c);
            if (c.GetA() > 128 && c.GetR() > 200 && c.GetG() > 200 && c.GetB() > 200) {
                ++inked;
                break;
            }
        }
    }
    return inked;
}

CPanelProfileHandler* ProfileHandlerOf(CMainHandler& main)
{
    auto* panel = dynamic_cast<CxSkinObject*>(main.FindControl(u"PanelProfile"));
    return panel != nullptr ? dynamic_cast<CPanelProfileHandler*>(panel->GetHandler()) : nullptr;
}

}  // namespace

TEST_F(ProgramProfiles, AProfileTypedIntoTheAddDialogBecomesTheSelectedHeadphoneEntry)
{
    PutSettings("[Setting]\r\nWelcomeMsg=0\r\nAudioDevice=Headphones (KX Stereo Headset)\r\n");
    config.SetValue(headphone, u"GetSupportFeature", u"4,0,0,0,0,0,0,0");  // the equaliser
    config.SetValue(headphone, u"Enable_EQ_GFX", u"1");
    config.SetValue(headphone, u"EQ_Slider1", u"3");
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
        Pump();
        auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
        ASSERT_NE(main, nullptr);
        main->OnClick(u"PanelSwitchButton");
        Pump();
        EXPECT_EQ(main->GetAreaMode(), 2);
        CPanelProfileHandler* profiles = ProfileHandlerOf(*main);
        ASSERT_NE(profiles, nullptr);
        EXPECT_EQ(profiles->GetEntryNames(), (std::vector<std::u16string>{u"Game*", u"Movie*", u"Music*", u"UserDefine$"}));
        EXPECT_EQ(profiles->GetSelectedEntry(), u"P_UD");

        bool typed = false;
        DuringTheNextModalLoop([&] {
            CUIDialog* dialog = window.ChildDialog(window.ChildDialogCount() - 1);
            ASSERT_NE(dialog, nullptr);
            auto* adding = dynamic_cast<CProfileAddingDlgHandler*>(dialog->GetHandler());
            if (adding == nullptr) {
                dialog->EndDialog(-2);
                FAIL() << "no add dialog";
            }
            dynamic_cast<CxSkinTextBox*>(adding->FindControl(u"AddProfileName"))->SetEditText(u"Night", FALSE);
            typed = true;
            adding->OnClick(u"AddProFileBtnYes");
        }, 100);
        EXPECT_TRUE(profiles->OnClick(u"AddProfile"));
        ForgetModalStep();
        EXPECT_TRUE(typed);
        ASSERT_NE(profiles->GetEntry(u"HeadPhone_Night"), nullptr);
        EXPECT_EQ(profiles->GetSelectedEntry(), u"HeadPhone_Night");
        EXPECT_TRUE(profiles->GetEntry(u"HeadPhone_Night")->IsVisible());
        EXPECT_EQ(dynamic_cast<CxSkinButton*>(profiles->GetEntry(u"HeadPhone_Night"))->GetCheck(), 1);
        EXPECT_FALSE(profiles->GetEntry(u"Game*")->IsVisible()) << "its bass and surround pages are not offered";
        // Every entry shows its name on the caption line under its glyph.
        EXPECT_EQ(profiles->GetEntry(u"HeadPhone_Night")->GetText(), u"Night");
        for (const std::u16string& name : profiles->GetEntryNames()) {
            auto* entry = dynamic_cast<CxSkinButton*>(profiles->GetEntry(name));
            ASSERT_NE(entry, nullptr);
            EXPECT_FALSE(entry->GetText().empty()) << kx::WideToUtf8(name);
            EXPECT_EQ(entry->GetTextVAlign(), 2) << kx::WideToUtf8(name) << ": the caption at the bottom";
            EXPECT_EQ(InkRowsUnderCaption(*entry), 0) << kx::WideToUtf8(name) << ": the glyph runs into the caption";
        }

        // Clicking the selected entry applies nothing; after a change it applies it.
        config.ClearCalls();
        EXPECT_TRUE(profiles->OnClick(u"HeadPhone_Night"));
        EXPECT_TRUE(config.Calls("set ").empty());
        EXPECT_NE(kx::test::GetFile(u"C:\\Users\\User\\AppData\\Roaming\\Mornvale\\Profile\\HeadPhone\\Night.profile")
                      .find("Name=\"EQ_Slider1\" Value=\"3\""),
                  std::string::npos);
        config.SetValue(headphone, u"EQ_Slider1", u"-2");
        EXPECT_EQ(profiles->IsProfileKey(u"HeadPhone.EQ_Slider1"), 1);
        EXPECT_EQ(profiles->GetSelectedEntry(), u"P_UD");
        EXPECT_TRUE(profiles->OnClick(u"HeadPhone_Night"));
        EXPECT_EQ(config.ValueOf(headphone, u"EQ_Slider1"), u"3");
        EXPECT_EQ(config.ValueOf(headphone, u"Enable_EQ_GFX"), u"1");
        window.Redraw(TRUE);
        Pump();
        EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, "program-profiles.png"));
    });
}
