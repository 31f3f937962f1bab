// The image button: picture setters, sizing and binding, the selected
// state, and mouse handling. Its paint is in SkinButtonPaint.cpp.
#include "skin/SkinButton.h"

#include "skin/FormatString.h"
#include "skin/Handler.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDraw.h"

// Pairs with DECLARE_DYNAMIC in the header and names CxSkinCtrl as the runtime base class, so
// run-time type tests follow that chain.
IMPLEMENT_DYNAMIC(CxSkinButton, CxSkinCtrl)

namespace {

// What a caption adds to its measured size when it sizes the button.
constexpr int kCaptionWidthPadding = 6;
constexpr int kCaptionHeightPadding = 4;

// Shared by SetPowerSkin and the one-picture setters below, so a failure in SetPowerNormalSkin
// also reports itself under the name SetPowerSkin.
constexpr const char16_t* kPowerNormalFailed = u"SetPowerSkin: failed to load power skin (%s)!";
constexpr const char16_t* kPowerDownFailed = u"SetPowerSkin: failed to load down image (%s)!";
constexpr const char16_t* kPowerOverFailed = u"SetPowerSkin: failed to load over image (%s)!";
constexpr const char16_t* kPowerDisabledFailed = u"SetPowerSkin: failed to load disabled image (%s)!";

}  // namespace

// A derived button such as the check box already calls LeaveTree in its own destructor, before its
// own part is gone; for those this is a repeated call.
CxSkinButton::~CxSkinButton()
{
    // Out of the tree before anything of the button goes.
    LeaveTree();
}

// ---- Skin object --------------------------------------------------------------------

BOOL CxSkinButton::Create()
{
    // One side of 0 is enough to measure both: a normal picture then replaces width and height
    // together, even a side that markup had set.
    if (m_nWidth == 0 || m_nHeight == 0) {
        if (const SIZE picture = GetNormalImageSize(); picture.cx != 0) {
            m_nWidth = picture.cx;
            m_nHeight = picture.cy;
        }
        if (!m_strText.empty()) {
            const SIZE text = MeasureText();
            if (m_nWidth != 0 && m_nHeight != 0) {
                // The padding is added only when the caption outgrows the picture. With a 20x20
                // picture and a 50x14 caption the width becomes 56 and the height stays 20; a
                // caption exactly as wide as the picture changes nothing.
                if (m_nWidth < text.cx)
                    m_nWidth = text.cx + kCaptionWidthPadding;
                if (m_nHeight < text.cy)
                    m_nHeight = text.cy + kCaptionHeightPadding;
            } else {
                m_nWidth = text.cx + kCaptionWidthPadding;
                m_nHeight = text.cy + kCaptionHeightPadding;
            }
        }
    }
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    // The listener is looked up and PostCreate runs only once the element exists; on failure the
    // button keeps the listener it had.
    if (!Create(&rect, m_pParentElement, m_nControlId))
        return FALSE;
    m_pListener = FindHandler();
    PostCreate();
    return TRUE;
}

SIZE CxSkinButton::GetNormalImageSize() const
{
    // Create reads a width of 0 as "no picture" and then sizes from the caption alone.
    const Gdiplus::Bitmap* normal = GetImage(ButtonImage::Normal);
    if (normal == nullptr)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(normal->GetWidth()), static_cast<LONG>(normal->GetHeight())};
}

// ---- Pictures ---------------------------------------------------------------------------

void CxSkinButton::LoadImage(ButtonImage slot, const std::u16string& path, const char16_t* message)
{
    std::unique_ptr<Gdiplus::Bitmap>& image = m_images[ButtonImageIndex(slot)];
    // The old picture goes before the new one is loaded, so after a throw the slot is empty rather
    // than back to its former picture. The exception is thrown as a pointer, so a catch clause
    // must name CxSkinControlsException*.
    image.reset();
    image.reset(LoadBitmapFromFile(path));
    if (image == nullptr)
        throw new CxSkinControlsException(FormatString(message, path.c_str()));
}

