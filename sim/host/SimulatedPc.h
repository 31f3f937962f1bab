// The simulated PC: a state folder (registry hive, system root), the
// virtual USB bus with one headset on it and the driver loaded on it.
#pragma once

#include "headset/Headset.h"
#include "nt/pnp.h"
#include "usb/UsbBus.h"

#include <memory>
#include <ostream>
#include <string>

namespace kx::sim {

class SimulatedPc {
public:
    SimulatedPc() = default;
    ~SimulatedPc();
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    // Attaches the state folder (created when missing): "hive" holds the
    // registry, "root" is \SystemRoot\ (KELVANEX.INI). Empty: no state.
    bool Boot(const std::string& stateFolder, std::string* error);
    // A shipped headset by name, or a descriptor blob file.
    bool Attach(const std::string& headset, std::string* error);
    // Loads the driver and plugs the headset.
    bool Start(std::string* error);
    // Removes the device and unloads the driver; false on a leak.
    bool Shutdown(std::string* error);

private:
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    std::unique_ptr<headset::Headset> m_headset;
    kxusb::UsbPort* m_port = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
};

// Every published filter with its pins, data ranges and nodes.
bool ListDevices(std::ostream& out, std::string* error);

// Named properties of a filter (case-insensitive filter name):
//   volume          the first volume node, dB (channel 0 read, every channel set)
//   current-format  the device format of a wave filter, RATE/CHANNELS/BITS
//   endpoint-info   the stream's capability record (read only), hex words
bool GetFilterProperty(const std::string& filter, const std::string& property, std::string* value,
                       std::string* error);
bool SetFilterProperty(const std::string& filter, const std::string& property, const std::string& value,
                       std::string* error);

}  // namespace kx::sim
