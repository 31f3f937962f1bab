// The slider: pictures and range, layout and positioning, the mouse and
// the keys, paging and its repeat. Paint and the value tip are in
// SkinSliderPaint.cpp.
#include "skin/SkinSlider.h"

#include "markup/ValueParsers.h"
#include "skin/FormatString.h"
#include "skin/Handler.h"
#include "skin/IntelliTip.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDraw.h"
#include "win32/winuser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CxSkinSlider, CxSkinCtrl)

namespace {

// A press this far beyond an end of the bar still grabs the thumb; one
// this far around the bar (off the thumb) still pages.
constexpr int kGrabSlack = 5;
constexpr int kPageSlack = 2;
// The thumb of a slider without a thumb picture.
constexpr int kDefaultThumbSide = 5;
// Without ticks or a small change a step is a hundredth of the range.
constexpr int kStepsPerRange = 100;
// A snapped drag value must lie this close to a tick.
constexpr double kTickTolerance = 0.01;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The keyboard delay setting (0..3).
UINT KeyboardDelay()
{
    // Stays 0 when the call fails, which gives the shortest first wait, 250 ms.
    int delay = 0;
    ::SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    return static_cast<UINT>(delay);
}

}  // namespace

CxSkinSlider::CxSkinSlider() : m_pageTimer(this) {}

CxSkinSlider::~CxSkinSlider()
{
    LeaveTree();
    StopRepeat();
    DestroyTip();
}

// ---- Skin object ---------------------------------------------------------------------

BOOL CxSkinSlider::Create()
{
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    if (!Create(&rect, m_pParentElement, m_nControlId))
        return FALSE;
    // Replaces a listener given to SetListener before, so an owner that uses this Create sets its
    // own afterwards.
    m_pListener = FindHandler();
    // Scales on each call, so the divisor must be set before Create, and Create called once. With
    // a divisor of 100, a range of 0 to 5 and a value of 2.5 become 0 to 500 and 250.
    if (m_nDivisor > 1) {
        // Markup's range in display units; a range the divisor would carry
        // past the int range ends at its edge.
        m_nMinimum = SaturateToLong(static_cast<long long>(m_nMinimum) * m_nDivisor);
        m_nMaximum = SaturateToLong(static_cast<long long>(m_nMaximum) * m_nDivisor);
        m_value *= static_cast<float>(m_nDivisor);
    }
    // SetMap comes first: it measures the thumb and travel that Position needs, and clears
    // m_bValueSet, without which Position would be handed its own stored value and return before
    // placing the thumb.
    SetMap();
    PostCreate();
    Position(m_value, FALSE);
    return TRUE;
}

// ---- IxSkinSlider ------------------------------------------------------------------------

void CxSkinSlider::SetType(int type)
{
    // Another type is stored but leaves both flags as they are. SetMap reads the type too, to let
    // a progress bar do without a thumb picture, so it has to be set before Create.
    m_nType = type;
    if (type == kSliderTypeProgress) {
        m_bDrawThumb = FALSE;
        m_bInteractive = FALSE;
    } else if (type == kSliderTypeSlider) {
        m_bDrawThumb = TRUE;
        m_bInteractive = TRUE;
    }
}

void CxSkinSlider::LoadPicture(std::unique_ptr<Gdiplus::Bitmap>& slot, const std::u16string& path)
{
    if (path.empty())
        return;
    slot.reset();
    slot.reset(LoadBitmapFromFile(path));
    // Only a null result fails here; a bitmap with a bad status is kept, and SetMap turns it down
    // for the bar and for a slider's normal thumb.
    if (slot == nullptr)
        throw new CxSkinControlsException(
            FormatString(u"CxSkinSlider::SetSkinImage: failed to load skin (%s)!", path.c_str()));
}

void CxSkinSlider::SetBarImage(const std::u16string& path) { LoadPicture(m_barImage, path); }
void CxSkinSlider::SetBarFillImage(const std::u16string& path) { LoadPicture(m_fillImage, path); }
void CxSkinSlider::SetBarDisableImage(const std::u16string& path) { LoadPicture(m_barDisableImage, path); }
void CxSkinSlider::SetThumbImage(const std::u16string& path) { LoadPicture(m_thumbImages[kThumbNormal], path); }
void CxSkinSlider::SetThumbOverImage(const std::u16string& path) { LoadPicture(m_thumbImages[kThumbOver], path); }
void CxSkinSlider::SetThumbDownImage(const std::u16string& path) { LoadPicture(m_thumbImages[kThumbDown], path); }
void CxSkinSlider::SetThumbDisableImage(const std::u16string& path)
{
    LoadPicture(m_thumbImages[kThumbDisabled], path);
}

