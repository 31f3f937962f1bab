// The control base: transforms, the fan clip, freezing, enabling and
// cursors, text measure, the font-size limit and its exception, the default
// face, and how a control finds its handler.
#include "support/SkinTestSupport.h"

#include "skin/DefaultFaceName.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinPanel.h"
#include "win32/draw_text.h"
#include "win32/screen.h"
#include "win32/winreg.h"

#include <functional>

using namespace kx::skintest;

namespace {

class SkinCtrlTest : public SkinDesktop {};

// RECT has no comparison of its own; as a vector the four sides compare in one expectation, and a
// failure prints them all.
std::vector<LONG> Sides(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(SkinCtrlTest, TransformsTurnTheElementRectangleAboutTheOrigin)
{
    // The layout box is 40, 20, 140, 70 with its centre at (90, 45), and rect is the box around
    // the transformed control. A quarter turn makes it 50 wide and 100 high about that centre: 90
    // - 25 = 65 and 45 - 50 = -5. Scaling by 2 and 3 gives half sides of 100 and 75, hence -10,
    // -30, 190, 120.
    struct Case {
        const char* name;
        std::function<void(CxSkinCtrl&)> transform;
        std::vector<LONG> rect;
    } cases[] = {
        {"a quarter turn swaps width and height about the centre", [](CxSkinCtrl& c) { c.SetRotateAngle(90, FALSE); },
         {65, -5, 115, 95}},
        {"a half turn keeps the box", [](CxSkinCtrl& c) { c.SetRotateAngle(180, FALSE); }, {40, 20, 140, 70}},
        {"scale 2 x 3 about the centre", [](CxSkinCtrl& c) { c.SetScale(2, 3, FALSE); }, {-10, -30, 190, 120}},
        {"a scale change within 0.001 is none", [](CxSkinCtrl& c) { c.SetScale(1.0005, 1, FALSE); },
         {40, 20, 140, 70}},
        {"scale about the top-left origin",
         [](CxSkinCtrl& c) {
             // Moves the fixed point from the default centre to the top-left corner. That corner
             // stays at (40, 20) while 100 x 50 grows to 200 x 100.
             c.SetOrigin(0, 0);
             c.SetScale(2, 2, FALSE);
         },
         {40, 20, 240, 120}},
    };
    for (const Case& c : cases) {
        CxSkinCtrl ctrl;
        ctrl.SetLeft(40);
        ctrl.SetTop(20);
        ctrl.SetWidth(100);
        ctrl.SetHeight(50);
        ASSERT_TRUE(ctrl.Create());
        c.transform(ctrl);
        RECT r;
        ctrl.GetRect(&r);
        EXPECT_EQ(Sides(r), c.rect) << c.name;
        // GetRect() takes in the transform and GetPaintRect() does not; code that mixes them up
        // goes wrong only on turned or scaled controls.
        ctrl.GetPaintRect(&r);
        EXPECT_EQ(Sides(r), (std::vector<LONG>{40, 20, 140, 70})) << c.name << ": the paint rectangle is the layout box";
    }
    // The scale is also kept by a control that has no size and was never created.
    CxSkinCtrl scaled;
    scaled.SetScale(2, 3, FALSE);
    EXPECT_EQ(scaled.GetScaleX(), 2);
    EXPECT_EQ(scaled.GetScaleY(), 3);
}

TEST_F(SkinCtrlTest, TheFanClipIsAnUpwardWedgeFromTheBottomMiddle)
{
    // The points run from the top left down to the apex at (50, 100) and up to the top right. Each
    // side leans by half the angle: at 89 degrees it meets the side edge 50 / tan(44.5) = 50.9
    // above the bottom, so y = 49. At 30 degrees it reaches the top 100 * tan(15) = 26.8 from the
    // middle, at 23.2 and 76.8. From 180 degrees on there is no clip.
    struct Case {
        int degrees;
        std::vector<std::pair<int, int>> points;  // empty: no clip
    } cases[] = {
        // Through the side edges halfway up: the wedge opens 90 degrees.
        {90, {{0, 0}, {0, 50}, {50, 100}, {100, 50}, {100, 0}}},
        {89, {{0, 0}, {0, 49}, {50, 100}, {100, 49}, {100, 0}}},
        // Narrow enough to leave through the top edge: a triangle.
        {30, {{23, 0}, {50, 100}, {76, 0}}},
        {0, {{50, 0}, {50, 100}, {50, 0}}},
        {180, {}},
        {300, {}},
    };
    for (const Case& c : cases) {
        CxSkinCtrl ctrl;
        ctrl.SetWidth(100);
        ctrl.SetHeight(100);
        ASSERT_TRUE(ctrl.Create());
        ctrl.SetClipAngle(c.degrees, FALSE);
        const Gdiplus::GraphicsPath* path = ctrl.GetClipPath();
        // A missing clip is a null path, not a path without points.
        if (c.points.empty()) {
            EXPECT_EQ(path, nullptr) << c.degrees;
            continue;
        }
        ASSERT_NE(path, nullptr) << c.degrees;
        std::vector<std::pair<int, int>> got;
        // The casts cut off the fraction, so 76.8 is expected as 76 and not 77.
        for (const Gdiplus::PointF& p : path->m_points)
            got.emplace_back(static_cast<int>(p.X), static_cast<int>(p.Y));
        EXPECT_EQ(got, c.points) << c.degrees;
    }
    // A negative angle is stored and changes nothing; 180 removes the clip.
    CxSkinCtrl ctrl;
    ctrl.SetWidth(100);
    ctrl.SetHeight(100);
    ctrl.SetClipAngle(90, FALSE);
    // Afterwards the getter returns -5 while the wedge of 90 degrees is still in force, so
    // GetClipAngle() does not always describe the current path.
    ctrl.SetClipAngle(-5, FALSE);
    EXPECT_NE(ctrl.GetClipPath(), nullptr);
    EXPECT_EQ(ctrl.GetClipAngle(), -5);
    ctrl.SetClipAngle(180, FALSE);
    EXPECT_EQ(ctrl.GetClipPath(), nullptr);
}

TEST_F(SkinCtrlTest, TheClipWedgeFollowsTheControlsSize)
{
    // The same truncation to whole pixels as above; a control without a clip gives an empty list.
    auto points = [](const CxSkinCtrl& ctrl) {
        std::vector<std::pair<int, int>> got;
        if (const Gdiplus::GraphicsPath* path = ctrl.GetClipPath())
            for (const Gdiplus::PointF& p : path->m_points)
                got.emplace_back(static_cast<int>(p.X), static_cast<int>(p.Y));
        return got;
    };
    using Points = std::vector<std::pair<int, int>>;
    // Resized after its wedge was made: the wedge is the new size's.
    CxSkinCtrl widened;
    widened.SetWidth(100);
    widened.SetHeight(100);
    ASSERT_TRUE(widened.Create());
    widened.SetClipAngle(90, FALSE);
    const RECT wide{0, 0, 200, 100};
    widened.SetRect(&wide, FALSE);
    // At 200 wide the apex moves to x = 100, and sides leaning 45 degrees reach the side edges
    // exactly 100 up, in the top corners. The path keeps its five points, with both corners
    // doubled.
    EXPECT_EQ(points(widened), (Points{{0, 0}, {0, 0}, {100, 100}, {200, 0}, {200, 0}}));
    // Resized before: the apex is the middle of the bottom edge it has.
    CxSkinCtrl narrowed;
    narrowed.SetWidth(100);
    narrowed.SetHeight(100);
    ASSERT_TRUE(narrowed.Create());
    const RECT narrow{0, 0, 60, 100};
    narrowed.SetRect(&narrow, FALSE);
    narrowed.SetClipAngle(30, FALSE);
    // The apex is at 60 / 2 = 30, and 30 -+ 26.8 gives 3.2 and 56.8.
    EXPECT_EQ(points(narrowed), (Points{{3, 0}, {30, 100}, {56, 0}}));
    // A negative angle keeps the wedge, which still follows the size.
    narrowed.SetClipAngle(-5, FALSE);
    narrowed.SetRect(&wide, FALSE);
    // Still the wedge of 30 degrees set before the -5, now about x = 100: 73.2 and 126.8.
    EXPECT_EQ(points(narrowed), (Points{{73, 0}, {100, 100}, {126, 0}}));
}

TEST_F(SkinCtrlTest, AFrozenControlIsNeverHitAndItsSiblingBelowIs)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 100);
    AddProbe(dialog.get(), &log, "below", RECT{10, 10, 80, 80});
    // Same rectangle as the first probe and added after it, so without the freeze this one would
    // take the click.
    CProbeCtrl* above = AddProbe(dialog.get(), &log, "above", RECT{10, 10, 80, 80});
    above->SetFreeze(TRUE);
    Click(*dialog, 30, 30);
    // Every event of the click reaches the lower probe, the moves included; the frozen one logs
    // nothing at all.
    EXPECT_EQ(log, (std::vector<std::string>{"below:move", "below:down", "below:move", "below:up"}));
}

