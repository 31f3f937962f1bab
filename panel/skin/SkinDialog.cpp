/*
 * Runs a dialog window whose contents are a tree of layer elements: window messages arrive through
 * the message map and are turned into calls on the elements. Mouse input goes to the capture
 * element if there is one and otherwise through CLayerDialog's routing, while keys go to the focus
 * element. The two pointers do not own their elements, so they are accepted only for registered
 * elements and dropped when a subtree leaves. OnInitDialog attaches the tree and creates the
 * tooltip. WM_DESTROY takes both down, and the destructor repeats the teardown for whatever is
 * left.
 */
#include "skin/SkinDialog.h"

#include "skin/SkinToolTip.h"

#include <cstdlib>
#include <memory>

using namespace Gdiplus;

// FromElement's DYNAMIC_DOWNCAST relies on this runtime class.
IMPLEMENT_DYNAMIC(CxSkinDialog, CDialog)

BEGIN_MESSAGE_MAP(CxSkinDialog, CDialog)
    ON_MESSAGE(WM_DESTROY, &CxSkinDialog::OnWmDestroy)
    ON_MESSAGE(WM_ERASEBKGND, &CxSkinDialog::OnWmEraseBkgnd)
    ON_MESSAGE(WM_LBUTTONDOWN, &CxSkinDialog::OnWmLButtonDown)
    ON_MESSAGE(WM_LBUTTONUP, &CxSkinDialog::OnWmLButtonUp)
    ON_MESSAGE(WM_MOUSEMOVE, &CxSkinDialog::OnWmMouseMove)
    ON_MESSAGE(WM_RBUTTONDOWN, &CxSkinDialog::OnWmRButtonDown)
    ON_MESSAGE(WM_RBUTTONUP, &CxSkinDialog::OnWmRButtonUp)
    ON_MESSAGE(WM_MOUSEWHEEL, &CxSkinDialog::OnWmMouseWheel)
    ON_MESSAGE(WM_LBUTTONDBLCLK, &CxSkinDialog::OnWmLButtonDblClk)
    ON_MESSAGE(WM_KEYDOWN, &CxSkinDialog::OnWmKeyDown)
    ON_MESSAGE(WM_SIZE, &CxSkinDialog::OnWmSize)
    ON_MESSAGE(WM_SHOWWINDOW, &CxSkinDialog::OnWmShowWindow)
    ON_MESSAGE(WM_GETDLGCODE, &CxSkinDialog::OnWmGetDlgCode)
    ON_MESSAGE(WM_ACTIVATE, &CxSkinDialog::OnWmActivate)
    ON_MESSAGE(WM_MOUSELEAVE, &CxSkinDialog::OnWmMouseLeave)
    ON_COMMAND(ID_HELP_FINDER, &CxSkinDialog::OnHelpCommand)
    ON_COMMAND(ID_HELP, &CxSkinDialog::OnHelpCommand)
    ON_COMMAND(ID_CONTEXT_HELP, &CxSkinDialog::OnHelpCommand)
    ON_COMMAND(ID_DEFAULT_HELP, &CxSkinDialog::OnHelpCommand)
END_MESSAGE_MAP()

