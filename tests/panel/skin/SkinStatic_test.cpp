// The static label and image: sizing from picture or caption with the
// caps, border lines, clones and copies, the backdrop copy, and why a
// press on a static drags the window.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinStatic.h"
#include "win32/draw_text.h"

using namespace kx::skintest;

namespace {

// The text engine is a global setting that one test changes, so TearDown puts Pango back after
// every test. Otherwise later tests would measure and paint their text with fixed advances.
class SkinStaticTest : public SkinDesktop {
protected:
    void TearDown() override
    {
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
        SkinDesktop::TearDown();
    }
    // Width and height as a vector, which compares in one EXPECT_EQ and prints both numbers on a
    // failure.
    std::vector<LONG> SizeOf(const CLayerWnd& element)
    {
        RECT r;
        element.GetRect(&r);
        return {r.right - r.left, r.bottom - r.top};
    }
};

TEST_F(SkinStaticTest, AZeroSideIsTakenFromThePictureOrTheCappedCaption)
{
    // Fixed advances make the widths below plain arithmetic, independent of the fonts installed.
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    // 15 points are 20 pixels: 70 characters measure 10 x 70 + 6.7 + 5 = 711 x 20.
    const std::u16string wide(70, u'x');
    // A zero side in box is one to be filled in; a given side stays, so {0, 30} with the 64 x 64
    // picture becomes 64 x 30. fromText tells which source was used and stays false when there was
    // neither.
    struct Case {
        const char* name;
        SIZE box;
        bool picture;
        std::u16string caption;
        int flags;
        std::vector<LONG> want;
        bool fromText;
    } cases[] = {
        {"a wide text block is capped at 600", {0, 0}, false, wide, 0x1000, {600, 20}, true},
        {"an image takes the picture's side", {0, 30}, true, u"", 0x1000, {64, 30}, false},
        {"the picture wins over the caption", {0, 0}, true, u"abc", 0x1000, {64, 64}, false},
        {"a wrapping text block is measured too", {0, 0}, false, u"abcd", 0, {4 * 10 + 6 + 5, 20}, true},
        {"nothing to size from: it stays empty", {0, 0}, false, u"", 0x1000, {0, 0}, false},
    };
    auto dialog = MakeDialog(700, 200);
    const std::u16string picture = WriteSolidPicture("square", 64, 64, 0xFF2080F0);
    for (const Case& c : cases) {
        auto* label = new CxSkinStatic;
        Prepare(label, dialog.get(), RECT{0, 0, c.box.cx, c.box.cy}, u"S");
        label->SetFontSize(15);
        label->SetText(c.caption);
        label->SetTextFormatFlags(c.flags);
        if (c.picture)
            label->SetSkin(picture);
        // Caption, font size, flags and picture are all set before Create, and the size is read
        // only after it.
        ASSERT_TRUE(label->Create()) << c.name;
        EXPECT_EQ(SizeOf(*label), c.want) << c.name;
        EXPECT_EQ(label->IsSizedFromText(), c.fromText ? TRUE : FALSE) << c.name;
        delete label;
    }
}

TEST_F(SkinStaticTest, BorderLinesFollowAFourPartSpec)
{
    auto dialog = MakeDialog(100, 60);
    auto* label = new CxSkinStatic;
    Prepare(label, dialog.get(), RECT{20, 20, 80, 40}, u"S");
    label->SetBackground(0xFF000000);
    label->SetBorderLineColor(0xFFFFFFFF);
    label->SetBorderLine(u"1,0,1,0");
    ASSERT_TRUE(label->Create());
    // Three parts and five parts are both ignored without an exception, and the spec set before
    // stays in force.
    label->SetBorderLine(u"1,1,1");
    label->SetBorderLine(u"1,1,1,1,1");
    EXPECT_EQ(label->GetBorderLineSpec(), u"1,0,1,0") << "any other number of parts changes nothing";
    EXPECT_EQ(std::vector<BOOL>({label->HasBorderLine(0), label->HasBorderLine(1), label->HasBorderLine(2),
                                 label->HasBorderLine(3)}),
              (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE}));
    dialog->Redraw(TRUE);
    HWND hwnd = dialog->GetSafeHwnd();
    // The left line on the control's first column, the right one just
    // beyond its last; neither above nor below.
    auto bright = [&](int x, int y) { return ((PresentedPixel(hwnd, x, y) >> 8) & 0xFF) > 0xB0; };
    EXPECT_TRUE(bright(20, 30));
    EXPECT_TRUE(bright(80, 30));
    EXPECT_FALSE(bright(50, 19));
    EXPECT_FALSE(bright(50, 40));
    EXPECT_FALSE(bright(50, 30));
}

