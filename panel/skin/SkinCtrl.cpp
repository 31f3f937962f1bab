// The control base: construction and destruction, the skin-object and
// property operations, press handling, cursors, text measure and tooltip
// registration. The transform and the fan clip are in SkinCtrlTransform.cpp.
#include "skin/SkinCtrl.h"

#include "mfc/WinApp.h"
#include "skin/DefaultFaceName.h"
#include "skin/FormatString.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDialog.h"
#include "skin/SkinToolTip.h"

#include <memory>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CxSkinCtrl, CLayerWnd)

namespace {

constexpr unsigned int kMaxFontSize = 200;
// What MeasureText adds to the measured width.
constexpr int kTextWidthPadding = 5;

}  // namespace

HCURSOR CxSkinCtrl::StandardArrow()
{
    static const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    return arrow;
}

CxSkinCtrl::CxSkinCtrl() : m_hCursor(StandardArrow()), m_strFontFamily(DefaultFaceName()) { m_pLayer = this; }

CxSkinCtrl::~CxSkinCtrl()
{
    // Out of the tree first: this drops the dialog's hover, capture, focus
    // and tooltip references to this control (and only those).
    LeaveTree();
    delete m_pClipPath;
    m_backdrop.Release();
    // Cursors are shared handles of the system or the program: kept.
    delete m_pMatrix;
}

// ---- Skin object ---------------------------------------------------------------

BOOL CxSkinCtrl::Create()
{
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    const BOOL created = Create(&rect, m_pParentElement, m_nControlId);
    if (created)
        PostCreate();
    return created;
}

void CxSkinCtrl::SetParent(IxSkinObject* parent)
{
    if (parent == nullptr)
        return;
    m_pParentObject = parent;
    // A dialog's layer is its root; a control's layer is the control.
    m_pParentElement = static_cast<CxSkinObject*>(parent)->GetLayer();
}

// ---- IxSkinCtrl --------------------------------------------------------------------

BOOL CxSkinCtrl::Create(const RECT* rect, CLayerWnd* parent, int id) { return CLayerWnd::Create(rect, parent, id); }

BOOL CxSkinCtrl::Paint(CDC*, const RECT*) { return FALSE; }

BOOL CxSkinCtrl::CaptureBackdrop(CDC* dc)
{
    RECT rc;
    GetRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (!m_backdrop.Create(dc, w, h))
        return FALSE;
    m_backdrop.GetDC()->BitBlt(0, 0, w, h, dc, rc.left, rc.top, SRCCOPY);
    return TRUE;
}

void CxSkinCtrl::Invalidate(BOOL full) { CLayerWnd::Redraw(full); }

void CxSkinCtrl::PostCreate()
{
    if (IsTransformed())
        UpdateTransform(FALSE);
    RegisterToolTip();
}

void CxSkinCtrl::SetBackground(ARGB colour)
{
    m_background = colour;
    m_bHasBackground = TRUE;
}

void CxSkinCtrl::SetFontSize(unsigned int size)
{
    if (size > kMaxFontSize)
        throw new CxSkinControlsException(
            FormatString(u"CxSkinCtrl::SetFontSize: font size is invalid (nFontSize=%d)!", static_cast<int>(size)));
    m_fontSize = size;
}

void CxSkinCtrl::SetCursor(LPCWSTR id, BOOL system)
{
    if (id == IDC_ARROW) {
        m_hCursor = StandardArrow();
        return;
    }
    HCURSOR cursor = ::LoadCursorW(system ? nullptr : AfxGetInstanceHandle(), id);
    if (cursor != nullptr)
        m_hCursor = cursor;
}

void CxSkinCtrl::SetEnabled(BOOL enable, BOOL redraw)
{
    enable = enable ? TRUE : FALSE;
    if (enable == m_bEnabled)
        return;
    m_bEnabled = enable;
    if (redraw)
        Invalidate(TRUE);
    if (!enable)
        SetCursorActive(FALSE);
}

