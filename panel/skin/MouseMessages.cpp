/*
 * Peeks with a null window, so all the thread's windows are drained.
 */
#include "skin/MouseMessages.h"

#include "win32/winuser.h"

void FlushMouseMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}
