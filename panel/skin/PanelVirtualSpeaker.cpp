/*
 * Keeps speaker icons on a ring round a listener icon and moves them by page calls, by dragging or
 * by a rotation thread. A speaker's place is stored as an angle and a distance, which PolarToPoint
 * turns into a panel point for its icon; DragSpeaker does the reverse for the pointer. The icon
 * pointers, angles, distances and listener pointer are shared between the user-interface side and
 * the thread, so they are read and written under m_lock. Moves caused by a drag or the thread are
 * reported to the listener after the lock is released, from values copied while it was held.
 * Create builds the icons, and the thread has to be stopped before they go, because each of its
 * steps moves them.
 */
#include "skin/PanelVirtualSpeaker.h"

#include "skin/CriticalSection.h"
#include "skin/FormatString.h"
#include "skin/Handler.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinDraw.h"
#include "skin/SkinValues.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CPanelVirtualSpeaker, CxSkinCtrl)

namespace {

// The speakers' places before a page sets them: the usual layout (centre,
// front left, back left, side left, front right, back right, side right,
// subwoofer).
constexpr float kUsualAngles[CPanelVirtualSpeaker::kSpeakerCount] = {
    0.0f, -0.7853975f, -2.3561926f, -1.570795f, 0.7853975f, 2.3561926f, 1.570795f, 0.2617992f};
// The angle at which a speaker's picture stands upright, as the skin draws
// it: straight up. A speaker is drawn turned by its angle from there, so
// each shows its own angle round the listener.
constexpr float kIconUprightAngle = 0.0f;

// Both insets are taken off each side of the client rectangle. In a 400 by 400 panel the ring runs
// from 30 to 370, a diameter of 340, and the bar from 10 to 390.
constexpr int kCircleInset = 30;
constexpr int kBarInset = 10;
// A speaker is drawn turned once it is this far from upright.
constexpr float kTurnedAbove = 0.02f;
constexpr float kDegreesPerRadian = 57.3f;
// Speaker 0 turning this far asks for a frame redraw.
constexpr double kFrameRedrawAngle = 0.03;
// Limits only the wait for the done event. The wait for the thread handle that follows it in
// StopRotation has no limit.
constexpr DWORD kStopWaitMs = 5000;

// Truncation toward zero that stays defined for any value (NaN gives 0);
// no panel point lies a million pixels away.
int TruncToInt(double v)
{
    // The test has to come first: clamp hands a NaN back unchanged, since comparisons with it are
    // false, and converting a NaN to int is undefined.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

}  // namespace

CPanelVirtualSpeaker::CPanelVirtualSpeaker()
{
    // The lock has to exist before any setter runs, as SetListener and SetSpeakerPosition take it
    // even when Create has not been called.
    CriticalSectionInit(&m_lock);
    for (int i = 0; i < kSpeakerCount; ++i) {
        m_iconAngles[i] = kIconUprightAngle;
        m_angles[i] = m_savedAngles[i] = kUsualAngles[i];
        m_distances[i] = kFarthest;
    }
}

CPanelVirtualSpeaker::~CPanelVirtualSpeaker()
{
    LeaveTree();
    // The thread ends before the icons are detached and deleted, since RotateStep works on this
    // object and its icons.
    StopRotation();
    // The pointers are moved out under the lock and deleted after it is released, so a method that
    // takes the lock finds null rather than an icon being deleted. After DestroyChildren they are
    // null already and the deletes do nothing.
    CBaseObj* icons[kSpeakerCount + 1];
    {
        CriticalSectionScope lock(&m_lock);
        std::copy(std::begin(m_pIcons), std::end(m_pIcons), icons);
        std::fill(std::begin(m_pIcons), std::end(m_pIcons), nullptr);
    }
    for (CBaseObj* icon : icons)
        delete icon;
    delete m_pBarNormal;
    delete m_pBarDisabled;
    // StopRotation closes and clears both events along with the thread. They are still open here
    // only if StartRotation made them and the thread itself could not be created.
    if (m_hStopEvent != nullptr)
        ::CloseHandle(m_hStopEvent);
    if (m_hDoneEvent != nullptr)
        ::CloseHandle(m_hDoneEvent);
    // Deleted last, because each icon was given a pointer to this lock in Create.
    CriticalSectionDelete(&m_lock);
}

// Maps a caller's index to an array slot: speakers keep their number, kListenerIcon gets the extra
// slot after them, and anything else gives -1. With the listener at the end, loops that stop below
// kSpeakerCount leave it out.
int CPanelVirtualSpeaker::SlotOf(int index)
{
    if (index >= 0 && index < kSpeakerCount)
        return index;
    return index == kListenerIcon ? kSpeakerCount : -1;
}

// ---- Creation ----------------------------------------------------------------------------

BOOL CPanelVirtualSpeaker::Create()
{
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    if (!Create(&rect, m_pParentElement, m_nControlId))
        return FALSE;
    // Painted first, hit last.
    if (m_pParent != nullptr)
        m_pParent->SendChildToBack(this);
    // A handler that is found replaces a listener set earlier; if there is none, the earlier
    // listener stays.
    if (IHandler* handler = FindHandler())
        SetListener(handler);
    PostCreate();
    return TRUE;
}

BOOL CPanelVirtualSpeaker::Create(const RECT* rect, CLayerWnd* parent, int id)
{
    // Thrown as a pointer in the MFC manner, so whoever catches it has to call Delete, as the
    // catch further down does.
    if (parent == nullptr)
        throw new CxSkinControlsException(u"CPanelVirtualSpeaker::Create: pParent is NULL, Create failed!");
    // A second call succeeds without doing anything; building the icons again would overwrite the
    // pointers to the first set.
    if (m_bCreated)
        return TRUE;
    if (!CxSkinCtrl::Create(rect, parent, id))
        return FALSE;
    RECT client;
    GetClientRect(&client);
    m_circle = client;
    ::InflateRect(&m_circle, -kCircleInset, -kCircleInset);
    m_bar = client;
    ::InflateRect(&m_bar, -kBarInset, -kBarInset);
    // The loop runs one past the speakers to include the listener's slot. That icon is created
    // with kListenerIcon as its id, not with its slot number.
    for (int slot = 0; slot <= kSpeakerCount; ++slot) {
        auto* icon = new CBaseObj;
        icon->SetLock(&m_lock);
        const RECT none{0, 0, 0, 0};
        icon->Create(&none, this, slot < kSpeakerCount ? slot : kListenerIcon);
        {
            // Stored only after the icon's own Create, so code that takes the lock sees either
            // null or an icon that has been created.
            CriticalSectionScope lock(&m_lock);
            m_pIcons[slot] = icon;
        }
        // Speakers stay at the corner until they are placed.
        if (slot == kSpeakerCount)
            icon->CenterAt(POINT{client.right / 2, client.bottom / 2});
        icon->SetToolTip(m_toolTips[slot]);
        // A picture that fails to load costs only that icon its images: the exception is freed and
        // the loop goes on with the next slot.
        try {
            icon->setSkinImages(m_imagePaths[slot][0], u"Null", m_imagePaths[slot][1], u"Null", u"Null", POINT{-1, -1});
        } catch (CxSkinControlsException* e) {
            e->Delete();
        }
    }
    return TRUE;
}

BOOL CPanelVirtualSpeaker::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}

