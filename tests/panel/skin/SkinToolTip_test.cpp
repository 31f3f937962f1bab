// The tooltip window on the simulated clock: delay, auto-pop and return,
// what hides it, disabled and empty tools, two-part texts, placement on
// monitors, area tools, and the status font.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinPanel.h"
#include "skin/SkinToolTip.h"
#include "win32/draw_text.h"
#include "win32/screen.h"

using namespace kx::skintest;
using kx::win32::MouseButton;

namespace {

// Fixture for one dialog and the tooltip window it provides. Tests put probes with tips on it,
// move the pointer and advance the simulated clock, then ask whether the tip is visible, where it
// is and which tool it shows.
class SkinToolTipTest : public SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        dialog = MakeDialog(300, 200);
        tip = dialog->GetToolTip();
        // A failure here keeps the test body from running with a null pointer.
        ASSERT_NE(tip, nullptr);
    }
    void TearDown() override
    {
        // The tip comes from the dialog, so the pointer must not be used after this.
        dialog.reset();
        SkinDesktop::TearDown();
    }
    // Without a parent the probe goes onto the dialog. The rectangle counts from the parent's
    // corner, which matters for the probe inside a panel.
    CProbeCtrl* ProbeWithTip(const char* name, RECT rect, const std::u16string& text, IxSkinObject* parent = nullptr)
    {
        auto* probe = new CProbeCtrl(&log, name, rect, 0xFF406080);
        probe->SetToolTip(text);
        probe->SetParent(parent != nullptr ? parent : dialog.get());
        EXPECT_TRUE(probe->Create());
        return probe;
    }
    bool Shown() { return tip->IsWindowVisible() != FALSE; }
    // In screen coordinates, so it can be compared directly with the cursor's position.
    RECT TipRect()
    {
        RECT r{};
        tip->GetWindowRect(&r);
        return r;
    }

    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> dialog;
    CxSkinToolTip* tip = nullptr;
};

TEST_F(SkinToolTipTest, ShownAfter500msBelowTheCursorGone5000msLaterBackOnlyAfterLeaving)
{
    ProbeWithTip("p", RECT{20, 20, 120, 80}, u"Hello");
    MoveTo(*dialog, 50, 40);
    // The delay is 500 ms: nothing at 490, shown at 510.
    AdvanceAndPump(490);
    EXPECT_FALSE(Shown());
    AdvanceAndPump(20);
    ASSERT_TRUE(Shown());
    POINT cursor;
    ::GetCursorPos(&cursor);
    const RECT r = TipRect();
    EXPECT_EQ(r.left, cursor.x);
    EXPECT_EQ(r.top, cursor.y + 20);
    // The tip appeared at 500 ms, so it is due to go at 5500. This stops at 5490 and the next step
    // goes to 5510.
    AdvanceAndPump(4980);
    EXPECT_TRUE(Shown()) << "the pointer rests on the control";
    AdvanceAndPump(20);
    EXPECT_FALSE(Shown()) << "5000 ms after it appeared";
    // Still on the same probe, so the move must not start the delay again. Leaving to 200, 150 and
    // coming back does.
    MoveTo(*dialog, 60, 50);
    AdvanceAndPump(1000);
    EXPECT_FALSE(Shown()) << "not back while the pointer stays on the control";
    MoveTo(*dialog, 200, 150);
    MoveTo(*dialog, 60, 50);
    AdvanceAndPump(510);
    EXPECT_TRUE(Shown()) << "back after leaving and returning";
}

