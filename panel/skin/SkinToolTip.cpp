#include "skin/SkinToolTip.h"

#include "base/wstring.h"
#include "skin/DefaultFaceName.h"
#include "skin/SkinDialog.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CxSkinToolTip, CWnd)
    ON_MESSAGE(WM_PAINT, &CxSkinToolTip::OnWmPaint)
    ON_MESSAGE(WM_TIMER, &CxSkinToolTip::OnWmTimer)
    ON_MESSAGE(WM_LBUTTONDOWN, &CxSkinToolTip::OnWmLButtonDown)
    ON_MESSAGE(WM_SETFOCUS, &CxSkinToolTip::OnWmSetFocus)
    ON_MESSAGE(WM_DESTROY, &CxSkinToolTip::OnWmDestroy)
    ON_MESSAGE(WM_WININICHANGE, &CxSkinToolTip::OnWmSettingChange)
    ON_MESSAGE(WM_MOUSEACTIVATE, &CxSkinToolTip::OnWmMouseActivate)
    ON_MESSAGE(WM_SETFONT, &CxSkinToolTip::OnWmSetFont)
    ON_MESSAGE(WM_GETFONT, &CxSkinToolTip::OnWmGetFont)
END_MESSAGE_MAP()

namespace {

constexpr WCHAR kPartSeparator = u'\r';
constexpr const WCHAR* kTwoSpaces = u"  ";
// A tip lifted off a monitor's bottom edge ends this far above it.
constexpr int kBottomLift = 25;

// Part n of a text: between its n-th and (n+1)-th separator; empty when
// the text has fewer parts.
std::u16string TextPart(const std::u16string& text, int n)
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t next = text.find(kPartSeparator, start);
        if (next == std::u16string::npos)
            return std::u16string();
        start = next + 1;
    }
    const size_t end = text.find(kPartSeparator, start);
    return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b)
{
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfCharSet == b.lfCharSet && kx::WideCompare(a.lfFaceName, b.lfFaceName) == 0;
}

bool HidesTip(UINT message)
{
    switch (message) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        return true;
    default:
        return message >= WM_KEYFIRST && message <= WM_KEYLAST;
    }
}

}  // namespace

CxSkinToolTip::CxSkinToolTip() = default;

CxSkinToolTip::~CxSkinToolTip()
{
    for (CxSkinToolTipInfo* tool : m_tools)
        delete tool;
    m_tools.clear();
    m_pCurrentTool = nullptr;
    if (m_hWnd != nullptr)
        DestroyWindow();
}

LOGFONTW CxSkinToolTip::SystemStatusFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return metrics.lfStatusFont;
    LOGFONTW fallback{};
    fallback.lfHeight = 15;
    fallback.lfWeight = 500;
    kx::WideCopy(fallback.lfFaceName, LF_FACESIZE, DefaultFaceName().c_str());
    return fallback;
}

BOOL CxSkinToolTip::Create(CxSkinDialog* owner)
{
    if (owner == nullptr || owner->GetSafeHwnd() == nullptr)
        return FALSE;
    m_pOwner = owner;
    LPCWSTR windowClass = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC, ::LoadCursorW(nullptr, IDC_ARROW));
    if (windowClass == nullptr ||
        !CreateEx(WS_EX_TOPMOST, windowClass, u"", WS_POPUP, 0, 0, 10, 10, owner->GetSafeHwnd(), nullptr))
        return FALSE;
    const LOGFONTW font = SystemStatusFont();
    SetTipFont(&font, FALSE);
    return TRUE;
}

// ---- Tools ------------------------------------------------------------------------------

BOOL CxSkinToolTip::AddTool(CLayerWnd* element, const WCHAR* text, const RECT* area, UINT id)
{
    if (element == nullptr || m_pOwner == nullptr || !m_pOwner->IsRegistered(element))
        return FALSE;
    auto* tool = new CxSkinToolTipInfo;
    tool->element = element;
    tool->id = id;
    tool->text = text != nullptr ? text : u"";
    if (area != nullptr) {
        tool->hasArea = TRUE;
        tool->area = *area;
    }
    m_tools.push_back(tool);
    return TRUE;
}