// The order matters: the thread is stopped first, then the pointers are forgotten under the lock,
// and only then does the base class deal with the children. Painting and hit tests skip null
// icons, so they can still run afterwards.
void CPanelVirtualSpeaker::DestroyChildren()
{
    StopRotation();
    {
        CriticalSectionScope lock(&m_lock);
        std::fill(std::begin(m_pIcons), std::end(m_pIcons), nullptr);
        m_nDragged = -1;
    }
    CxSkinCtrl::DestroyChildren();
}

// ---- Pictures, texts and places -------------------------------------------------------------

namespace {

// An empty path keeps the present picture. Otherwise the old one is deleted before the new one is
// loaded, so a failed load leaves the slot null as well as throwing.
void LoadBar(Bitmap*& slot, const std::u16string& path)
{
    if (path.empty())
        return;
    delete slot;
    slot = LoadBitmapFromFile(path);
    if (slot == nullptr)
        throw new CxSkinControlsException(
            FormatString(u"CPanelVirtualSpeaker::SetBarNormalSkin: failed to load skin (%s)!", path.c_str()));
}

}  // namespace

void CPanelVirtualSpeaker::SetBarNormalSkin(const std::u16string& path) { LoadBar(m_pBarNormal, path); }
void CPanelVirtualSpeaker::SetBarDisableSkin(const std::u16string& path) { LoadBar(m_pBarDisabled, path); }

