// Per-thread initialisation of the component object library. Nothing else
// of it exists here: the programs only bracket a thread's work with these.
#pragma once

#include "win32/windef.h"

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// S_OK for the thread's first call, S_FALSE for every nested one (each
// needs its CoUninitialize); RPC_E_CHANGED_MODE, not counted, when the
// thread already runs in the other concurrency model.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Undoes one successful CoInitializeEx of the calling thread; nothing when
// the thread has none left.
void CoUninitialize();
