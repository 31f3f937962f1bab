#include "skin/SkinRepeatButton.h"

#include "win32/mmsystem.h"
#include "win32/winuser.h"

IMPLEMENT_DYNAMIC(CxSkinRepeatButton, CxSkinButton)

namespace {

// First wait per step of the keyboard delay setting (0..3).
constexpr UINT kDelayUnitMs = 250;
// Step period at keyboard speed 0, and what each speed step takes off.
constexpr UINT kSlowestStepMs = 400;
constexpr UINT kStepPerSpeedMs = 12;

UINT KeyboardSetting(UINT action)
{
    int value = 0;
    ::SystemParametersInfoW(action, 0, &value, 0);
    return static_cast<UINT>(value);
}

// On the timer's thread: only posts, to the owner window, which hands the
// tick to the button only while it is attached there.
void CALLBACK RepeatTimerProc(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    const auto* button = reinterpret_cast<const CxSkinRepeatButton*>(user);
    if (button != nullptr)
        button->PostMessageToOwner(CxSkinRepeatButton::kTickMessage, reinterpret_cast<WPARAM>(button),
                                   static_cast<LPARAM>(timerId));
}

}  // namespace

CxSkinRepeatButton::~CxSkinRepeatButton()
{
    LeaveTree();
    StopRepeat();
}

void CxSkinRepeatButton::StopRepeat()
{
    if (m_nTimerId != 0) {
        ::timeKillEvent(m_nTimerId);
        m_nTimerId = 0;
    }
    m_nPhase = kIdle;
}

BOOL CxSkinRepeatButton::IsCursorInside()
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT client;
    GetClientRect(&client);
    RectToScreen(&client);
    return ::PtInRect(&client, cursor);
}

void CxSkinRepeatButton::StartTimer(UINT periodMs)
{
    m_nTimerId = ::timeSetEvent(periodMs, 0, RepeatTimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
}

void CxSkinRepeatButton::OnLButtonDown(UINT flags, POINT pt)
{
    if (m_nTimerId != 0)
        StopRepeat();
    StartTimer((KeyboardSetting(SPI_GETKEYBOARDDELAY) + 1) * kDelayUnitMs);
    m_nPhase = kWaiting;
    CxSkinButton::OnLButtonDown(flags, pt);
}

void CxSkinRepeatButton::OnLButtonUp(UINT flags, POINT pt)
{
    if (m_nPhase != kIdle)
        StopRepeat();
    CxSkinButton::OnLButtonUp(flags, pt);
}

LRESULT CxSkinRepeatButton::OnMouseLeave(WPARAM wParam, LPARAM lParam)
{
    StopRepeat();
    return CxSkinButton::OnMouseLeave(wParam, lParam);
}

LRESULT CxSkinRepeatButton::OnPrivateMessage(UINT msg, LPARAM lParam, int)
{
    // Ticks of a timer already replaced or stopped are stale.
    if (msg == kTickMessage && m_nTimerId != 0 && static_cast<unsigned int>(lParam) == m_nTimerId)
        OnTick();
    return 0;
}

void CxSkinRepeatButton::OnTick()
{
    if (!IsCursorInside()) {
        StopRepeat();
        return;
    }
    if (m_nPhase == kWaiting) {
        StopRepeat();
        StartTimer(kSlowestStepMs - kStepPerSpeedMs * KeyboardSetting(SPI_GETKEYBOARDSPEED));
        m_nPhase = kRepeating;
        // The release after stepping began sends no click of its own.
        SetArmed(FALSE);
    } else if (m_nPhase > kWaiting) {
        NotifyClick();
    }
}
