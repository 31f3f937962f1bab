// The combo box: creation with its drop button, the item operations over
// the drop list, the pictures and look, opening and closing, and paint.
#include "skin/SkinComboBox.h"

#include "skin/FormatString.h"
#include "skin/Handler.h"
#include "skin/SkinButton.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDialog.h"
#include "skin/SkinDraw.h"
#include "skin/SkinDropList.h"
#include "skin/SkinToolTip.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// The combo box's tooltip text while it is registered without one.
constexpr const char16_t* kComboToolTip = u"combo";
constexpr ARGB kComboText = 0xFF000000;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void MoveKeepingSize(RECT& r, int x, int y)
{
    const int w = Width(r), h = Height(r);
    r = RECT{x, y, x + w, y + h};
}

}  // namespace

CxSkinComboBox::CxSkinComboBox() : m_pDropList(std::make_unique<CxSkinDropList>()), m_pDropButton(new CxSkinButton)
{
    SetForeground(kComboText);
    m_pDropList->SetListener(this);
}

CxSkinComboBox::~CxSkinComboBox()
{
    LeaveTree();
    if (m_pDropList->GetSafeHwnd() != nullptr)
        m_pDropList->DestroyWindow();
    m_pDropList.reset();
    if (!m_bDropButtonCreated)
        delete m_pDropButton;
    else
        CLayerWnd::DestroyChildren();
}

// ---- Skin object ---------------------------------------------------------------------

BOOL CxSkinComboBox::Create()
{
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    if (!Create(&rect, m_pParentElement, m_nControlId))
        return FALSE;
    m_pDropButton->Create(&m_dropButtonRect, this, kDropButtonId);
    m_bDropButtonCreated = TRUE;
    m_pDropButton->SetListener(this);
    m_pListener = FindHandler();
    if (CxSkinToolTip* tip = CxSkinDialog::ToolTipOf(this); tip != nullptr && IsAttached()) {
        SetToolTip(kComboToolTip);
        tip->AddTool(this, u"", nullptr, 0);
    }
    return TRUE;
}

// ---- Items ------------------------------------------------------------------------------

int CxSkinComboBox::GetCount() { return m_pDropList->GetCount(); }

int CxSkinComboBox::GetCurSel() { return m_pDropList->GetCurSel(); }

void CxSkinComboBox::SetLabel(const std::u16string& text, BOOL redraw)
{
    m_strLabel = text;
    if (redraw)
        RedrawRect(&m_labelRect, FALSE);
    UpdateToolTipText(text);
}

int CxSkinComboBox::SetCurSel(int index, BOOL redraw)
{
    if (m_pDropList->SetCurSel(index) == -1 && index != -1)
        return -1;
    const CDropListItem* item = m_pDropList->GetItem(index);
    SetLabel(item != nullptr ? item->GetText() : m_strLabel, redraw);
    return index;
}

void CxSkinComboBox::ResetContent()
{
    m_pDropList->RemoveAll();
    SetLabel(u"", TRUE);
}

int CxSkinComboBox::AddString(const std::u16string& text) { return m_pDropList->AddItem(text); }

int CxSkinComboBox::DeleteString(int index)
{
    const int chosen = m_pDropList->GetCurSel();
    const int count = m_pDropList->RemoveItem(index);
    if (count >= 0 && chosen != -1 && m_pDropList->GetCurSel() == -1)
        SetLabel(u"", TRUE);
    return count;
}

int CxSkinComboBox::SetItemName(int index, const std::u16string& name)
{
    CDropListItem* item = m_pDropList->GetItem(index);
    if (item == nullptr)
        return -1;
    item->SetName(name);
    return index;
}

std::u16string CxSkinComboBox::GetItemName(int index)
{
    const CDropListItem* item = m_pDropList->GetItem(index);
    return item != nullptr ? item->GetName() : std::u16string();
}

INT_PTR CxSkinComboBox::GetItemData(int index)
{
    const CDropListItem* item = m_pDropList->GetItem(index);
    return item != nullptr ? item->GetData() : -1;
}

int CxSkinComboBox::SetItemData(int index, INT_PTR data)
{
    CDropListItem* item = m_pDropList->GetItem(index);
    if (item == nullptr)
        return -1;
    item->SetData(data);
    return index;
}

void CxSkinComboBox::GetItemText(int index, std::u16string& out)
{
    if (const CDropListItem* item = m_pDropList->GetItem(index))
        out = item->GetText();
}

// ---- Label and drop button -------------------------------------------------------------------

void CxSkinComboBox::SetLabelBkImage(const std::u16string& path)
{
    m_pLabelImage.reset(LoadBitmapFromFile(path));
    if (m_pLabelImage == nullptr)
        throw new CxSkinControlsException(FormatString(u"SetLabelBkImage: failed to load %s", path.c_str()));
}

void CxSkinComboBox::SetLabelRect(int x, int y, int width, int height) { m_labelRect = RECT{x, y, x + width, y + height}; }

void CxSkinComboBox::SetLabelLeft(int x) { MoveKeepingSize(m_labelRect, x, m_labelRect.top); }