namespace {

// The surface's border and the corners of a rounded dialog.
constexpr int kBorderWidth = 2;
constexpr ARGB kBorderColor = 0xE0DDDDDD;
// AddArc takes the side of the box round the whole ellipse, so a square of 25 gives an arc radius
// of 12.5.
constexpr int kCornerSquare = 25;
// Mouse positions farther out than this come from a captured mouse.
constexpr int kFarOutside = 10000;

// The signed macros matter: with the mouse captured, a point left of or above the client area is
// negative, and LOWORD would turn -3 into 65533.
POINT ClientPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
UINT MouseFlags(WPARAM wParam) { return static_cast<UINT>(wParam); }

// The range covers client-area mouse messages and the wheel. Non-client ones (WM_NCMOUSEMOVE and
// the like) have lower numbers, so a locked dialog still passes them on.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
bool IsImeMessage(UINT message)
{
    return message == WM_IME_SETCONTEXT || message == WM_IME_STARTCOMPOSITION || message == WM_IME_COMPOSITION ||
           message == WM_IME_ENDCOMPOSITION;
}

// The outline of a rounded dialog: the rectangle (0, 0)-(w - 1, h - 1) with
// quarter arcs in 25 x 25 corner squares, from the top-right clockwise.
std::unique_ptr<GraphicsPath> RoundedOutline(int width, int height)
{
    auto path = std::make_unique<GraphicsPath>();
    // For 200 x 100 this gives right = 174 and bottom = 74, so the corner squares end at 199 and
    // 99, the last pixel column and row.
    const int right = width - 1 - kCornerSquare, bottom = height - 1 - kCornerSquare;
    path->AddArc(right, 0, kCornerSquare, kCornerSquare, 270.0f, 90.0f);
    path->AddArc(right, bottom, kCornerSquare, kCornerSquare, 0.0f, 90.0f);
    path->AddArc(0, bottom, kCornerSquare, kCornerSquare, 90.0f, 90.0f);
    path->AddArc(0, 0, kCornerSquare, kCornerSquare, 180.0f, 90.0f);
    // GDI+ joins each arc to the one before with a straight line, which yields the right, bottom
    // and left sides. Closing the figure adds the top one.
    path->CloseFigure();
    return path;
}

}  // namespace

CxSkinDialog::CxSkinDialog() { m_pLayer = GetRoot(); }

CxSkinDialog::CxSkinDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd)
{
    m_pLayer = GetRoot();
}

CxSkinDialog::~CxSkinDialog()
{
    // The window has to go while this object is still a CxSkinDialog, so that OnWmDestroy runs.
    // The permanent-map test skips a handle that is not mapped to this object.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    // Covers a dialog that never had a window. After OnWmDestroy the tooltip pointer is already
    // null, so that part is not done twice.
    TearDownTree();
}

CxSkinDialog* CxSkinDialog::FromElement(const CLayerWnd* element)
{
    // Null for a null element, and for one whose owner dialog is missing or of another class;
    // callers have to test the result.
    return element != nullptr ? DYNAMIC_DOWNCAST(CxSkinDialog, element->GetOwnerDialog()) : nullptr;
}

CxSkinToolTip* CxSkinDialog::ToolTipOf(const CLayerWnd* element)
{
    CxSkinDialog* dialog = FromElement(element);
    return dialog != nullptr ? dialog->m_pToolTip : nullptr;
}

// ---- Skin object --------------------------------------------------------------------

BOOL CxSkinDialog::Create()
{
    // The radius only switches rounding on; the corner size comes from kCornerSquare, so radii of
    // 5 and 40 give the same outline.
    if (m_nCornerRadius > 0 && m_nWidth > 0 && m_nHeight > 0) {
        std::unique_ptr<GraphicsPath> outline = RoundedOutline(m_nWidth, m_nHeight);
        BuildSurface(m_nWidth, m_nHeight, outline.get(), kBorderWidth, kBorderColor);
    } else {
        BuildSurface(m_nWidth, m_nHeight, nullptr, kBorderWidth, kBorderColor);
    }
    return TRUE;
}

// ---- IxSkinDialog ------------------------------------------------------------------------

void CxSkinDialog::SetTransparency(int percent, BOOL redraw)
{
    CLayerDialog::SetTransparency(percent);
    if (redraw)
        CLayerDialog::Redraw(TRUE);
}

void CxSkinDialog::SetTitle(const WCHAR* text) { SetWindowText(text != nullptr ? text : u""); }

void CxSkinDialog::SetBackgroundImage(const std::u16string& path) { CLayerDialog::SetBackgroundImage(path); }

void CxSkinDialog::SetFocusElement(CLayerWnd* element)
{
    // Only an element of this tree may hold the focus.
    if (element != nullptr && !IsRegistered(element))
        return;
    if (element == m_pFocusElement)
        return;
    CLayerWnd* old = m_pFocusElement;
    // The new focus is stored before the old element hears of the loss, so a query made from its
    // OnKillFocus already sees the new state.
    m_pFocusElement = element;
    if (old != nullptr)
        old->OnKillFocus(element);
}

void CxSkinDialog::SetCaptureElement(CLayerWnd* element)
{
    // This is capture within the tree and tells no element about the change. The window's own
    // mouse capture is taken in OnWmLButtonDown and released in OnWmLButtonUp.
    if (element != nullptr && !IsRegistered(element))
        return;
    m_pCaptureElement = element;
}

