// The slider's paint (bar, fill and thumb, greyed when disabled) and its
// value tip.
#include "skin/FormatString.h"
#include "skin/IntelliTip.h"
#include "skin/SkinDraw.h"
#include "skin/SkinSlider.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Gdiplus;

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The tip sits this far above a horizontal thumb, or left of a vertical one.
constexpr int kTipGap = 2;

// The alpha scale of a greyed picture.
constexpr float kGreyAlpha = 0.5f;

void DrawPicture(Graphics& graphics, Bitmap* picture, const Rect& dst, const Rect& src)
{
    if (picture == nullptr || dst.IsEmptyArea() || src.IsEmptyArea())
        return;
    graphics.DrawImage(picture, dst, src.X, src.Y, src.Width, src.Height, UnitPixel);
}

Rect Whole(const Bitmap* picture)
{
    return Rect(0, 0, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()));
}

Rect FromRect(const RECT& r) { return Rect(r.left, r.top, Width(r), Height(r)); }

}  // namespace

Bitmap* CxSkinSlider::ThumbPicture(BOOL disabled) const
{
    const int state = disabled ? kThumbDisabled : m_nThumbState;
    Bitmap* picture = state >= 0 && state < kThumbStates ? m_thumbImages[static_cast<size_t>(state)].get() : nullptr;
    if (picture == nullptr || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        picture = m_thumbImages[kThumbNormal].get();
    return picture;
}

void CxSkinSlider::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr || m_barImage == nullptr)
        return;
    Graphics graphics(dc->GetSafeHdc());
    ApplyTransform(&graphics);
    const BOOL disabled = !CLayerWnd::IsEnabled(TRUE);
    // Disabled without a disabled bar: bar and thumb greyed at half alpha.
    const bool grey = disabled && m_barDisableImage == nullptr;
    const auto drawWhole = [&](Bitmap* picture, const RECT& dst) {
        if (grey)
            DrawImageGrey(&graphics, picture, &dst, kGreyAlpha);
        else
            DrawPicture(graphics, picture, FromRect(dst), Whole(picture));
    };
    drawWhole(disabled && !grey ? m_barDisableImage.get() : m_barImage.get(), m_barRect);

    // The fill reveals its picture from the left, or from the bottom.
    Bitmap* fill = m_fillImage.get();
    if (!disabled && m_bDrawFill && fill != nullptr && m_nMaximum > m_nMinimum) {
        // A value outside a range narrowed after it was set fills all or none.
        const float ratio = std::clamp((m_value - static_cast<float>(m_nMinimum)) /
                                           static_cast<float>(RangeSpan()),
                                       0.0f, 1.0f);
        const int pw = static_cast<int>(fill->GetWidth()), ph = static_cast<int>(fill->GetHeight());
        if (IsVertical()) {
            const int fh = static_cast<int>(static_cast<float>(Height(m_barRect) - 2) * ratio);
            const int rows = static_cast<int>(static_cast<float>(ph) * ratio);
            if (fh > 1)
                DrawPicture(graphics, fill,
                            Rect(m_barRect.left + (Width(m_barRect) - pw) / 2 + 1, m_barRect.bottom - fh - 1, pw, fh),
                            Rect(0, std::max(0, ph - rows - 1), pw, rows));
        } else {
            const int fw = static_cast<int>(static_cast<float>(Width(m_barRect) - 2) * ratio);
            const int columns = static_cast<int>(static_cast<float>(pw) * ratio);
            if (fw > 1)
                DrawPicture(graphics, fill,
                            Rect(m_barRect.left + 1, m_barRect.top + (Height(m_barRect) - ph) / 2 + 1, fw, ph),
                            Rect(0, 0, columns, ph));
        }
    }

    if (m_bDrawThumb) {
        if (Bitmap* thumb = ThumbPicture(disabled))
            drawWhole(thumb, m_thumbRect);
    }
    ResetTransform(&graphics);
}

BOOL CxSkinSlider::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}

// ---- Value tip ------------------------------------------------------------------------------

std::u16string CxSkinSlider::ValueText() const
{
    // Rounded half away from zero.
    const int rounded = static_cast<int>(m_value > 0 ? std::trunc(m_value + 0.5f) : std::trunc(m_value - 0.5f));
    if (m_nDivisor > 1)
        return FormatString(m_strDivisorFormat.c_str(), static_cast<double>(rounded) / m_nDivisor);
    return FormatString(u"%d", rounded);
}

void CxSkinSlider::ShowTip()
{
    if (!m_bShowTip)
        return;
    if (m_pTip == nullptr) {
        auto tip = std::make_unique<CIntelliTip>();
        if (!tip->Create(GetOwnerDialog()))
            return;
        m_pTip = tip.release();
    }
    m_pTip->SetText(ValueText());
    const SIZE size = m_pTip->GetSize();
    POINT at{(m_thumbRect.left + m_thumbRect.right) / 2, (m_thumbRect.top + m_thumbRect.bottom) / 2};
    if (IsVertical())
        at = POINT{m_thumbRect.left - kTipGap, at.y - size.cy / 2};
    else
        at = POINT{at.x + size.cx / 2, m_thumbRect.top - size.cy - kTipGap};
    ElementToScreen(&at);
    m_pTip->SetAnchor(at);
    m_pTip->Show();
}

void CxSkinSlider::HideTip()
{
    if (m_bShowTip)
        DestroyTip();
}

void CxSkinSlider::DestroyTip()
{
    if (m_pTip == nullptr)
        return;
    CIntelliTip* tip = m_pTip;
    m_pTip = nullptr;
    tip->DestroyWindow();
    delete tip;
}
