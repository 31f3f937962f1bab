// The drop list: its window, rows, scroll parts and pictures, the layout
// when it shows, the report when it hides, and its input. Paint and
// measure are in SkinDropListPaint.cpp.
#include "skin/SkinDropList.h"

#include "skin/DefaultFaceName.h"
#include "skin/FormatString.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDraw.h"
#include "skin/SkinRepeatButton.h"
#include "skin/SkinSlider.h"

#include <algorithm>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CxSkinDropList, CxSkinDialog)

BEGIN_MESSAGE_MAP(CxSkinDropList, CxSkinDialog)
    ON_MESSAGE(WM_CREATE, &CxSkinDropList::OnWmCreate)
    ON_MESSAGE(WM_DESTROY, &CxSkinDropList::OnWmDestroy)
    ON_MESSAGE(WM_MOUSEMOVE, &CxSkinDropList::OnWmMouseMove)
    ON_MESSAGE(WM_LBUTTONDOWN, &CxSkinDropList::OnWmLButtonDown)
    ON_MESSAGE(WM_LBUTTONUP, &CxSkinDropList::OnWmLButtonUp)
    ON_MESSAGE(WM_KILLFOCUS, &CxSkinDropList::OnWmKillFocus)
    ON_COMMAND(CxSkinDropList::kScrollUpId, &CxSkinDropList::OnScrollUp)
    ON_COMMAND(CxSkinDropList::kScrollDownId, &CxSkinDropList::OnScrollDown)
    ON_MESSAGE(WM_SHOWWINDOW, &CxSkinDropList::OnWmShowWindow)
    ON_MESSAGE(WM_CLOSE, &CxSkinDropList::OnWmClose)
    ON_MESSAGE(WM_MOUSEWHEEL, &CxSkinDropList::OnWmMouseWheel)
    ON_MESSAGE(WM_KEYDOWN, &CxSkinDropList::OnWmKeyDown)
END_MESSAGE_MAP()

namespace {

constexpr const char16_t* kScrollUpName = u"Button_Scroll_Up";
constexpr const char16_t* kScrollDownName = u"Button_Scroll_Down";
// The highlighted style's back colour before markup sets one.
constexpr ARGB kSelectedBackColour = 0xFF87CEFA;

POINT ClientPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// A part's layout box, before it is created.
void SetLayoutBox(CxSkinCtrl* part, const RECT& box)
{
    part->SetLeft(box.left);
    part->SetTop(box.top);
    part->SetWidth(box.right - box.left);
    part->SetHeight(box.bottom - box.top);
}

}  // namespace

CxSkinDropList::CxSkinDropList()
    : m_pUpButton(new CxSkinRepeatButton), m_pDownButton(new CxSkinRepeatButton), m_pScrollBar(new CxSkinSlider)
{
    for (DropListStyle& style : m_styles)
        style.fontName = DefaultFaceName();
    m_styles[kDropListSelected].backColour = kSelectedBackColour;
    SetMovable(FALSE);
}

CxSkinDropList::~CxSkinDropList()
{
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    Release();
}

void CxSkinDropList::Release()
{
    if (!m_bAlive)
        return;
    m_bAlive = FALSE;
    m_items.clear();
    m_pScrollBackground.reset();
    m_pScrollThumb.reset();
    for (DropListStyle& style : m_styles) {
        style.font.reset();
        style.picture.reset();
    }
    // Parts never created are still ours; created ones go with the tree.
    if (!m_bScrollBarCreated)
        delete m_pScrollBar;
    if (!m_bUpCreated)
        delete m_pUpButton;
    if (!m_bDownCreated)
        delete m_pDownButton;
    m_pScrollBar = nullptr;
    m_pUpButton = nullptr;
    m_pDownButton = nullptr;
}

BOOL CxSkinDropList::CreatePopup(CWnd* owner, int width, int height)
{
    LPCWSTR windowClass = AfxRegisterWndClass(0);
    if (windowClass == nullptr)
        return FALSE;
    return CreateEx(WS_EX_TOOLWINDOW, windowClass, u"", WS_POPUP, 0, 0, width, height,
                    owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr);
}

// ---- Rows ------------------------------------------------------------------------------------

int CxSkinDropList::SetCurSel(int index)
{
    if (index != -1 && (index < 0 || index >= GetCount()))
        return -1;
    m_nSelectedIndex = index;
    return index;
}

void CxSkinDropList::MakeFonts()
{
    for (DropListStyle& style : m_styles)
        if (style.font == nullptr)
            style.font = std::make_shared<Font>(style.fontName.c_str(), static_cast<REAL>(style.fontSize),
                                                style.fontStyle, UnitPoint);
}