TEST_F(SkinToolTipTest, KeysAndOtherButtonsHideItALeftPressOnTheTipDoesNot)
{
    ProbeWithTip("p", RECT{20, 20, 120, 80}, u"Hello");
    struct Case {
        const char* name;
        std::function<void()> act;
        bool stays;
    } cases[] = {
        {"a key", [&] { Key('A'); }, false},
        {"a right press", [&] { Press(*dialog, 50, 40, MouseButton::Right); Release(*dialog, 50, 40, MouseButton::Right); }, false},
        {"a left press outside the tip", [&] {
             // Pressed where the pointer already rests, on the control and 20 pixels above the
             // tip, so it does not count as a click on the tip.
             kx::win32::InputMouseButton(MouseButton::Left, true);
             PumpUi();
             kx::win32::InputMouseButton(MouseButton::Left, false);
             PumpUi();
         }, false},
        {"the wheel", [&] { kx::win32::InputMouseWheel(-120); PumpUi(); }, true},
    };
    for (const Case& c : cases) {
        // Leaves and returns before each case, because a tip hidden by the case before does not
        // come back while the pointer stays.
        MoveTo(*dialog, 200, 150);
        MoveTo(*dialog, 50, 40);
        AdvanceAndPump(510);
        ASSERT_TRUE(Shown()) << c.name;
        c.act();
        EXPECT_EQ(Shown(), c.stays) << c.name;
    }
}

TEST_F(SkinToolTipTest, DisabledEmptyAndSwitchedOffToolsShowNothing)
{
    CProbeCtrl* disabled = ProbeWithTip("disabled", RECT{0, 0, 50, 50}, u"Disabled");
    // Disabled only after Create. The tool stays registered, as the count below shows, but must
    // not appear.
    disabled->SetEnabled(FALSE, FALSE);
    auto* box = new CxSkinPanel;
    box->SetLeft(60);
    box->SetWidth(100);
    box->SetHeight(100);
    box->SetToolTip(u"A canvas registers no tip");
    box->SetParent(dialog.get());
    ASSERT_TRUE(box->Create());
    // At 0, 0 of a panel whose left is 60, so it covers dialog columns 60 to 99 and is hit at x
    // 70.
    ProbeWithTip("inside", RECT{0, 0, 40, 40}, u"Inside", box);
    ProbeWithTip("empty", RECT{0, 120, 50, 170}, u"");
    ProbeWithTip("normal", RECT{200, 120, 250, 170}, u"Normal");
    EXPECT_EQ(tip->GetToolCount(), 3) << "disabled, inside and normal: not the canvas nor the empty text";
    // Disables the panel only; the probe inside it has to keep quiet because its parent is
    // disabled.
    box->SetEnabled(FALSE, FALSE);
    // In turn: the disabled probe, the probe in the disabled panel, the bare panel, and the probe
    // with an empty text. The pointer is parked elsewhere before each one so that the delay starts
    // anew.
    for (POINT at : {POINT{20, 20}, POINT{70, 20}, POINT{140, 80}, POINT{20, 140}}) {
        MoveTo(*dialog, 280, 190);
        MoveTo(*dialog, at.x, at.y);
        AdvanceAndPump(1000);
        EXPECT_FALSE(Shown()) << at.x << "," << at.y;
    }
    dialog->EnableToolTip(FALSE);
    MoveTo(*dialog, 220, 140);
    AdvanceAndPump(1000);
    EXPECT_FALSE(Shown()) << "tooltips switched off";
    dialog->EnableToolTip(TRUE);
    // The pointer has been on the probe since tips were off, so it leaves and enters again to
    // start the delay.
    MoveTo(*dialog, 280, 190);
    MoveTo(*dialog, 220, 140);
    AdvanceAndPump(510);
    EXPECT_TRUE(Shown());
    dialog->EnableToolTip(FALSE);
    EXPECT_FALSE(Shown()) << "switching off hides the tip";
}