void CxSkinButton::SetPowerSkin(std::u16string normal, std::u16string down, std::u16string over,
                                std::u16string disabled)
{
    // The entries refer to the by-value parameters, which live until the function returns. If the
    // third path fails, the first two slots already hold their new pictures, the third is empty
    // and the fourth is untouched.
    const struct {
        ButtonImage slot;
        const std::u16string& path;
        const char16_t* message;
    } steps[] = {
        {ButtonImage::SelectedNormal, normal, kPowerNormalFailed},
        {ButtonImage::SelectedDown, down, kPowerDownFailed},
        {ButtonImage::SelectedOver, over, kPowerOverFailed},
        {ButtonImage::SelectedDisabled, disabled, kPowerDisabledFailed},
    };
    // The first failure throws: later slots stay as they were.
    for (const auto& step : steps)
        if (!step.path.empty())
            LoadImage(step.slot, step.path, step.message);
}

void CxSkinButton::SetContentSkin(std::u16string path)
{
    if (!path.empty())
        LoadImage(ButtonImage::ContentNormal, path, u"SetContentSkin: failed to load content skin (%s)!");
}

void CxSkinButton::SetContentDownSkin(std::u16string path)
{
    if (!path.empty())
        LoadImage(ButtonImage::ContentDown, path, u"SetContentDownSkin: failed to load content down skin (%s)!");
}

// Without this picture the hovered button falls back to the normal content picture in CurrentLook.
void CxSkinButton::SetContentOverSkin(std::u16string path)
{
    if (!path.empty())
        LoadImage(ButtonImage::ContentOver, path, u"SetContentOverSkin: failed to load content over skin (%s)!");
}

void CxSkinButton::SetContentDisableSkin(std::u16string path)
{
    if (!path.empty())
        LoadImage(ButtonImage::ContentDisabled, path,
                  u"SetContentDisableSkin: failed to load content disable skin (%s)!");
}

// The state set's setters free the old picture for every path; an empty
// path only clears the slot (there is nothing to fail to load).
void CxSkinButton::SetNormalSkin(std::u16string path)
{
    // Only the slot changes: nothing is resized or redrawn here, so a picture meant to size the
    // button must be set before Create measures it.
    m_images[ButtonImageIndex(ButtonImage::Normal)].reset();
    if (!path.empty())
        LoadImage(ButtonImage::Normal, path, u"SetNormalSkin: failed to load normal skin (%s)!");
}

void CxSkinButton::SetOverSkin(std::u16string path)
{
    m_images[ButtonImageIndex(ButtonImage::Over)].reset();
    if (!path.empty())
        LoadImage(ButtonImage::Over, path, u"SetSkin: failed to load over image (%s)!");
}

void CxSkinButton::SetDisableSkin(std::u16string path)
{
    // With this slot empty, a disabled unselected button shows its normal picture faded.
    m_images[ButtonImageIndex(ButtonImage::Disabled)].reset();
    if (!path.empty())
        LoadImage(ButtonImage::Disabled, path, u"SetSkin: failed to load disabled image (%s)!");
}

void CxSkinButton::SetDownSkin(std::u16string path)
{
    m_images[ButtonImageIndex(ButtonImage::Down)].reset();
    if (!path.empty())
        LoadImage(ButtonImage::Down, path, u"SetSkin: failed to load down image (%s)!");
}

void CxSkinButton::SetPowerNormalSkin(std::u16string path)
{
    if (!path.empty())
        LoadImage(ButtonImage::SelectedNormal, path, kPowerNormalFailed);
}

void CxSkinButton::SetPowerOverSkin(std::u16string path)
{
    if (!path.empty())
        LoadImage(ButtonImage::SelectedOver, path, kPowerOverFailed);
}

void CxSkinButton::SetPowerDownSkin(const std::u16string& path)
{
    if (!path.empty())
        LoadImage(ButtonImage::SelectedDown, path, kPowerDownFailed);
}

void CxSkinButton::SetPowerDisableSkin(const std::u16string& path)
{
    if (!path.empty())
        LoadImage(ButtonImage::SelectedDisabled, path, kPowerDisabledFailed);
}

void CxSkinButton::SetContentImageAlign(unsigned int align)
{
    // The parameter is unsigned, so -1 arrives as a huge value and is refused too; the cast makes
    // the message print it as -1 again.
    if (align > 2)
        throw new CxSkinControlsException(
            FormatString(u"SetContentImageAlign: nAlign is invalid (nAlign=%d)!", static_cast<int>(align)));
    m_nContentAlign = align;
}

