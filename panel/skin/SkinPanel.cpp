/*
 * Scrolls child controls within a panel and composes the panel's picture with theirs. Scrolling
 * first changes m_target; ApplyScroll then moves the children by its difference from m_applied and
 * makes the two equal again. Wheel scrolling also reports the new position to the nearest handler,
 * while the scroll methods called from code do not. Painting collects backdrop, picture and
 * children in a memory bitmap before anything reaches the target, so a transform can be applied to
 * the whole.
 */
#include "skin/SkinPanel.h"

#include "skin/Handler.h"
#include "skin/SkinDraw.h"

#include <algorithm>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CxSkinPanel, CxSkinCtrl)

std::vector<int> SplitScrollMove(int total, int steps)
{
    std::vector<int> moves;
    if (steps <= 0)
        return moves;
    moves.reserve(static_cast<size_t>(steps));
    const int whole = total / steps;  // truncated toward zero
    // The part of a pixel each step falls short by, negative for a negative total. For 50 in 20
    // steps, whole is 2 and fraction 0.5: nine of the first 19 moves become 3, making 47, and the
    // last move takes the remaining 3.
    const float fraction = static_cast<float>(total - whole * steps) / static_cast<float>(steps);
    float carried = 0;
    int sum = 0;
    for (int i = 0; i < steps; ++i) {
        int move = whole;
        if (i == steps - 1) {
            move = total - sum;
        } else {
            carried += fraction;
            if (carried > 1) {
                move = whole + 1;
                carried -= 1;
            } else if (carried < -1) {
                move = whole - 1;
                carried += 1;
            }
        }
        sum += move;
        moves.push_back(move);
    }
    return moves;
}

CxSkinPanel::~CxSkinPanel()
{
    // Leaves the tree while the picture still exists, since painting reads it.
    LeaveTree();
    delete m_pBackgroundImage;
}

// ---- Creation and input ------------------------------------------------------------------

BOOL CxSkinPanel::Create()
{
    if (m_bCreated)
        return TRUE;
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    return CLayerWnd::Create(&rect, m_pParentElement, m_nControlId);
}

void CxSkinPanel::OnLButtonDown(UINT flags, POINT pt) { CLayerWnd::OnLButtonDown(flags, pt); }
void CxSkinPanel::OnRButtonDown(UINT flags, POINT pt) { CLayerWnd::OnRButtonDown(flags, pt); }

BOOL CxSkinPanel::OnMouseWheel(UINT flags, short delta, POINT pt)
{
    if (!m_bVisible || !IsEnabled(TRUE))
        return FALSE;
    // The base class goes first; if it reports the wheel as handled, this panel stays still.
    if (CLayerWnd::OnMouseWheel(flags, delta, pt))
        return TRUE;
    RECT screen;
    GetClientRect(&screen);
    RectToScreen(&screen);
    if (!::PtInRect(&screen, pt))
        return FALSE;
    IHandler* handler = FindHandler();
    // Turned toward the user: forward.
    const int sign = delta < 0 ? 1 : -1;
    if (ScrollBy(TRUE, sign * m_page.cy)) {
        ApplyScroll(kScrollSteps);
        if (handler != nullptr)
            handler->OnScroll(TRUE, m_target.y);
        return TRUE;
    }
    // The horizontal axis gets its turn only when the vertical target did not change, because it
    // has no range or is already at its end.
    if (ScrollBy(FALSE, sign * m_page.cx)) {
        ApplyScroll(kScrollSteps);
        if (handler != nullptr)
            handler->OnScroll(FALSE, m_target.x);
        return TRUE;
    }
    return FALSE;
}

// ---- Scrolling ---------------------------------------------------------------------------

BOOL CxSkinPanel::SetBackgroundImage(Bitmap* image)
{
    // Setting the picture already held must not delete it.
    if (image != m_pBackgroundImage) {
        delete m_pBackgroundImage;
        m_pBackgroundImage = image;
    }
    return TRUE;
}

// Leaves the current position alone even if it now lies beyond the range; the next ScrollBy clamps
// it.
void CxSkinPanel::SetScrollRange(int range, BOOL vertical)
{
    (vertical ? m_range.cy : m_range.cx) = range < 0 ? 0 : range;
}

void CxSkinPanel::SetScrollPos(int pos, BOOL vertical, BOOL animate)
{
    (vertical ? m_target.y : m_target.x) = pos;
    // A single step makes SplitScrollMove return the whole distance as one move.
    ApplyScroll(animate ? kScrollSteps : 1);
}

void CxSkinPanel::SetPageSize(int size, BOOL vertical)
{
    if (size >= 0)
        (vertical ? m_page.cy : m_page.cx) = size;
}

void CxSkinPanel::ScrollForward(BOOL vertical)
{
    if (ScrollBy(vertical, GetPageSize(vertical)))
        ApplyScroll(kScrollSteps);
}

void CxSkinPanel::ScrollBackward(BOOL vertical)
{
    if (ScrollBy(vertical, -GetPageSize(vertical)))
        ApplyScroll(kScrollSteps);
}