// Stores the path and does not touch an existing icon. Create is what passes the paths on, so they
// have to be set before it.
BOOL CPanelVirtualSpeaker::SetImagePath(int index, int which, const std::u16string& path)
{
    const int slot = SlotOf(index);
    if (slot < 0)
        return FALSE;
    m_imagePaths[slot][which] = path;
    return TRUE;
}

BOOL CPanelVirtualSpeaker::SetSpeakerImage(int index, const std::u16string& path) { return SetImagePath(index, 0, path); }
BOOL CPanelVirtualSpeaker::SetSpeakerImage2(int index, const std::u16string& path) { return SetImagePath(index, 1, path); }

BOOL CPanelVirtualSpeaker::SetSpeakerToolTip(int index, const std::u16string& text)
{
    const int slot = SlotOf(index);
    if (slot < 0)
        return FALSE;
    // Kept here as well as in the icon, so a text set before Create is applied when the icon is
    // made.
    m_toolTips[slot] = text;
    if (CBaseObj* icon = GetIcon(index))
        icon->SetToolTip(text);
    return TRUE;
}

std::u16string CPanelVirtualSpeaker::GetSpeakerToolTip(int index) const
{
    const int slot = SlotOf(index);
    return slot < 0 ? std::u16string() : m_toolTips[slot];
}

void CPanelVirtualSpeaker::SetListener(IPanelVirtualSpeakerListener* listener)
{
    CriticalSectionScope lock(&m_lock);
    m_pListener = listener;
}

// The values are stored as given, without being limited to the ring, and the listener is not told.
// Before Create the place is stored but there is no icon to move.
void CPanelVirtualSpeaker::SetSpeakerPosition(int index, float angle, float distance)
{
    if (index < 0 || index >= kSpeakerCount)
        return;
    CriticalSectionScope lock(&m_lock);
    m_angles[index] = angle;
    m_distances[index] = distance;
    MoveIconLocked(index);
}

void CPanelVirtualSpeaker::SetSpeakerDistance(int index, float distance)
{
    if (index < 0 || index >= kSpeakerCount)
        return;
    CriticalSectionScope lock(&m_lock);
    m_distances[index] = distance;
    MoveIconLocked(index);
}

BOOL CPanelVirtualSpeaker::GetSpeakerPosition(int index, float* angle, float* distance) const
{
    if (index < 0 || index >= kSpeakerCount)
        return FALSE;
    CriticalSectionScope lock(&m_lock);
    if (angle != nullptr)
        *angle = m_angles[index];
    if (distance != nullptr)
        *distance = m_distances[index];
    return TRUE;
}

CBaseObj* CPanelVirtualSpeaker::GetIcon(int index) const
{
    const int slot = SlotOf(index);
    if (slot < 0)
        return nullptr;
    CriticalSectionScope lock(&m_lock);
    return m_pIcons[slot];
}