TEST_F(SkinCtrlTest, DisablingRedrawsTheSurfaceAndRestoresTheArrow)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 100);
    CProbeCtrl* probe = AddProbe(dialog.get(), &log, "p", RECT{10, 10, 80, 80});
    probe->SetCursor(IDC_HAND, TRUE);
    probe->SetCursorActive(TRUE);
    // The numbers are the Windows cursor identifiers: 32649 is IDC_HAND, 32512 the arrow and 32515
    // the cross.
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32649u);
    // The checks below count presents relative to this value, as the dialog may already have
    // presented before.
    const unsigned presents = kx::screen::GetPresentCount(dialog->GetSafeHwnd());
    // One call has three effects: the hand goes back to the arrow, the cursor is no longer active,
    // and the dialog presents exactly once.
    probe->SetEnabled(FALSE, TRUE);
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32512u);
    EXPECT_FALSE(probe->IsCursorActive());
    EXPECT_EQ(kx::screen::GetPresentCount(dialog->GetSafeHwnd()), presents + 1);
    probe->SetEnabled(FALSE, TRUE);  // unchanged: nothing
    EXPECT_EQ(kx::screen::GetPresentCount(dialog->GetSafeHwnd()), presents + 1);
    probe->SetVisible(TRUE, TRUE);  // unchanged: nothing
    EXPECT_EQ(kx::screen::GetPresentCount(dialog->GetSafeHwnd()), presents + 1);
    probe->SetVisible(FALSE, TRUE);
    EXPECT_EQ(kx::screen::GetPresentCount(dialog->GetSafeHwnd()), presents + 2);
    // The point (30, 30) lies inside the probe's rectangle, so once the probe is hidden the pixel
    // is what lies behind it.
    EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 30, 30), 0xFF808080u) << "hidden";
    // A control with the standard arrow leaves the cursor alone.
    CxSkinCtrl plain;
    ::SetCursor(::LoadCursorW(nullptr, IDC_CROSS));
    // The cross is set beforehand because an arrow put over an arrow would go unnoticed.
    plain.SetCursorActive(TRUE);
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32515u);
}

