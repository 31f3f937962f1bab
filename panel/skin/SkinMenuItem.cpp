// The menu item's record: looks, pictures, submenu, geometry and hit tests.
// Its measure and paint are in SkinMenuItemPaint.cpp.
#include "skin/SkinMenuItem.h"

#include "skin/DefaultFaceName.h"
#include "skin/FormatString.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDraw.h"
#include "skin/SkinMenu.h"

using namespace Gdiplus;

// Both looks get a face name here because FontOf builds its font from fontName; the other look
// fields have defaults in the struct.
CxSkinMenuItem::CxSkinMenuItem()
{
    for (Look& look : m_looks)
        look.fontName = DefaultFaceName();
}

// The item owns its submenu. The member is cleared before the window goes, so anything that asks
// GetSubMenu while DestroyWindow runs gets null and not a menu half torn down.
CxSkinMenuItem::~CxSkinMenuItem()
{
    if (CxSkinMenu* sub = m_pSubMenu) {
        m_pSubMenu = nullptr;
        if (sub->GetSafeHwnd() != nullptr)
            sub->DestroyWindow();
        delete sub;
    }
}

// ---- Looks and pictures --------------------------------------------------------------

CxSkinMenuItem::Look* CxSkinMenuItem::LookOf(int state)
{
    // Guards the index into the two-entry m_looks. The setters test for null, so a state such as 2
    // or -1 changes nothing.
    return state == kNormalState || state == kOverState ? &m_looks[state] : nullptr;
}

void CxSkinMenuItem::SetBackgroundColor(int state, ARGB colour)
{
    if (Look* look = LookOf(state))
        look->backgroundColour = colour;
}

void CxSkinMenuItem::SetTextColor(int state, ARGB colour)
{
    if (Look* look = LookOf(state))
        look->textColour = colour;
}

// A font setting makes the look's font again at its next use.
void CxSkinMenuItem::SetFontName(int state, const std::u16string& name)
{
    if (Look* look = LookOf(state)) {
        look->fontName = name;
        look->font.reset();
    }
}

void CxSkinMenuItem::SetFontBold(int state, BOOL bold)
{
    if (Look* look = LookOf(state)) {
        look->bold = bold;
        look->font.reset();
    }
}

void CxSkinMenuItem::SetFontHeight(int state, int height)
{
    if (Look* look = LookOf(state)) {
        look->fontHeight = height;
        look->font.reset();
    }
}

// The look keeps ownership of the font. The pointer is good until a font setter resets it or a
// call with remake replaces it, so callers use it at once and don't store it.
const Font* CxSkinMenuItem::FontOf(Look& look, bool remake)
{
    if (look.font == nullptr || remake)
        look.font = std::make_unique<Font>(look.fontName.c_str(), static_cast<REAL>(look.fontHeight),
                                           look.bold ? FontStyleBold : FontStyleRegular, UnitPoint);
    return look.font.get();
}

namespace {

constexpr const char16_t* kStatePictureFailed = u"SetItemContentImage: failed to load %s";

}  // namespace

void CxSkinMenuItem::SetItemContentImage(int state, std::u16string path)
{
    if (Look* look = LookOf(state))
        LoadImage(look->content, path, kStatePictureFailed);
}

void CxSkinMenuItem::SetItemBackgroundImage(int state, std::u16string path)
{
    if (Look* look = LookOf(state))
        LoadImage(look->background, path, kStatePictureFailed);
}

void CxSkinMenuItem::LoadImage(std::unique_ptr<Bitmap>& picture, const std::u16string& path, const char16_t* message)
{
    if (path.empty())
        return;
    // The old picture is gone even when the load fails: the slot then holds null, which the paint
    // code treats as no picture.
    picture.reset(LoadBitmapFromFile(path));
    // Thrown as a pointer, so a handler must catch CxSkinControlsException by pointer.
    if (picture == nullptr)
        throw new CxSkinControlsException(FormatString(message, path.c_str()));
}

Bitmap* CxSkinMenuItem::GetContentImage(int state) const
{
    return state == kNormalState || state == kOverState ? m_looks[state].content.get() : nullptr;
}

// ---- Submenu -----------------------------------------------------------------------------

void CxSkinMenuItem::SetSubMenu(CxSkinMenu* subMenu)
{
    // Without an owner there is no handler to report to.
    CxSkinMenu* owner = CxSkinMenu::FromSkinObject(m_pOwner);
    // Passing the current submenu again must stop here, or the code below would delete it and then
    // store the dead pointer. The owner itself is refused because a menu would otherwise own
    // itself through its item. Null passes when a submenu is set, and removes it.
    if (owner == nullptr || subMenu == owner || subMenu == m_pSubMenu)
        return;
    if (CxSkinMenu* old = m_pSubMenu) {
        if (old->GetSafeHwnd() != nullptr)
            old->DestroyWindow();
        delete old;
    }
    m_pSubMenu = subMenu;
    if (subMenu != nullptr)
        subMenu->SetOwnerMenu(owner);
}

// ---- Geometry and hits -----------------------------------------------------------------------

void CxSkinMenuItem::SetBounds(POINT position, SIZE size)
{
    m_position = position;
    m_size = size;
}

int CxSkinMenuItem::GetHeight()
{
    // A separator ignores SetHeight; its height follows the picture.
    if (m_nFlags & kSeparatorItem)
        return m_pSeparator != nullptr ? static_cast<int>(m_pSeparator->GetHeight()) : 0;
    return m_nHeight;
}

void CxSkinMenuItem::GetRect(RECT* out)
{
    if (out != nullptr)
        *out = RECT{m_position.x, m_position.y, m_position.x + m_size.cx, m_position.y + m_size.cy};
}

std::u16string CxSkinMenuItem::GetToolTipText()
{
    return (m_nFlags & kSeparatorItem) ? std::u16string() : m_strText;
}

// The whole flag value is compared, not one bit: 0x800 alone gives 0, while a checked separator
// (0x808) still returns its id.
int CxSkinMenuItem::GetId() { return m_nFlags == kSeparatorItem ? 0 : m_nId; }

BOOL CxSkinMenuItem::IsClickable(POINT pt)
{
    if ((m_nFlags & (kSeparatorItem | kGreyedItem | kDisabledItem)) != 0 || GetHeight() <= 0)
        return FALSE;
    RECT bounds;
    GetRect(&bounds);
    // PtInRect leaves out the right and bottom edges. With items 24 high stacked from y 0, y 23
    // hits the first and y 24 the second, so neighbours never both match.
    return ::PtInRect(&bounds, pt);
}

BOOL CxSkinMenuItem::TrackHover(POINT pt)
{
    // ShownContent and DrawLight read this mark too, and the next Draw of a non-separator
    // overwrites it with its highlighted argument.
    m_bHover = IsClickable(pt);
    return m_bHover;
}
