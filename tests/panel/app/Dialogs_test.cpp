// The skinned message box (icons and buttons by type, the result of each
// button, the window's close button), the device-missing box shown once at
// a time, and the welcome dialog's switch.
#include "support/AppDesktop.h"
#include "support/ModalStep.h"

#include "app/AppSettingHandler.h"
#include "app/InfoHandler.h"
#include "app/MessageBoxHandler.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"
#include "skin/SkinCtrl.h"
#include "support/golden.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <functional>

using namespace kx::apptest;

namespace {

// A name without a control counts as not shown, so the caller needs no null check of its own.
bool Shown(CMessageBoxHandler& handler, const char16_t* name)
{
    CxSkinCtrl* control = handler.FindControl(name);
    return control != nullptr && control->IsVisible();
}

using Dialogs = AppDesktop;

TEST_F(Dialogs, TheMessageBoxShowsTheIconAndButtonsOfItsTypeAndAnswersItsButtons)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        Pump();
        // The type combines an icon in its upper hex digit with buttons in the lower one: 0x34 is
        // MB_ICONWARNING (0x30) with MB_YESNO (4). The question icon in 0x24 has no picture of its
        // own, so none of the three is shown. BtnClose answers IDOK, while closing the window
        // gives IDCANCEL.
        const struct {
            UINT type;
            std::vector<const char16_t*> shown, hidden;
            const char16_t* press;  // null: the window's close command
            int result;
        } cases[] = {
            {MB_ICONERROR, {u"ErrorIcon", u"BtnClose"}, {u"WarningIcon", u"ConfirmIcon", u"BtnYes", u"BtnNo"},
             u"BtnClose", IDOK},
            {0x24, {u"BtnYes", u"BtnNo"}, {u"ErrorIcon", u"WarningIcon", u"ConfirmIcon", u"BtnClose"}, u"BtnYes",
             IDYES},
            {0x34, {u"WarningIcon", u"BtnYes"}, {u"ErrorIcon", u"ConfirmIcon", u"BtnClose"}, u"BtnNo", IDNO},
            {0x40, {u"ConfirmIcon", u"BtnClose"}, {u"ErrorIcon", u"WarningIcon"}, nullptr, IDCANCEL},
        };
        for (const auto& c : cases) {
            bool checked = false;
            // The step has to be registered before ShowMessageBox, which does not return until the
            // box closes; the step runs inside that loop and must itself close the box.
            DuringTheNextModalLoop([&] {
                CUIDialog* box = dialog.ChildDialog(0);
                ASSERT_NE(box, nullptr);
                auto* handler = dynamic_cast<CMessageBoxHandler*>(box->GetHandler());
                ASSERT_NE(handler, nullptr);
                for (const char16_t* name : c.shown)
                    EXPECT_TRUE(Shown(*handler, name)) << c.type;
                for (const char16_t* name : c.hidden)
                    EXPECT_FALSE(Shown(*handler, name)) << c.type;
                EXPECT_EQ(handler->FindControl(u"Message_Text")->GetText(), u"No headset is connected.");
                if (c.type == MB_ICONERROR) {
                    EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::PresentedPicture(box->m_hWnd),
                                                            "app_message_box", 8, 60));
                }
                checked = true;
                if (c.press != nullptr)
                    handler->OnClick(c.press);
                else
                    box->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
            EXPECT_EQ(app.ShowMessageBox(&dialog, app.GetLanguageText(u"ml_Main_DeviceNotExist"),
                                         app.GetLanguageText(u"ml_Main_Info"), c.type),
                      c.result)
                << c.type;
            EXPECT_TRUE(checked);
            EXPECT_EQ(dialog.ChildDialogCount(), 0) << "the box left the child list";
        }
    });
}

TEST_F(Dialogs, ASecondDeviceMissingBoxIsNotShownWhileOneIsOpen)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        Pump();
        app.SetWindows(nullptr);  // the program's own boxes
        // -1 is no possible count, so the check at the end also shows that the step ran.
        int openDuringTheSecond = -1;
        DuringTheNextModalLoop([&] {
            // This call is made while the outer one is still waiting in its loop. If it opened a
            // box too, it would not return until that box was closed.
            app.ShowDeviceMissingBox();  // returns at once
            openDuringTheSecond = dialog.ChildDialogCount();
            dialog.ChildDialog(0)->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        app.ShowDeviceMissingBox();
        EXPECT_EQ(openDuringTheSecond, 1);
    });
}

TEST_F(Dialogs, AChildDialogWhoseMarkupIsMissingClosesAtOnce)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        CUIDialog broken(kPopupDialogTemplate, &dialog);
        broken.SetMarkupPath(std::u16string(kProgramSkinFolder) + u"NoSuchDialog.cml");
        // No step is registered to close this dialog, so DoModal has to return by itself; it must
        // also leave the child list.
        EXPECT_EQ(broken.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.ChildDialogCount(), 0);
    });
}

