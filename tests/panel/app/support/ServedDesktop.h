// The shipped program on the simulated desktop against the simulated PC as
// a service: the program window's desktop (ProgramDesktop.h), the real
// configuration and HID libraries loaded by their Windows paths, and the
// real-time clock the service runs on. For test targets that define
// KX_PROGRAM_FOLDER, KX_ORVANCFG_LIBRARY and KX_TDHID_LIBRARY.
#pragma once

#include "support/ProgramDesktop.h"

#include "win32/sim.h"

#include <chrono>
#include <functional>
#include <thread>

namespace kx::apptest {

class ServedDesktop : public ProgramWindowDesktop {
protected:
    void SetUp() override
    {
        ProgramWindowDesktop::SetUp();
        if (HasFatalFailure())
            return;
        config.Uninstall();
        hid.Uninstall();
        kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\x64\\vista\\Orvancfg.dll", KX_ORVANCFG_LIBRARY);
        kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\TDHID\\TDHID_X64.dll", KX_TDHID_LIBRARY);
        kx::win32::SetClockMode(kx::win32::ClockMode::Real);
    }
    void TearDown() override
    {
        kx::win32::ClearModuleMappings();
        ProgramWindowDesktop::TearDown();
    }
    // Pumps the user-interface thread until done holds (at most `seconds`).
    static bool PumpUntil(const std::function<bool()>& done, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

}  // namespace kx::apptest
