// CElementTimer: a periodic multimedia timer whose ticks an element handles
// on the user-interface thread. The timer's callback, on its own thread,
// only posts an element message (kTickMessage, wParam the element, lParam
// the timer's id) to the window the element's tree belonged to when the
// timer started; the dialog hands it to the element's OnPrivateMessage
// only while the element is attached there, and the element acts on it
// only when IsTick says it comes from the timer running now, so a tick of
// a timer that was replaced or stopped is dropped.
//
// Stop (and the destructor) kill the timer, which waits for a callback
// still running: once it returns nothing of the timer touches the element.
#pragma once

#include "skin/LayerWnd.h"

class CElementTimer {
public:
    static constexpr UINT kTickMessage = kFirstElementMessage;

    explicit CElementTimer(const CLayerWnd* element) : m_pElement(element) {}
    ~CElementTimer() { Stop(); }
    CElementTimer(const CElementTimer&) = delete;
    CElementTimer& operator=(const CElementTimer&) = delete;

    // Replaces a running timer by one of that period; FALSE (none running)
    // when the element has no window or the timer cannot be made.
    BOOL Start(UINT periodMs);
    void Stop();
    BOOL IsRunning() const { return m_nId != 0; }
    UINT GetId() const { return m_nId; }
    // Whether an element message is a tick of the timer running now.
    BOOL IsTick(UINT msg, LPARAM lParam) const;

private:
    static void CALLBACK OnTimer(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    const CLayerWnd* m_pElement;
    // Read by the callback; written only while no timer runs.
    HWND m_hWnd = nullptr;
    UINT m_nId = 0;
};
