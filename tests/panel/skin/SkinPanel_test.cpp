// The container panel: scroll steps, the wheel and its report to the
// handler, nested panels, clicks, and the plain, transformed and
// transparent paint.
#include "support/SkinTestSupport.h"

#include "skin/SkinDraw.h"
#include "skin/SkinPanel.h"

#include <numeric>

using namespace kx::skintest;

namespace {

class SkinPanelTest : public SkinDesktop {
protected:
    CxSkinPanel* AddPanel(IxSkinObject* parent, RECT rect)
    {
        auto* panel = new CxSkinPanel;
        panel->SetLeft(rect.left);
        panel->SetTop(rect.top);
        panel->SetWidth(rect.right - rect.left);
        panel->SetHeight(rect.bottom - rect.top);
        panel->SetParent(parent);
        EXPECT_TRUE(panel->Create());
        return panel;
    }
    // The wheel at a point of the dialog's client area, straight to the root.
    BOOL WheelAt(CxSkinDialog& dialog, int x, int y, short delta)
    {
        POINT pt{x, y};
        dialog.ClientToScreen(&pt);
        return dialog.GetRoot()->OnMouseWheel(0, delta, pt);
    }
};

// A probe that notes its top at every paint.
class CTopRecorder : public CProbeCtrl {
public:
    using CProbeCtrl::CProbeCtrl;
    std::vector<LONG> tops;
    void Draw(CDC* dc, const RECT* clip) override
    {
        RECT r;
        GetRect(&r);
        tops.push_back(r.top);
        CProbeCtrl::Draw(dc, clip);
    }
};

TEST(SkinPanelSteps, AMoveIsSplitIntoEvenWholePixelStepsThatAddUpExactly)
{
    const struct {
        int total, steps;
        int low, high;
    } cases[] = {{19, 20, 0, 1}, {-45, 20, -3, -2}, {100, 20, 5, 5}, {7, 1, 7, 7}, {0, 20, 0, 0}, {-1, 20, -1, 0}};
    for (const auto& c : cases) {
        const std::vector<int> moves = SplitScrollMove(c.total, c.steps);
        ASSERT_EQ(static_cast<int>(moves.size()), c.steps) << c.total;
        EXPECT_EQ(std::accumulate(moves.begin(), moves.end(), 0), c.total) << c.total;
        for (int m : moves)
            EXPECT_TRUE(m >= c.low && m <= c.high) << c.total << " in " << c.steps << ": " << m;
    }
    EXPECT_TRUE(SplitScrollMove(10, 0).empty());
}

TEST_F(SkinPanelTest, TheWheelScrollsClampsAndTellsTheHandler)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 150);
    dialog->SetHandler(new CRecordingHandler(&log));
    CxSkinPanel* panel = AddPanel(dialog.get(), RECT{0, 0, 200, 150});
    panel->SetScrollRange(100, TRUE);
    panel->SetPageSize(30, TRUE);
    panel->SetScrollPos(90, TRUE, FALSE);
    EXPECT_TRUE(log.empty()) << "SetScrollPos is silent";
    EXPECT_TRUE(WheelAt(*dialog, 50, 50, -120));
    EXPECT_EQ(panel->GetScrollPos(TRUE), 100) << "clamped to the range";
    EXPECT_EQ(log, (std::vector<std::string>{"scroll v 100"}));
    EXPECT_FALSE(WheelAt(*dialog, 50, 50, -120)) << "at the end, and no horizontal range";
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(WheelAt(*dialog, 250, 50, 120)) << "outside the panel";
    // Scripted wheel input, away from the user: back by a page.
    Wheel(*dialog, 50, 50, 120);
    EXPECT_EQ(log.back(), "scroll v 70");
    // Without a vertical range the wheel scrolls horizontally.
    panel->SetScrollRange(0, TRUE);
    panel->SetScrollRange(50, FALSE);
    panel->SetPageSize(10, FALSE);
    EXPECT_TRUE(WheelAt(*dialog, 50, 50, -120));
    EXPECT_EQ(log.back(), "scroll h 10");
    // Silent scrolling, and the setters' limits.
    panel->ScrollForward(FALSE);
    EXPECT_EQ(panel->GetScrollPos(FALSE), 20);
    panel->ScrollBack(FALSE);
    EXPECT_EQ(panel->GetScrollPos(FALSE), 10);
    EXPECT_EQ(log.back(), "scroll h 10");
    panel->SetScrollRange(-5, FALSE);
    EXPECT_EQ(panel->GetScrollRange(FALSE), 0);
    panel->SetScrollStep(-3, FALSE);
    EXPECT_EQ(panel->GetPageSize(FALSE), 10) << "a negative page is ignored";
    panel->SetAnimateStyle(2);
    EXPECT_EQ(panel->GetAnimateStyle(), 2);
}

TEST_F(SkinPanelTest, ScrollingMovesTheChildrenInTwentyDrawnSteps)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 150);
    CxSkinPanel* panel = AddPanel(dialog.get(), RECT{0, 0, 200, 150});
    panel->SetScrollRange(100, TRUE);
    auto* child = new CTopRecorder(&log, "c", RECT{10, 40, 60, 90}, 0xFFFF8000);
    child->SetParent(panel);
    ASSERT_TRUE(child->Create());
    child->tops.clear();
    panel->SetScrollPos(19, TRUE, TRUE);
    ASSERT_EQ(child->tops.size(), 20u) << "one paint per step";
    LONG previous = 40;
    for (LONG top : child->tops) {
        EXPECT_TRUE(previous - top == 0 || previous - top == 1) << previous << " -> " << top;
        previous = top;
    }
    EXPECT_EQ(child->tops.back(), 40 - 19);
    // Any position is taken at once, beyond the range too; the next page
    // clamps it back.
    child->tops.clear();
    panel->SetScrollPos(250, TRUE, FALSE);
    EXPECT_EQ(child->tops.size(), 1u);
    EXPECT_EQ(child->tops.back(), 40 - 250);
    EXPECT_EQ(panel->GetScrollPos(TRUE), 250);
    panel->SetPageSize(30, TRUE);
    panel->ScrollBackward(TRUE);
    EXPECT_EQ(panel->GetScrollPos(TRUE), 100);
    EXPECT_EQ(child->tops.back(), 40 - 100);
}

