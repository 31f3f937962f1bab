// Shared pieces of the class-library tests: a pump that runs the calling
// thread's queued messages through the library's pretranslation, and a
// fixture that runs the desktop on the simulated clock.
#pragma once

#include "mfc/WinApp.h"
#include "win32/sim.h"

#include <gtest/gtest.h>

namespace kx::mfc::test {

// Dispatches every message queued for the calling thread, as the library's
// loops do; answers how many were dispatched (consumed ones not counted).
inline int PumpPending() { return AfxPumpPendingMessages(); }

class SimulatedDesktop : public ::testing::Test {
protected:
    void SetUp() override { kx::win32::SetClockMode(kx::win32::ClockMode::Simulated); }
    void TearDown() override
    {
        PumpPending();
        kx::win32::SetClockMode(kx::win32::ClockMode::Real);
    }
};

}  // namespace kx::mfc::test