int CxSkinDropList::AddItem(const std::u16string& text)
{
    MakeFonts();
    m_items.push_back(std::make_unique<CDropListItem>(text, m_styles));
    return GetCount() - 1;
}

int CxSkinDropList::RemoveItem(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    m_items.erase(m_items.begin() + index);
    if (m_nSelectedIndex == index)
        m_nSelectedIndex = -1;
    else if (m_nSelectedIndex > index)
        --m_nSelectedIndex;
    if (m_nHotIndex >= GetCount())
        m_nHotIndex = -1;
    return GetCount();
}

void CxSkinDropList::RemoveAll()
{
    m_items.clear();
    m_nScrollOffset = 0;
    m_nSelectedIndex = -1;
    m_nHotIndex = -1;
}

CDropListItem* CxSkinDropList::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// ---- Pictures ----------------------------------------------------------------------------------

void CxSkinDropList::SetBackgroundImage(const std::u16string& path)
{
    m_strBackgroundPath = path;
    delete m_pBackground;
    m_pBackground = LoadBitmapFromFile(path);
    if (m_pBackground == nullptr)
        throw new CxSkinControlsException(FormatString(u"DropList background: failed to load %s", path.c_str()));
}

void CxSkinDropList::LoadScrollPicture(std::unique_ptr<Bitmap>& slot, std::u16string& keptPath,
                                       const std::u16string& path, const char16_t* message)
{
    keptPath = path;
    slot.reset(LoadBitmapFromFile(path));
    if (slot == nullptr)
        throw new CxSkinControlsException(FormatString(message, path.c_str()));
}

void CxSkinDropList::SetScrollBackgroundImage(const std::u16string& path)
{
    if (m_pScrollBar != nullptr)
        m_pScrollBar->SetBarImage(path);
    LoadScrollPicture(m_pScrollBackground, m_strScrollBackgroundPath, path, u"Scroll background: failed to load %s");
}

void CxSkinDropList::SetScrollThumbImage(const std::u16string& path)
{
    if (m_pScrollBar != nullptr)
        m_pScrollBar->SetThumbImage(path);
    LoadScrollPicture(m_pScrollThumb, m_strScrollThumbPath, path, u"Scroll Block: failed to load %s");
}

void CxSkinDropList::SetScrollButtonImage(const std::u16string& path, BOOL top, int state)
{
    CxSkinRepeatButton* button = top ? m_pUpButton : m_pDownButton;
    if (button == nullptr)
        return;
    switch (state) {
    case 0:
        button->SetNormalSkin(path);
        break;
    case 1:
        button->SetOverSkin(path);
        break;
    case 2:
        button->SetDownSkin(path);
        break;
    case 3:
        button->SetDisableSkin(path);
        break;
    default:
        break;
    }
}

int CxSkinDropList::GetScrollBackgroundWidth() const
{
    return m_pScrollBackground != nullptr ? static_cast<int>(m_pScrollBackground->GetWidth()) : 0;
}

// ---- Layout ---------------------------------------------------------------------------------------

BOOL CxSkinDropList::IsScrollBarShown() const
{
    return m_pScrollBar != nullptr && m_bScrollBarCreated && m_pScrollBar->IsVisible() ? TRUE : FALSE;
}

void CxSkinDropList::ShowScrollParts(BOOL shown)
{
    if (m_pScrollBar != nullptr && m_bScrollBarCreated)
        m_pScrollBar->SetVisible(shown, FALSE);
    if (m_pUpButton != nullptr && m_bUpCreated)
        m_pUpButton->SetVisible(shown, FALSE);
    if (m_pDownButton != nullptr && m_bDownCreated)
        m_pDownButton->SetVisible(shown, FALSE);
}

void CxSkinDropList::LayOut()
{
    RECT client;
    CWnd::GetClientRect(&client);
    m_area = RECT{client.left + m_margins.left, client.top + m_margins.top, client.right - m_margins.right,
                  client.bottom - m_margins.bottom};
    m_nScrollOffset = 0;
    const int areaHeight = m_area.bottom - m_area.top;
    m_nOverflow = GetCount() * m_nItemHeight - areaHeight;
    if (m_nOverflow <= 0 || m_pScrollBar == nullptr) {
        // The buttons hide with the bar they belong to.
        ShowScrollParts(FALSE);
        m_nItemWidth = m_area.right - m_area.left;
        return;
    }
    const int up = m_pUpButton != nullptr ? m_pUpButton->GetNormalImageSize().cy : 0;
    const int down = m_pDownButton != nullptr ? m_pDownButton->GetNormalImageSize().cy : 0;
    const RECT bar{m_area.right - GetScrollBackgroundWidth(), m_area.top + up, m_area.right, m_area.bottom - down};
    m_area.right = bar.left;
    PlaceScrollBar(bar);
    // The highlighted row in view.
    if (m_nScrollOffset < (m_nHotIndex + 1) * m_nItemHeight - areaHeight)
        m_nScrollOffset = (m_nHotIndex + 1) * m_nItemHeight - areaHeight;
    SyncScrollBar(FALSE);
    m_pScrollBar->SetVisible(TRUE, FALSE);
    if (up > 0)
        PlaceScrollButton(m_pUpButton, RECT{bar.left, m_area.top, bar.right, bar.top}, m_bUpCreated, kScrollUpName,
                          kScrollUpId);
    if (down > 0)
        PlaceScrollButton(m_pDownButton, RECT{bar.left, bar.bottom, bar.right, m_area.bottom}, m_bDownCreated,
                          kScrollDownName, kScrollDownId);
    m_nItemWidth = m_area.right - m_area.left;
}