TEST_F(SkinPanelTest, ANestedScrollingPanelTakesTheWheelAlone)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 150);
    CxSkinPanel* outer = AddPanel(dialog.get(), RECT{0, 0, 200, 150});
    CxSkinPanel* inner = AddPanel(outer, RECT{20, 20, 120, 120});
    for (CxSkinPanel* p : {outer, inner}) {
        p->SetScrollRange(100, TRUE);
        p->SetPageSize(10, TRUE);
    }
    EXPECT_TRUE(WheelAt(*dialog, 50, 50, -120));
    EXPECT_EQ(inner->GetScrollPos(TRUE), 10);
    EXPECT_EQ(outer->GetScrollPos(TRUE), 0);
    EXPECT_TRUE(WheelAt(*dialog, 150, 130, -120)) << "outside the inner panel";
    EXPECT_EQ(outer->GetScrollPos(TRUE), 10);
    // A disabled or hidden panel gives the wheel up.
    inner->SetEnabled(FALSE, FALSE);
    outer->SetVisible(FALSE, FALSE);
    EXPECT_FALSE(WheelAt(*dialog, 50, 50, -120));
}

TEST_F(SkinPanelTest, AClickOnAnEmptyPartOfAPanelLeavesTheFocusAlone)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 150);
    CxSkinPanel* panel = AddPanel(dialog.get(), RECT{0, 0, 200, 150});
    CProbeCtrl* probe = AddProbe(panel, &log, "p", RECT{10, 10, 50, 50});
    Click(*dialog, 20, 20);
    EXPECT_EQ(dialog->GetFocusElement(), probe);
    Click(*dialog, 150, 100);
    EXPECT_EQ(dialog->GetFocusElement(), probe);
    EXPECT_EQ(dialog->GetCaptureElement(), nullptr);
}

TEST_F(SkinPanelTest, APanelPaintsItsPictureAndChildrenPlainOrTurnedAndTransparent)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(240, 160, 0, WritePicture("page", 240, 160, Gradient));
    Gdiplus::Bitmap* bands = LoadBitmapFromFile(WritePicture("bands", 100, 50, Bands));
    ASSERT_NE(bands, nullptr);
    CxSkinPanel* plain = AddPanel(dialog.get(), RECT{10, 10, 110, 60});
    plain->SetBackgroundImage(bands);
    CxSkinPanel* turned = AddPanel(dialog.get(), RECT{120, 60, 220, 110});
    turned->SetBackgroundImage(LoadBitmapFromFile(WritePicture("bands", 100, 50, Bands)));
    AddProbe(turned, &log, "inner", RECT{40, 15, 60, 35}, 0xFF000000);
    turned->SetTransparency(50);
    turned->SetRotateAngle(30, FALSE);
    dialog->Redraw(TRUE);
    HWND hwnd = dialog->GetSafeHwnd();
    EXPECT_EQ(PresentedPixel(hwnd, 15, 30), 0xFFFF0000u) << "the plain panel's first band";
    EXPECT_EQ(PresentedPixel(hwnd, 105, 30), 0xFFFFFFFFu) << "and its last";
    EXPECT_EQ(PresentedPixel(hwnd, 5, 5), Gradient(5, 5)) << "the page around it";
    const kx::drawtest::Picture shown = PresentedPicture(hwnd);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "skin_panel_turned_transparent", 8, 40));
}

TEST_F(SkinPanelTest, ACapturedBackdropStandsInForWhatLiesUnderThePanel)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 100);
    CxSkinPanel* panel = AddPanel(dialog.get(), RECT{20, 20, 120, 70});
    EXPECT_TRUE(panel->CaptureBackdrop(dialog->GetMemDC())) << "without a picture: nothing to capture";
    EXPECT_EQ(panel->GetBackdrop().GetDC(), nullptr);
    panel->SetBackgroundImage(LoadBitmapFromFile(WritePicture("bands", 100, 50, Bands)));
    // Captured from a surface of another colour, with the picture over it.
    CDC other;
    other.CreateCompatibleDC(dialog->GetMemDC());
    CBitmap pixels;
    pixels.CreateCompatibleBitmap(dialog->GetMemDC(), 200, 100);
    HGDIOBJ old = other.SelectObject(pixels.GetSafeHandle());
    other.FillSolidRect(0, 0, 200, 100, RGB(0, 0, 0));
    EXPECT_TRUE(panel->CaptureBackdrop(&other));
    other.SelectObject(old);
    ASSERT_NE(panel->GetBackdrop().GetDC(), nullptr);
    panel->SetBackgroundImage(nullptr);
    dialog->Redraw(TRUE);
    HWND hwnd = dialog->GetSafeHwnd();
    EXPECT_EQ(PresentedPixel(hwnd, 25, 30), 0xFFFF0000u) << "the cached picture, not a fresh paint";
    EXPECT_EQ(PresentedPixel(hwnd, 110, 30), 0xFFFFFFFFu);
    EXPECT_EQ(PresentedPixel(hwnd, 10, 10), 0xFF808080u);
}

}  // namespace