void CxSkinToolTip::RemoveTool(CLayerWnd* element, UINT id)
{
    auto it = std::find_if(m_tools.begin(), m_tools.end(),
                           [&](const CxSkinToolTipInfo* t) { return t->element == element && t->id == id; });
    if (it == m_tools.end())
        return;
    if (*it == m_pCurrentTool) {
        Hide();
        m_pCurrentTool = nullptr;
    }
    delete *it;
    m_tools.erase(it);
}

void CxSkinToolTip::RemoveToolsWithin(const CLayerWnd* subtree)
{
    for (auto it = m_tools.begin(); it != m_tools.end();) {
        if (!subtree->ContainsInSubtree((*it)->element)) {
            ++it;
            continue;
        }
        if (*it == m_pCurrentTool) {
            Hide();
            m_pCurrentTool = nullptr;
        }
        delete *it;
        it = m_tools.erase(it);
    }
}

BOOL CxSkinToolTip::HasTool(const CLayerWnd* element, UINT id) const
{
    return std::any_of(m_tools.begin(), m_tools.end(),
                       [&](const CxSkinToolTipInfo* t) { return t->element == element && t->id == id; })
               ? TRUE
               : FALSE;
}

void CxSkinToolTip::UpdateToolText(const WCHAR* text, CLayerWnd* element)
{
    for (CxSkinToolTipInfo* tool : m_tools)
        if (tool->element == element) {
            tool->text = text != nullptr ? text : u"";
            return;
        }
}

// ---- Hit tests -------------------------------------------------------------------------------

BOOL CxSkinToolTip::IsOverTool(const CxSkinToolTipInfo* tool, POINT pt) const
{
    if (tool == nullptr || !tool->element->IsVisible() || !tool->element->IsEnabled(TRUE))
        return FALSE;
    if (tool->hasArea)
        return ::PtInRect(&tool->area, pt);
    RECT inOwner{};
    tool->element->GetRectInOwner(&inOwner);
    return ::PtInRect(&inOwner, pt);
}

CxSkinToolTipInfo* CxSkinToolTip::ToolFromPoint(POINT pt) const
{
    if (m_pOwner == nullptr)
        return nullptr;
    CLayerWnd* element = m_pOwner->GetRoot()->ElementFromPoint(&pt);
    for (CxSkinToolTipInfo* tool : m_tools) {
        if (tool->hasArea) {
            if (IsOverTool(tool, pt))
                return tool;
        } else if (element != nullptr && tool->element == element) {
            return IsOverTool(tool, pt) ? tool : nullptr;
        }
    }
    return nullptr;
}

POINT CxSkinToolTip::CursorInOwner() const
{
    POINT pt{0, 0};
    ::GetCursorPos(&pt);
    if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr)
        m_pOwner->ScreenToClient(&pt);
    return pt;
}

BOOL CxSkinToolTip::CursorOverCurrentTool() const { return IsOverTool(m_pCurrentTool, CursorInOwner()); }

BOOL CxSkinToolTip::CursorOverTip() const
{
    if (m_bDismissed || m_hWnd == nullptr || !IsWindowVisible())
        return FALSE;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    RECT window;
    GetWindowRect(&window);
    return ::PtInRect(&window, cursor);
}

// ---- Relayed messages and timers ------------------------------------------------------------

void CxSkinToolTip::StartTool(CxSkinToolTipInfo* tool)
{
    KillTimer(kDelayTimer);
    KillTimer(kCheckTimer);
    Hide();
    m_bDismissed = FALSE;
    m_pCurrentTool = tool;
    SetTimer(kDelayTimer, m_nInitialDelay);
}

void CxSkinToolTip::RelayEvent(const MSG* msg)
{
    if (msg == nullptr || m_pOwner == nullptr || m_hWnd == nullptr)
        return;
    if (msg->message == WM_MOUSEMOVE) {
        POINT pt = msg->pt;
        m_pOwner->ScreenToClient(&pt);
        CxSkinToolTipInfo* tool = ToolFromPoint(pt);
        if (tool == nullptr) {
            // A shown two-part tip stays while the pointer goes to it.
            if (!(m_bTwoPart && !m_bDismissed))
                m_pCurrentTool = nullptr;
            return;
        }
        if (tool == m_pCurrentTool || (m_pCurrentTool != nullptr && CursorOverTip()))
            return;
        StartTool(tool);
    } else if (msg->message == WM_LBUTTONDOWN) {
        if (!CursorOverTip())
            Hide();
    } else if (HidesTip(msg->message)) {
        Hide();
    }
}

