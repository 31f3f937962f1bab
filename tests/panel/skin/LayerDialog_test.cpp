// The layered surface: presentation alpha, surface size and placement, the
// plain surface, partial redraws, and the rounded, bordered background.
#include "support/SkinTestSupport.h"

#include "skin/LayerBuffer.h"
#include "skin/MemDC.h"
#include "win32/screen.h"

using namespace kx::skintest;

namespace {

class LayerSurface : public SkinDesktop {};

TEST_F(LayerSurface, TransparencySetsTheConstantAlphaOfThePresent)
{
    // The alpha is the opaque share of 255 with the fraction cut off: 50 % gives 127.5 and so 127,
    // and 33 % gives 67 * 255 / 100 = 170.85 and so 170. Rounding to nearest would fail both.
    const struct {
        int percent;
        BYTE alpha;
    } cases[] = {{0, 255}, {50, 127}, {100, 0}, {33, 170}};
    auto dialog = MakeDialog(60, 40);
    for (const auto& c : cases) {
        dialog->SetTransparency(c.percent, TRUE);
        EXPECT_EQ(kx::screen::GetPresentedConstantAlpha(dialog->GetSafeHwnd()), c.alpha) << c.percent << " %";
    }
}

TEST_F(LayerSurface, PictureSizesTheSurfaceAndTheWindowIsCentredOnTheScreen)
{
    const std::u16string picture = WritePicture("backdrop", 300, 200, Gradient);
    // Width and height of 0 leave the size to the picture.
    auto dialog = MakeDialog(0, 0, 0, picture);
    RECT window;
    dialog->GetWindowRect(&window);
    // Centred on a 1920 x 1080 screen: (1920 - 300) / 2 = 810 and (1080 - 200) / 2 = 440.
    EXPECT_EQ((std::vector<LONG>{window.left, window.top, window.right - window.left, window.bottom - window.top}),
              (std::vector<LONG>{810, 440, 300, 200}));
    EXPECT_EQ(dialog->GetSurfaceSize().cx, 300);
    EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 10, 20), Gradient(10, 20));
    // An empty path keeps the picture.
    dialog->SetBackgroundImage(u"");
    dialog->Create();
    dialog->Redraw(TRUE);
    // The last pixel of the picture, which shows that it still fills the whole surface.
    EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 299, 199), Gradient(299, 199));
}

TEST_F(LayerSurface, WithoutAPictureEveryPixelIsOpaqueGrey)
{
    auto dialog = MakeDialog(0, 0, 0, u"C:\\skin\\missing.png");
    EXPECT_EQ(dialog->GetSurfaceSize().cx, 0) << "no picture, no size";
    auto sized = MakeDialog(64, 48, 0, u"C:\\skin\\missing.png");
    const kx::drawtest::Picture shown = PresentedPicture(sized->GetSafeHwnd());
    ASSERT_EQ(shown.width, 64);
    ASSERT_EQ(shown.height, 48);
    int grey = 0;
    // The comparison adds 1 for a match, so the sum has to reach the full pixel count.
    for (uint32_t p : shown.pixels)
        grey += p == 0xFF808080u;
    EXPECT_EQ(grey, 64 * 48);
}

TEST_F(LayerSurface, APartialRedrawLeavesPixelsOutsideItsRectangle)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 100);
    CProbeCtrl* left = AddProbe(dialog.get(), &log, "left", RECT{10, 10, 60, 60}, 0xFFFF0000);
    CProbeCtrl* right = AddProbe(dialog.get(), &log, "right", RECT{100, 10, 150, 60}, 0xFF0000FF);
    dialog->Redraw(TRUE);
    HWND hwnd = dialog->GetSafeHwnd();
    EXPECT_EQ(PresentedPixel(hwnd, 30, 30), 0xFFFF0000u);
    // Setting the colours draws nothing by itself. Both probes change, but the dirty rectangle
    // covers just the left one, so the right one must still show its old blue.
    left->colour = 0xFF00FF00;
    right->colour = 0xFFFFFF00;
    const RECT dirty{10, 10, 60, 60};
    dialog->RedrawRect(&dirty, FALSE);
    EXPECT_EQ(PresentedPixel(hwnd, 30, 30), 0xFF00FF00u) << "inside: redrawn";
    EXPECT_EQ(PresentedPixel(hwnd, 120, 30), 0xFF0000FFu) << "outside: untouched";
    EXPECT_EQ(PresentedPixel(hwnd, 5, 5), 0xFF808080u);
    right->Redraw(FALSE);
    EXPECT_EQ(PresentedPixel(hwnd, 120, 30), 0xFFFFFF00u);
    // Drawing only itself over the surface, without the background.
    right->colour = 0xFF000000;
    right->RefreshSelf(right);
    EXPECT_EQ(PresentedPixel(hwnd, 120, 30), 0xFF000000u);
}