BOOL CxSkinPanel::ScrollBy(BOOL vertical, int delta)
{
    const int range = GetScrollRange(vertical);
    if (range == 0)
        return FALSE;
    const POINT before = m_target;
    int& axis = vertical ? m_target.y : m_target.x;
    // With a range of 300, a target of 280 and a delta of 50, the target stops at 300 and the
    // result is TRUE; a repeat changes nothing and gives FALSE. A target set beyond the range by
    // SetScrollPos is pulled back here too.
    axis += delta;
    if (axis > range)
        axis = range;
    else if (axis < 0)
        axis = 0;
    return before.x != m_target.x || before.y != m_target.y ? TRUE : FALSE;
}

void CxSkinPanel::ApplyScroll(int steps)
{
    // Content moves against the scroll position.
    const std::vector<int> movesX = SplitScrollMove(m_applied.x - m_target.x, steps);
    // Both lists have the same length, so one index serves both axes; an axis that did not change
    // gets moves of 0.
    const std::vector<int> movesY = SplitScrollMove(m_applied.y - m_target.y, steps);
    for (size_t i = 0; i < movesX.size(); ++i) {
        for (CLayerWnd* child : m_children) {
            if (!child->IsKindOf(RUNTIME_CLASS(CxSkinCtrl)))
                continue;
            RECT rc;
            child->GetRect(&rc);
            ::OffsetRect(&rc, movesX[i], movesY[i]);
            child->SetRect(&rc, FALSE);
        }
        Invalidate(FALSE);
        // Redraws inside the loop, so each step is shown before the next one moves the children.
        std::vector<CLayerWnd*> frameRedraws;
        if (CLayerWnd* top = GetTopLayer())
            top->CollectFrameRedrawElements(frameRedraws);
        for (CLayerWnd* e : frameRedraws)
            e->Redraw(FALSE);
    }
    m_applied = m_target;
}

// ---- Painting ---------------------------------------------------------------------------------

int CxSkinPanel::FadedTransparency() const
{
    // The opacity the panel shows unanimated (its transparency applies to
    // the composition only when the panel is turned), times the fade's.
    const int own = HasOwnTransform() ? std::clamp(m_nTransparency, 0, 100) : 0;
    const int level = std::clamp(m_nAnimLevel, 0, 100);
    // Multiplies opacities, not transparencies: own 20 and level 50 give 100 - 80 * 50 / 100 = 60.
    return 100 - (100 - own) * (100 - level) / 100;
}

void CxSkinPanel::PaintBackground(Graphics* graphics, int width, int height)
{
    const RECT all{0, 0, width, height};
    DrawImageStretched(graphics, m_pBackgroundImage, &all, m_nStretchMode, m_nTransparency, FALSE);
}

BOOL CxSkinPanel::CaptureBackdrop(CDC* dc)
{
    // Without a picture nothing is captured here.
    if (m_pBackgroundImage == nullptr)
        return TRUE;
    CxSkinCtrl::CaptureBackdrop(dc);
    if (CDC* backdrop = m_backdrop.GetDC()) {
        RECT client;
        GetClientRect(&client);
        Graphics g(backdrop->GetSafeHdc());
        ApplyTransform(&g);
        // Adds the picture to the captured backdrop, which is why Draw does not paint it again
        // when a backdrop exists.
        PaintBackground(&g, client.right, client.bottom);
        ResetTransform(&g);
    }
    return TRUE;
}

BOOL CxSkinPanel::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}

void CxSkinPanel::Draw(CDC* dc, const RECT* clip)
{
    if (dc == nullptr)
        return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // The composition starts from what is painted under the panel.
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap picture;
    picture.CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldPicture = memory.SelectObject(picture.GetSafeHandle());
    memory.BitBlt(0, 0, w, h, dc, 0, 0, SRCCOPY);
    if (CDC* backdrop = m_backdrop.GetDC()) {
        memory.BitBlt(0, 0, w, h, backdrop, 0, 0, SRCCOPY);
    } else if (m_pBackgroundImage != nullptr) {
        Graphics g(memory.GetSafeHdc());
        PaintBackground(&g, w, h);
    }
    // Draws the children into the memory bitmap, over the background.
    CLayerWnd::Draw(&memory, clip);

    const bool fading = m_pAnimation != nullptr && m_nAnimLevel > 0;
    if (IsTransformed() && w > 0 && h > 0) {
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down, as the positive stride of the
        // Bitmap below expects.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        CDC surface;
        surface.CreateCompatibleDC(dc);
        HBITMAP dib = ::CreateDIBSection(surface.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib != nullptr) {
            HGDIOBJ oldSurface = surface.SelectObject(dib);
            surface.BitBlt(0, 0, w, h, &memory, 0, 0, SRCCOPY);
            {
                // This Bitmap uses the section's bits without copying them, so the inner block
                // ends its life before the section is deleted.
                Bitmap copy(w, h, w * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
                Graphics g(dc->GetSafeHdc());
                ApplyTransform(&g);
                const int transparency = fading ? FadedTransparency() : m_nTransparency;
                const RECT all{0, 0, w, h};
                DrawImageThreeSlice(&g, &copy, &all, transparency, FALSE, FALSE, 0, 0);
                ResetTransform(&g);
            }
            surface.SelectObject(oldSurface);
            ::DeleteObject(dib);
        }
    } else {
        dc->BitBlt(0, 0, w, h, &memory, 0, 0, SRCCOPY);
    }
    // The bitmap must be out of the DC before its destructor runs, as GDI does not delete a
    // selected one; picture is destroyed before memory.
    memory.SelectObject(oldPicture);
}