TEST_F(SkinToolTipTest, MovingOntoAnotherToolRestartsTheDelayAndRemovingTheShownToolHidesIt)
{
    CProbeCtrl* first = ProbeWithTip("first", RECT{0, 0, 100, 100}, u"First");
    ProbeWithTip("second", RECT{100, 0, 200, 100}, u"Second");
    MoveTo(*dialog, 50, 50);
    AdvanceAndPump(510);
    ASSERT_TRUE(Shown());
    // The two probes share the edge at x 100, so the pointer goes from one to the other with no
    // gap. The old tip has to go at once, and the new one waits its full 500 ms from the move.
    MoveTo(*dialog, 150, 50);
    AdvanceAndPump(10);
    EXPECT_FALSE(Shown());
    AdvanceAndPump(500);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(tip->GetCurrentTool()->text, u"Second");
    MoveTo(*dialog, 50, 50);
    AdvanceAndPump(510);
    ASSERT_EQ(tip->GetCurrentTool()->text, u"First");
    first->UpdateToolTipText(u"Changed");
    // The tool is found by its element and id, so changing its text first does not hinder the
    // removal. With the shown tool gone, no current tool may remain.
    tip->RemoveTool(first, 0);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(tip->GetCurrentTool(), nullptr);
    EXPECT_FALSE(tip->AddTool(nullptr, u"x", nullptr, 0));
    // Has no parent and so belongs to no tree, which is why it is refused.
    CProbeCtrl detached(&log, "detached", RECT{0, 0, 5, 5}, 0);
    EXPECT_FALSE(tip->AddTool(&detached, u"x", nullptr, 0)) << "only elements of the tree";
}

TEST_F(SkinToolTipTest, AreaToolsOnTheRootLayerAreHitByTheirArea)
{
    // Both tools belong to the same element and differ only in id and area. The areas meet at y
    // 40, so y 55 hits the second and y 20 the first, though the pointer never leaves the root
    // layer.
    const RECT one{10, 10, 110, 40}, two{10, 40, 110, 70};
    ASSERT_TRUE(tip->AddTool(dialog->GetRoot(), u"Item one", &one, 1));
    ASSERT_TRUE(tip->AddTool(dialog->GetRoot(), u"Item two", &two, 2));
    MoveTo(*dialog, 50, 55);
    AdvanceAndPump(510);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(tip->GetCurrentTool()->id, 2u);
    MoveTo(*dialog, 50, 20);
    AdvanceAndPump(510);
    EXPECT_EQ(tip->GetCurrentTool()->id, 1u);
    MoveTo(*dialog, 200, 150);
    AdvanceAndPump(510);
    EXPECT_FALSE(Shown()) << "outside every area";
}

TEST_F(SkinToolTipTest, ATwoPartTextTogglesOnAClickAndKeepsItsCorner)
{
    // The carriage return divides the text: the part before it shows first, and the rest only when
    // the tip is expanded.
    ProbeWithTip("p", RECT{20, 20, 120, 80}, u"Volume\rDrag to change the level");
    MoveTo(*dialog, 50, 40);
    AdvanceAndPump(510);
    ASSERT_TRUE(Shown());
    const RECT collapsed = TipRect();
    EXPECT_FALSE(tip->IsExpanded());
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(tip->GetSafeHwnd()), "skin_tooltip_collapsed", 8, 30));
    // Onto the tip itself: it stays, and a click there switches parts.
    MoveTo(*dialog, 50, 40 + 20 + 5);
    AdvanceAndPump(1000);
    ASSERT_TRUE(Shown()) << "a two-part tip stays while the pointer is on it";
    kx::win32::InputMouseClick(MouseButton::Left);
    PumpUi();
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(tip->IsExpanded());
    const RECT expanded = TipRect();
    // The size changes only to the right and downwards; the corner stays, so the tip does not move
    // under the pointer that clicked it.
    EXPECT_EQ(expanded.left, collapsed.left);
    EXPECT_EQ(expanded.top, collapsed.top);
    EXPECT_GT(expanded.right, collapsed.right);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(tip->GetSafeHwnd()), "skin_tooltip_expanded", 8, 30));
    kx::win32::InputMouseClick(MouseButton::Left);
    PumpUi();
    EXPECT_FALSE(tip->IsExpanded());
    EXPECT_EQ(TipRect().right, collapsed.right);
}