TEST_F(SkinStaticTest, AFailedPictureThrowsAndLeavesNone)
{
    CxSkinStatic label;
    // A good picture is loaded first, so the null image after the first failure shows that the old
    // one was dropped and not kept.
    label.SetSkin(WriteSolidPicture("ok", 8, 8, 0xFF000000));
    // Here an empty path throws like a missing file, unlike the slider's SetBarImage, which
    // ignores it.
    for (const std::u16string& path : {std::u16string(u""), std::u16string(u"C:\\skin\\absent.png")}) {
        EXPECT_EQ(ThrownMessage([&] { label.SetSkin(path); }),
                  "SetSkin: failed to load content image (" + kx::WideToUtf8(path) + ")!");
        EXPECT_EQ(label.GetImage(), nullptr);
    }
}

TEST_F(SkinStaticTest, ACloneIsUncreatedWithoutPictureACopyIsCreated)
{
    auto dialog = MakeDialog(200, 100);
    auto* label = new CxSkinStatic;
    Prepare(label, dialog.get(), RECT{10, 10, 90, 40}, u"S");
    label->SetSkin(WriteSolidPicture("pic", 8, 8, 0xFF000000));
    label->SetText(u"Caption");
    label->SetTextFormatFlags(0);
    label->SetBorderLineColor(0xFF102030);
    label->SetBorderLine(u"0,1,0,1");
    ASSERT_TRUE(label->Create());
    // Counted after Create, so the label itself is included and only a clone that joined the tree
    // could change the number.
    const int children = dialog->GetRoot()->GetChildCount();
    // The caller owns the clone. Declared after the dialog, it is also destroyed before it, which
    // matters once it has been created there.
    std::unique_ptr<CxSkinCtrl> clone(label->Clone());
    auto* copy = static_cast<CxSkinStatic*>(clone.get());
    EXPECT_FALSE(copy->IsCreated());
    EXPECT_EQ(copy->GetParentElement(), nullptr);
    EXPECT_EQ(dialog->GetRoot()->GetChildCount(), children);
    // The picture is the one thing set above that the clone lacks; caption, size, flags and border
    // lines come across.
    EXPECT_EQ(copy->GetImage(), nullptr);
    EXPECT_EQ(copy->GetText(), u"Caption");
    EXPECT_EQ(copy->GetWidth(), 80);
    EXPECT_EQ(copy->GetTextFormatFlags(), 0);
    EXPECT_EQ(copy->GetBorderLineColor(), 0xFF102030u);
    EXPECT_EQ(copy->GetBorderLineSpec(), u"0,1,0,1");
    // Its new owner creates it.
    copy->SetParent(dialog.get());
    ASSERT_TRUE(copy->Create());
    EXPECT_EQ(dialog->GetRoot()->GetChildCount(), children + 1);
    // CopyTo creates its target beside the source.
    auto* target = new CxSkinStatic;
    label->CopyTo(target);
    EXPECT_TRUE(target->IsCreated());
    EXPECT_EQ(target->GetParentElement(), dialog->GetRoot());
    EXPECT_EQ(target->GetBorderLineSpec(), u"0,1,0,1");
    // A null target is accepted and ignored.
    label->CopyTo(nullptr);
}