TEST_F(Dialogs, TheLinkButtonOpensOnlyWebAddresses)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        // The handler finds controls through the window root it is given, so the button goes into
        // the main window's tree under the name the handler asks for.
        auto* link = new CxSkinButton;
        link->SetParent(&dialog);
        link->SetName(u"BtnUrl");
        link->SetWidth(40);
        link->SetHeight(20);
        ASSERT_TRUE(link->Create());
        CInfoHandler info(1);
        info.SetWindow(dialog.GetRoot());
        const struct {
            const char16_t* tag;
            bool opened;
        } cases[] = {{u"https://example.org/mornvale", true}, {u"http://example.org", true},
                     {u"file:///C:/Windows/system32/calc.exe", false}, {u"C:\\Windows\\notepad.exe", false},
                     {u"HTTPS-ish", false}, {u"", false}};
        for (const auto& c : cases) {
            link->SetTag(c.tag);
            kx::win32::ClearShellRequests();
            // OnClick answers true for a refused address as well: the click counts as handled even
            // though nothing opens.
            EXPECT_TRUE(info.OnClick(u"BtnUrl"));
            ASSERT_EQ(kx::win32::ShellRequests().size(), c.opened ? 1u : 0u) << std::string(c.tag, c.tag + 4);
            if (c.opened) {
                EXPECT_EQ(kx::win32::ShellRequests()[0].verb, u"open");
                EXPECT_EQ(kx::win32::ShellRequests()[0].file, c.tag);
            }
        }
    });
}

TEST(TransparencySlider, PositionsAndLevelsMapBothWays)
{
    // A higher position gives a lower level. The mapping is not exact in both directions: position
    // 1 gives level 70, which maps back to 0, and position 10 gives level 0, which maps back to 9.
    const struct {
        float position;
        int level;
        int back;
    } cases[] = {{9, 1, 9}, {10, 0, 9}, {8, 15, 8}, {0, 77, 0}, {5, 38, 5}, {1, 70, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TransparencyLevelOfPosition(c.position), c.level) << c.position;
        EXPECT_EQ(PositionOfTransparencyLevel(c.level), c.back) << c.level;
    }
}

TEST_F(Dialogs, TheTransparencyIsPreviewedAndCancelPutsItBack)
{
    // The settings are read when the program starts, so the file has to exist before Run.
    PutSettings("[Setting]\r\nUITransparent=15\r\n");
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        Pump();
        ASSERT_EQ(dialog.GetTransparency(), 15);
        // The settings' controls, in the main window's tree for the test.
        for (const char16_t* picture : {u"bar.png", u"thumb.png"})
            ASSERT_TRUE(kx::drawtest::WritePngPicture(std::u16string(kProgramSkinFolder) + picture, 90, 10,
                                                      [](int, int) { return 0xFF808080u; }));
        auto* slider = new CxSkinSlider;
        slider->SetParent(&dialog);
        slider->SetName(u"UITransparent");
        slider->SetLeft(20);
        slider->SetTop(200);
        slider->SetWidth(100);
        slider->SetHeight(16);
        slider->SetRange(0, 9);
        slider->SetBarImage(std::u16string(kProgramSkinFolder) + u"bar.png");
        slider->SetThumbImage(std::u16string(kProgramSkinFolder) + u"thumb.png");
        ASSERT_TRUE(slider->Create());
        CAppSettingHandler handler;
        handler.SetWindow(dialog.GetRoot());
        // Refresh finds the slider through the window and moves it to the stored level's position,
        // so SetWindow comes first.
        handler.Refresh();
        EXPECT_EQ(slider->GetPos(), 8.0f) << "level 15 is position 8";
        EXPECT_EQ(handler.SavedLevel(), 15);
        // This tells the handler of a move without moving the slider, which stays at 8. Position 0
        // is level 77.
        handler.OnSliderChanged(u"UITransparent", 0.0f, TRUE);
        EXPECT_EQ(dialog.GetTransparency(), 77) << "previewed at once";
        EXPECT_EQ(app.Settings()->UITransparent, 77);
        EXPECT_EQ(handler.IsElementEnabled(u"Apply"), TRUE);
        handler.OnClick(u"Cancel");
        EXPECT_EQ(dialog.GetTransparency(), 15);
        EXPECT_EQ(app.Settings()->UITransparent, 15);
        handler.OnSliderChanged(u"UITransparent", 9.0f, TRUE);
        handler.OnClick(u"SystemTray");
        // Position 9 was previewed as level 1, but Apply takes the saved level from the slider,
        // still at 8, hence 15. The tray click waits for Apply, which also writes SystemTray=0 to
        // the settings file.
        handler.OnClick(u"Apply");
        EXPECT_EQ(dialog.GetTransparency(), 1);
        EXPECT_EQ(handler.SavedLevel(), 15) << "the slider's own position was not moved by the listener call";
        EXPECT_FALSE(HasTrayIcon()) << "the tray switch took effect with Apply";
        EXPECT_NE(kx::test::GetFile(u"C:\\Users\\User\\AppData\\Roaming\\Mornvale\\setting.ini").find("SystemTray=0"),
                  std::string::npos);
        handler.OnClick(u"SystemTray");
        // OK applies a waiting tray change just as Apply does.
        handler.OnClick(u"OK");
        EXPECT_TRUE(HasTrayIcon());
    });
}

TEST_F(Dialogs, TheENCPromptSwitchLastsForThisRunOnly)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg&) {
        CENCPromptMsgHandler prompt;
        prompt.OnClick(u"BtnDisableENCPromptMsg");
        EXPECT_EQ(app.Settings()->ENCPromptEnabled, 0);
        prompt.OnClick(u"BtnDisableENCPromptMsg");
        EXPECT_EQ(app.Settings()->ENCPromptEnabled, 1) << "twice re-enables it";
        // The third click leaves the prompt disabled at the end of the run, so the 1 found by the
        // next run shows that the choice was not stored.
        prompt.OnClick(u"BtnDisableENCPromptMsg");
    });
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg&) { EXPECT_EQ(app.Settings()->ENCPromptEnabled, 1); });
}

}  // namespace