void CxSkinSlider::SetEnabled(BOOL enabled)
{
    CxSkinCtrl::SetEnabled(enabled, FALSE);
    Invalidate(FALSE);
}

void CxSkinSlider::SetRange(int min, int max)
{
    // The value is not clamped to the new range here: 80 stays 80 in a range of 0 to 50 until the
    // next Position.
    if (max <= min)
        throw new CxSkinControlsException(u"CxSkinSlider::SetRange: max <= min error, exchange them !");
    m_nMinimum = min;
    m_nMaximum = max;
}

BOOL CxSkinSlider::SetPos(float value, BOOL redraw)
{
    // With a divisor of 10, 2.5 becomes 25. Before Create the value would be scaled a second time
    // there; SetInitialValue is the way in until then.
    if (m_nDivisor > 1)
        value *= static_cast<float>(m_nDivisor);
    return Position(value, redraw);
}

void CxSkinSlider::SetTicks(std::vector<int> ticks) { m_ticks.insert(m_ticks.end(), ticks.begin(), ticks.end()); }

void CxSkinSlider::ShowValueTip(BOOL show)
{
    m_bShowTip = show;
    if (m_pTip != nullptr && m_pTip->GetSafeHwnd() != nullptr)
        m_pTip->Show();
}

void CxSkinSlider::SetValueDivisor(unsigned int divisor)
{
    if (divisor < 10) {
        m_nDivisor = 1;
        return;
    }
    m_nDivisor = divisor;
    int decimals = 1;
    // One decimal for each power of ten: 10 gives 1, 100 gives 2 and 1000 gives 3, so a divisor of
    // 100 ends with the format %.2f.
    for (unsigned int rest = divisor / 10; rest > 1; rest /= 10)
        ++decimals;
    m_strDivisorFormat = FormatString(u"%%.%df", decimals);
}

// ---- Layout and position --------------------------------------------------------------------

void CxSkinSlider::SetMap()
{
    if (m_barImage == nullptr || m_barImage->GetLastStatus() != Gdiplus::Ok)
        throw new CxSkinControlsException(u"CxSkinSlider::SetMap: bar image is invalid!");
    const Gdiplus::Bitmap* thumb = m_thumbImages[kThumbNormal].get();
    if (m_nType != kSliderTypeProgress && (thumb == nullptr || thumb->GetLastStatus() != Gdiplus::Ok))
        throw new CxSkinControlsException(u"CxSkinSlider::SetMap: thumb image is invalid!");
    // Makes the next Position place the thumb even at an unchanged value, since the rectangles
    // below are new.
    m_bValueSet = FALSE;
    int tw = thumb != nullptr ? static_cast<int>(thumb->GetWidth()) : kDefaultThumbSide;
    int th = thumb != nullptr ? static_cast<int>(thumb->GetHeight()) : kDefaultThumbSide;
    RECT client;
    GetClientRect(&client);
    const int w = Width(client), h = Height(client);
    tw = std::min(w, tw);
    th = std::min(h, th);
    if (IsHorizontal()) {
        const int bh = static_cast<int>(m_barImage->GetHeight());
        // The bar is centred on the thumb, not on the control: a thumb 20 high and a bar 8 high
        // put the bar from 6 to 14. A width of 200 with a thumb 20 wide gives a travel from 10 to
        // 190.
        const int barTop = std::max(0, (th - bh) / 2);
        m_barRect = RECT{0, barTop, w, barTop + bh};
        m_travelRect = RECT{tw / 2, 0, tw / 2 + w - tw, th};
    } else if (IsVertical()) {
        const int bw = static_cast<int>(m_barImage->GetWidth());
        const int barLeft = std::max(0, (tw - bw) / 2);
        m_barRect = RECT{barLeft, 0, barLeft + bw, h};
        m_travelRect = RECT{0, th / 2, tw, th / 2 + h - th};
    } else {
        return;
    }
    // PlaceThumb and DragTo move this only along the slider; across it stays at 0.
    m_thumbRect = RECT{0, 0, tw, th};
}

