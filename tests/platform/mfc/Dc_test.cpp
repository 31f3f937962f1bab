#include "MfcTestSupport.h"
#include "mfc/Afx.h"
#include "win32/draw_text.h"

#include <string>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class DcTest : public kx::mfc::test::SimulatedDesktop {
protected:
    void SetUp() override
    {
        SimulatedDesktop::SetUp();
        CClientDC screen(nullptr);
        ASSERT_NE(screen.m_hDC, nullptr);
        ASSERT_TRUE(m_dc.CreateCompatibleDC(&screen));
        ASSERT_TRUE(m_bitmap.CreateCompatibleBitmap(&screen, 20, 10));
        m_old = m_dc.SelectObject(&m_bitmap);
        ASSERT_NE(m_old, nullptr);
        m_dc.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 0));
    }
    void TearDown() override
    {
        m_dc.SelectObject(m_old);
        SimulatedDesktop::TearDown();
    }

    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

TEST_F(DcTest, DrawingReachesTheSelectedBitmap)
{
    BITMAP info = {};
    ASSERT_EQ(m_bitmap.GetBitmap(&info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    m_dc.FillSolidRect(CRect(2, 2, 6, 6), kRed);
    EXPECT_EQ(m_dc.GetPixel(3, 3) & 0xFFFFFF, kRed);
    EXPECT_EQ(m_dc.GetPixel(6, 6) & 0xFFFFFF, 0u) << "right and bottom edges are outside";
}

TEST_F(DcTest, ViewportOriginAndClipRegionApply)
{
    EXPECT_EQ(m_dc.SetViewportOrg(5, 4), CPoint(0, 0));
    EXPECT_EQ(m_dc.GetViewportOrg(), CPoint(5, 4));
    m_dc.FillSolidRect(0, 0, 1, 1, kBlue);
    EXPECT_EQ(m_dc.SetViewportOrg(0, 0), CPoint(5, 4));
    EXPECT_EQ(m_dc.GetPixel(5, 4) & 0xFFFFFF, kBlue);

    CRgn clip;
    ASSERT_TRUE(clip.CreateRectRgn(0, 0, 10, 10));
    EXPECT_NE(m_dc.SelectClipRgn(&clip), ERROR);
    m_dc.FillSolidRect(0, 0, 20, 10, kRed);
    m_dc.SelectClipRgn(nullptr);
    EXPECT_EQ(m_dc.GetPixel(9, 9) & 0xFFFFFF, kRed);
    EXPECT_EQ(m_dc.GetPixel(10, 9) & 0xFFFFFF, 0u);
}

TEST_F(DcTest, SelectObjectAnswersTheOldObjectToSelectBack)
{
    CBitmap other;
    CClientDC screen(nullptr);
    ASSERT_TRUE(other.CreateCompatibleBitmap(&screen, 4, 4));
    CBitmap* previous = m_dc.SelectObject(&other);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->m_hObject, m_bitmap.m_hObject);
    EXPECT_EQ(CBitmap::FromHandle(static_cast<HBITMAP>(m_bitmap.m_hObject)), previous) << "one wrapper per handle";
    EXPECT_EQ(m_dc.GetCurrentBitmap()->m_hObject, other.m_hObject);
    m_dc.SelectObject(previous);
    EXPECT_EQ(m_dc.GetCurrentBitmap()->m_hObject, m_bitmap.m_hObject);
}

TEST_F(DcTest, PointFontFollowsTheScreenResolutionAndMeasuresText)
{
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, u"DejaVu Sans"));
    LOGFONTW lf = {};
    ASSERT_GT(font.GetLogFont(&lf), 0);
    // 10 pt at 96 pixels per inch: 13.3 pixels, rounded.
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
    CFont* before = m_dc.SelectObject(&font);
    CSize one = m_dc.GetTextExtent(CString(u"a"));
    CSize four = m_dc.GetTextExtent(u"abcd", 4);
    // Every character advances half an em (6.5 pixels), rounded per call.
    EXPECT_EQ(one.cx, 7);
    EXPECT_EQ(four.cx, 26);
    EXPECT_EQ(m_dc.GetTextExtent(u"abcd", 0), CSize(0, 0));
    m_dc.SelectObject(before);
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
}

class CPaintCounter : public CWnd {
public:
    int paints = 0;
    CRect lastPaint;
    void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        lastPaint = dc.m_ps.rcPaint;
        if (dc.m_hDC == nullptr)
            lastPaint = CRect(-1, -1, -1, -1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintCounter, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(DcTest, PaintDcValidatesTheUpdateRegion)
{
    CPaintCounter wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, nullptr));
    wnd.UpdateWindow();
    int before = wnd.paints;
    wnd.InvalidateRect(CRect(5, 5, 15, 10), FALSE);
    wnd.UpdateWindow();
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, before + 1);
    EXPECT_EQ(wnd.lastPaint, CRect(5, 5, 15, 10));

    CDC* dc = wnd.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(dc->m_hDC, nullptr);
    EXPECT_EQ(wnd.ReleaseDC(dc), 1);
}

}  // namespace