TEST_F(SkinToolTipTest, TheTipStaysOnItsMonitor)
{
    // The second monitor lies left of the main one, so its coordinates are negative. On the main
    // one the work area ends 40 pixels above the monitor's bottom.
    kx::win32::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true},
                            {RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 1024}, false}});
    const RECT size{0, 0, 100, 20};
    const struct {
        const char* name;
        POINT at;
        POINT want;
    } cases[] = {
        {"inside", {500, 500}, {500, 500}},
        {"past the right edge: ends at it", {1900, 500}, {1820, 500}},
        {"past the bottom: 25 above it", {500, 1075}, {500, 1035}},
        {"before the left monitor's left edge: starts at it", {-1310, 300}, {-1280, 300}},
    };
    for (const auto& c : cases) {
        // Past the right edge, 1920 - 100 gives 1820. Past the bottom, 1080 - 25 - 20 gives 1035,
        // which counts from the monitor's edge and not from the work area's 1040.
        const RECT placed = tip->PlaceTipRect(&size, c.at, nullptr);
        EXPECT_EQ(placed.left, c.want.x) << c.name;
        EXPECT_EQ(placed.top, c.want.y) << c.name;
        EXPECT_EQ(placed.right - placed.left, 100) << c.name;
    }
}

TEST_F(SkinToolTipTest, TheTipIsAsWideAsItsWidestLinePlusTheMargins)
{
    // With a fixed advance the widths can be worked out by hand. This fixture does not restore the
    // engine, so the test sets it back at its end.
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    LOGFONTW font{};
    font.lfHeight = -20;  // a 20-pixel em: 10 pixels a character
    kx::WideCopy(font.lfFaceName, LF_FACESIZE, u"DejaVu Sans");
    ASSERT_TRUE(tip->SetTipFont(&font, FALSE));
    EXPECT_FALSE(tip->FollowsSystemFont());
    // Measured with two spaces, the rectangle is then narrowed by DrawText
    // to the text's own lines: the widest line plus the margins.
    const RECT lines = tip->CalcTipRect(u"ab\nabcd");
    EXPECT_EQ(lines.left, 0);
    // Four characters of 10 pixels and a margin of 5 make 45; two lines of 20 and the margin make
    // 45 as well.
    EXPECT_EQ(lines.right, 4 * 10 + 5);
    EXPECT_EQ(lines.bottom, 2 * 20 + 5);
    // The first part of a two-part text ends in its two spaces.
    const RECT part = tip->CalcTipRect(u"abcd  ");
    // These trailing spaces belong to the text itself and count, so six characters are measured
    // and not four.
    EXPECT_EQ(part.right, 6 * 10 + 5);
    EXPECT_EQ(part.bottom, 20 + 5);
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
}

TEST_F(SkinToolTipTest, TheTipFollowsTheStatusFontUntilAnotherFontIsSet)
{
    EXPECT_TRUE(tip->FollowsSystemFont());
    LOGFONTW status = CxSkinToolTip::SystemStatusFont();
    status.lfHeight = -17;
    kx::win32::SetStatusFont(status);
    // The change of the system font reaches the tip as a message, so it has to be pumped.
    PumpUi();
    EXPECT_EQ(tip->GetTipLogFont().lfHeight, -17);
    EXPECT_TRUE(tip->FollowsSystemFont());
    LOGFONTW other = status;
    other.lfWeight = 700;
    HFONT bold = ::CreateFontIndirectW(&other);
    tip->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(bold), 0);
    // Setting a font by message ends the following. The copy was made at height -17, which is why
    // that height is still there after the status font changes to -30.
    EXPECT_EQ(tip->GetTipLogFont().lfWeight, 700);
    EXPECT_FALSE(tip->FollowsSystemFont());
    EXPECT_NE(tip->SendMessage(WM_GETFONT), 0);
    status.lfHeight = -30;
    kx::win32::SetStatusFont(status);
    PumpUi();
    EXPECT_EQ(tip->GetTipLogFont().lfHeight, -17) << "a font of its own is kept";
    tip->SendMessage(WM_SETFONT, 0, 0);  // no font: the status font
    // The tip takes the status font as it is now, -30, and not the one it followed before.
    EXPECT_EQ(tip->GetTipLogFont().lfHeight, -30);
    ::DeleteObject(bold);
}

}  // namespace
