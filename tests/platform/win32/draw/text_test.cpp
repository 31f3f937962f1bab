// Text layout and drawing: exact layout with the fixed-advance engine,
// real glyphs (DejaVu through pango) against a golden picture.
#include "support/golden.h"
#include "win32/draw_text.h"
#include "win32/gdiplus.h"
#include "base/wstring.h"

#include <gtest/gtest.h>

using namespace Gdiplus;
using kx::drawtest::Alpha;
using kx::drawtest::FromBitmap;
using kx::drawtest::MatchesGolden;

namespace {

class FixedText : public ::testing::Test {
protected:
    void SetUp() override { kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance); }
    void TearDown() override { kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango); }
    Bitmap surface{200, 60, PixelFormat32bppARGB};
    Graphics g{&surface};
    Font font{u"Tahoma", 20, FontStyleRegular, UnitPixel};  // advance 10, line 20
};

TEST_F(FixedText, MeasureTable)
{
    StringFormat typo(StringFormat::GenericTypographic());
    StringFormat trailing(StringFormat::GenericTypographic());
    trailing.SetFormatFlags(trailing.GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
    StringFormat ellipsis(StringFormat::GenericTypographic());
    ellipsis.SetFormatFlags(StringFormatFlagsNoWrap);
    ellipsis.SetTrimming(StringTrimmingEllipsisCharacter);
    const struct Case {
        const char16_t* text;
        RectF layout;
        const StringFormat* format;
        REAL width, height;
        INT fitted;
    } cases[] = {
        {u"abcd", RectF(0, 0, 0, 0), nullptr, 40 + 20 / 3.0f, 20, 4},         // a sixth of the em each side
        {u"abcd", RectF(0, 0, 0, 0), &typo, 40, 20, 4},
        {u"ab  ", RectF(0, 0, 0, 0), &typo, 20, 20, 4},                       // trailing blanks not measured
        {u"ab  ", RectF(0, 0, 0, 0), &trailing, 40, 20, 4},
        {u"abcdefghij", RectF(0, 0, 50, 20), &ellipsis, 50, 20, 4},           // four letters and the ellipsis
        {u"aaa bbb ccc", RectF(0, 0, 40, 100), &typo, 30, 60, 11},            // wraps into three lines
        {u"one\ntwo", RectF(0, 0, 0, 0), &typo, 30, 40, 7},
    };
    for (const Case& c : cases) {
        RectF box;
        INT fitted = -1, lines = -1;
        ASSERT_EQ(g.MeasureString(c.text, -1, &font, c.layout, c.format, &box, &fitted, &lines), Ok);
        EXPECT_NEAR(box.Width, c.width, 0.01) << kx::WideToUtf8(c.text);
        EXPECT_NEAR(box.Height, c.height, 0.01) << kx::WideToUtf8(c.text);
        EXPECT_EQ(fitted, c.fitted) << kx::WideToUtf8(c.text);
    }
}

TEST_F(FixedText, AlignmentPlacesTheText)
{
    StringFormat f(StringFormat::GenericTypographic());
    f.SetAlignment(StringAlignmentCenter);
    f.SetLineAlignment(StringAlignmentFar);
    SolidBrush white(Color(255, 255, 255, 255));
    g.DrawString(u"ab", -1, &font, RectF(0, 0, 100, 60), &f, &white);
    const auto pic = FromBitmap(surface);
    // "ab" is 20 wide: from x 40 to 60, on the last 20-pixel line.
    EXPECT_EQ(Alpha(pic.At(44, 55)), 255);
    EXPECT_EQ(Alpha(pic.At(56, 55)), 255);
    EXPECT_EQ(Alpha(pic.At(36, 55)), 0);
    EXPECT_EQ(Alpha(pic.At(64, 55)), 0);
    EXPECT_EQ(Alpha(pic.At(44, 20)), 0);
    RectF box;
    g.MeasureString(u"ab", -1, &font, RectF(0, 0, 100, 60), &f, &box);
    EXPECT_FLOAT_EQ(box.X, 40);
    EXPECT_FLOAT_EQ(box.Y, 40);
}

TEST_F(FixedText, GdiTextExtentsAndCalcRect)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -20;
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abc  ", 5, &size));
    EXPECT_EQ(size.cx, 50);  // GDI counts the blanks
    EXPECT_EQ(size.cy, 20);
    RECT rc{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(dc, u"abc\nde", -1, &rc, DT_CALCRECT | DT_NOPREFIX), 40);
    EXPECT_EQ(rc.right, 30);
    EXPECT_EQ(rc.bottom, 40);
    INT fit = 0;
    INT ends[6] = {};
    ASSERT_TRUE(GetTextExtentExPointW(dc, u"abcdef", 6, 35, &fit, ends, &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(ends[5], 60);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmAveCharWidth, 10);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

TEST(PangoText, DrawnAndMeasuredWithEllipsis)
{
    ASSERT_EQ(kx::draw::GetTextEngine(), kx::draw::TextEngineKind::Pango);
    Bitmap surface(120, 24, PixelFormat32bppARGB);
    Graphics g(&surface);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    g.Clear(Color(255, 32, 40, 56));
    Font font(u"Tahoma", 9, FontStyleRegular, UnitPoint);  // not installed: DejaVu Sans
    StringFormat f;
    f.SetFormatFlags(StringFormatFlagsNoWrap);
    f.SetTrimming(StringTrimmingEllipsisCharacter);
    f.SetLineAlignment(StringAlignmentCenter);
    const char16_t* text = u"Virtual surround headphone settings";
    const RectF box(4, 0, 112, 24);
    SolidBrush white(Color(255, 255, 255, 255));
    ASSERT_EQ(g.DrawString(text, -1, &font, box, &f, &white), Ok);
    RectF measured;
    INT fitted = 0;
    ASSERT_EQ(g.MeasureString(text, -1, &font, box, &f, &measured, &fitted), Ok);
    EXPECT_LE(measured.Width, 112.0f);
    EXPECT_GT(measured.Width, 90.0f);
    EXPECT_GT(fitted, 8);
    EXPECT_LT(fitted, static_cast<INT>(kx::WideLength(text)));
    RectF whole;
    g.MeasureString(text, -1, &font, PointF(0, 0), &whole);
    EXPECT_GT(whole.Width, 150.0f);
    EXPECT_NEAR(whole.Height, font.GetHeight(96.0f), 1.0f);
    const auto pic = FromBitmap(surface);
    // Nothing is drawn past the box.
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(pic.At(118, y), 0xFF202838u) << y;
    EXPECT_TRUE(MatchesGolden(pic, "text_ellipsis", 24, 12));
}

}  // namespace
