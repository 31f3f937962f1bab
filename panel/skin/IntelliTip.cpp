/*
 * Shows a small popup text that hides itself after a delay. SetText measures the text into m_size,
 * SetAnchor sets the position, and Show places the window and starts the hide timer. Drawing is
 * done in the background erase, not in the paint handler. Create must come before SetText, because
 * measuring needs the window and its font.
 */
#include "skin/IntelliTip.h"

#include "skin/MemDC.h"
#include "skin/SkinToolTip.h"

BEGIN_MESSAGE_MAP(CIntelliTip, CWnd)
    ON_MESSAGE(WM_CREATE, &CIntelliTip::OnWmCreate)
    ON_MESSAGE(WM_DESTROY, &CIntelliTip::OnWmDestroy)
    ON_MESSAGE(WM_PAINT, &CIntelliTip::OnWmPaint)
    ON_MESSAGE(WM_ERASEBKGND, &CIntelliTip::OnWmEraseBkgnd)
    ON_MESSAGE(WM_TIMER, &CIntelliTip::OnWmTimer)
END_MESSAGE_MAP()

namespace {

constexpr UINT kTipClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_GLOBALCLASS;

}  // namespace

CIntelliTip::~CIntelliTip()
{
    // Destroyed here, while the object is still a CIntelliTip, so that OnWmDestroy runs and frees
    // the font and the device context.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CIntelliTip::Create(CWnd* owner)
{
    LPCWSTR windowClass = AfxRegisterWndClass(kTipClassStyle);
    if (windowClass == nullptr)
        return FALSE;
    return CreateEx(WS_EX_TOOLWINDOW, windowClass, u"", WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                    owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr);
}

void CIntelliTip::SetText(const std::u16string& text)
{
    // An unchanged text is not measured again, so one set before the window existed gets no size
    // by being set a second time.
    if (text == m_text)
        return;
    m_text = text;
    Measure();
    if (IsWindowVisible())
        Place(SWP_NOZORDER | SWP_NOACTIVATE);
}

void CIntelliTip::SetAnchor(POINT anchor)
{
    if (anchor.x == m_anchor.x && anchor.y == m_anchor.y)
        return;
    m_anchor = anchor;
    if (IsWindowVisible())
        Place(SWP_NOZORDER | SWP_NOACTIVATE);
}

void CIntelliTip::Show()
{
    // A visible tip is only redrawn, since SetText and SetAnchor have already moved it. TRUE asks
    // for the erase, without which nothing would be painted.
    if (IsWindowVisible())
        Invalidate(TRUE);
    else
        Place(SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    // Restarts the delay, so it counts from the latest Show.
    KillTimer(kHideTimer);
    SetTimer(kHideTimer, kHideDelayMs);
}

void CIntelliTip::Hide() { SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER); }

void CIntelliTip::Place(UINT flags)
{
    // The anchor is the tip's top right corner: with x = 300 and a width of 80 the window starts
    // at 220.
    SetWindowPos(nullptr, m_anchor.x - m_size.cx, m_anchor.y, m_size.cx, m_size.cy, flags);
}

void CIntelliTip::Measure()
{
    if (m_hWnd == nullptr)
        return;
    if (m_pMeasureDC == nullptr)
        m_pMeasureDC = GetDC();
    if (m_pMeasureDC == nullptr)
        return;
    CFont* old = m_pMeasureDC->SelectObject(&m_font);
    SIZE extent{0, 0};
    ::GetTextExtentPoint32W(m_pMeasureDC->GetSafeHdc(), m_text.c_str(), static_cast<int>(m_text.size()), &extent);
    // Puts the old font back, so m_font is not selected in this context when OnWmDestroy deletes
    // it.
    m_pMeasureDC->SelectObject(old);
    // The erase handler insets the text by the same amounts; the two must stay in step or the text
    // sits off centre.
    m_size = SIZE{extent.cx + 2 * kTextInsetX, extent.cy + 2 * kTextInsetY};
}

LRESULT CIntelliTip::OnWmCreate(WPARAM, LPARAM)
{
    // The status-bar font, as the dialog's tooltip uses.
    const LOGFONTW font = CxSkinToolTip::SystemStatusFont();
    m_font.CreateFontIndirect(&font);
    return Default();
}

LRESULT CIntelliTip::OnWmDestroy(WPARAM, LPARAM)
{
    if (m_pMeasureDC != nullptr) {
        ReleaseDC(m_pMeasureDC);
        m_pMeasureDC = nullptr;
    }
    m_font.DeleteObject();
    return Default();
}

LRESULT CIntelliTip::OnWmPaint(WPARAM, LPARAM)
{
    // Begin and end validate; the erase they ask for paints.
    CPaintDC validate(this);
    return 0;
}

LRESULT CIntelliTip::OnWmEraseBkgnd(WPARAM wParam, LPARAM)
{
    CDC* target = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (target == nullptr)
        return TRUE;
    RECT client;
    GetClientRect(&client);
    CMemDC dc(target, &client);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_INFOBK));
    CBrush frame;
    frame.CreateSolidBrush(RGB(0, 0, 0));
    dc.FrameRect(&client, &frame);
    RECT text = client;
    ::InflateRect(&text, -kTextInsetX, -kTextInsetY);
    dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
    CFont* old = dc.SelectObject(&m_font);
    dc.TextOut(text.left, text.top, m_text.c_str(), static_cast<int>(m_text.size()));
    dc.SelectObject(old);
    // Tells the system that the background is done, so it does not erase it again.
    return TRUE;
}

LRESULT CIntelliTip::OnWmTimer(WPARAM wParam, LPARAM)
{
    if (wParam != kHideTimer)
        return Default();
    // A window timer repeats until it is killed, so one tick has to end it.
    KillTimer(kHideTimer);
    Hide();
    return 0;
}