// ---- Element operations ----------------------------------------------------------------

void CxSkinCtrl::Draw(CDC*, const RECT*) {}

void CxSkinCtrl::OnLButtonDown(UINT flags, POINT pt)
{
    CLayerWnd::SetFocus();
    if (CLayerWnd* top = GetTopLayer())
        top->SetCaptureElement(this);
    CLayerWnd::OnLButtonDown(flags, pt);
}

void CxSkinCtrl::OnRButtonDown(UINT flags, POINT pt)
{
    CLayerWnd::SetFocus();
    CLayerWnd::OnRButtonDown(flags, pt);
}

BOOL CxSkinCtrl::HitTest(POINT pt, BOOL flag) { return m_bFreeze ? FALSE : CLayerWnd::HitTest(pt, flag); }

void CxSkinCtrl::OnAttachedToTree()
{
    // The first registration belongs to PostCreate.
    if (m_bCreated)
        RegisterToolTip();
}

void CxSkinCtrl::CopyTo(CxSkinCtrl* target)
{
    if (target == nullptr)
        return;
    target->Create(&m_rect, m_pParent, 1);
    CopySettingsTo(target);
}

void CxSkinCtrl::CopySettingsTo(CxSkinCtrl* target)
{
    if (target == nullptr)
        return;
    IxSkinCtrl* to = target;
    to->SetText(m_strText);
    to->SetForeground(m_foreground);
    to->SetFontSize(static_cast<unsigned int>(m_fontSize));
    to->SetFontFamily(m_strFontFamily);
    to->SetFontStyle(m_nFontStyle);
    to->SetTextHAlign(m_nTextHAlign);
    to->SetTextVAlign(m_nTextVAlign);
    to->SetWidth(m_nWidth);
    to->SetHeight(m_nHeight);
}

void CxSkinCtrl::SetCursorActive(BOOL on)
{
    if (m_hCursor == StandardArrow())
        return;
    ::SetCursor(on ? m_hCursor : StandardArrow());
    m_bCursorActive = on;
}

// ---- Text and tooltip ----------------------------------------------------------------------

SIZE CxSkinCtrl::MeasureText() const
{
    if (m_strText.empty())
        return SIZE{0, 0};
    // On the owner window's DC; a detached control measures on the screen's.
    CDC* dc = GetOwnerDC();
    HDC hdc = dc != nullptr ? dc->GetSafeHdc() : ::GetDC(nullptr);
    SIZE size{0, 0};
    {
        Graphics g(hdc);
        Font font(m_strFontFamily.c_str(), static_cast<REAL>(m_fontSize), m_nFontStyle, UnitPoint);
        RectF box;
        g.MeasureString(m_strText.c_str(), static_cast<INT>(m_strText.size()), &font, RectF(0, 0, 0, 0), nullptr, &box);
        size = SIZE{static_cast<LONG>(box.Width + kTextWidthPadding), static_cast<LONG>(box.Height)};
    }
    if (dc != nullptr)
        ReleaseOwnerDC(dc);
    else
        ::ReleaseDC(nullptr, hdc);
    return size;
}

void CxSkinCtrl::AutoSize()
{
    const SIZE size = MeasureText();
    m_nWidth = size.cx;
    m_nHeight = size.cy;
    m_rect.right = m_rect.left + size.cx;
    m_rect.bottom = m_rect.top + size.cy;
}

void CxSkinCtrl::RegisterToolTip()
{
    if (m_strToolTip.empty() || !IsAttached())
        return;
    CxSkinToolTip* tip = CxSkinDialog::ToolTipOf(this);
    if (tip != nullptr && !tip->HasTool(this, 0))
        tip->AddTool(this, m_strToolTip.c_str(), nullptr, 0);
}

void CxSkinCtrl::UpdateToolTipText(const std::u16string& text)
{
    if (CxSkinToolTip* tip = CxSkinDialog::ToolTipOf(this))
        tip->UpdateToolText(text.c_str(), this);
}