// Angle 0 points straight up and grows clockwise; distance 1 is half the ring's width. For a ring
// from 30 to 370 the centre is (200, 200), so angle 0.7854 at distance 1 gives 170 * 0.7071, cut
// to 120 each way: the point (320, 80). The sine is subtracted because y grows downwards.
POINT CPanelVirtualSpeaker::PolarToPoint(float angle, float distance) const
{
    const int d = m_circle.right - m_circle.left;
    const int cx = (m_circle.left + m_circle.right) / 2, cy = (m_circle.top + m_circle.bottom) / 2;
    const double radius = static_cast<double>(distance) * d * 0.5;
    const double towards = static_cast<double>(kQuarterTurn) - angle;
    return POINT{cx + TruncToInt(std::cos(towards) * radius), cy - TruncToInt(std::sin(towards) * radius)};
}

// The caller holds m_lock, and index must be a speaker's, since the listener has no angle or
// distance.
void CPanelVirtualSpeaker::MoveIconLocked(int index)
{
    if (CBaseObj* icon = m_pIcons[index])
        icon->CenterAt(PolarToPoint(m_angles[index], m_distances[index]));
}

// ---- Modes and the rotation thread -------------------------------------------------------------

void CPanelVirtualSpeaker::SetMode(int mode)
{
    if (mode < kModeFree || mode > kModeRotateDrag || mode == m_nMode.load())
        return;
    if (mode == kModeClockwise || mode == kModeCounterClockwise) {
        // Set before the thread starts, so its first step already turns the right way. If the
        // thread is running it is kept, and the new direction takes effect at its next step.
        m_nMode = mode;
        if (m_hThread == nullptr)
            StartRotation();
    } else {
        // Stopped first, so the thread never sees a mode it does not turn in.
        StopRotation();
        m_nMode = mode;
    }
}

void CPanelVirtualSpeaker::StartRotation()
{
    // Cleared before the thread is created; a flag left from the last stop would make RunRotation
    // leave at once.
    m_nStop = 0;
    if (m_hStopEvent == nullptr)
        m_hStopEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hDoneEvent == nullptr)
        m_hDoneEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hThread = ::CreateThread(nullptr, 0, &RotationThread, this, 0, nullptr);
    if (m_hThread != nullptr)
        ::SetThreadPriority(m_hThread, THREAD_PRIORITY_NORMAL);
}

// Must not be called with m_lock held, because the thread needs that lock to finish its step, nor
// from the rotation thread itself, which would wait for its own end. Without a thread it returns
// at once, so repeated calls do no harm.
void CPanelVirtualSpeaker::StopRotation()
{
    if (m_hThread == nullptr)
        return;
    // The flag ends the loop at its next check, and the event wakes a thread that is waiting
    // between steps, so the stop does not have to sit out the period.
    m_nStop = 1;
    ::SetEvent(m_hStopEvent);
    // A listener call that blocks holds the done event back; the thread is
    // never cut short, so no lock the listener holds is left taken.
    ::WaitForSingleObject(m_hDoneEvent, kStopWaitMs);
    ::WaitForSingleObject(m_hThread, INFINITE);
    ::CloseHandle(m_hThread);
    ::CloseHandle(m_hStopEvent);
    ::CloseHandle(m_hDoneEvent);
    m_hThread = m_hStopEvent = m_hDoneEvent = nullptr;
}

DWORD WINAPI CPanelVirtualSpeaker::RotationThread(LPVOID param)
{
    static_cast<CPanelVirtualSpeaker*>(param)->RunRotation();
    return 0;
}

void CPanelVirtualSpeaker::RunRotation()
{
    while (m_nStop.load() == 0) {
        RotateStep();
        // This wait is the pause between steps as well as the stop signal: a timeout means turn
        // again, and any other result, a failed wait included, ends the loop.
        if (::WaitForSingleObject(m_hStopEvent, kRotatePeriodMs) != WAIT_TIMEOUT)
            break;
    }
    ::SetEvent(m_hDoneEvent);
}