TEST_F(LayerSurface, AWindowWithAParentIsCentredOnIt)
{
    auto parent = MakeDialog(400, 300);
    parent->MoveWindow(100, 50, 400, 300, FALSE);
    CxSkinDialog child(kTestTemplate, parent.get());
    child.SetSurfaceWidth(100);
    child.SetSurfaceHeight(60);
    ASSERT_TRUE(child.Create(kTestTemplate, parent.get()));
    child.Create();
    RECT window;
    child.GetWindowRect(&window);
    // The parent's centre is (300, 200), so a child of 100 x 60 starts at (250, 170).
    EXPECT_EQ(window.left, 100 + 200 - 50);
    EXPECT_EQ(window.top, 50 + 150 - 30);
}

TEST_F(LayerSurface, OffscreenBuffersCopyWhereTheyShould)
{
    // A 40 x 30 target: a double buffer over (10, 5)-(30, 25) lands there
    // when it goes; a layer buffer keeps its own pixels.
    CDC target;
    target.CreateCompatibleDC(nullptr);
    CBitmap pixels;
    pixels.CreateCompatibleBitmap(&target, 40, 30);
    // The previous bitmap is kept to be selected again at the end: GDI does not delete a bitmap
    // that is selected into a device context, and pixels is destroyed before target.
    HGDIOBJ old = target.SelectObject(pixels.GetSafeHandle());
    target.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 255));
    {
        const RECT area{10, 5, 30, 25};
        CMemDC buffer(&target, &area);
        // Buffer pixel (5, 5) belongs to target pixel (15, 10), as the area starts at (10, 5).
        buffer.FillSolidRect(0, 0, 20, 20, RGB(255, 0, 0));  // relative to the area
        EXPECT_EQ(target.GetPixel(15, 10), RGB(0, 0, 255)) << "nothing before the buffer goes";
    }
    EXPECT_EQ(target.GetPixel(15, 10), RGB(255, 0, 0));
    // Right and bottom edges are exclusive: (29, 24) is the last pixel copied and (30, 24) keeps
    // the blue.
    EXPECT_EQ(target.GetPixel(29, 24), RGB(255, 0, 0));
    EXPECT_EQ(target.GetPixel(30, 24), RGB(0, 0, 255));
    EXPECT_EQ(target.GetPixel(5, 5), RGB(0, 0, 255));

    CLayerBuffer layer;
    EXPECT_EQ(layer.GetDC(), nullptr);
    // Without a device context to be compatible with, creation fails and reports it.
    EXPECT_FALSE(layer.Create(nullptr, 10, 10));
    ASSERT_TRUE(layer.Create(&target, 8, 8));
    // The source starts at (12, 8), so layer pixel (4, 4) comes from target pixel (16, 12), inside
    // the red square.
    layer.GetDC()->BitBlt(0, 0, 8, 8, &target, 12, 8, SRCCOPY);
    EXPECT_EQ(layer.GetDC()->GetPixel(4, 4), RGB(255, 0, 0));
    ASSERT_TRUE(layer.Create(&target, 4, 4)) << "made again, the old one released";
    EXPECT_TRUE(layer.Release());
    EXPECT_EQ(layer.GetDC(), nullptr);
    // Done while both objects are alive, so the bitmap is free of the device context when it is
    // destroyed.
    target.SelectObject(old);
}

TEST_F(LayerSurface, RoundedDialogWithBorderMatchesItsGolden)
{
    const std::u16string picture = WritePicture("gradient", 160, 100, Gradient);
    auto dialog = MakeDialog(160, 100, 12, picture);
    const kx::drawtest::Picture shown = PresentedPicture(dialog->GetSafeHwnd());
    // The corner pixel must be fully transparent while the middle is opaque, so the rounding works
    // through the surface's alpha and not through a painted colour.
    EXPECT_EQ(kx::drawtest::Alpha(shown.At(0, 0)), 0) << "outside the rounded corner";
    EXPECT_EQ(kx::drawtest::Alpha(shown.At(80, 50)), 255);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "skin_rounded_dialog", 8, 20));
}

}  // namespace
