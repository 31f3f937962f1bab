/*
 * Start records the owner's window and a timer id, OnTimer posts that id to the window, and IsTick
 * compares it with m_nId, which is 0 while no timer runs.
 */
#include "skin/ElementTimer.h"

#include "mfc/Wnd.h"
#include "win32/mmsystem.h"

BOOL CElementTimer::Start(UINT periodMs)
{
    // Kills the old timer before m_hWnd changes, since the callback reads it.
    Stop();
    CWnd* owner = m_pElement->GetOwnerDialog();
    m_hWnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    if (m_hWnd == nullptr)
        return FALSE;
    m_nId = ::timeSetEvent(periodMs, 0, &CElementTimer::OnTimer, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    return m_nId != 0 ? TRUE : FALSE;
}

void CElementTimer::Stop()
{
    if (m_nId != 0) {
        ::timeKillEvent(m_nId);
        m_nId = 0;
    }
}

BOOL CElementTimer::IsTick(UINT msg, LPARAM lParam) const
{
    // A tick already queued when its timer was replaced still arrives, but carries the old id.
    return msg == kTickMessage && m_nId != 0 && static_cast<UINT>(lParam) == m_nId ? TRUE : FALSE;
}

void CALLBACK CElementTimer::OnTimer(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    // The timer's thread: the window and the element were fixed before the
    // timer started; nothing else is read.
    const auto* timer = reinterpret_cast<const CElementTimer*>(user);
    ::PostMessageW(timer->m_hWnd, kTickMessage, reinterpret_cast<WPARAM>(timer->m_pElement),
                   static_cast<LPARAM>(timerId));
}