void CPanelVirtualSpeaker::RotateStep()
{
    float angles[kSpeakerCount];
    IPanelVirtualSpeakerListener* listener = nullptr;
    {
        CriticalSectionScope lock(&m_lock);
        // The mode is read anew at each step, which lets SetMode reverse the direction without
        // restarting the thread.
        const float step = m_nMode.load() == kModeCounterClockwise ? -kRotateStep : kRotateStep;
        for (int i = 0; i < kSpeakerCount; ++i) {
            if (i == kFixedSpeaker)
                continue;
            // Angles are not wrapped to one turn, so after a long rotation the listener receives
            // values beyond a full circle.
            m_angles[i] += step;
            MoveIconLocked(i);
        }
        std::copy(std::begin(m_angles), std::end(m_angles), angles);
        listener = m_pListener;
    }
    // Called on the rotation thread with the lock released and with a copy of the angles, so a
    // slow listener does not hold up painting or the mouse. The step itself does not invalidate
    // the panel; NeedsFrameRedraw reports when the turn has become visible.
    if (listener != nullptr) {
        listener->OnSpeakersChanged(angles, 0);
        listener->OnRotateTick();
    }
}

BOOL CPanelVirtualSpeaker::NeedsFrameRedraw()
{
    if (m_hThread == nullptr)
        return FALSE;
    float first;
    {
        CriticalSectionScope lock(&m_lock);
        first = m_angles[0];
    }
    if (IsNearlyEqual(first, m_angleLastDrawn, kFrameRedrawAngle))
        return FALSE;
    // Asking has an effect: a TRUE answer records the angle as drawn, so the caller has to redraw
    // then. If 0.10 was recorded, 0.12 still gives FALSE, while 0.14 gives TRUE and becomes the
    // new mark.
    m_angleLastDrawn = first;
    return TRUE;
}

void CPanelVirtualSpeaker::Refresh()
{
    const int mode = m_nMode.load();
    if (m_hThread != nullptr || (mode != kModeClockwise && mode != kModeCounterClockwise))
        Invalidate(FALSE);
}

// ---- Mouse -----------------------------------------------------------------------------------------

BOOL CPanelVirtualSpeaker::AnyIconHit(POINT pt)
{
    CriticalSectionScope lock(&m_lock);
    for (int i = 0; i < kSpeakerCount; ++i)
        if (m_pIcons[i] != nullptr && m_pIcons[i]->HitTest(pt, FALSE))
            return TRUE;
    return FALSE;
}

void CPanelVirtualSpeaker::OnLButtonDown(UINT flags, POINT pt)
{
    if (!IsEnabled(TRUE))
        return;
    {
        CriticalSectionScope lock(&m_lock);
        m_nDragged = -1;
        // Searched from the highest index down because painting goes up from 0: where icons
        // overlap, the one drawn on top is picked.
        for (int i = kSpeakerCount - 1; i >= 0; --i)
            if (m_pIcons[i] != nullptr && m_pIcons[i]->HitTest(pt, FALSE)) {
                m_nDragged = i;
                break;
            }
        // DragAllSpeakers measures every move from this copy of the angles at the press, so it has
        // to be taken before the first move arrives.
        if (m_nDragged >= 0 && m_nDragged != kFixedSpeaker && m_nMode.load() == kModeRotateDrag)
            std::copy(std::begin(m_angles), std::end(m_angles), m_savedAngles);
    }
    if (m_nDragged >= 0)
        SetCursorActive(TRUE);
    CxSkinCtrl::OnLButtonDown(flags, pt);
}

