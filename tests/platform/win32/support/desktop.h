// Shared helpers of the desktop stand-in's tests.
#pragma once

#include "base/wstring.h"
#include "win32/dbghelp.h"
#include "win32/input.h"
#include "win32/sim.h"
#include "win32/windows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kx::win32::test {

// A fresh folder tree for the simulated PC, removed afterwards.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Runs the test on the simulated clock; back to real time afterwards.
class SimulatedClock {
public:
    SimulatedClock() { SetClockMode(ClockMode::Simulated); }
    ~SimulatedClock() { SetClockMode(ClockMode::Real); }
};

// A window class whose procedure records every message it gets, with the
// thread it ran on; messages it does not answer go to DefWindowProcW.
struct Recorded {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};
std::vector<Recorded>& Log();
void ClearLog();
LPCWSTR RecorderClass();  // registered on first use
HWND CreateRecorder(DWORD exStyle = 0, DWORD style = WS_POPUP | WS_VISIBLE, int x = 0, int y = 0, int w = 100,
                    int h = 100, HWND parent = nullptr);
// Messages of the log with numbers in [first, last].
std::vector<Recorded> Messages(UINT first, UINT last);
void Pump();

}  // namespace kx::win32::test
