/*
 * Draws one picture element and answers where it lies. setSkinImages fills the picture slots and
 * takes the size from the normal picture; PlaceAt turns that size and a centre into m_rect, which
 * GetRect and HitTest read. Moves and queries of the centre and rectangle hold the owner's
 * optional lock, which does not cover the pictures, the state or the tooltip text.
 */
#include "skin/BaseObj.h"

#include "skin/CriticalSection.h"
#include "skin/FormatString.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDialog.h"
#include "skin/SkinDraw.h"
#include "skin/SkinToolTip.h"

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CBaseObj, CLayerWnd)

namespace {

// A picture slot that setSkinImages leaves as it is.
constexpr char16_t kNoPicture[] = u"Null";

}  // namespace

class CBaseObj::Guard {
public:
    explicit Guard(CRITICAL_SECTION* lock) : m_pLock(lock)
    {
        if (m_pLock != nullptr)
            CriticalSectionEnter(m_pLock);
    }
    ~Guard()
    {
        if (m_pLock != nullptr)
            CriticalSectionLeave(m_pLock);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    // A copy of its own, so the section entered is also the one left, even if SetLock changes the
    // element's pointer in between.
    CRITICAL_SECTION* m_pLock;
};

CBaseObj::CBaseObj() = default;

CBaseObj::~CBaseObj()
{
    // Leaves the tree first, while the pictures still exist. The lock belongs to the owner and is
    // not deleted here.
    LeaveTree();
    for (Bitmap* picture : m_pStates)
        delete picture;
    delete m_pOverlay;
}

void CBaseObj::setSkinImages(const std::u16string& normal, const std::u16string& image1, const std::u16string& image2,
                             const std::u16string& image3, const std::u16string& overlay, POINT overlayOffset)
{
    m_overlayOffset = overlayOffset;
    const std::u16string* paths[kStateCount + 1] = {&normal, &image1, &image2, &image3, &overlay};
    for (int i = 0; i <= kStateCount; ++i) {
        const std::u16string& path = *paths[i];
        if (path == kNoPicture)
            continue;
        Bitmap* picture = LoadBitmapFromFile(path);
        if (picture == nullptr) {
            if (i == 0)
                throw new CxSkinControlsException(
                    FormatString(u"CBaseObj::setSkinImages: failed to load normal image (%s)!", path.c_str()));
            throw new CxSkinControlsException(
                FormatString(u"CBaseObj::setSkinImages: failed to load image(%d) (%s)!", i, path.c_str()));
        }
        // Reached only after a successful load, so a picture that fails leaves the slot's old
        // picture and path in place.
        Bitmap*& slot = i < kStateCount ? m_pStates[i] : m_pOverlay;
        delete slot;
        slot = picture;
        (i < kStateCount ? m_paths[i] : m_overlayPath) = path;
        if (i == 0) {
            Guard guard(m_pLock);
            m_size = SIZE{static_cast<LONG>(picture->GetWidth()), static_cast<LONG>(picture->GetHeight())};
            // Calls PlaceAt because CenterAt returns early for an unchanged centre and would keep
            // the old size's rectangle. The first load also fixes the centre: a 40x40 picture
            // gives (20,20), and a later 60x60 one stays there, spanning -10 to 50 on both axes.
            PlaceAt(m_bHasCentre ? m_centre : POINT{m_size.cx / 2, m_size.cy / 2});
        }
    }
}

void CBaseObj::CenterAt(POINT pt)
{
    Guard guard(m_pLock);
    if (m_bHasCentre && pt.x == m_centre.x && pt.y == m_centre.y)
        return;
    PlaceAt(pt);
}

// Takes no lock itself; setSkinImages and CenterAt call it with the guard held.
void CBaseObj::PlaceAt(POINT centre)
{
    m_centre = centre;
    m_bHasCentre = TRUE;
    // Right and bottom are built from left and top, so an odd size keeps its full extent: width 25
    // at centre 100 spans 88 to 113.
    const LONG left = centre.x - m_size.cx / 2, top = centre.y - m_size.cy / 2;
    m_rect = RECT{left, top, left + m_size.cx, top + m_size.cy};
}

POINT CBaseObj::GetCenter() const
{
    Guard guard(m_pLock);
    return m_centre;
}

void CBaseObj::SetToolTip(const std::u16string& text)
{
    m_strToolTip = text;
    RegisterToolTip();
}

void CBaseObj::RegisterToolTip()
{
    // Reached from both SetToolTip and OnAttachedToTree, so the text may be set before or after
    // the element joins a tree.
    if (m_strToolTip.empty() || !IsAttached())
        return;
    CxSkinToolTip* tip = CxSkinDialog::ToolTipOf(this);
    if (tip == nullptr)
        return;
    if (tip->HasTool(this, 0))
        tip->UpdateToolText(m_strToolTip.c_str(), this);
    else
        tip->AddTool(this, m_strToolTip.c_str(), nullptr, 0);
}

void CBaseObj::OnAttachedToTree() { RegisterToolTip(); }

void CBaseObj::Paint(Graphics* graphics, const RECT& at)
{
    if (graphics == nullptr)
        return;
    const BOOL disabled = m_nState == kStateDisabled;
    // A state out of range or without a picture falls back to the normal one; the disabled flag is
    // still passed on with it.
    Bitmap* picture = m_nState >= 0 && m_nState < kStateCount && m_pStates[m_nState] != nullptr ? m_pStates[m_nState]
                                                                                                : m_pStates[0];
    DrawImageStretched(graphics, picture, &at, kStretchFill, 0, disabled);
    if (m_pOverlay == nullptr)
        return;
    const int w = static_cast<int>(m_pOverlay->GetWidth()), h = static_cast<int>(m_pOverlay->GetHeight());
    // The overlay keeps its own pixel size. With at from 0 to 100 and a width of 30, a negative
    // offset gives x = 35, an offset of 4 gives x = 4.
    const int x = m_overlayOffset.x < 0 ? (at.left + at.right - w) / 2 : at.left + m_overlayOffset.x;
    const int y = m_overlayOffset.y < 0 ? (at.top + at.bottom - h) / 2 : at.top + m_overlayOffset.y;
    const RECT overlay{x, y, x + w, y + h};
    if (disabled)
        DrawImageGrey(graphics, m_pOverlay, &overlay, 1.0f);
    else
        DrawImageStretched(graphics, m_pOverlay, &overlay, kStretchFill, 0, FALSE);
}

void CBaseObj::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    const RECT own{0, 0, m_size.cx, m_size.cy};
    Paint(&g, own);
}

void CBaseObj::GetRect(RECT* out) const
{
    if (out == nullptr)
        return;
    Guard guard(m_pLock);
    *out = m_rect;
}

BOOL CBaseObj::HitTest(POINT pt, BOOL)
{
    if (!m_bActive || m_nState == kStateDisabled)
        return FALSE;
    Guard guard(m_pLock);
    // PtInRect leaves out the right and bottom edges, so adjoining icons do not both claim a
    // shared edge.
    return ::PtInRect(&m_rect, pt);
}
