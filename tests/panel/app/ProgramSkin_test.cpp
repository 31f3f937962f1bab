// The small dialogs on the program's own laid-out skin (the build's
// program folder): each loads with its handler and draws, the settings
// dialog fills itself from the settings, the information dialog shows its
// versions, and the legal window closes through "DetailWindowExit". The
// pictures go to the test's folder (program-skin-*.png) to be looked at;
// the goldens of this folder use small skin files of their own, so the
// shipped skin can change without them.
#include "support/ModalStep.h"
#include "support/ProgramDesktop.h"

#include "app/AppSettingHandler.h"
#include "app/InfoHandler.h"
#include "app/UIDialog.h"
#include "skin/SkinButton.h"
#include "skin/SkinCtrl.h"
#include "support/golden.h"
#include "win32/screen.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <functional>

using namespace kx::apptest;

namespace {

class ProgramSkin : public ProgramDesktop {
protected:
    // Runs the dialog modally; inside its loop, check sees it and closes it
    // (a check that fails fatally has it ended here, so nothing hangs).
    static int RunDialog(CMornvaleDlg& main, const char16_t* name, const std::function<void(CUIDialog&)>& check)
    {
        DuringTheNextModalLoop([&main, check] {
            CUIDialog* dialog = main.ChildDialog(main.ChildDialogCount() - 1);
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog open";
                return;
            }
            check(*dialog);
            if (::testing::Test::HasFatalFailure())
                dialog->EndDialog(-2);
        }, 100);
        CUIDialog dialog(kPopupDialogTemplate, &main);
        dialog.SetMarkupPath(std::u16string(kProgramSkinFolder) + name + u".cml");
        const int result = static_cast<int>(dialog.DoModal());
        ForgetModalStep();
        return result;
    }
    static void Shot(CUIDialog& dialog, const std::string& name)
    {
        EXPECT_TRUE(kx::screen::WriteWindowPng(dialog.m_hWnd, ("program-skin-" + name + ".png").c_str()));
        const kx::drawtest::Picture picture = kx::drawtest::PresentedPicture(dialog.m_hWnd);
        EXPECT_GT(picture.width, 100) << name;
        int opaque = 0;
        for (uint32_t p : picture.pixels)
            opaque += kx::drawtest::Alpha(p) > 200 ? 1 : 0;
        EXPECT_GT(opaque, static_cast<int>(picture.pixels.size()) / 2) << name << " drew its background";
    }
};

TEST_F(ProgramSkin, TheSettingsInformationAndLegalDialogsLoadDrawAndClose)
{
    // No welcome dialog: nobody would close it.
    PutSettings("[Setting]\r\nWelcomeMsg=0\r\nUITransparent=15\r\nAudioDevice=Headphones (KX Stereo Headset)\r\n");
    config.SetValue(headphone, u"GetDriverVer", u"1.0.34.0");
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& main) {
        Pump();
        EXPECT_EQ(RunDialog(main, u"Dialog_AppSetting",
                            [](CUIDialog& dialog) {
                                EXPECT_EQ(dialog.GetName(), u"Dialog_AppSetting");
                                auto* handler = dynamic_cast<CAppSettingHandler*>(dialog.GetHandler());
                                ASSERT_NE(handler, nullptr);
                                EXPECT_EQ(handler->SavedLevel(), 15);
                                // Checked means the welcome message is off, and its label says so.
                                auto* welcome = dynamic_cast<CxSkinButton*>(handler->FindControl(u"DisableWelcomeMsg"));
                                ASSERT_NE(welcome, nullptr);
                                EXPECT_EQ(welcome->IsSelected(), 1);
                                ASSERT_NE(handler->FindControl(u"DisableWelcomeMsgLabel"), nullptr);
                                EXPECT_EQ(handler->FindControl(u"DisableWelcomeMsgLabel")->GetText(),
                                          u"Do not show the welcome message");
                                Shot(dialog, "settings");
                                handler->OnClick(u"Cancel");
                            }),
                  IDCANCEL);
        EXPECT_EQ(RunDialog(main, u"DialogInfo",
                            [](CUIDialog& dialog) {
                                auto* handler = dynamic_cast<CInfoHandler*>(dialog.GetHandler());
                                ASSERT_NE(handler, nullptr);
                                ASSERT_NE(handler->FindControl(u"CPLVer"), nullptr);
                                EXPECT_EQ(handler->FindControl(u"CPLVer")->GetText(), u"1.0.2");
                                ASSERT_NE(handler->FindControl(u"DriverVer"), nullptr);
                                EXPECT_EQ(handler->FindControl(u"DriverVer")->GetText(), u"1.0.34.0");
                                Shot(dialog, "information");
                                handler->OnClick(u"BtnClose");
                            }),
                  IDOK);
        EXPECT_EQ(RunDialog(main, u"DialogInfo_Legal",
                            [](CUIDialog& dialog) {
                                auto* handler = dynamic_cast<CInfoHandler*>(dialog.GetHandler());
                                ASSERT_NE(handler, nullptr);
                                Shot(dialog, "legal");
                                handler->OnClick(u"DetailWindowExit");
                            }),
                  IDCANCEL);
        EXPECT_EQ(main.ChildDialogCount(), 0);
    });
}

}  // namespace
