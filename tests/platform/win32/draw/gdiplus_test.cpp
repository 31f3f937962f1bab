// GDI+ drawing: colour matrices, world transforms, gradients, clips,
// paths, pictures from files and pixel access.
#include "support/golden.h"
#include "win32/gdiplus.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Gdiplus;
using kx::drawtest::Alpha;
using kx::drawtest::Blue;
using kx::drawtest::FromBitmap;
using kx::drawtest::Green;
using kx::drawtest::MatchesGolden;
using kx::drawtest::Red;

namespace {

// Four quadrants: red, green, blue, white, opaque.
Bitmap* Quadrants(int size)
{
    auto* b = new Bitmap(size, size, PixelFormat32bppARGB);
    Graphics g(b);
    SolidBrush red(Color(255, 255, 0, 0)), green(Color(255, 0, 255, 0)), blue(Color(255, 0, 0, 255)), white(Color(255, 255, 255, 255));
    const int h = size / 2;
    g.FillRectangle(&red, 0, 0, h, h);
    g.FillRectangle(&green, h, 0, h, h);
    g.FillRectangle(&blue, 0, h, h, h);
    g.FillRectangle(&white, h, h, h, h);
    return b;
}

TEST(GdiPlus, GreyColourMatrixAtHalfAlpha)
{
    std::unique_ptr<Bitmap> picture(Quadrants(16));
    Bitmap target(32, 16, PixelFormat32bppARGB);
    Graphics g(&target);
    ColorMatrix grey = {{{0.299f, 0.299f, 0.299f, 0, 0},
                         {0.587f, 0.587f, 0.587f, 0, 0},
                         {0.114f, 0.114f, 0.114f, 0, 0},
                         {0, 0, 0, 0.5f, 0},
                         {0, 0, 0, 0, 1}}};
    ImageAttributes attributes;
    attributes.SetColorMatrix(&grey, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
    // Left: the picture as it is; right: through the matrix.
    g.DrawImage(picture.get(), Rect(0, 0, 16, 16), 0, 0, 16, 16, UnitPixel);
    g.DrawImage(picture.get(), Rect(16, 0, 16, 16), 0, 0, 16, 16, UnitPixel, &attributes);
    const auto pic = FromBitmap(target);
    struct Expect {
        int x, y, grey;
    } cases[] = {{20, 4, 76}, {28, 4, 150}, {20, 12, 29}, {28, 12, 255}};
    for (const Expect& e : cases) {
        const uint32_t p = pic.At(e.x, e.y);
        EXPECT_NEAR(Alpha(p), 128, 1) << e.x << "," << e.y;
        EXPECT_NEAR(Red(p), e.grey, 2) << e.x << "," << e.y;
        EXPECT_EQ(Red(p), Green(p));
        EXPECT_EQ(Green(p), Blue(p));
    }
    EXPECT_EQ(pic.At(4, 4), 0xFFFF0000u);
    EXPECT_TRUE(MatchesGolden(pic, "grey_matrix_half_alpha"));
}

TEST(GdiPlus, NinetyDegreeWorldTransform)
{
    Bitmap target(40, 40, PixelFormat32bppARGB);
    Graphics g(&target);
    g.Clear(Color(255, 0, 0, 0));
    // A 30 x 10 bar with a white marker at its start, turned a quarter
    // clockwise about (20, 20): it then runs downwards from y = 5.
    g.TranslateTransform(20, 20);
    g.RotateTransform(90);
    SolidBrush red(Color(255, 255, 0, 0)), white(Color(255, 255, 255, 255));
    g.FillRectangle(&red, -15, -5, 30, 10);
    g.FillRectangle(&white, -15, -5, 4, 10);
    Matrix m;
    g.GetTransform(&m);
    PointF p(10, 0);
    m.TransformPoints(&p);
    EXPECT_NEAR(p.X, 20, 1e-4);
    EXPECT_NEAR(p.Y, 30, 1e-4);
    const auto pic = FromBitmap(target);
    EXPECT_EQ(pic.At(20, 7), 0xFFFFFFFFu);   // marker near the top
    EXPECT_EQ(pic.At(20, 30), 0xFFFF0000u);  // bar further down
    EXPECT_EQ(pic.At(10, 20), 0xFF000000u);  // nothing to the side
    EXPECT_EQ(pic.At(20, 37), 0xFF000000u);  // nor past the end
    EXPECT_TRUE(MatchesGolden(pic, "world_transform_90"));
}

TEST(GdiPlus, MatrixOrders)
{
    Matrix prepend, append;
    prepend.Translate(10, 0);
    prepend.Scale(2, 2);  // scale first, then translate
    append.Translate(10, 0);
    append.Scale(2, 2, MatrixOrderAppend);  // translate first, then scale
    PointF a(1, 1), b(1, 1);
    prepend.TransformPoints(&a);
    append.TransformPoints(&b);
    EXPECT_FLOAT_EQ(a.X, 12);
    EXPECT_FLOAT_EQ(b.X, 22);
    Matrix shear;
    shear.Shear(0.5f, 0);
    PointF c(0, 10);
    shear.TransformPoints(&c);
    EXPECT_FLOAT_EQ(c.X, 5);
    Matrix inv(2, 0, 0, 4, 6, 8);
    ASSERT_EQ(inv.Invert(), Ok);
    PointF d(8, 12);
    inv.TransformPoints(&d);
    EXPECT_FLOAT_EQ(d.X, 1);
    EXPECT_FLOAT_EQ(d.Y, 1);
    Matrix singular(0, 0, 0, 0, 1, 1);
    EXPECT_EQ(singular.Invert(), InvalidParameter);
}

// Stops filled band by band, each through a clip of its own, as the gradient
// shape paints them.
TEST(GdiPlus, BandedGradient)
{
    Bitmap target(20, 60, PixelFormat32bppARGB);
    Graphics g(&target);
    const struct {
        REAL position;
        ARGB color;
    } stops[] = {{0.0f, 0xFFFF0000}, {0.5f, 0xFF00FF00}, {1.0f, 0xFF0000FF}};
    const REAL w = 20, h = 60;
    Region saved;
    g.GetClip(&saved);
    for (int i = 0; i + 1 < 3; ++i) {
        const RectF band(0, h * stops[i].position, w, h * stops[i + 1].position - h * stops[i].position);
        g.SetClip(band, CombineModeReplace);
        LinearGradientBrush brush(RectF(band.X, band.Y - 1, band.Width, band.Height + 2), Color(stops[i].color), Color(stops[i + 1].color),
                                  LinearGradientModeVertical);
        brush.SetWrapMode(WrapModeTile);
        g.FillRectangle(&brush, 0.0f, 0.0f, w, h);
    }
    g.SetClip(&saved, CombineModeReplace);
    const auto pic = FromBitmap(target);
    EXPECT_GT(Red(pic.At(10, 1)), 230);
    EXPECT_NEAR(Red(pic.At(10, 15)), 128, 12);
    EXPECT_NEAR(Green(pic.At(10, 15)), 128, 12);
    EXPECT_GT(Green(pic.At(10, 30)), 240);
    EXPECT_NEAR(Blue(pic.At(10, 45)), 128, 12);
    EXPECT_GT(Blue(pic.At(10, 58)), 230);
    // The tile wrap never shows outside its own band.
    for (int y = 0; y < 30; ++y)
        EXPECT_LT(Blue(pic.At(10, y)), 8) << y;
    EXPECT_TRUE(MatchesGolden(pic, "banded_gradient"));
}

TEST(GdiPlus, PathClipKeepsDrawingInside)
{
    Bitmap target(20, 20, PixelFormat32bppARGB);
    Graphics g(&target);
    GraphicsPath triangle;
    const PointF pts[] = {PointF(10, 0), PointF(20, 20), PointF(0, 20)};
    triangle.AddPolygon(pts, 3);
    g.SetClip(&triangle);
    SolidBrush white(Color(255, 255, 255, 255));
    g.FillRectangle(&white, 0, 0, 20, 20);
    const auto pic = FromBitmap(target);
    EXPECT_EQ(Alpha(pic.At(10, 15)), 255);
    EXPECT_EQ(Alpha(pic.At(1, 2)), 0);
    EXPECT_EQ(Alpha(pic.At(18, 2)), 0);
    Region clip;
    g.GetClip(&clip);
    EXPECT_TRUE(clip.IsVisible(10.0f, 15.0f));
    EXPECT_FALSE(clip.IsVisible(1.0f, 2.0f));
}

TEST(GdiPlus, TextPathsCoverTheWholeText)
{
    // A text path as long as its measure, glyph for glyph: none is left out
    // however far it lies from the origin, and bold is wider than regular.
    const WCHAR* text = u"Mornvale skin gallery, a longer line of text";
    Bitmap scratch(10, 10, PixelFormat32bppARGB);
    Graphics g(&scratch);
    RectF widths[2];
    for (int bold = 0; bold < 2; ++bold) {
        const INT style = bold ? FontStyleBold : FontStyleRegular;
        GraphicsPath path;
        ASSERT_EQ(path.AddString(text, -1, FontFamily::GenericSansSerif(), style, 21, PointF(0, 10), nullptr), Ok);
        RectF bounds, measured;
        path.GetBounds(&bounds);
        Font font(FontFamily::GenericSansSerif(), 21, style, UnitPixel);
        g.MeasureString(text, -1, &font, RectF(0, 0, 0, 0), nullptr, &measured);
        // The measure adds a sixth of an em either side.
        EXPECT_NEAR(bounds.Width, measured.Width - 2 * 21.0 / 6, 6.0) << style;
        widths[bold] = bounds;
    }
    EXPECT_GT(widths[1].Width, widths[0].Width * 1.05);
}

TEST(GdiPlus, RegionCombinationsAsMasks)
{
    Bitmap target(30, 10, PixelFormat32bppARGB);
    Graphics g(&target);
    Region r(RectF(0, 0, 20, 10));
    r.Exclude(RectF(5, 0, 10, 10));  // keeps 0..5 and 15..20
    SolidBrush white(Color(255, 255, 255, 255));
    g.FillRegion(&white, &r);
    const auto pic = FromBitmap(target);
    EXPECT_EQ(Alpha(pic.At(2, 5)), 255);
    EXPECT_EQ(Alpha(pic.At(10, 5)), 0);
    EXPECT_EQ(Alpha(pic.At(17, 5)), 255);
    EXPECT_EQ(Alpha(pic.At(25, 5)), 0);
}

TEST(GdiPlus, LockBitsConvertsBetweenStraightAndPremultiplied)
{
    Bitmap b(2, 1, PixelFormat32bppARGB);
    ASSERT_EQ(b.SetPixel(0, 0, Color(128, 255, 0, 0)), Ok);
    BitmapData data{};
    Rect all(0, 0, 2, 1);
    ASSERT_EQ(b.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
    auto* px = static_cast<uint32_t*>(data.Scan0);
    EXPECT_EQ(px[0], 0x80FF0000u);
    px[1] = 0x400000FFu;
    EXPECT_EQ(b.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
    ASSERT_EQ(b.UnlockBits(&data), Ok);
    Color c;
    b.GetPixel(1, 0, &c);
    EXPECT_EQ(c.GetA(), 0x40);
    EXPECT_NEAR(c.GetB(), 0xFF, 2);
    Rect outside(1, 0, 2, 1);
    EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST(GdiPlus, BitmapOverPremultipliedMemoryDrawsIntoIt)
{
    uint32_t memory[4 * 2] = {};
    {
        Bitmap b(4, 2, 16, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(memory));
        Graphics g(&b);
        SolidBrush half(Color(128, 0, 0, 255));
        g.FillRectangle(&half, 0, 0, 4, 2);
    }
    EXPECT_EQ(memory[5], 0x80000080u);
}

TEST(GdiPlus, GraphicsOnDcHonoursViewportOriginAndClip)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 10, -10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    SetViewportOrgEx(dc, 4, 4, nullptr);
    HRGN clip = CreateRectRgn(4, 4, 6, 6);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    {
        Graphics g(dc);
        SolidBrush white(Color(255, 255, 255, 255));
        g.FillRectangle(&white, 0, 0, 5, 5);
    }
    auto* px = static_cast<uint32_t*>(bits);
    EXPECT_EQ(px[4 * 10 + 4], 0xFFFFFFFFu);
    EXPECT_EQ(px[5 * 10 + 5], 0xFFFFFFFFu);
    EXPECT_EQ(px[6 * 10 + 6], 0u);  // outside the clip
    EXPECT_EQ(px[3 * 10 + 3], 0u);  // before the origin
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(GdiPlus, HbitmapKeepsPremultipliedAlpha)
{
    Bitmap b(3, 3, PixelFormat32bppARGB);
    b.SetPixel(1, 1, Color(128, 255, 255, 255));
    HBITMAP h = nullptr;
    ASSERT_EQ(b.GetHBITMAP(Color(0, 0, 0, 0), &h), Ok);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(h, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    // Bottom-up rows: picture row 1 is memory row 1 of 3.
    EXPECT_EQ(static_cast<uint32_t*>(ds.dsBm.bmBits)[1 * 3 + 1], 0x80808080u);
    Bitmap back(h, nullptr);
    Color c;
    back.GetPixel(1, 1, &c);
    EXPECT_EQ(c.GetA(), 128);
    DeleteObject(h);
}

TEST(GdiPlus, MissingOrBrokenPictureFiles)
{
    Bitmap none(u"C:\\no\\such\\picture.png");
    EXPECT_EQ(none.GetLastStatus(), FileNotFound);
    EXPECT_EQ(none.GetWidth(), 0u);
    Bitmap empty(u"");
    EXPECT_NE(empty.GetLastStatus(), Ok);
}

}  // namespace

namespace {

// The flat calls reach the same drawing as the classes.
TEST(GdiPlusFlat, FlatCallsDraw)
{
    Bitmap target(10, 10, PixelFormat32bppARGB);
    Graphics g(&target);
    SolidBrush red(Color(255, 255, 0, 0));
    ASSERT_EQ(GdipFillRectangle(&g, &red, 0, 0, 5, 10), Ok);
    Region right(RectF(5, 0, 5, 10));
    SolidBrush blue(Color(255, 0, 0, 255));
    ASSERT_EQ(GdipFillRegion(&g, &blue, &right), Ok);
    Color c;
    target.GetPixel(2, 5, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    target.GetPixel(7, 5, &c);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    HBITMAP h = nullptr;
    ASSERT_EQ(GdipCreateHBITMAPFromBitmap(&target, &h, 0), Ok);
    EXPECT_EQ(GetObjectType(h), OBJ_BITMAP);
    DeleteObject(h);
    EXPECT_EQ(GdipFillRectangle(nullptr, &red, 0, 0, 1, 1), InvalidParameter);
}

}  // namespace