// Guards the divisions by range and travel in OnLButtonDown, DragTo and Page, which must ask it
// first.
BOOL CxSkinSlider::CanMove() const
{
    if (!HasRange())
        return FALSE;
    if (IsHorizontal())
        return Width(m_travelRect) > 0 ? TRUE : FALSE;
    if (IsVertical())
        return Height(m_travelRect) > 0 ? TRUE : FALSE;
    return FALSE;
}

BOOL CxSkinSlider::Position(float value, BOOL redraw)
{
    // The minimum is applied last and wins when the range is the wrong way round: with 10 as
    // minimum and 5 as maximum, 7 ends at 10.
    if (value > static_cast<float>(m_nMaximum))
        value = static_cast<float>(m_nMaximum);
    if (static_cast<float>(m_nMinimum) > value)
        value = static_cast<float>(m_nMinimum);
    // Once a value is set, a drag owns it until the drag ends; values set meanwhile are dropped,
    // not kept for later.
    if (m_bValueSet && (m_bDragging || value == m_value))
        return FALSE;
    m_value = value;
    m_bValueSet = TRUE;
    PlaceThumb();
    if (redraw)
        CLayerWnd::Redraw(FALSE);
    return TRUE;
}

void CxSkinSlider::PlaceThumb()
{
    // An empty range leaves the thumb at the start of the travel.
    const float range = static_cast<float>(RangeSpan());
    if (IsHorizontal()) {
        const float span = static_cast<float>(Width(m_travelRect));
        // With a travel from 10 to 190 and a range of 0 to 100, 25 gives an offset of 45; a thumb
        // 20 wide then lies from 45 to 65, its centre at 55.
        const int offset = HasRange() ? static_cast<int>(span * (m_value - static_cast<float>(m_nMinimum)) / range) : 0;
        const int tw = Width(m_thumbRect);
        m_thumbRect.left = m_travelRect.left + offset - (tw >> 1);
        m_thumbRect.right = m_thumbRect.left + tw;
    } else if (IsVertical()) {
        const float span = static_cast<float>(Height(m_travelRect));
        const int offset = HasRange() ? static_cast<int>(span * (static_cast<float>(m_nMaximum) - m_value) / range) : 0;
        const int th = Height(m_thumbRect);
        m_thumbRect.top = m_travelRect.top + offset - (th >> 1);
        m_thumbRect.bottom = m_thumbRect.top + th;
    }
}

// ---- Dragging --------------------------------------------------------------------------------

