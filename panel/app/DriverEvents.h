// The device-access callbacks of the main window and the process-wide
// flags beside them. Both callbacks run on library threads: they touch no
// window and no handler there, they only post to the main window, which
// acts on its own thread.
//   OnDriverEvent  configuration library: volume events travel as 1074 (to
//                  be re-posted uniquely, so at most one 1131 waits), device
//                  and value changes by kind; boost (5) and gain control (14)
//                  as 1142 with the panel's word.
//   OnHidButton    HID library: the button's property is toggled through the
//                  device access (which is thread-safe), the library told the
//                  new state, and the name queued for the main window (1143).
#pragma once

#include "app/ConfigLibrary.h"

#include "win32/windef.h"

void OnDriverEvent(void* context, const DeviceKey* key, ULONG type, ULONG kind);
void OnHidButton(HidButtonRecord* record);

// The message each change kind of the "any other" event types posts, with
// its wParam; false for a kind that posts nothing.
bool MessageForChangeKind(ULONG kind, int win7OrLater, UINT* message, WPARAM* wParam);

// The exit flag: set once by the final exit (TRUE the first time only);
// from then on OnDriverEvent does nothing.
BOOL SetExitFlag();
BOOL IsExiting();
// Cleared for a new main window (tests run several in one process).
void ResetMainWindowFlags();
// The poll-request flag: set by value events, taken by the 500 ms poll.
void RequestPoll();
bool TakePollRequest();
// The HID library's notify function, filled through StartHidDevice.
HidNotifyFunction* HidNotifySlot();
void ClearHidNotifyFunction();
// Before Vista: the "winmm_devicechange" message (0 until registered).
void RegisterWinmmDeviceChangeMessage();
UINT WinmmDeviceChangeMessage();