void CPanelVirtualSpeaker::OnMouseMove(UINT flags, POINT pt)
{
    // Read once, so the cursor and the drag of one event follow the same mode even if it changes
    // meanwhile. In the two turning modes no drag branch applies.
    const int mode = m_nMode.load();
    if (mode == kModeClockwise || mode == kModeCounterClockwise)
        SetCursorActive(FALSE);
    else
        SetCursorActive(AnyIconHit(pt));
    const int dragged = m_nDragged;
    if (dragged >= 0) {
        if (mode == kModeFree)
            DragSpeaker(dragged, pt);
        else if (mode == kModeRotateDrag && dragged != kFixedSpeaker)
            DragAllSpeakers(dragged, pt);
    }
    CLayerWnd::OnMouseMove(flags, pt);
}

void CPanelVirtualSpeaker::DragSpeaker(int index, POINT pt)
{
    const int d = m_circle.right - m_circle.left;
    CBaseObj* icon = GetIcon(index);
    if (icon == nullptr || d <= 0)
        return;
    const SIZE size = icon->GetSize();
    RECT client;
    GetClientRect(&client);
    // A move that would push any part of the icon out of the client area is ignored and the
    // speaker stays put. A 40 pixel wide icon in a 400 pixel wide panel follows x from 20 to 380.
    if (pt.x - size.cx / 2 < client.left || pt.x + size.cx / 2 > client.right || pt.y - size.cy / 2 < client.top ||
        pt.y + size.cy / 2 > client.bottom)
        return;
    float angle, distance;
    IPanelVirtualSpeakerListener* listener;
    {
        CriticalSectionScope lock(&m_lock);
        const int cx = (m_circle.left + m_circle.right) / 2, cy = (m_circle.top + m_circle.bottom) / 2;
        // Pointer offsets in units of half the ring's width, with y turned to point up, which
        // makes this the inverse of PolarToPoint. With centre (200, 200) and d = 340, the pointer
        // at (285, 200) gives u = 0.5 and v = 0: a quarter turn to the right at distance 0.5.
        const double u = (pt.x - cx) * 2.0 / d, v = (pt.y - cy) * -2.0 / d;
        angle = static_cast<float>(kQuarterTurn - std::atan2(v, u));
        distance = static_cast<float>(std::sqrt(u * u + v * v));
        // Kept on the ring; a point inside it stays where the pointer is.
        if (distance > kFarthest || distance <= kNearest) {
            distance = distance > kFarthest ? kFarthest : kNearest;
            pt = PolarToPoint(angle, distance);
        }
        m_angles[index] = angle;
        m_distances[index] = distance;
        icon->CenterAt(pt);
        listener = m_pListener;
    }
    Refresh();
    if (listener != nullptr)
        listener->OnSpeakerMoved(index, angle, distance, 1);
}

void CPanelVirtualSpeaker::DragAllSpeakers(int index, POINT pt)
{
    const int cx = (m_circle.left + m_circle.right) / 2, cy = (m_circle.top + m_circle.bottom) / 2;
    const float pointer = static_cast<float>(kQuarterTurn - std::atan2(-(pt.y - cy), pt.x - cx));
    float angles[kSpeakerCount];
    IPanelVirtualSpeakerListener* listener;
    {
        CriticalSectionScope lock(&m_lock);
        // The turn is measured from the saved angles rather than from the last move, so rounding
        // does not build up. If the dragged speaker was at 0.5 and the pointer is at 0.8, the turn
        // is 0.3 and a speaker saved at -1.0 goes to -0.7. Where the pointer crosses straight left
        // its angle jumps by a full circle, which leaves the places on the ring the same.
        const float turn = pointer - m_savedAngles[index];
        for (int i = 0; i < kSpeakerCount; ++i) {
            if (i == kFixedSpeaker)
                continue;
            m_angles[i] = m_savedAngles[i] + turn;
            MoveIconLocked(i);
        }
        std::copy(std::begin(m_angles), std::end(m_angles), angles);
        listener = m_pListener;
    }
    if (listener != nullptr)
        listener->OnSpeakersChanged(angles, 0);
    Refresh();
}