BOOL CxSkinSlider::DragTo(POINT pt)
{
    if (!CanMove())
        return FALSE;
    const long long range = static_cast<long long>(m_nMaximum) - m_nMinimum;
    long long candidate = 0;
    if (IsHorizontal()) {
        const int x = std::clamp(static_cast<int>(pt.x - m_dragOffset.x), static_cast<int>(m_travelRect.left),
                                 static_cast<int>(m_travelRect.right));
        candidate = m_nMinimum + range * (x - m_travelRect.left) / Width(m_travelRect);
    } else if (IsVertical()) {
        const int y = std::clamp(static_cast<int>(pt.y - m_dragOffset.y), static_cast<int>(m_travelRect.top),
                                 static_cast<int>(m_travelRect.bottom));
        candidate = m_nMaximum - (y - m_travelRect.top) * range / Height(m_travelRect);
    } else {
        return FALSE;
    }
    float value = static_cast<float>(candidate);
    const int step = m_nSmallChange;
    if (step > 0) {
        // Whole steps are counted from the present value, not from the minimum, and more than half
        // a step is needed to move. With a step of 10 at 20, 25 changes nothing, 26 gives 30 and
        // 36 gives 40.
        float d = static_cast<float>(candidate) - m_value;
        const int half = step / 2;
        if (d > static_cast<float>(half))
            d += static_cast<float>(half);
        else if (d < -static_cast<float>(half))
            d -= static_cast<float>(half);
        else
            return FALSE;
        const float snapped = m_value + static_cast<float>(step) * std::trunc(d / static_cast<float>(step));
        // With ticks, a step that lands between them is ignored, and the thumb waits until the
        // drag reaches one.
        if (!m_ticks.empty() && std::none_of(m_ticks.begin(), m_ticks.end(), [snapped](int tick) {
                return std::fabs(static_cast<double>(snapped) - tick) < kTickTolerance;
            }))
            return FALSE;
        value = std::trunc(snapped);
    }
    if (value == m_value)
        return FALSE;
    // Stored directly, because Position turns changes away while a drag runs; telling the listener
    // is left to OnMouseMove.
    m_value = value;
    // The thumb follows, kept inside the control.
    const auto span = static_cast<float>(range);
    if (IsHorizontal()) {
        const float along = (m_value - static_cast<float>(m_nMinimum)) / span;
        const int tw = Width(m_thumbRect);
        m_thumbRect.left = std::max(
            0, static_cast<int>(along * static_cast<float>(Width(m_travelRect)) + static_cast<float>(m_travelRect.left)) -
                   tw / 2);
        m_thumbRect.right = m_thumbRect.left + tw;
    } else {
        const float along = (static_cast<float>(m_nMaximum) - m_value) / span;
        const int th = Height(m_thumbRect);
        m_thumbRect.top = std::max(
            0, static_cast<int>(along * static_cast<float>(Height(m_travelRect)) + static_cast<float>(m_travelRect.top)) -
                   th / 2);
        m_thumbRect.bottom = m_thumbRect.top + th;
    }
    return TRUE;
}

// ---- Mouse -------------------------------------------------------------------------------------

void CxSkinSlider::OnLButtonDown(UINT flags, POINT pt)
{
    if (!CLayerWnd::IsEnabled(TRUE) || !m_bInteractive || !CanMove())
        return;
    RECT grab = m_thumbRect;
    const long long range = static_cast<long long>(m_nMaximum) - m_nMinimum;
    if (IsHorizontal()) {
        grab.left = std::max(grab.left, m_barRect.left - kGrabSlack);
        grab.right = std::min(grab.right, m_barRect.right + kGrabSlack);
        // Half of one value's pixels, negative, so that subtracting it in DragTo turns the
        // truncation there into rounding. A travel of 180 pixels over a range of 10 gives 18
        // pixels a value and an offset of -9; with less than 2 pixels a value it is 0.
        m_dragOffset = POINT{static_cast<LONG>(-(Width(m_travelRect) / range) / 2), 0};
    } else {
        grab.top = std::max(grab.top, m_barRect.top - kGrabSlack);
        grab.bottom = std::min(grab.bottom, m_barRect.bottom + kGrabSlack);
        m_dragOffset = POINT{0, static_cast<LONG>(-(Height(m_travelRect) / range) / 2)};
    }
    m_nPageDirection = kPageUndecided;
    RECT pageArea = m_barRect;
    ::InflateRect(&pageArea, kPageSlack, kPageSlack);
    // The thumb is tried first because it lies over the bar's page area.
    if (::PtInRect(&grab, pt)) {
        m_bDragging = TRUE;
        m_nThumbState = kThumbDown;
        SetCursorActive(TRUE);
        Invalidate(FALSE);
    } else if (::PtInRect(&pageArea, pt)) {
        SetCursorActive(TRUE);
        // Page reads the point, so it is stored first. The first page comes at once; the timer is
        // started whatever Page returned, and a tick with nothing left to page stops it.
        m_pagePoint = pt;
        Page();
        StartRepeat();
    }
    CLayerWnd::SetFocus();
    CxSkinCtrl::OnLButtonDown(flags, pt);
}