void CxSkinComboBox::SetLabelTop(int y) { MoveKeepingSize(m_labelRect, m_labelRect.left, y); }

void CxSkinComboBox::SetDropButtonRect(const RECT* rect)
{
    if (rect == nullptr)
        return;
    m_dropButtonRect = *rect;
    if (m_bDropButtonCreated)
        m_pDropButton->SetRect(rect, FALSE);
}

void CxSkinComboBox::SetDropButtonLeft(int x)
{
    MoveKeepingSize(m_dropButtonRect, x, m_dropButtonRect.top);
    m_pDropButton->SetLeft(x);
}

void CxSkinComboBox::SetDropButtonTop(int y)
{
    MoveKeepingSize(m_dropButtonRect, m_dropButtonRect.left, y);
    m_pDropButton->SetTop(y);
}

void CxSkinComboBox::SetDropButtonWidth(int width)
{
    m_dropButtonRect.right = m_dropButtonRect.left + width;
    m_pDropButton->SetWidth(width);
}

void CxSkinComboBox::SetDropButtonHeight(int height)
{
    m_dropButtonRect.bottom = m_dropButtonRect.top + height;
    m_pDropButton->SetHeight(height);
}

void CxSkinComboBox::SetDropButtonNormalImage(const std::u16string& path)
{
    m_strButtonNormalPath = path;
    if (path.empty())
        throw new CxSkinControlsException(u"Drop Buttom Normal: Empty");
    m_pDropButton->SetContentSkin(path);
}

void CxSkinComboBox::SetDropButtonSelectedImage(const std::u16string& path)
{
    m_strButtonSelectedPath = path;
    m_pDropButton->SetContentDownSkin(path);
}

void CxSkinComboBox::SetDropButtonOverImage(const std::u16string& path)
{
    m_strButtonOverPath = path;
    m_pDropButton->SetContentOverSkin(path);
}

void CxSkinComboBox::SetDropButtonDisableImage(const std::u16string& path) { m_pDropButton->SetContentDisableSkin(path); }

void CxSkinComboBox::ShowButtonOpen(BOOL open)
{
    m_pDropButton->SetContentSkin(open ? m_strButtonSelectedPath : m_strButtonNormalPath);
    m_pDropButton->SetContentOverSkin(open ? m_strButtonSelectedPath : m_strButtonOverPath);
    m_pDropButton->SetCheck(open, TRUE);
}

// ---- The drop list's look ----------------------------------------------------------------------

void CxSkinComboBox::SetItemHeight(int height) { m_pDropList->SetItemHeight(height); }

void CxSkinComboBox::SetDropListBackgroundImage(const std::u16string& path)
{
    std::unique_ptr<Bitmap> picture(LoadBitmapFromFile(path));
    if (picture == nullptr)
        throw new CxSkinControlsException(FormatString(u"DropList background: failed to load %s", path.c_str()));
    if (m_nListHeight == 0)
        m_nListHeight = static_cast<int>(picture->GetHeight());
    picture.reset();
    m_pDropList->SetBackgroundImage(path);
}

void CxSkinComboBox::SetBottomHeight(int height) { m_pDropList->SetBottomHeight(height); }

void CxSkinComboBox::SetItemImage(int state, const std::u16string& path)
{
    if (path.empty())
        return;
    std::shared_ptr<Bitmap> picture(LoadBitmapFromFile(path));
    if (picture == nullptr)
        throw new CxSkinControlsException(FormatString(u"DropList ItemNormal: failed to load %s", path.c_str()));
    m_pDropList->Style(state).picture = std::move(picture);
}

void CxSkinComboBox::SetDropListMargin(int left, int top, int right, int bottom)
{
    m_pDropList->SetMargins(left, top, right, bottom);
}

void CxSkinComboBox::SetItemBackColor(int state, ARGB colour) { m_pDropList->Style(state).backColour = colour; }

void CxSkinComboBox::SetItemTextColor(int state, ARGB colour) { m_pDropList->Style(state).textColour = colour; }

void CxSkinComboBox::SetItemFontName(int state, const std::u16string& name)
{
    SetFontFamily(name);
    m_pDropList->Style(state).fontName = name;
}

void CxSkinComboBox::SetItemFontWeight(int state, int style)
{
    SetFontStyle(style);
    m_pDropList->Style(state).fontStyle = style;
}

void CxSkinComboBox::SetItemFontHeight(int state, int size)
{
    SetFontSize(static_cast<unsigned int>(size));
    m_pDropList->Style(state).fontSize = size;
}

void CxSkinComboBox::SetScrollBackgroundImage(const std::u16string& path) { m_pDropList->SetScrollBackgroundImage(path); }

void CxSkinComboBox::SetScrollThumbImage(const std::u16string& path) { m_pDropList->SetScrollThumbImage(path); }

void CxSkinComboBox::SetScrollButtonImage(const std::u16string& path, BOOL top, int state)
{
    m_pDropList->SetScrollButtonImage(path, top, state);
}

// ---- Opening and closing ----------------------------------------------------------------------------