TEST_F(SkinCtrlTest, FontSizesAbove200ThrowWithTheirMessage)
{
    CxSkinCtrl ctrl;
    EXPECT_NO_THROW(ctrl.SetFontSize(200));
    EXPECT_EQ(ctrl.GetFontSize(), 200);
    // The exception is thrown as a pointer, in the manner of MFC. It is kept past the catch block
    // so that its message can be examined, and whoever catches it has to release it.
    CxSkinControlsException* thrown = nullptr;
    try {
        ctrl.SetFontSize(201);
    } catch (CxSkinControlsException* e) {
        thrown = e;
    }
    ASSERT_NE(thrown, nullptr);
    // The size is checked before it is stored, so a refused call leaves the last valid one.
    EXPECT_EQ(ctrl.GetFontSize(), 200) << "unchanged";
    const std::u16string want = u"CxSkinCtrl::SetFontSize: font size is invalid (nFontSize=201)!";
    EXPECT_EQ(thrown->GetMessage(), want);
    // One more than the text, for the terminator.
    std::vector<WCHAR> buffer(want.size() + 1);
    EXPECT_TRUE(thrown->GetErrorMessage(buffer.data(), static_cast<UINT>(buffer.size())));
    EXPECT_EQ(std::u16string(buffer.data()), want);
    // A buffer of exactly the text's length has no room for the terminator, and the call fails
    // instead of shortening the message.
    EXPECT_FALSE(thrown->GetErrorMessage(buffer.data(), static_cast<UINT>(want.size()))) << "never truncated";
    EXPECT_FALSE(thrown->GetErrorMessage(nullptr, 100));
    // Releases the exception, after its last use.
    thrown->Delete();
}

