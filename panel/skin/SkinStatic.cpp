#include "skin/SkinStatic.h"

#include "markup/ValueParsers.h"
#include "skin/ControlCaption.h"
#include "skin/FormatString.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDraw.h"

#include <algorithm>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CxSkinStatic, CxSkinCtrl)

CxSkinStatic::~CxSkinStatic() { LeaveTree(); }

// ---- Skin object ------------------------------------------------------------------------

SIZE CxSkinStatic::MeasureCappedText() const
{
    const SIZE text = MeasureText();
    return SIZE{std::min<LONG>(text.cx, kMaxTextWidth), std::min<LONG>(text.cy, kMaxTextHeight)};
}

BOOL CxSkinStatic::Create()
{
    RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    if (!Create(&rect, m_pParentElement, m_nControlId))
        return FALSE;
    if (m_nFormatFlags == StringFormatFlagsNoWrap && !m_strText.empty())
        m_measured = MeasureCappedText();
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0) {
        SIZE fill{0, 0};
        if (m_pImage != nullptr) {
            fill = SIZE{static_cast<LONG>(m_pImage->GetWidth()), static_cast<LONG>(m_pImage->GetHeight())};
        } else if (!m_strText.empty()) {
            if (m_measured.cx == 0 || m_measured.cy == 0)
                m_measured = MeasureCappedText();
            fill = m_measured;
            // Re-fitted (AutoSize) when the text is translated.
            m_bSizedFromText = TRUE;
        }
        if (m_nWidth == 0)
            m_nWidth = fill.cx;
        if (m_nHeight == 0)
            m_nHeight = fill.cy;
        rect.right = rect.left + m_nWidth;
        rect.bottom = rect.top + m_nHeight;
        SetRect(&rect, FALSE);
    }
    PostCreate();
    return TRUE;
}

// ---- Settings ------------------------------------------------------------------------------

BOOL CxSkinStatic::SetSkin(const std::u16string& path)
{
    m_pImage.reset();
    m_pImage.reset(LoadBitmapFromFile(path));
    if (m_pImage == nullptr)
        throw new CxSkinControlsException(FormatString(u"SetSkin: failed to load content image (%s)!", path.c_str()));
    return TRUE;
}

BOOL CxSkinStatic::SetTextFormatFlags(int flags)
{
    m_nFormatFlags = flags;
    return TRUE;
}

void CxSkinStatic::SetText(const std::u16string& text)
{
    if (text != m_strText)
        m_strText = text;
}

void CxSkinStatic::SetBorderLine(const std::u16string& spec)
{
    const std::vector<std::u16string> parts = SplitString(spec, u",");
    if (parts.size() != 4)
        return;
    m_strBorderSpec = spec;
    for (size_t i = 0; i < 4; ++i)
        m_borderFlags[i] = static_cast<int>(ReadDecimal(parts[i].c_str()));
}

// ---- Copies ------------------------------------------------------------------------------------

void CxSkinStatic::CopyOwnSettingsTo(CxSkinStatic* target) const
{
    target->SetTextFormatFlags(m_nFormatFlags);
    target->SetBorderLineColor(m_borderColour);
    target->SetBorderLine(m_strBorderSpec);
}

CxSkinCtrl* CxSkinStatic::Clone()
{
    auto* clone = new CxSkinStatic;
    CopySettingsTo(clone);
    CopyOwnSettingsTo(clone);
    return clone;
}

void CxSkinStatic::CopyTo(CxSkinCtrl* target)
{
    if (target == nullptr)
        return;
    CxSkinCtrl::CopyTo(target);
    if (target->IsKindOf(RUNTIME_CLASS(CxSkinStatic)))
        CopyOwnSettingsTo(static_cast<CxSkinStatic*>(target));
}

BOOL CxSkinStatic::CopyBufferTo(HDC dc)
{
    CDC* buffer = GetBackdrop().GetDC();
    if (buffer == nullptr || dc == nullptr)
        return FALSE;
    RECT client;
    GetClientRect(&client);
    return ::BitBlt(dc, 0, 0, client.right, client.bottom, buffer->GetSafeHdc(), 0, 0, SRCCOPY);
}

// ---- Paint and hits ------------------------------------------------------------------------------

void CxSkinStatic::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    Graphics graphics(dc->GetSafeHdc());
    ApplyTransform(&graphics);
    RECT client;
    GetClientRect(&client);
    const int width = client.right, height = client.bottom;
    const BOOL enabled = IsEnabled(TRUE);
    if (m_pImage != nullptr) {
        if (GetClipPath() != nullptr)
            DrawImageSupersampled(&graphics, m_pImage.get(), &client, GetStretchMode(), GetTransparency(), !enabled,
                                  GetClipPath());
        else
            DrawImageStretched(&graphics, m_pImage.get(), &client, GetStretchMode(), GetTransparency(), !enabled);
    } else if (HasBackground()) {
        const SolidBrush fill{Color(GetBackground())};
        graphics.FillRectangle(&fill, 0, 0, width, height);
    }
    if (m_borderFlags[0] != 0 || m_borderFlags[1] != 0 || m_borderFlags[2] != 0 || m_borderFlags[3] != 0) {
        const Pen pen(Color(m_borderColour), 1.0f);
        // Lines along the outside of the top and right edges, the inside
        // of the left column, and below the bottom row.
        const REAL w = static_cast<REAL>(width), h = static_cast<REAL>(height);
        if (m_borderFlags[0] != 0)
            graphics.DrawLine(&pen, 0.0f, h, 0.0f, -1.0f);
        if (m_borderFlags[1] != 0)
            graphics.DrawLine(&pen, 0.0f, -1.0f, w, -1.0f);
        if (m_borderFlags[2] != 0)
            graphics.DrawLine(&pen, w, -1.0f, w, h);
        if (m_borderFlags[3] != 0)
            graphics.DrawLine(&pen, w, h, 0.0f, h);
    }
    if (!m_strText.empty()) {
        const ARGB colour = enabled ? GetForeground() : GetDisabledForeground();
        SIZE layout{width, height};
        const BOOL larger = m_measured.cx > width || m_measured.cy > height;
        if (larger)
            layout = SIZE{std::max<LONG>(width, m_measured.cx), std::max<LONG>(height, m_measured.cy)};
        const BOOL laidOut = larger && m_nFormatFlags == StringFormatFlagsNoWrap && layout.cx > 0 && layout.cy > 0;
        DrawControlCaption(&graphics, *this, m_strText, client, colour, m_nFormatFlags, laidOut ? &layout : nullptr);
    }
    ResetTransform(&graphics);
}

BOOL CxSkinStatic::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}

BOOL CxSkinStatic::HitTest(POINT pt, BOOL childTest)
{
    if (IsFrozen() || childTest)
        return FALSE;
    return CLayerWnd::HitTest(pt, childTest);
}