BOOL CxSkinDialog::PreTranslateMessage(MSG* msg)
{
    if (msg == nullptr)
        return FALSE;
    const UINT message = msg->message;
    // Returning TRUE swallows the message before it is dispatched, so no mouse handler below runs
    // while input is locked. Keys are not stopped here.
    if (m_bInputLocked && IsMouseMessage(message))
        return TRUE;
    if (!m_bInputLocked) {
        // The tooltip sees no messages while an element holds the capture, so no tip is started in
        // the middle of a press or drag.
        if (m_pCaptureElement == nullptr && m_bToolTipEnabled && m_pToolTip != nullptr)
            m_pToolTip->RelayEvent(msg);
        if (m_pFocusElement != nullptr && (IsKeyMessage(message) || IsImeMessage(message))) {
            // Text boxes see their keys and compositions first.
            static const CRuntimeClass* const textBox = CRuntimeClass::FromName("CxSkinTextBox");
            if (textBox != nullptr && m_pFocusElement->IsKindOf(textBox) && m_pFocusElement->PreTranslateMessage(msg))
                return TRUE;
        }
    }
    if (message == WM_INPUTLANGCHANGEREQUEST) {
        ::ActivateKeyboardLayout(reinterpret_cast<HKL>(msg->lParam), static_cast<UINT>(msg->wParam));
        return TRUE;
    }
    // Return stops here, because CDialog would treat it as a press of the default button and could
    // close the dialog. A focused text box has had its chance at the key above.
    if (message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CxSkinDialog::DrawTo(CDC* dc, const RECT* rc)
{
    if (dc == nullptr)
        return;
    // The background is copied with SRCCOPY, which overwrites the target, so it has to come before
    // the elements. A null rc means the whole surface.
    if (CDC* background = m_backgroundBuffer.GetDC()) {
        if (rc == nullptr)
            dc->BitBlt(0, 0, m_size.cx, m_size.cy, background, 0, 0, SRCCOPY);
        else
            dc->BitBlt(rc->left, rc->top, rc->right - rc->left, m_size.cy, background, rc->left, rc->top, SRCCOPY);
    }
    CLayerDialog::Draw(dc, rc);
}

void CxSkinDialog::Draw(CDC* dc, const RECT* clip) { DrawTo(dc, clip); }

// ---- Own operations --------------------------------------------------------------------------

void CxSkinDialog::EnableToolTip(BOOL enable)
{
    m_bToolTipEnabled = enable;
    // A visible tip is hidden at once, since PreTranslateMessage stops relaying messages to it
    // from now on.
    if (!enable && m_pToolTip != nullptr)
        m_pToolTip->Hide();
}

void CxSkinDialog::ClearMouseState()
{
    // Each pointer is cleared before its element is called, so a handler that comes back into the
    // dialog no longer finds itself as capture or focus.
    if (CLayerWnd* capture = m_pCaptureElement) {
        m_pCaptureElement = nullptr;
        capture->OnMouseLeave(0, 0);
    }
    if (CLayerWnd* focus = m_pFocusElement) {
        m_pFocusElement = nullptr;
        focus->OnKillFocus(nullptr);
    }
    // The next move over the same element enters it again.
    m_pHoveredElement = nullptr;
    ClearHoverTree();
}

void CxSkinDialog::OnSubtreeLeaving(CLayerWnd* subtree)
{
    // Unlike ClearMouseState, this calls neither OnMouseLeave nor OnKillFocus: the elements are on
    // their way out, and only the references to them are dropped.
    if (subtree->ContainsInSubtree(m_pCaptureElement))
        m_pCaptureElement = nullptr;
    if (subtree->ContainsInSubtree(m_pFocusElement))
        m_pFocusElement = nullptr;
    if (m_pToolTip != nullptr)
        m_pToolTip->RemoveToolsWithin(subtree);
}

void CxSkinDialog::TrackLeave()
{
    // A TME_LEAVE request is used up by the one WM_MOUSELEAVE it produces. The flag avoids asking
    // again on every move, and OnWmMouseLeave clears it so that the next move makes a new request.
    // If the call fails the flag stays FALSE and the next move retries.
    if (m_bTrackingLeave || m_hWnd == nullptr)
        return;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    m_bTrackingLeave = ::TrackMouseEvent(&track) ? TRUE : FALSE;
}

void CxSkinDialog::TearDownTree()
{
    // Cleared first, so that nothing reached while the children are destroyed finds a dying
    // element as capture or focus.
    m_pCaptureElement = nullptr;
    m_pFocusElement = nullptr;
    CLayerDialog::DestroyChildren();
    if (m_pToolTip != nullptr) {
        CxSkinToolTip* tip = m_pToolTip;
        // The member is emptied before the window is destroyed, so ToolTipOf returns null from
        // here on instead of a tip that is being deleted.
        m_pToolTip = nullptr;
        tip->DestroyWindow();
        delete tip;
    }
}

// ---- Window ------------------------------------------------------------------------------------

BOOL CxSkinDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    AttachWindow();
    return TRUE;
}

void CxSkinDialog::AttachWindow()
{
    CLayerDialog::Attach(this);
    // A second call keeps the existing tooltip.
    if (m_pToolTip != nullptr)
        return;
    auto tip = std::make_unique<CxSkinToolTip>();
    // Ownership passes to the raw member only on success. On failure the unique_ptr frees the
    // object and m_pToolTip stays null, which its users here test for.
    if (tip->Create(this))
        m_pToolTip = tip.release();
}

LRESULT CxSkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only an element attached to this tree is reached: any other value in
    // wParam (a freed element, another window's, a number) is dropped.
    if (message >= kFirstElementMessage && message <= kLastElementMessage && wParam != 0) {
        if (CLayerWnd* element = FindAttachedElement(reinterpret_cast<const void*>(wParam)))
            element->OnPrivateMessage(message, lParam, 0);
    }
    // An element message still continues to the normal dispatch after its element has handled it.
    return CDialog::WindowProc(message, wParam, lParam);
}