TEST_F(SkinCtrlTest, TheDefaultFaceIsAWellFormedRegistryTextOrTahoma)
{
    const WCHAR* key = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
    // Creates the key or opens it if it exists, then overwrites the one value. The size is in
    // bytes, two for each character. The assertion inside leaves only this lambda, not the test.
    auto set = [&](DWORD type, const void* data, DWORD size) {
        HKEY h = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(h, u"MS Shell Dlg 2", 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(h);
    };
    const std::u16string segoe = u"Segoe UI";
    const std::u16string fifty(50, u'x');   // 100 bytes without a terminator
    const std::u16string long_(60, u'y');   // more than the buffer
    // The first two cases store the same bytes and differ only in the type, so the second fails
    // for its type alone. "Segoe UI" takes (8 + 1) * 2 = 18 bytes with its terminator.
    const struct {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
        std::u16string want;
    } cases[] = {
        {"a text", REG_SZ, segoe.c_str(), DWORD((segoe.size() + 1) * 2), u"Segoe UI"},
        {"not a text", REG_BINARY, segoe.c_str(), DWORD((segoe.size() + 1) * 2), u"Tahoma"},
        {"no terminator within 100 bytes", REG_SZ, fifty.c_str(), 100, u"Tahoma"},
        {"longer than the buffer", REG_SZ, long_.c_str(), DWORD((long_.size() + 1) * 2), u"Tahoma"},
        {"empty", REG_SZ, u"", 2, u"Tahoma"},
    };
    EXPECT_EQ(ReadDefaultFaceName(), u"Tahoma") << "a fresh PC substitutes Tahoma";
    // Every case replaces the value of the one before. After the first, Tahoma can therefore only
    // come from rejecting what is stored, not from the value of a fresh PC.
    for (const auto& c : cases) {
        set(c.type, c.data, c.size);
        EXPECT_EQ(ReadDefaultFaceName(), c.want) << c.name;
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
    // With the key gone the read fails at its first step, and the fallback is the same.
    EXPECT_EQ(ReadDefaultFaceName(), u"Tahoma") << "no key";
}

TEST_F(SkinCtrlTest, MeasureTextIsTheTextExtentPlusFive)
{
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 100);
    CProbeCtrl* probe = AddProbe(dialog.get(), &log, "p", RECT{10, 10, 20, 20});
    // The extra 5 pixels are added only when there is a text.
    EXPECT_EQ(probe->MeasureText().cx, 0) << "no text";
    probe->SetText(u"abcd");
    probe->SetFontSize(12);
    // Fixed advance: half an em per character and a sixth of an em of
    // padding either side; 12 points are 16 pixels.
    const SIZE size = probe->MeasureText();
    // 4 * 8 = 32, plus 5.33 of padding, plus 5 is 42.33, cut to 42.
    EXPECT_EQ(size.cx, static_cast<LONG>(4 * 8 + 2 * 16.0 / 6 + 5));
    EXPECT_EQ(size.cy, 16);
    // Takes over the measured size and leaves the top-left corner, so the right side becomes 10 +
    // 42 = 52 and the bottom 10 + 16 = 26.
    probe->AutoSize();
    RECT r;
    probe->GetRect(&r);
    EXPECT_EQ(Sides(r), (std::vector<LONG>{10, 10, 10 + size.cx, 10 + size.cy}));
    // The text engine is a global setting and this fixture has no teardown of its own, so the test
    // puts it back itself.
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
}

TEST_F(SkinCtrlTest, FindHandlerWalksUpToTheNearestHandler)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 100);
    auto* handler = new CRecordingHandler(&log, u"DialogHandler");
    dialog->SetHandler(handler);
    auto* panel = new CxSkinPanel;
    panel->SetWidth(200);
    panel->SetHeight(100);
    panel->SetParent(dialog.get());
    ASSERT_TRUE(panel->Create());
    CProbeCtrl* inPanel = AddProbe(panel, &log, "inPanel", RECT{0, 0, 50, 50});
    // A control under a control, as a combo box's drop button.
    CProbeCtrl* underControl = AddProbe(inPanel, &log, "underControl", RECT{0, 0, 10, 10});
    EXPECT_EQ(inPanel->FindHandler(), handler) << "through a panel without a handler";
    EXPECT_EQ(underControl->FindHandler(), handler) << "through a control";
    // The element returned is the one that holds the handler. For a handler set on the dialog that
    // is the dialog's root, not the dialog itself.
    EXPECT_EQ(underControl->FindHandlerElement(), dialog->GetRoot());
    auto* panelHandler = new CRecordingHandler(&log, u"PanelHandler");
    panel->SetHandler(panelHandler);
    // The panel's handler now hides the dialog's. The earlier lookups do not stick: the search
    // starts afresh from the control.
    EXPECT_EQ(underControl->FindHandler(), panelHandler);
    EXPECT_EQ(underControl->FindHandlerElement(), panel);
    // Without a parent the walk ends at once, and callers get null.
    CProbeCtrl detached(&log, "detached", RECT{0, 0, 5, 5}, 0);
    EXPECT_EQ(detached.FindHandler(), nullptr);
    EXPECT_EQ(detached.GetType(), u"control");
    EXPECT_EQ(dialog->GetType(), u"Dialog");
}