void CxSkinDropList::PlaceScrollBar(const RECT& bar)
{
    CxSkinSlider* slider = m_pScrollBar;
    try {
        if (!m_bScrollBarCreated) {
            slider->SetOrientation(kSliderVertical);
            slider->ShowValueTip(FALSE);
            SetLayoutBox(slider, bar);
            slider->SetParent(this);
            // Created (in the tree) before its layout can throw.
            m_bScrollBarCreated = TRUE;
            slider->SetListener(this);
            slider->Create();
        } else {
            RECT current;
            slider->GetRect(&current);
            slider->SetRect(&bar, FALSE);
            // A bar of another size lays its thumb's travel out again.
            if (current.right - current.left != bar.right - bar.left ||
                current.bottom - current.top != bar.bottom - bar.top)
                slider->SetMap();
        }
    } catch (CxSkinControlsException* e) {
        // A bar without its pictures still scrolls with keys, wheel and buttons.
        delete e;
    }
    slider->SetListener(this);
    slider->SetRange(0, m_nOverflow);
}

void CxSkinDropList::PlaceScrollButton(CxSkinRepeatButton* button, const RECT& rect, BOOL& created,
                                       const char16_t* name, UINT id)
{
    if (created) {
        button->SetRect(&rect, FALSE);
        button->SetVisible(TRUE, FALSE);
        return;
    }
    button->SetName(name);
    button->SetId(static_cast<int>(id));
    SetLayoutBox(button, rect);
    button->SetParent(this);
    created = TRUE;
    button->Create();
    button->SetListener(this);
}

void CxSkinDropList::SyncScrollBar(BOOL redraw)
{
    if (m_pScrollBar != nullptr && m_bScrollBarCreated)
        m_pScrollBar->SetPos(static_cast<float>(m_pScrollBar->GetMaximum() - m_nScrollOffset), redraw);
}

// ---- Showing and hiding ---------------------------------------------------------------------------

LRESULT CxSkinDropList::OnWmCreate(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    AttachWindow();
    return result;
}

LRESULT CxSkinDropList::OnWmDestroy(WPARAM wParam, LPARAM lParam)
{
    Release();
    // The tree, with the parts that were created, goes with the window.
    return CxSkinDialog::OnWmDestroy(wParam, lParam);
}

LRESULT CxSkinDropList::OnWmShowWindow(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CxSkinDialog::OnWmShowWindow(wParam, lParam);
    if (wParam != 0) {
        m_bOpen = TRUE;
        CWnd::SetFocus();
        m_nClickedIndex = kNoChoice;
        m_nHotIndex = m_nSelectedIndex;
        LayOut();
        CLayerWnd::Redraw(TRUE);
    } else {
        ReportClosing();
    }
    return result;
}

void CxSkinDropList::ReportClosing()
{
    // Each opening reports once.
    if (!m_bOpen)
        return;
    m_bOpen = FALSE;
    if (m_nClickedIndex >= 0)
        m_nSelectedIndex = m_nClickedIndex;
    if (m_pListener != nullptr)
        m_pListener->OnSelectionChanged(u"", m_nClickedIndex);
}

void CxSkinDropList::Close()
{
    if (m_hWnd != nullptr && IsWindowVisible())
        CWnd::ShowWindow(SW_HIDE);
}

BOOL CxSkinDropList::PreTranslateMessage(MSG* msg)
{
    // The list's keys go straight to its own key handling: the skin
    // dialog's pretranslation, its own and its owner's (which sees the
    // messages of the windows it owns), would keep Return.
    if (msg != nullptr && msg->hwnd == m_hWnd && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        ::TranslateMessage(msg);
        ::DispatchMessageW(msg);
        return TRUE;
    }
    return CxSkinDialog::PreTranslateMessage(msg);
}

// ---- Input -------------------------------------------------------------------------------------------