// ---- Selected state -------------------------------------------------------------------------

// Through the virtual state operations, as derived buttons may replace them.
int CxSkinButton::GetCheck() { return GetPowerState(); }

void CxSkinButton::SetCheck(int state, BOOL redraw) { SetPowerState(state, redraw); }

void CxSkinButton::SetPowerState(int state, BOOL redraw)
{
    // The raw values are compared, so going from 1 to 2 counts as a change although both mean
    // selected.
    if (state == m_nSelected)
        return;
    m_nSelected = state;
    if (redraw)
        Invalidate(FALSE);
    // The tooltip is swapped only when both texts exist, and regardless of redraw. SetCheckToolTip
    // merely stores its text, so one set while the button is already selected is first used at a
    // later change of state.
    if (!m_strToolTip.empty() && !m_strCheckToolTip.empty())
        UpdateToolTipText(state != 0 ? m_strCheckToolTip : m_strToolTip);
}

// ---- Mouse ------------------------------------------------------------------------------------

void CxSkinButton::NotifyClick()
{
    if (m_pListener != nullptr && IsEnabled(TRUE))
        m_pListener->OnClick(GetName());
}

void CxSkinButton::OnLButtonDown(UINT flags, POINT pt)
{
    CxSkinCtrl::OnLButtonDown(flags, pt);
    // No redraw is requested here, as CurrentLook does not read the pressed flag.
    m_bPressed = TRUE;
}

void CxSkinButton::OnMouseMove(UINT flags, POINT pt)
{
    if (IsEnabled(TRUE))
        SetCursorActive(TRUE);
    // Moves repeat while the pointer stays inside; the flag limits the redraw to the first one.
    if (!m_bOver) {
        m_bOver = TRUE;
        Invalidate(FALSE);
    }
    CLayerWnd::OnMouseMove(flags, pt);
}

LRESULT CxSkinButton::OnMouseLeave(WPARAM, LPARAM)
{
    // Leaving also drops a press in progress. The cursor and hover resets below run even when
    // neither flag was set.
    if (m_bOver || m_bPressed) {
        m_bOver = FALSE;
        m_bPressed = FALSE;
        Invalidate(FALSE);
    }
    SetCursorActive(FALSE);
    SetHovered(FALSE);
    return 0;
}

void CxSkinButton::OnLButtonUp(UINT flags, POINT pt)
{
    m_bPressed = FALSE;
    // The hover look ends with the release and returns at the next mouse move, which finds the
    // flag cleared.
    m_bOver = FALSE;
    Invalidate(FALSE);
    CLayerWnd::OnLButtonUp(flags, pt);
    // A derived button disarms through SetArmed; exactly one release is then swallowed, wherever
    // it lands.
    if (!m_bArmed) {
        // The release that ends an auto-repeat re-arms and sends nothing.
        m_bArmed = TRUE;
        return;
    }
    RECT client;
    GetClientRect(&client);
    // PtInRect leaves out the right and bottom edges: in a client 40 wide starting at 0, x = 39
    // clicks and x = 40 does not. The listener is called last, when the flags are already settled.
    if (::PtInRect(&client, pt))
        NotifyClick();
}

void CxSkinButton::OnLButtonDblClk(UINT, POINT pt)
{
    RECT client;
    GetClientRect(&client);
    // Nothing is recorded here, so the release that follows a double click still goes through
    // OnLButtonUp and can report OnClick as well.
    if (::PtInRect(&client, pt) && IsEnabled(TRUE) && m_pListener != nullptr)
        m_pListener->OnDoubleClick(GetName());
}

void CxSkinButton::OnRButtonUp(UINT flags, POINT pt)
{
    RECT client;
    GetClientRect(&client);
    if (::PtInRect(&client, pt) && IsEnabled(TRUE) && m_pListener != nullptr)
        m_pListener->OnRightClick(GetName());
    // Runs after the listener call, so the button must still exist when OnRightClick returns.
    m_bPressed = FALSE;
    CLayerWnd::OnRButtonUp(flags, pt);
}
