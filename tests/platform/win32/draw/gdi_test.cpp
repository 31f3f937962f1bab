// Memory DCs, DIB sections, transfers, viewport origins and clip regions.
#include "support/golden.h"
#include "win32/gdi.h"

#include <gtest/gtest.h>

namespace {

struct MemoryDC {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr;
    int width, height;
    MemoryDC(int w, int h, bool bottomUp = false) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = bottomUp ? h : -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<DWORD*>(p);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDC()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT rc{0, 0, width, height};
        FillRect(dc, &rc, b);
        DeleteObject(b);
    }
};

TEST(Gdi, BottomUpDibKeepsItsFirstRowAtTheBottom)
{
    MemoryDC m(4, 3, true);
    m.Fill(RGB(0, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT top{0, 0, 4, 1};
    FillRect(m.dc, &top, red);
    DeleteObject(red);
    // Memory row 0 is the picture's bottom line; the red top line is last.
    EXPECT_EQ(m.bits[0], 0xFF000000u);
    EXPECT_EQ(m.bits[2 * 4], 0xFFFF0000u);
    EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(255, 0, 0));
}

TEST(Gdi, ClippedBlitLeavesPixelsOutsideTheClipUntouched)
{
    MemoryDC src(8, 8), dst(8, 8);
    src.Fill(RGB(0, 255, 0));
    dst.Fill(RGB(0, 0, 255));
    HRGN clip = CreateRectRgn(2, 2, 6, 6);
    SelectClipRgn(dst.dc, clip);
    DeleteObject(clip);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(dst.bits[y * 8 + x], inside ? 0xFF00FF00u : 0xFF0000FFu) << x << "," << y;
        }
}

// A blit through a two-part clip region onto a striped picture, against the
// golden picture: only the two clip rectangles change.
TEST(Gdi, ClippedBlitMatchesGolden)
{
    MemoryDC src(24, 16), dst(24, 16);
    src.Fill(RGB(240, 200, 40));
    HBRUSH dark = CreateSolidBrush(RGB(30, 30, 60));
    for (int x = 0; x < 24; x += 4) {
        RECT stripe{x, 0, x + 2, 16};
        FillRect(dst.dc, &stripe, dark);
    }
    DeleteObject(dark);
    HBRUSH light = CreateSolidBrush(RGB(200, 210, 230));
    for (int x = 2; x < 24; x += 4) {
        RECT stripe{x, 0, x + 2, 16};
        FillRect(dst.dc, &stripe, light);
    }
    DeleteObject(light);
    const std::vector<DWORD> before(dst.bits, dst.bits + 24 * 16);
    HRGN a = CreateRectRgn(3, 2, 10, 8);
    HRGN b = CreateRectRgn(12, 6, 21, 14);
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(dst.dc, a);
    DeleteObject(a);
    DeleteObject(b);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 24, 16, src.dc, 0, 0, SRCCOPY));
    int changed = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inside = (x >= 3 && x < 10 && y >= 2 && y < 8) || (x >= 12 && x < 21 && y >= 6 && y < 14);
            const DWORD now = dst.bits[y * 24 + x];
            EXPECT_EQ(now, inside ? 0xFFF0C828u : before[y * 24 + x]) << x << "," << y;
            changed += now != before[y * 24 + x];
        }
    EXPECT_EQ(changed, 7 * 6 + 9 * 8);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::FromBits(dst.bits, 24, 16, false), "clipped_blit", 0));
}

TEST(Gdi, ViewportOriginMovesDestinationAndSource)
{
    MemoryDC src(6, 6), dst(6, 6);
    src.Fill(RGB(0, 0, 0));
    dst.Fill(RGB(0, 0, 0));
    SetPixel(src.dc, 3, 3, RGB(255, 255, 255));
    POINT previous{};
    SetViewportOrgEx(src.dc, 2, 2, &previous);  // logical (1, 1) is pixel (3, 3)
    SetViewportOrgEx(dst.dc, 1, 0, nullptr);
    BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, SRCCOPY);
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(dst.bits[0 * 6 + 1], 0xFFFFFFFFu);
    SetViewportOrgEx(src.dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(src.dc, 3, 3), RGB(255, 255, 255));
}

TEST(Gdi, RegionsCombine)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        POINT in, out;
        int kind;
    } cases[] = {
        {RGN_AND, {6, 6}, {2, 2}, SIMPLEREGION},
        {RGN_OR, {12, 12}, {12, 2}, COMPLEXREGION},
        {RGN_DIFF, {2, 2}, {6, 6}, COMPLEXREGION},
        {RGN_XOR, {12, 12}, {6, 6}, COMPLEXREGION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
        EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
    }
    RECT box{};
    CombineRgn(r, a, b, RGN_OR);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.right, 15);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(r);
}

TEST(Gdi, RoundRectRegionCutsTheCorners)
{
    HRGN r = CreateRoundRectRgn(0, 0, 40, 20, 10, 10);
    EXPECT_FALSE(PtInRegion(r, 0, 0));
    EXPECT_FALSE(PtInRegion(r, 39, 19));
    EXPECT_TRUE(PtInRegion(r, 5, 0));
    EXPECT_TRUE(PtInRegion(r, 0, 10));
    EXPECT_TRUE(PtInRegion(r, 20, 10));
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 20);
    DeleteObject(r);
}

TEST(Gdi, HalftoneStretchFilters)
{
    MemoryDC src(2, 1), dst(8, 1);
    SetPixel(src.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(255, 255, 255));
    StretchBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.bits[3], 0xFF000000u);  // nearest pixel
    EXPECT_EQ(SetStretchBltMode(dst.dc, HALFTONE), BLACKONWHITE);
    StretchBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    const int mid = static_cast<int>(dst.bits[3] & 0xff);
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 215);
}

TEST(Gdi, SavedStateAndClipBoxFollowTheViewport)
{
    MemoryDC m(50, 40);
    const int saved = SaveDC(m.dc);
    SetViewportOrgEx(m.dc, 10, 5, nullptr);
    IntersectClipRect(m.dc, 0, 0, 20, 10);  // logical: pixels 10..30 x 5..15
    RECT box{};
    EXPECT_EQ(GetClipBox(m.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_TRUE(PtVisible(m.dc, 19, 9));
    EXPECT_FALSE(PtVisible(m.dc, 20, 9));
    SetTextColor(m.dc, RGB(1, 2, 3));
    ASSERT_TRUE(RestoreDC(m.dc, saved));
    POINT org{};
    GetViewportOrgEx(m.dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_EQ(GetTextColor(m.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetClipBox(m.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 50);  // no clip again
    EXPECT_FALSE(RestoreDC(m.dc, saved));  // already restored
}

TEST(Gdi, ForeignHandlesAreRefused)
{
    int local = 0;
    EXPECT_FALSE(DeleteObject(&local));
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&local), GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(&local), 0, 0), CLR_INVALID);
    BITMAPINFO bad{};
    bad.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bad.bmiHeader.biWidth = 100000;
    bad.bmiHeader.biHeight = 100000;
    bad.bmiHeader.biPlanes = 1;
    bad.bmiHeader.biBitCount = 32;
    void* bits = &local;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST(Gdi, SelectedBitmapCannotBeDeleted)
{
    MemoryDC m(2, 2);
    EXPECT_FALSE(DeleteObject(m.bitmap));
    SelectObject(m.dc, m.old);
    HBITMAP again = static_cast<HBITMAP>(SelectObject(m.dc, m.bitmap));
    EXPECT_EQ(again, m.old);
}

}  // namespace