void CxSkinToolTip::Hide()
{
    if (m_hWnd != nullptr)
        CWnd::ShowWindow(SW_HIDE);
    m_bDismissed = TRUE;
}

LRESULT CxSkinToolTip::OnWmTimer(WPARAM wParam, LPARAM)
{
    const UINT_PTR id = wParam;
    if (m_pCurrentTool == nullptr || m_bDismissed) {
        KillTimer(id);
        Hide();
        return 0;
    }
    if (id == kDelayTimer) {
        KillTimer(kDelayTimer);
        if (CursorOverCurrentTool()) {
            POINT at{0, 0};
            ::GetCursorPos(&at);
            at.x += m_cursorOffset.x;
            at.y += m_cursorOffset.y;
            ShowAt(at, FALSE);
            m_nElapsed = 0;
            SetTimer(kCheckTimer, m_nCheckPeriod);
        } else {
            m_pCurrentTool = nullptr;
        }
    } else if (id == kCheckTimer) {
        m_nElapsed += m_nCheckPeriod;
        CxSkinToolTipInfo* tool = ToolFromPoint(CursorInOwner());
        const bool stays = (CursorOverCurrentTool() && m_nElapsed < m_nAutoPopTime) || CursorOverTip();
        if ((tool != nullptr && tool != m_pCurrentTool) || !stays) {
            KillTimer(kCheckTimer);
            Hide();
        }
    }
    return 0;
}

// ---- Text and placement ---------------------------------------------------------------------

std::u16string CxSkinToolTip::GetToolText(const CxSkinToolTipInfo* tool)
{
    if (tool == nullptr)
        return std::u16string();
    if (tool->text.find(kPartSeparator) == std::u16string::npos) {
        m_bTwoPart = FALSE;
        return tool->text;
    }
    m_bTwoPart = TRUE;
    return m_bExpanded ? kTwoSpaces + TextPart(tool->text, 1) : TextPart(tool->text, 0) + kTwoSpaces;
}

void CxSkinToolTip::ShowAt(POINT pt, BOOL expanded)
{
    if (m_pCurrentTool == nullptr)
        return;
    m_bExpanded = expanded;
    const std::u16string text = GetToolText(m_pCurrentTool);
    if (text.empty())
        return;
    RECT rect = CalcTipRect(text);
    rect = PlaceTipRect(&rect, pt, m_pCurrentTool);
    CWnd::ShowWindow(SW_HIDE);
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
}

RECT CxSkinToolTip::CalcTipRect(std::u16string text)
{
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ oldFont = ::SelectObject(screen, m_font.GetSafeHandle());
    // As wide as the widest line with two spaces appended.
    int width = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        const std::u16string line =
            text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start) + kTwoSpaces;
        SIZE extent{0, 0};
        ::GetTextExtentPoint32W(screen, line.c_str(), static_cast<int>(line.size()), &extent);
        width = std::max(width, static_cast<int>(extent.cx));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    RECT rect{0, 0, width, 0};
    ::DrawTextW(screen, text.c_str(), -1, &rect, m_nDrawFormat | DT_CALCRECT);
    ::SelectObject(screen, oldFont);
    ::ReleaseDC(nullptr, screen);
    rect.right += m_margins.left + m_margins.right;
    rect.bottom += m_margins.top + m_margins.bottom;
    ::OffsetRect(&rect, -rect.left, -rect.top);
    return rect;
}

RECT CxSkinToolTip::PlaceTipRect(const RECT* rect, POINT pt, CxSkinToolTipInfo*)
{
    RECT placed = *rect;
    ::OffsetRect(&placed, pt.x - placed.left, pt.y - placed.top);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(::MonitorFromRect(&placed, MONITOR_DEFAULTTONEAREST), &info))
        return placed;
    const RECT& monitor = info.rcMonitor;
    if (placed.right > monitor.right)
        ::OffsetRect(&placed, monitor.right - placed.right, 0);
    if (placed.left < monitor.left)
        ::OffsetRect(&placed, monitor.left - placed.left, 0);
    if (placed.bottom > monitor.bottom)
        ::OffsetRect(&placed, 0, -(placed.bottom - monitor.bottom + kBottomLift));
    return placed;
}