void CxSkinComboBox::Drop()
{
    if (m_bSuppressClick) {
        m_bSuppressClick = FALSE;
        return;
    }
    if (m_pDropButton->GetCheck()) {
        ShowButtonOpen(FALSE);
        return;
    }
    m_bSuppressClick = FALSE;
    CxSkinDialog* owner = CxSkinDialog::FromElement(this);
    if (m_pDropList->GetSafeHwnd() == nullptr) {
        m_pDropList->SetDestroyTreeOnNcDestroy(TRUE);
        m_pDropList->CreatePopup(owner, m_nListWidth, m_nListHeight);
    }
    if (m_pDropList->GetSafeHwnd() == nullptr || owner == nullptr)
        return;
    SIZE wanted = m_pDropList->Measure();
    RECT rc;
    GetRectInOwner(&rc);
    owner->ClientToScreen(&rc);
    if (m_nListWidth == 0)
        m_nListWidth = Width(rc);
    // No greatest height set: the list is as high as its rows.
    const bool limited = m_nListHeight > 0;
    if (m_bDynamicWidth) {
        if (limited && wanted.cy > m_nListHeight)
            wanted.cx += m_pDropList->GetScrollBackgroundWidth();
        wanted.cx = std::clamp(static_cast<int>(wanted.cx), m_nListWidth, 2 * m_nListWidth);
    } else {
        wanted.cx = m_nListWidth;
    }
    const int height = limited ? std::min(static_cast<int>(wanted.cy), m_nListHeight) : static_cast<int>(wanted.cy);
    const RECT popup{rc.left, rc.bottom, rc.left + wanted.cx, rc.bottom + height};
    m_pDropList->SetSurfaceWidth(wanted.cx);
    m_pDropList->SetSurfaceHeight(height);
    m_pDropList->Create();
    m_pDropList->CLayerDialog::SetTransparency(owner->GetTransparency());
    m_pDropList->MoveWindow(&popup, TRUE);
    m_pDropList->CWnd::ShowWindow(SW_SHOW);
    ShowButtonOpen(TRUE);
}

void CxSkinComboBox::OnSelectionChanged(const std::u16string&, int index)
{
    if (index >= 0) {
        const CDropListItem* item = m_pDropList->GetItem(index);
        m_strLabel = item != nullptr ? item->GetText() : std::u16string();
        RedrawRect(&m_labelRect, FALSE);
        if (m_pListener != nullptr)
            m_pListener->OnSelectionChanged(GetName(), index);
        UpdateToolTipText(m_strLabel);
    } else if (index == CxSkinDropList::kNoChoice) {
        // The click that closed the list on the combo box must not open it.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        RECT screen;
        GetClientRect(&screen);
        RectToScreen(&screen);
        if (::PtInRect(&screen, cursor))
            m_bSuppressClick = TRUE;
    }
    if (m_pDropButton->GetCheck())
        ShowButtonOpen(FALSE);
}

BOOL CxSkinComboBox::OnClick(const std::u16string&)
{
    Drop();
    return TRUE;
}

BOOL CxSkinComboBox::OnRightClick(const std::u16string&)
{
    m_bSuppressClick = FALSE;
    return TRUE;
}

BOOL CxSkinComboBox::OnDoubleClick(const std::u16string&)
{
    m_bSuppressClick = FALSE;
    return TRUE;
}

void CxSkinComboBox::OnLButtonUp(UINT flags, POINT pt)
{
    Drop();
    CLayerWnd::OnLButtonUp(flags, pt);
}

// ---- Paint ------------------------------------------------------------------------------------------------

void CxSkinComboBox::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    RECT client;
    GetClientRect(&client);
    const BOOL disabled = !CLayerWnd::IsEnabled(TRUE);
    {
        Graphics graphics(dc->GetSafeHdc());
        DrawImageThreeSlice(&graphics, m_pLabelImage.get(), &client, GetTransparency(), disabled, TRUE, kLabelSliceCap,
                            client.right - m_dropButtonRect.left + kLabelSliceCap);
        if (!m_strLabel.empty()) {
            const Font font(GetFontFamily().c_str(), static_cast<REAL>(GetFontSize()), GetFontStyle(), UnitPoint);
            const SolidBrush brush{Color(disabled ? GetDisabledForeground() : GetForeground())};
            StringFormat format(StringFormatFlagsNoWrap);
            format.SetTrimming(StringTrimmingEllipsisCharacter);
            format.SetAlignment(StringAlignmentNear);
            format.SetLineAlignment(StringAlignmentCenter);
            DrawStringViaBitmap(&graphics, m_strLabel, &m_labelRect, &font, &brush, &format, nullptr);
        }
    }
    if (m_bDropButtonCreated && m_pDropButton->IsVisible()) {
        const CPoint saved = dc->GetViewportOrg();
        dc->SetViewportOrg(saved.x + m_dropButtonRect.left, saved.y + m_dropButtonRect.top);
        m_pDropButton->Draw(dc, nullptr);
        dc->SetViewportOrg(saved);
    }
}

BOOL CxSkinComboBox::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}