void CxSkinDialog::PostNcDestroy()
{
    if (m_bDestroyTreeOnNcDestroy)
        CLayerDialog::DestroyChildren();
    CDialog::PostNcDestroy();
}

LRESULT CxSkinDialog::OnWmDestroy(WPARAM, LPARAM)
{
    // The tree (and with it every timer and worker of its controls) goes
    // before the handler its controls call.
    TearDownTree();
    ReleaseHandler();
    m_pLayer = nullptr;
    return Default();
}

LRESULT CxSkinDialog::OnWmLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = ClientPoint(lParam);
    m_bLeftButtonDown = TRUE;
    if (HitTestChildren(pt, TRUE)) {
        // The elements get the press first, since a control takes focus and tree capture in its
        // OnLButtonDown. Window capture then keeps moves and the release coming when the pointer
        // leaves the window.
        CLayerDialog::OnLButtonDown(MouseFlags(wParam), pt);
        CWnd::SetCapture();
    } else if (m_bMovable) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        // A press on empty surface is passed off as one on the caption, which makes Windows run
        // its own move loop. That message expects screen coordinates, hence GetCursorPos, and the
        // WORD casts keep negative positions on a second monitor intact.
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(static_cast<WORD>(cursor.x), static_cast<WORD>(cursor.y)));
    } else {
        return 0;
    }
    return Default();
}

LRESULT CxSkinDialog::OnWmLButtonUp(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = ClientPoint(lParam);
    if (CLayerWnd* capture = m_pCaptureElement) {
        RECT inOwner;
        // The rectangle is read before the release is delivered, because the element may be gone
        // afterwards. It also converts the point: with left = 40, a window x of 55 becomes 15 in
        // the element.
        capture->GetRectInOwner(&inOwner);
        capture->OnLButtonUp(MouseFlags(wParam), POINT{pt.x - inOwner.left, pt.y - inOwner.top});
        // The release may have taken the element away.
        if (m_pCaptureElement == capture && !::PtInRect(&inOwner, pt))
            capture->OnMouseLeave(0, 0);
    } else {
        CLayerDialog::OnLButtonUp(MouseFlags(wParam), pt);
    }
    m_pCaptureElement = nullptr;
    ::ReleaseCapture();
    m_bLeftButtonDown = FALSE;
    return Default();
}

