// A started port-class adapter device on a stand-in bus, for tests of driver
// code that needs a functional device object (settings, registry keys)
// before the real adapter exists: a minimal driver whose start routine only
// records its device object.
#pragma once

#include "nt/ntddk.h"
#include "nt/pnp.h"

#include <gtest/gtest.h>

namespace kx::test {

class PortClassDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Unplugs the device and unloads the driver (as at the end of a test),
    // then plugs a new device with the same instance id: what a restart of
    // the PC does with the device's registry keys kept.
    void Replug();

    PDEVICE_OBJECT FunctionalDevice() const { return m_functional; }

private:
    void Plug();
    void Unplug();

    PDRIVER_OBJECT m_bus = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
    PDEVICE_OBJECT m_functional = nullptr;
};

}  // namespace kx::test
