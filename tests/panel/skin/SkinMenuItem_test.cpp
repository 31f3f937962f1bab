// The menu item as a record: its measure, heights and ids, hit tests,
// picture slots and their failures, and how it draws its states.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinMenuItem.h"
#include "win32/draw_text.h"

#include <functional>

using namespace kx::skintest;

namespace {

// Exercises menu items on their own, without a menu around them: a test sets texts, flags and
// pictures, then asks for measures, ids and hits, or draws the item into a dialog's memory DC and
// reads the presented pixel. State set by one call is often checked through another, such as the
// hover mark after TrackHover or the tooltip after Draw. Measuring switches the global text
// engine, so the fixture restores it after each test.
class SkinMenuItemTest : public SkinDesktop {
protected:
    // Runs even when a test ends early on a failed ASSERT, so fixed advances can't leak into tests
    // that draw with the real engine.
    void TearDown() override
    {
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
        SkinDesktop::TearDown();
    }
};


TEST_F(SkinMenuItemTest, ItMeasuresCaptionTitleAndContentRoom)
{
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    // Fixed advance: one character at 54 points (72 pixels) measures
    // 36 + 2 x 12 = 60; "abcd" at 9 points (12 pixels) 24 + 4 = 28.
    struct Case {
        // The wanted width is the wider caption + title 24 + 10, or + the content picture + 14 if
        // there is one. For "abcd", 28 in the normal look loses to 4 x 36 + 24 = 168 in the over
        // look, giving 202. An empty caption adds no padding either.
        const char* name;
        const char16_t* caption;
        int normalPoints, overPoints;
        int content;  // width of the normal content picture, 0 none
        int want;
    } cases[] = {
        {"title 24, no content, caption 60", u"W", 54, 54, 0, 60 + 24 + 10},
        {"a content picture adds its width + 14", u"W", 54, 54, 16, 60 + 24 + 16 + 14},
        {"the wider of the two looks", u"abcd", 9, 54, 0, (4 * 36 + 24) + 24 + 10},
        {"no caption", u"", 54, 54, 0, 24 + 10},
    };
    for (const Case& c : cases) {
        CxSkinMenuItem item;
        item.SetText(c.caption);
        item.SetFontHeight(kNormalState, c.normalPoints);
        item.SetFontHeight(kOverState, c.overPoints);
        if (c.content != 0)
            item.SetItemContentImage(kNormalState, WriteSolidPicture("content", c.content, 16, 0xFF000000));
        // No device context is passed: the item has to manage its measure without one.
        EXPECT_EQ(item.MeasureWidth(nullptr), c.want) << c.name;
    }
}

TEST_F(SkinMenuItemTest, HeightsIdsAndHitsFollowTheFlags)
{
    struct Case {
        const char* name;
        int flags;
        bool separatorPicture;
        int height, id;
        bool clickable;
    } cases[] = {
        {"plain", 0, false, 24, 7, true},
        {"checked", kCheckedItem, false, 24, 7, true},
        {"disabled", kDisabledItem, false, 24, 7, false},
        {"greyed", kGreyedItem, false, 24, 7, false},
        {"a separator without picture is 0 high, id 0", kSeparatorItem, false, 0, 0, false},
        {"with a picture it is the picture's height", kSeparatorItem, true, 3, 0, false},
        {"a separator with other flags keeps its id", kSeparatorItem | kDisabledItem, true, 3, 7, false},
    };
    const std::u16string line = WriteSolidPicture("line", 50, 3, 0xFF808080);
    for (const Case& c : cases) {
        CxSkinMenuItem item;
        item.SetId(7);
        item.SetText(u"Text");
        item.SetFlags(c.flags);
        if (c.separatorPicture)
            item.SetSeparatorImage(line);
        // Height and id read the flags differently. A separator bit is enough to take the
        // picture's height, but the id becomes 0 just for a separator with no other flag.
        EXPECT_EQ(item.GetHeight(), c.height) << c.name;
        EXPECT_EQ(item.GetId(), c.id) << c.name;
        EXPECT_EQ(item.GetToolTipText(), (c.flags & kSeparatorItem) ? u"" : u"Text") << c.name;
        // The bounds follow the item's own height. With the 3-pixel picture they cover y = 20 to
        // 22, so the point at y = 21 is inside and it is the flag, not a miss, that refuses the
        // click.
        item.SetBounds(POINT{10, 20}, SIZE{100, item.GetHeight()});
        EXPECT_EQ(item.IsClickable(POINT{50, 21}), c.clickable ? TRUE : FALSE) << c.name;
        EXPECT_EQ(item.TrackHover(POINT{50, 21}), c.clickable ? TRUE : FALSE) << c.name;
        EXPECT_EQ(item.IsHoverMarked(), c.clickable ? TRUE : FALSE) << c.name;
        EXPECT_FALSE(item.IsClickable(POINT{5, 21})) << c.name << ": outside";
    }
    CxSkinMenuItem zero;
    // The bounds set next are 10 x 10 and contain the point, so the refusal comes from the height
    // alone.
    zero.SetHeight(0);
    zero.SetBounds(POINT{0, 0}, SIZE{10, 10});
    EXPECT_FALSE(zero.IsClickable(POINT{1, 1})) << "no height, no click";
    EXPECT_EQ(zero.GetType(), u"SkinMenuItem");
    EXPECT_TRUE(zero.Create());
}

TEST_F(SkinMenuItemTest, PicturesKeepTheirOwnSlotsAndFailuresThrowTheirTexts)
{
    CxSkinMenuItem item;
    item.SetCheckImage(WriteSolidPicture("check", 10, 10, 0xFF00FF00));
    item.SetIconImage(WriteSolidPicture("icon", 12, 12, 0xFF0000FF));
    ASSERT_NE(item.GetCheckImage(), nullptr);
    ASSERT_NE(item.GetIconImage(), nullptr);
    // Different widths, 10 and 12, tell the two slots apart.
    EXPECT_EQ(item.GetCheckImage()->GetWidth(), 10u);
    EXPECT_EQ(item.GetIconImage()->GetWidth(), 12u);
    item.SetCheckImage(u"");
    EXPECT_NE(item.GetCheckImage(), nullptr) << "an empty path does nothing";
    const std::u16string bad = u"C:\\skin\\gone.png";
    EXPECT_EQ(ThrownMessage([&] { item.SetCheckImage(bad); }), "LoadImage: failed to load C:\\skin\\gone.png");
    // The check picture loaded earlier is gone too: a failed load clears the slot, while the empty
    // path above left it alone.
    EXPECT_EQ(item.GetCheckImage(), nullptr) << "the failed slot is empty";
    EXPECT_EQ(ThrownMessage([&] { item.SetItemContentImage(kOverState, bad); }),
              "SetItemContentImage: failed to load C:\\skin\\gone.png");
    EXPECT_EQ(ThrownMessage([&] { item.SetItemBackgroundImage(kNormalState, bad); }),
              "SetItemContentImage: failed to load C:\\skin\\gone.png");
    // An empty message means that nothing was thrown, although the path is the missing file: the
    // look is turned down before any load.
    EXPECT_EQ(ThrownMessage([&] { item.SetItemContentImage(5, bad); }), "") << "no such look: nothing";
    EXPECT_EQ(item.GetContentImage(5), nullptr);
}

TEST_F(SkinMenuItemTest, ItDrawsItsLooksGreyWhenDisabledAndReportsATruncatedCaption)
{
    auto dialog = MakeDialog(200, 60);
    const std::u16string icon = WriteSolidPicture("icon", 10, 10, 0xFFFF0000);
    CDC* dc = dialog->GetMemDC();
    HWND hwnd = dialog->GetSafeHwnd();
    struct Case {
        const char* name;
        int flags;
        BOOL highlighted;
        // For the disabled case, 0x66 = 102 is the mean of the grey 76 and a surface of 128.
        uint32_t content;  // what the content picture's pixel shows
    } cases[] = {
        {"normal", 0, FALSE, 0xFFFF0000},
        {"over: the over look's picture", 0, TRUE, 0xFF0000FF},
        // Grey by luminance (0.299 x 255 = 76) at half alpha over the grey surface.
        {"disabled: grey, half transparent", kDisabledItem, FALSE, 0xFF666666},
    };
    for (const Case& c : cases) {
        // Starts from a fresh surface, because the half-transparent draw mixes with whatever lies
        // beneath it.
        dialog->Redraw(TRUE);
        CxSkinMenuItem item;
        item.SetText(u"Caption");
        item.SetFlags(c.flags);
        item.SetItemContentImage(kNormalState, icon);
        item.SetItemContentImage(kOverState, WriteSolidPicture("icon-over", 10, 10, 0xFF0000FF));
        item.SetBounds(POINT{0, 10}, SIZE{200, 24});
        item.Draw(dc, c.highlighted);
        // Draw writes to the memory DC; the pixel can be read from the window after it has been
        // presented.
        dialog->Present();
        EXPECT_EQ(item.IsHoverMarked(), c.highlighted) << c.name;
        // The content picture starts after the 24-pixel title, at the item's top of 10; 5 further
        // in is the middle of its 10 x 10.
        const DWORD pixel = PresentedPixel(hwnd, 24 + 5, 10 + 5);
        // Red, green and blue are compared one by one, with 2 allowed for rounding in the blend;
        // alpha is left out.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), static_cast<int>((c.content >> shift) & 0xFF), 2)
                << c.name;
        EXPECT_FALSE(item.HasToolTip()) << c.name;
    }
    CxSkinMenuItem narrow;
    narrow.SetText(u"A caption much wider than its item");
    narrow.SetBounds(POINT{0, 0}, SIZE{80, 24});
    // The flag is a result of drawing. It is false before the first draw, and a new text takes
    // effect at the next one, as with "Ok" below.
    EXPECT_FALSE(narrow.HasToolTip()) << "only a draw tells";
    narrow.Draw(dc, FALSE);
    EXPECT_TRUE(narrow.HasToolTip());
    narrow.SetText(u"Ok");
    narrow.Draw(dc, FALSE);
    EXPECT_FALSE(narrow.HasToolTip());
}

}  // namespace