void CPanelVirtualSpeaker::OnLButtonUp(UINT flags, POINT pt)
{
    // Ends the drag, so further moves change only the cursor and the speaker returns to its usual
    // place in the painting order.
    m_nDragged = -1;
    Refresh();
    CLayerWnd::OnLButtonUp(flags, pt);
}

LRESULT CPanelVirtualSpeaker::OnMouseLeave(WPARAM, LPARAM)
{
    SetCursorActive(FALSE);
    m_bHovered = FALSE;
    return 0;
}

// The listener icon wins over a speaker at the same point. A point on no icon gives the panel
// itself, without a test against the panel's own bounds.
CLayerWnd* CPanelVirtualSpeaker::ElementFromPoint(const POINT* pt)
{
    if (pt == nullptr)
        return nullptr;
    CriticalSectionScope lock(&m_lock);
    if (CBaseObj* head = m_pIcons[kSpeakerCount]; head != nullptr && head->HitTest(*pt, FALSE))
        return head;
    for (int i = 0; i < kSpeakerCount; ++i)
        if (m_pIcons[i] != nullptr && m_pIcons[i]->HitTest(*pt, FALSE))
            return m_pIcons[i];
    return this;
}

// ---- Painting ----------------------------------------------------------------------------------------

void CPanelVirtualSpeaker::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    Graphics g(dc->GetSafeHdc());
    ApplyTransform(&g);
    const BOOL enabled = IsEnabled(TRUE);
    // Held until painting ends, so the icons' places and the angles they are turned by belong to
    // the same moment; a rotation step waits meanwhile.
    CriticalSectionScope lock(&m_lock);
    if (enabled)
        DrawImageStretched(&g, m_pBarNormal, &m_bar, kStretchFill, 0, FALSE);
    else if (m_pBarDisabled != nullptr)
        DrawImageStretched(&g, m_pBarDisabled, &m_bar, kStretchFill, 0, FALSE);
    else
        DrawImageGrey(&g, m_pBarNormal, &m_bar, 1.0f);
    const int state = enabled ? CBaseObj::kStateNormal : CBaseObj::kStateDisabled;
    for (CBaseObj* icon : m_pIcons)
        if (icon != nullptr)
            icon->SetState(state);
    // Painted before the speakers, so a speaker that overlaps the listener lies on top of it.
    if (CBaseObj* head = m_pIcons[kSpeakerCount]) {
        RECT at;
        head->GetRect(&at);
        head->Paint(&g, at);
    }
    auto paintSpeaker = [&](int i) {
        CBaseObj* icon = m_pIcons[i];
        if (icon == nullptr)
            return;
        RECT at;
        icon->GetRect(&at);
        const float turn = m_angles[i] - m_iconAngles[i];
        if (std::fabs(turn) <= kTurnedAbove) {
            icon->Paint(&g, at);
            return;
        }
        // The present transform already holds what ApplyTransform set up. It is saved and put back
        // round each turned icon, so one speaker's turn does not carry over to the next.
        Matrix saved;
        g.GetTransform(&saved);
        const POINT c = icon->GetCenter();
        // GDI+ puts each new transform in front of the earlier ones, so these act on the picture
        // in reverse: its centre moves to the origin, it turns, and it moves back. An angle of
        // 0.7854 becomes 45 degrees, clockwise on screen like the angles on the ring.
        g.TranslateTransform(static_cast<REAL>(c.x), static_cast<REAL>(c.y));
        g.RotateTransform(turn * kDegreesPerRadian);
        g.TranslateTransform(static_cast<REAL>(-c.x), static_cast<REAL>(-c.y));
        icon->Paint(&g, at);
        g.SetTransform(&saved);
    };
    // The dragged speaker is left out here and painted last, so it stays above those it passes
    // over.
    for (int i = 0; i < kSpeakerCount; ++i)
        if (i != m_nDragged)
            paintSpeaker(i);
    if (m_nDragged >= 0)
        paintSpeaker(m_nDragged);
    ResetTransform(&g);
}