void CxSkinSlider::OnMouseMove(UINT flags, POINT pt)
{
    if ((flags & MK_LBUTTON) != 0) {
        if (m_bDragging) {
            const BOOL changed = DragTo(pt);
            m_nThumbState = kThumbDown;
            Invalidate(FALSE);
            ShowTip();
            if (changed)
                Notify(FALSE);
        } else {
            // Paging follows the pointer.
            m_pagePoint = pt;
        }
        return;
    }
    if (CLayerWnd::IsEnabled(TRUE)) {
        if (::PtInRect(&m_thumbRect, pt)) {
            SetCursorActive(TRUE);
            if (m_bShowTip && (std::abs(pt.x - m_lastTipPoint.x) > 1 || std::abs(pt.y - m_lastTipPoint.y) > 1)) {
                m_lastTipPoint = pt;
                ShowTip();
            }
        } else {
            SetCursorActive(FALSE);
            HideTip();
        }
    }
    RECT onBar = m_thumbRect;
    if (IsHorizontal()) {
        onBar.left = std::max(onBar.left, m_barRect.left);
        onBar.right = std::min(onBar.right, m_barRect.right);
    } else {
        onBar.top = std::max(onBar.top, m_barRect.top);
        onBar.bottom = std::min(onBar.bottom, m_barRect.bottom);
    }
    // On the bar beside the thumb neither branch applies, so the state stays as it was until the
    // pointer reaches the thumb or leaves the bar.
    if (::PtInRect(&onBar, pt))
        SetThumbState(kThumbOver);
    else if (!::PtInRect(&m_barRect, pt))
        SetThumbState(kThumbNormal);
}

void CxSkinSlider::OnLButtonUp(UINT flags, POINT pt)
{
    if (CLayerWnd::IsEnabled(TRUE)) {
        StopRepeat();
        SetThumbState(kThumbNormal);
        if (m_bDragging) {
            // Cleared before the notification, so that a handler can call SetPos, which a running
            // drag would refuse. The final call comes even when the drag changed nothing. Paging
            // needs none here, as each page already sent its own.
            m_bDragging = FALSE;
            Notify(TRUE);
        } else {
            m_nPageDirection = kPageUndecided;
        }
    }
    SetCursorActive(FALSE);
    CLayerWnd::OnLButtonUp(flags, pt);
}

LRESULT CxSkinSlider::OnMouseLeave(WPARAM, LPARAM)
{
    // Leaving ends the paging; coming back with the button still down does not start it again.
    StopRepeat();
    HideTip();
    SetCursorActive(FALSE);
    // A drag that ends here (deactivation, a move far off) ends as a
    // release does: pages act on the final value.
    if (m_bDragging) {
        m_bDragging = FALSE;
        Notify(TRUE);
    }
    SetHovered(FALSE);
    return 0;
}

void CxSkinSlider::SetThumbState(int state)
{
    if (state == m_nThumbState)
        return;
    m_nThumbState = state;
    Invalidate(FALSE);
}

// ---- Keys and steps ------------------------------------------------------------------------------

void CxSkinSlider::OnKeyDown(UINT key, UINT, UINT)
{
    if (!CLayerWnd::IsEnabled(TRUE) || !m_bInteractive || !CanMove())
        return;
    BOOL changed = FALSE;
    switch (key) {
    case VK_LEFT:
    case VK_DOWN:
        changed = Step(FALSE);
        break;
    case VK_UP:
    case VK_RIGHT:
        changed = Step(TRUE);
        break;
    default:
        return;
    }
    // Keys leave no tip.
    if (changed)
        HideTip();
}

// The size is the gap beside the nearest tick. Neighbours are taken by place in the list, so the
// ticks have to be in rising order. With ticks at 0, 10 and 50 and a value of 12, up is 40 and
// leads to 52, down is 10 and leads to 2. Where there is no gap on that side, the small change or
// a hundredth of the range serves.
int CxSkinSlider::StepSize(BOOL up) const
{
    if (!m_ticks.empty()) {
        // The nearest tick, the first of equals.
        size_t nearest = 0;
        for (size_t i = 1; i < m_ticks.size(); ++i)
            if (std::fabs(static_cast<double>(m_ticks[i]) - m_value) <
                std::fabs(static_cast<double>(m_ticks[nearest]) - m_value))
                nearest = i;
        if (up && nearest + 1 < m_ticks.size())
            return std::abs(m_ticks[nearest + 1] - m_ticks[nearest]);
        if (!up && nearest > 0)
            return std::abs(m_ticks[nearest] - m_ticks[nearest - 1]);
    }
    if (m_nSmallChange > 0)
        return m_nSmallChange;
    // At least 1, since a range of 50 divides to 0 and a step of 0 would go nowhere; a range of
    // 1000 gives 10.
    return static_cast<int>(std::clamp<long long>(RangeSpan() / kStepsPerRange, 1, INT_MAX));
}

