// Drawing helpers: where a fitted picture lands, its alpha, the sliced and
// supersampled draws, a picture's shape, the glow, and the comparisons.
#include "support/SkinTestSupport.h"

#include "skin/LayerWnd.h"
#include "skin/SkinDraw.h"
#include "skin/SkinValues.h"
#include "win32/draw_text.h"

#include <cmath>
#include <memory>

using namespace Gdiplus;
using namespace kx::skintest;
using kx::drawtest::Picture;

namespace {

// Checks the drawing helpers in two ways: calculated results are compared with tables of expected
// values, and real draws go into small ARGB bitmaps whose pixels are then read back. The plain
// TEST cases need no desktop; those on this fixture write picture files, load them, draw and
// sample points chosen well inside a colour. Where pixels are read back, the Graphics lives in an
// inner block and is gone before the bitmap is copied into a Picture.
class SkinDraw : public SkinDesktop {};

// As a vector the four numbers compare in one EXPECT_EQ and print on failure. The last two are
// width and height, not right and bottom as in a RECT.
std::vector<int> Sides(const Rect& r) { return {r.X, r.Y, r.Width, r.Height}; }

TEST(SkinDrawFit, PicturesLandWhereTheirStretchModeSays)
{
    // Uniform takes the smaller scale: 100 x 50 into 100 x 100 stays 100 x 50, and (100 - 50) / 2
    // = 25 centres it. Uniform to fill takes the larger, 2, so 100 / 2 = 50 source columns are
    // used, starting at (100 - 50) / 2 = 25.
    const struct {
        const char* name;
        int srcW, srcH;
        RECT dst;
        int mode;
        std::vector<int> source, destination;
    } cases[] = {
        {"uniform: a wide picture is centred vertically", 100, 50, {0, 0, 100, 100}, kStretchUniform,
         {0, 0, 100, 50}, {0, 25, 100, 50}},
        {"uniform: a tall picture is centred horizontally", 50, 100, {0, 0, 100, 100}, kStretchUniform,
         {0, 0, 50, 100}, {25, 0, 50, 100}},
        {"uniform: offsets count from the destination's corner", 100, 50, {10, 20, 110, 120}, kStretchUniform,
         {0, 0, 100, 50}, {10, 45, 100, 50}},
        {"uniform to fill: a wide picture keeps its middle", 100, 50, {0, 0, 100, 100}, kStretchUniformToFill,
         {25, 0, 50, 50}, {0, 0, 100, 100}},
        {"uniform to fill: a tall picture keeps its middle", 50, 100, {0, 0, 100, 100}, kStretchUniformToFill,
         {0, 25, 50, 50}, {0, 0, 100, 100}},
        {"none: a larger picture is squeezed into the destination", 200, 150, {5, 5, 105, 105}, kStretchNone,
         {0, 0, 200, 150}, {5, 5, 100, 100}},
        {"none: a smaller picture keeps its size at the top-left", 40, 30, {5, 5, 105, 105}, kStretchNone,
         {0, 0, 40, 30}, {5, 5, 40, 30}},
        {"fill: stretched over the destination", 40, 30, {0, 0, 100, 60}, kStretchFill, {0, 0, 40, 30},
         {0, 0, 100, 60}},
        {"an empty destination draws nothing", 40, 30, {0, 0, 0, 60}, kStretchUniform, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"an empty picture draws nothing", 0, 0, {0, 0, 100, 60}, kStretchUniformToFill, {0, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const ImageFit fit = FitImage(c.srcW, c.srcH, c.dst, c.mode);
        EXPECT_EQ(Sides(fit.source), c.source) << c.name;
        EXPECT_EQ(Sides(fit.destination), c.destination) << c.name;
    }
}

TEST(SkinDrawFit, AlphaOfTransparentAndDisabledDraws)
{
    // The factor is (100 - transparency) / 100, times 0.4 when disabled: 50 and disabled gives 0.5
    // x 0.4 = 0.2.
    const struct {
        int transparency;
        BOOL disabled;
        float factor;
    } cases[] = {{0, FALSE, 1.0f}, {50, FALSE, 0.5f}, {50, TRUE, 0.2f}, {0, TRUE, 0.4f}, {100, FALSE, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ImageAlphaFactor(c.transparency, c.disabled), c.factor) << c.transparency << " " << c.disabled;
}

TEST(SkinDrawValues, ComparisonsAndNumbers)
{
    EXPECT_FALSE(IsNearlyEqual(1.0, 1.05, 0.05)) << "strict";
    EXPECT_TRUE(IsNearlyEqual(1.0, 1.04, 0.05));
    EXPECT_TRUE(IsNearlyEqual(0.3f, 0.3f, 0.001f));
    // These values are exact in binary, so the difference is exactly 0.25 and rounding can't
    // decide the outcome.
    EXPECT_FALSE(IsNearlyEqual(0.5f, 0.25f, 0.25f)) << "float arguments, exactly on the tolerance";
    EXPECT_TRUE(ColorEquals(0x80FF0000, 0x80FF0000));
    EXPECT_FALSE(ColorEquals(0x80FF0000, 0x81FF0000));
    // Parsing takes the longest number at the front: leading blanks are skipped, "xyz" ends
    // -2.5e1, a comma ends "1,5" at 1, and text without a number gives 0.
    const struct {
        std::u16string text;
        double value;
    } numbers[] = {{u"3.25", 3.25}, {u"  -2.5e1xyz", -25}, {u"abc", 0}, {u"", 0}, {u"1,5", 1}, {u"+.5", 0.5}};
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(ParseDouble(n.text), n.value);
}

// A 100 x 50 picture of four bands drawn into a 100 x 100 bitmap.
Picture Drawn(Bitmap& picture, int mode, int transparency = 0, BOOL disabled = FALSE)
{
    // Not cleared before the draw: pixels the picture doesn't cover are expected to read 0.
    Bitmap target(100, 100, PixelFormat32bppARGB);
    {
        Graphics g(&target);
        const RECT all{0, 0, 100, 100};
        DrawImageStretched(&g, &picture, &all, mode, transparency, disabled);
    }
    return kx::drawtest::FromBitmap(target);
}

TEST_F(SkinDraw, FittedPicturesCoverTheirPixels)
{
    std::unique_ptr<Bitmap> bands(LoadBitmapFromFile(WritePicture("bands", 100, 50, Bands)));
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(LoadBitmapFromFile(u""), nullptr);
    EXPECT_EQ(LoadBitmapFromFile(u"C:\\skin\\none.png"), nullptr);

    // The picture lands on rows 25 to 74, so rows 10 and 80 stay empty. The bands are 25 wide: x =
    // 10 is in the first and x = 90 in the last.
    const Picture uniform = Drawn(*bands, kStretchUniform);
    EXPECT_EQ(uniform.At(50, 10), 0u) << "above the picture";
    EXPECT_EQ(uniform.At(10, 30), 0xFFFF0000u);
    EXPECT_EQ(uniform.At(90, 70), 0xFFFFFFFFu);
    EXPECT_EQ(uniform.At(50, 80), 0u) << "below the picture";

    // Source columns 25 to 74 are doubled in width, so green covers x below 50 and blue the rest.
    const Picture fill = Drawn(*bands, kStretchUniformToFill);
    EXPECT_EQ(fill.At(5, 50), 0xFF00FF00u) << "the middle half: green";
    EXPECT_EQ(fill.At(95, 50), 0xFF0000FFu) << "then blue";

    const Picture half = Drawn(*bands, kStretchFill, 50);
    // 0.5 x 255 = 127.5, and below, disabled, 0.2 x 255 = 51; the tolerance of 1 covers rounding.
    EXPECT_NEAR(kx::drawtest::Alpha(half.At(10, 10)), 128, 1);
    const Picture dim = Drawn(*bands, kStretchFill, 50, TRUE);
    EXPECT_NEAR(kx::drawtest::Alpha(dim.At(10, 10)), 51, 1);

    Bitmap target(10, 10, PixelFormat32bppARGB);
    Graphics g(&target);
    // No width at all. The two calls below pass by returning; no pixel is checked.
    const RECT empty{0, 0, 0, 10};
    DrawImageStretched(&g, bands.get(), &empty, kStretchUniform, 0, FALSE);  // nothing, no division by zero
    DrawImageSupersampled(&g, bands.get(), &empty, kStretchUniform, 0, FALSE, nullptr);
}

uint32_t ThreeColumns(int x, int) { return x < 10 ? 0xFFFF0000 : x < 20 ? 0xFF00FF00 : 0xFF0000FF; }

TEST_F(SkinDraw, ThreeSliceKeepsTheEdgeColumnsAtTheirWidth)
{
    std::unique_ptr<Bitmap> columns(LoadBitmapFromFile(WritePicture("columns", 30, 10, ThreeColumns)));
    ASSERT_NE(columns, nullptr);
    // Sliced, the outer 10 columns keep their width and the middle 10 stretch over x = 10 to 89,
    // so x = 25 is green. Unsliced, x = 25 comes from about source column 7, still red.
    for (BOOL sliced : {TRUE, FALSE}) {
        Bitmap target(100, 10, PixelFormat32bppARGB);
        {
            Graphics g(&target);
            const RECT all{0, 0, 100, 10};
            DrawImageThreeSlice(&g, columns.get(), &all, 0, FALSE, sliced, 10, 10);
        }
        const Picture p = kx::drawtest::FromBitmap(target);
        EXPECT_EQ(p.At(5, 5), 0xFFFF0000u);
        EXPECT_EQ(p.At(25, 5), sliced ? 0xFF00FF00u : 0xFFFF0000u) << sliced;
        EXPECT_EQ(p.At(95, 5), 0xFF0000FFu);
    }
}

// A disc of radius 6 about (10, 10): it touches rows 4 to 16, which are the 13 runs the shape test
// counts.
uint32_t Disc(int x, int y)
{
    const int dx = x - 10, dy = y - 10;
    return dx * dx + dy * dy <= 36 ? 0xFF204080u : 0x00000000u;
}

TEST_F(SkinDraw, APicturesShapeIsItsOpaqueRunsOrItsWholeRectangle)
{
    std::unique_ptr<Bitmap> disc(LoadBitmapFromFile(WritePicture("disc", 20, 20, Disc)));
    std::unique_ptr<GraphicsPath> shape(PathFromImage(disc.get()));
    ASSERT_NE(shape, nullptr);
    // Four corner points for the rectangle of one row: 13 x 4 = 52.
    EXPECT_EQ(shape->GetPointCount(), 13 * 4) << "one run per row of the disc";
    EXPECT_TRUE(shape->IsVisible(10, 10));
    EXPECT_FALSE(shape->IsVisible(1, 1));
    std::unique_ptr<Bitmap> opaque(LoadBitmapFromFile(WritePicture("opaque", 20, 20, Gradient)));
    std::unique_ptr<GraphicsPath> whole(PathFromImage(opaque.get()));
    RectF bounds;
    whole->GetBounds(&bounds);
    EXPECT_EQ(whole->GetPointCount(), 4);
    EXPECT_EQ(bounds.Width, 20);
    EXPECT_EQ(PathFromImage(nullptr), nullptr);
}

TEST_F(SkinDraw, GlowTextMatchesItsGolden)
{
    Bitmap target(200, 60, PixelFormat32bppARGB);
    {
        Graphics g(&target);
        const RECT dst{0, 0, 200, 60};
        // The glow goes down first and the sharp white letters over it, so the halo can't cover
        // them.
        DrawGlowText(&g, &dst, u"Glow", u"DejaVu Sans", 24, 0xFF40A0FF, 4);
        Font font(u"DejaVu Sans", 24, FontStyleBold, UnitPixel);
        SolidBrush white{Color(0xFFFFFFFF)};
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        g.DrawString(u"Glow", -1, &font, PointF(2, 12), &white);
    }
    const Picture p = kx::drawtest::FromBitmap(target);
    int glowing = 0;
    for (uint32_t px : p.pixels)
        glowing += kx::drawtest::Alpha(px) > 0;
    // The bitmap has 12000 pixels; the count includes any pixel with some alpha, however faint.
    EXPECT_GT(glowing, 1000) << "a soft halo, not only the glyphs";
    EXPECT_TRUE(kx::drawtest::MatchesGolden(p, "skin_glow_text", 10, 40));
}

TEST_F(SkinDraw, StringsThroughABitmapAndTheirMeasure)
{
    // Makes widths independent of the real font. The setting is global, so it is put back at the
    // end; the checks between are EXPECTs, which don't leave the test early.
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    Bitmap target(100, 30, PixelFormat32bppARGB);
    {
        Graphics g(&target);
        Font font(u"DejaVu Sans", 12, FontStyleRegular, UnitPixel);
        SolidBrush red{Color(0xFFFF0000)};
        const RECT dst{10, 5, 60, 25};
        DrawStringViaBitmap(&g, u"ab", &dst, &font, &red, nullptr, nullptr);
        // Half an em per character, a sixth of an em of padding either side.
        const SIZE size = MeasureString(&g, u"ab", &font, 3);
        // At 12 pixels a character takes 6 and the padding 2 on either side; with the 3 passed in
        // that is 3 + 12 + 4 = 19.
        EXPECT_EQ(size.cx, static_cast<LONG>(3 + 2 * 6 + 2 * 2));
        EXPECT_EQ(size.cy, 12);
    }
    const Picture p = kx::drawtest::FromBitmap(target);
    int red = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            // Right and bottom are exclusive, as in a RECT, so column 60 and row 25 already count
            // as outside.
            const bool inside = x >= 10 && x < 60 && y >= 5 && y < 25;
            if (kx::drawtest::Alpha(p.At(x, y)) > 0)
                (inside ? red : outside) += 1;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(outside, 0);
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
}

}  // namespace