TEST_F(SkinStaticTest, APressOnAStaticIsNoHitAndDragsTheWindow)
{
    auto dialog = MakeDialog(200, 100);
    auto* label = new CxSkinStatic;
    Prepare(label, dialog.get(), RECT{10, 10, 90, 40}, u"S");
    ASSERT_TRUE(label->Create());
    // The second argument marks a press. A static is found by the plain test and not by the press
    // test, so the dialog treats the press as one on its own surface and starts to move the
    // window.
    EXPECT_TRUE(label->HitTest(POINT{20, 20}, FALSE));
    EXPECT_FALSE(label->HitTest(POINT{20, 20}, TRUE)) << "the dialog's press test";
    EXPECT_FALSE(dialog->GetRoot()->HitTestChildren(POINT{20, 20}, TRUE));
    // Freezing takes the static out of the plain test as well.
    label->SetFreeze(TRUE);
    EXPECT_FALSE(label->HitTest(POINT{20, 20}, FALSE));
    label->SetFreeze(FALSE);
    RECT before;
    dialog->GetWindowRect(&before);
    Press(*dialog, 20, 20);
    // Screen coordinates, unlike the press above: the pressed point plus 15 across and 5 down. The
    // window has to follow by the same 15.
    kx::win32::InputMouseMove(before.left + 20 + 15, before.top + 20 + 5);
    PumpUi();
    kx::win32::InputMouseButton(kx::win32::MouseButton::Left, false);
    PumpUi();
    RECT after;
    dialog->GetWindowRect(&after);
    EXPECT_EQ(after.left - before.left, 15);
    EXPECT_EQ(dialog->GetCaptureElement(), nullptr);
}

TEST_F(SkinStaticTest, TheBackdropCopiesOutOnlyWhenThereIsOne)
{
    auto dialog = MakeDialog(200, 100);
    auto* label = new CxSkinStatic;
    Prepare(label, dialog.get(), RECT{20, 20, 60, 40}, u"S");
    ASSERT_TRUE(label->Create());
    CDC target;
    target.CreateCompatibleDC(dialog->GetMemDC());
    CBitmap pixels;
    pixels.CreateCompatibleBitmap(dialog->GetMemDC(), 40, 20);
    HGDIOBJ old = target.SelectObject(pixels.GetSafeHandle());
    // Black, so that the grey found later can only have come from the copy.
    target.FillSolidRect(0, 0, 40, 20, RGB(0, 0, 0));
    // Nothing has been captured yet, so the call reports FALSE.
    EXPECT_FALSE(label->CopyBufferTo(target.GetSafeHdc()));
    ASSERT_TRUE(label->CaptureBackdrop(dialog->GetMemDC()));
    EXPECT_TRUE(label->CopyBufferTo(target.GetSafeHdc()));
    EXPECT_EQ(target.GetPixel(5, 5) & 0xFFFFFF, RGB(0x80, 0x80, 0x80)) << "the grey surface under the static";
    // A bitmap cannot be deleted while a DC still holds it, and pixels, declared after target, is
    // destroyed first. The old bitmap therefore goes back in before the scope ends.
    target.SelectObject(old);
}

TEST_F(SkinStaticTest, ALabelWithBorderLinesMatchesItsGolden)
{
    // The page is a gradient, so a label without a background of its own shows whether the page
    // comes through in the right place.
    auto dialog = MakeDialog(220, 70, 0, WritePicture("page", 220, 70, Gradient));
    auto* boxed = new CxSkinStatic;
    Prepare(boxed, dialog.get(), RECT{10, 10, 110, 40}, u"Boxed");
    boxed->SetBackground(0xFF203040);
    boxed->SetBorderLineColor(0xFFFFD040);
    boxed->SetBorderLine(u"1,1,1,1");
    boxed->SetText(u"Volume");
    boxed->SetForeground(0xFFFFFFFF);
    ASSERT_TRUE(boxed->Create());
    auto* underlined = new CxSkinStatic;
    Prepare(underlined, dialog.get(), RECT{130, 10, 210, 40}, u"Under");
    underlined->SetBorderLineColor(0xFF000000);
    underlined->SetBorderLine(u"0,0,0,1");
    underlined->SetText(u"Balance");
    underlined->SetForeground(0xFF000000);
    underlined->SetTextHAlign(0);
    ASSERT_TRUE(underlined->Create());
    auto* dimmed = new CxSkinStatic;
    Prepare(dimmed, dialog.get(), RECT{10, 48, 210, 64}, u"Dim");
    dimmed->SetText(u"Not available");
    // Disabled before Create, so the caption's very first painting is already the dimmed one.
    dimmed->SetEnabled(FALSE, FALSE);
    ASSERT_TRUE(dimmed->Create());
    dialog->Redraw(TRUE);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(dialog->GetSafeHwnd()), "skin_static_borders", 8, 60));
}

}  // namespace