BOOL CxSkinSlider::Step(BOOL up)
{
    const float size = static_cast<float>(StepSize(up));
    float value = up ? m_value + size : m_value - size;
    value = std::clamp(value, static_cast<float>(m_nMinimum), static_cast<float>(m_nMaximum));
    // FALSE at the end of the range, which Page takes as the sign to stop.
    const BOOL changed = Position(value, TRUE);
    if (changed) {
        ShowTip();
        Notify(TRUE);
    }
    return changed;
}

void CxSkinSlider::Notify(BOOL final)
{
    if (m_pListener == nullptr)
        return;
    float value = m_value;
    if (m_nDivisor > 1)
        value /= static_cast<float>(m_nDivisor);
    m_pListener->OnSliderChanged(GetName(), value, final);
}

// ---- Paging ----------------------------------------------------------------------------------------

BOOL CxSkinSlider::Page()
{
    const POINT p = m_pagePoint;
    const POINT c{(m_thumbRect.left + m_thumbRect.right) / 2, (m_thumbRect.top + m_thumbRect.bottom) / 2};
    BOOL due = FALSE;
    if (IsVertical()) {
        // The direction is kept while paging runs, so a thumb that jumps past the pointer ends the
        // paging and does not turn back.
        if (m_nPageDirection == kPageUndecided)
            m_nPageDirection = p.y < c.y ? kPageUp : kPageDown;
        due = m_nPageDirection == kPageUp ? p.y <= m_thumbRect.top : p.y >= m_thumbRect.bottom;
    } else if (CanMove()) {
        // The thumb's span, widened to one value's pixels when those are wider.
        const int unit = static_cast<int>(Width(m_travelRect) / RangeSpan());
        RECT span = m_thumbRect;
        if (unit > Width(m_thumbRect)) {
            span.left = c.x - unit / 2;
            span.right = span.left + unit;
        }
        if (m_nPageDirection == kPageUndecided) {
            if (p.x >= span.right)
                m_nPageDirection = kPageUp;
            else if (p.x < span.left)
                m_nPageDirection = kPageDown;
        }
        // Paging goes on until the thumb's middle has reached or passed the pointer: a pointer at
        // 75 is still due with the thumb from 60 to 80, whose middle is 70.
        const int middle = (span.left + span.right) / 2;
        if (m_nPageDirection == kPageUp)
            due = p.x > middle;
        else if (m_nPageDirection == kPageDown)
            due = p.x < middle;
    }
    if (due && CanMove() && Step(m_nPageDirection == kPageUp))
        return TRUE;
    StopRepeat();
    m_nPageDirection = kPageUndecided;
    m_nThumbState = kThumbDown;
    SetCursorActive(TRUE);
    return FALSE;
}

void CxSkinSlider::StartRepeat()
{
    // The setting runs from 0 to 3, so the wait is 250 to 1000 ms. The phase changes only when the
    // timer has started.
    if (m_pageTimer.Start((KeyboardDelay() + 1) * kDelayUnitMs))
        m_nTimerPhase = kRepeatWaiting;
}

void CxSkinSlider::StopRepeat()
{
    m_pageTimer.Stop();
    m_nTimerPhase = kRepeatIdle;
}

LRESULT CxSkinSlider::OnPrivateMessage(UINT msg, LPARAM lParam, int)
{
    if (m_pageTimer.IsTick(msg, lParam))
        OnPageTick();
    return 0;
}

void CxSkinSlider::OnPageTick()
{
    if (m_nTimerPhase == kRepeatWaiting) {
        // The timer is set to the short period before Page runs, since Page may stop it; the other
        // way round an ended repeat would start again.
        m_pageTimer.Start(kRepeatPeriodMs);
        m_nTimerPhase = kRepeating;
    }
    // Asks for the button's present state, so the repeat also ends when the release never reached
    // this slider.
    if ((::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0)
        Page();
    else
        StopRepeat();
}

void CxSkinSlider::DestroyChildren()
{
    // Stopped before the children go, so that no further page is due on a slider being taken down.
    StopRepeat();
    DestroyTip();
    CxSkinCtrl::DestroyChildren();
}