// ---- Painting and the tip's own messages -------------------------------------------------------

LRESULT CxSkinToolTip::OnWmPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    const std::u16string text = GetToolText(m_pCurrentTool);
    if (text.empty())
        return 0;
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_INFOBK));
    dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
    HGDIOBJ oldFont = dc.SelectObject(m_font.GetSafeHandle());
    HGDIOBJ oldBrush = dc.SelectObject(::GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = dc.SelectObject(::GetStockObject(BLACK_PEN));
    dc.Rectangle(&client);
    dc.SetBkMode(TRANSPARENT);
    RECT textRect{client.left + m_margins.left, client.top + m_margins.top, client.right - m_margins.right,
                  client.bottom - m_margins.bottom};
    dc.DrawText(text.c_str(), -1, &textRect, m_nDrawFormat);
    if (m_bTwoPart) {
        // The triangle in the space the two spaces leave.
        TEXTMETRICW metrics{};
        dc.GetTextMetrics(&metrics);
        const int d = std::max(metrics.tmDescent, metrics.tmInternalLeading + metrics.tmExternalLeading);
        const int h = metrics.tmAveCharWidth / 2;
        const CSize spaces = dc.GetTextExtent(kTwoSpaces, 2);
        const int height = spaces.cy & ~1;
        POINT points[4];
        if (!m_bExpanded) {
            points[0] = POINT{textRect.right - spaces.cx + h, textRect.top + d};
            points[1] = POINT{textRect.right, textRect.top + height / 2};
            points[2] = POINT{textRect.right - spaces.cx + h, textRect.top + height - d};
        } else {
            points[0] = POINT{textRect.left + spaces.cx - h, textRect.top + d};
            points[1] = POINT{textRect.left, textRect.top + height / 2};
            points[2] = POINT{textRect.left + spaces.cx - h, textRect.top + height - d};
        }
        points[3] = points[0];
        dc.SelectObject(::GetStockObject(BLACK_BRUSH));
        dc.Polygon(points, 4);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldFont);
    return 0;
}

LRESULT CxSkinToolTip::OnWmLButtonDown(WPARAM, LPARAM)
{
    if (m_pCurrentTool != nullptr && !m_bDismissed) {
        if (m_bTwoPart) {
            RECT window;
            GetWindowRect(&window);
            ShowAt(POINT{window.left, window.top}, m_bExpanded ? FALSE : TRUE);
        }
        if (m_hFocusReturn != nullptr)
            ::SetFocus(m_hFocusReturn);
    }
    return Default();
}

LRESULT CxSkinToolTip::OnWmSetFocus(WPARAM wParam, LPARAM)
{
    const LRESULT result = Default();
    m_hFocusReturn = reinterpret_cast<HWND>(wParam);
    return result;
}

LRESULT CxSkinToolTip::OnWmDestroy(WPARAM, LPARAM)
{
    KillTimer(kDelayTimer);
    KillTimer(kCheckTimer);
    return Default();
}

LRESULT CxSkinToolTip::OnWmSettingChange(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    if (m_bFollowSystemFont) {
        const LOGFONTW font = SystemStatusFont();
        SetTipFont(&font, TRUE);
    }
    return result;
}

LRESULT CxSkinToolTip::OnWmMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }

LRESULT CxSkinToolTip::OnWmSetFont(WPARAM wParam, LPARAM)
{
    const LRESULT result = Default();
    LOGFONTW font{};
    if (wParam == 0 || ::GetObjectW(reinterpret_cast<HGDIOBJ>(wParam), sizeof font, &font) != sizeof font)
        font = SystemStatusFont();
    SetTipFont(&font, TRUE);
    return result;
}

LRESULT CxSkinToolTip::OnWmGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_font.GetSafeHandle()); }

BOOL CxSkinToolTip::SetTipFont(const LOGFONTW* font, BOOL redraw)
{
    if (font == nullptr)
        return FALSE;
    m_logFont = *font;
    m_bFollowSystemFont = SameFont(m_logFont, SystemStatusFont()) ? TRUE : FALSE;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
    if (redraw && m_hWnd != nullptr)
        Invalidate(TRUE);
    return TRUE;
}
