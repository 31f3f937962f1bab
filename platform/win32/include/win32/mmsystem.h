// Multimedia timers (each periodic timer calls back on its own thread) and
// the mixer devices' change notifications.
#pragma once

#include "win32/windef.h"

typedef UINT MMRESULT;
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_CALLBACK_EVENT_SET 0x0010
#define TIME_CALLBACK_EVENT_PULSE 0x0020
#define TIME_KILL_SYNCHRONOUS 0x0100

// Starts a timer firing every delayMs (or once); answers its id, 0 on
// failure. With TIME_CALLBACK_EVENT_* the callback argument is an event
// handle to set or pulse instead.
MMRESULT timeSetEvent(UINT delayMs, UINT resolutionMs, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer; when its callback is running on another thread, waits
// for that call to return. Called from its own callback it only stops it.
MMRESULT timeKillEvent(UINT timerId);
DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT periodMs);
MMRESULT timeEndPeriod(UINT periodMs);
struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);

// ---- Mixer ---------------------------------------------------------------------

KX_DECLARE_HANDLE(HMIXER);
typedef HMIXER* LPHMIXER;
typedef HANDLE HMIXEROBJ;
#define CALLBACK_NULL 0x00000000
#define CALLBACK_WINDOW 0x00010000
#define MIXER_OBJECTF_MIXER 0x00000000
#define MIXER_OBJECTF_HMIXER 0x80000000u
#define MAXPNAMELEN 32
typedef UINT MMVERSION;
struct MIXERCAPSW {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};
typedef MIXERCAPSW* LPMIXERCAPSW;
static_assert(sizeof(MIXERCAPSW) == 80);

UINT mixerGetNumDevs();
// With CALLBACK_WINDOW, line and control changes arrive at that window as
// MM_MIXM_LINE_CHANGE / MM_MIXM_CONTROL_CHANGE (wParam the mixer handle,
// lParam the line or control id).
MMRESULT mixerOpen(LPHMIXER mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsW(UINT_PTR deviceId, LPMIXERCAPSW caps, UINT size);