LRESULT CxSkinDropList::OnWmLButtonDown(WPARAM wParam, LPARAM lParam)
{
    m_bLeftButtonDown = TRUE;
    CLayerDialog::OnLButtonDown(static_cast<UINT>(wParam), ClientPoint(lParam));
    CWnd::SetCapture();
    return Default();
}

LRESULT CxSkinDropList::OnWmMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = ClientPoint(lParam);
    if (::PtInRect(&m_area, pt)) {
        const int previous = m_nHotIndex;
        for (int i = 0; i < GetCount(); ++i) {
            if (m_items[static_cast<size_t>(i)]->TrackHover(pt)) {
                m_nHotIndex = i;
                RedrawItem(i);
            }
        }
        if (m_nHotIndex != previous && previous >= 0)
            RedrawItem(previous);
    }
    return CxSkinDialog::OnWmMouseMove(wParam, lParam);
}

LRESULT CxSkinDropList::OnWmLButtonUp(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = ClientPoint(lParam);
    if (::PtInRect(&m_area, pt)) {
        for (int i = 0; i < GetCount(); ++i) {
            if (m_items[static_cast<size_t>(i)]->HitTest(pt)) {
                m_nClickedIndex = i;
                break;
            }
        }
        Close();
    }
    return CxSkinDialog::OnWmLButtonUp(wParam, lParam);
}

LRESULT CxSkinDropList::OnWmKillFocus(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    Close();
    return result;
}

LRESULT CxSkinDropList::OnWmKeyDown(WPARAM wParam, LPARAM lParam)
{
    const int areaHeight = m_area.bottom - m_area.top;
    switch (wParam) {
    case VK_UP:
        if (m_nHotIndex > 0) {
            --m_nHotIndex;
            if (m_nScrollOffset > m_nHotIndex * m_nItemHeight) {
                m_nScrollOffset = m_nHotIndex * m_nItemHeight;
                SyncScrollBar(TRUE);
            }
            RedrawArea();
        }
        break;
    case VK_DOWN:
        if (m_nHotIndex < GetCount() - 1) {
            ++m_nHotIndex;
            if (m_nScrollOffset < (m_nHotIndex + 1) * m_nItemHeight - areaHeight) {
                m_nScrollOffset = (m_nHotIndex + 1) * m_nItemHeight - areaHeight;
                SyncScrollBar(TRUE);
            }
            RedrawArea();
        }
        break;
    case VK_RETURN:
        // The highlighted row is chosen as a click chooses it.
        if (m_nHotIndex >= 0)
            m_nClickedIndex = m_nHotIndex;
        Close();
        break;
    default:
        m_nHotIndex = -1;
        m_nClickedIndex = kCancelled;
        Close();
        break;
    }
    return CxSkinDialog::OnWmKeyDown(wParam, lParam);
}

LRESULT CxSkinDropList::OnWmMouseWheel(WPARAM wParam, LPARAM lParam)
{
    if (IsScrollBarShown()) {
        const int maximum = m_pScrollBar->GetMaximum();
        const int offset = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? std::min(m_nScrollOffset + m_nItemHeight, maximum)
                                                              : std::max(m_nScrollOffset - m_nItemHeight, 0);
        if (offset != m_nScrollOffset) {
            m_nScrollOffset = offset;
            SyncScrollBar(FALSE);
            CLayerWnd::Redraw(TRUE);
        }
    }
    return CxSkinDialog::OnWmMouseWheel(wParam, lParam);
}

void CxSkinDropList::OnSliderChanged(const std::u16string&, float value, BOOL)
{
    if (!IsWindowVisible() || m_pScrollBar == nullptr)
        return;
    const int offset = static_cast<int>(static_cast<float>(m_pScrollBar->GetMaximum()) - value);
    if (offset == m_nScrollOffset)
        return;
    m_nScrollOffset = offset;
    RedrawArea();
}

BOOL CxSkinDropList::OnClick(const std::u16string& name)
{
    if (name == kScrollUpName)
        ScrollBy(-1);
    else if (name == kScrollDownName)
        ScrollBy(1);
    else
        return FALSE;
    return TRUE;
}

void CxSkinDropList::ScrollBy(int rows)
{
    const int offset = std::clamp(m_nScrollOffset + rows * m_nItemHeight, 0, std::max(0, m_nOverflow));
    if (offset != m_nScrollOffset) {
        m_nScrollOffset = offset;
        RedrawArea();
    }
    CWnd::SetFocus();
    SyncScrollBar(TRUE);
}

void CxSkinDropList::RedrawArea() { RedrawRect(&m_area, TRUE); }

void CxSkinDropList::RedrawItem(int index)
{
    if (const CDropListItem* item = GetItem(index)) {
        const RECT rect = item->GetRect();
        RedrawRect(&rect, FALSE);
    }
}