LRESULT CxSkinDialog::OnWmMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = ClientPoint(lParam);
    TrackLeave();
    if (std::abs(pt.x) <= kFarOutside && std::abs(pt.y) <= kFarOutside) {
        if (CLayerWnd* capture = m_pCaptureElement) {
            RECT inOwner;
            capture->GetRectInOwner(&inOwner);
            capture->OnMouseMove(MouseFlags(wParam), POINT{pt.x - inOwner.left, pt.y - inOwner.top});
        } else {
            CLayerDialog::OnMouseMove(MouseFlags(wParam), pt);
        }
    } else if (CLayerWnd* capture = m_pCaptureElement) {
        // At x = -12000, for example, the captured element is told the mouse left instead of being
        // given the point. It keeps the capture, so later moves within range reach it again.
        capture->OnMouseLeave(0, 0);
    }
    return Default();
}

LRESULT CxSkinDialog::OnWmRButtonDown(WPARAM wParam, LPARAM lParam)
{
    CLayerDialog::OnRButtonDown(MouseFlags(wParam), ClientPoint(lParam));
    return Default();
}

LRESULT CxSkinDialog::OnWmRButtonUp(WPARAM wParam, LPARAM lParam)
{
    CLayerDialog::OnRButtonUp(MouseFlags(wParam), ClientPoint(lParam));
    // While the left button is held its press owns the capture, and a right click during a drag
    // must not end it.
    if (!m_bLeftButtonDown)
        m_pCaptureElement = nullptr;
    return Default();
}

LRESULT CxSkinDialog::OnWmLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    CLayerDialog::OnLButtonDblClk(MouseFlags(wParam), ClientPoint(lParam));
    return Default();
}

LRESULT CxSkinDialog::OnWmMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The point of a wheel message is in screen coordinates.
    CLayerDialog::OnMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), ClientPoint(lParam));
    Default();
    return TRUE;
}

LRESULT CxSkinDialog::OnWmKeyDown(WPARAM wParam, LPARAM lParam)
{
    // The low word of lParam is the repeat count and the high word holds the key flags, the same
    // split MFC uses for OnKeyDown.
    if (m_pFocusElement != nullptr)
        m_pFocusElement->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return Default();
}

LRESULT CxSkinDialog::OnWmSize(WPARAM, LPARAM lParam)
{
    const int width = LOWORD(lParam), height = HIWORD(lParam);
    // Minimising reports a size of 0 x 0; the last real rectangle is kept then.
    if (width > 0 && height > 0)
        m_rect = RECT{0, 0, width, height};
    return 0;
}

LRESULT CxSkinDialog::OnWmShowWindow(WPARAM wParam, LPARAM)
{
    LRESULT result = Default();
    if (wParam != 0) {
        CWnd* top = GetTopLevelParent();
        CWnd* foreground = CWnd::GetForegroundWindow();
        // True when this dialog is the foreground window or lies inside it. Only otherwise is the
        // top-level parent brought forward, which avoids activating it needlessly.
        const bool ours = foreground != nullptr && (foreground->GetSafeHwnd() == m_hWnd || foreground->IsChild(this));
        if (!ours && top != nullptr)
            top->SetForegroundWindow();
        CWnd::SetFocus();
    }
    return result;
}

LRESULT CxSkinDialog::OnWmActivate(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        if (m_bAutoHide && IsWindowVisible())
            CWnd::ShowWindow(SW_HIDE);
        // Once the window is inactive the matching button release may never arrive, so a pressed
        // or focused element is reset now.
        ClearMouseState();
    }
    return Default();
}

LRESULT CxSkinDialog::OnWmMouseLeave(WPARAM, LPARAM)
{
    m_bTrackingLeave = FALSE;
    m_bHovered = FALSE;
    // The pointer left the window: the hovered element is left too, unless
    // a press holds the mouse (its release decides).
    if (m_pCaptureElement == nullptr) {
        if (CLayerWnd* hovered = m_pHoveredElement) {
            // Cleared before the call, so the next move over the same element counts as entering
            // it.
            m_pHoveredElement = nullptr;
            hovered->OnMouseLeave(0, 0);
        }
    }
    return TRUE;
}