TEST_F(SkinCtrlTest, CopyToCreatesTheTargetWithTheTextAndFontSettings)
{
    // The top is never set and stays 0, hence the 0 in the rectangle expected below.
    CxSkinCtrl source;
    source.SetLeft(5);
    source.SetWidth(40);
    source.SetHeight(20);
    ASSERT_TRUE(source.Create());
    source.SetText(u"Copied");
    source.SetFontSize(14);
    source.SetFontFamily(u"DejaVu Serif");
    source.SetFontStyle(3);
    source.SetTextHAlign(2);
    source.SetForeground(0xFF112233);
    // Left without a size and not created, so whatever it shows afterwards came through CopyTo().
    CxSkinCtrl target;
    source.CopyTo(&target);
    RECT r;
    target.GetRect(&r);
    EXPECT_EQ(Sides(r), (std::vector<LONG>{5, 0, 45, 20}));
    EXPECT_EQ(target.GetText(), u"Copied");
    EXPECT_EQ(target.GetFontSize(), 14);
    EXPECT_EQ(target.GetFontFamily(), u"DejaVu Serif");
    EXPECT_EQ(target.GetFontStyle(), 3);
    EXPECT_EQ(target.GetTextHAlign(), 2);
    EXPECT_EQ(target.GetForeground(), 0xFF112233u);
    EXPECT_EQ(target.GetWidth(), 40);
}

}  // namespace
