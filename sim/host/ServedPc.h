// The simulated PC behind `kelvanex-sim serve`: the real-time clock, a
// state folder, one virtual USB bus with a port per headset of the list
// (its position in the list is its port number) and the driver loaded on
// every plugged one. Callers serialise its operations.
#pragma once

#include "headset/Headset.h"
#include "nt/pnp.h"
#include "usb/UsbBus.h"

#include <memory>
#include <string>
#include <vector>

namespace kx::sim {

struct ServedHeadset {
    std::string name;  // as given on the command line
    std::unique_ptr<headset::Headset> headset;
    kxusb::UsbPort* port = nullptr;        // the current port, null while unplugged
    kx::nt::PnpDevice* device = nullptr;   // the device of the current port
    std::u16string instanceId;             // USB\VID_xxxx&PID_xxxx\<serial>, the same at every plug
    bool plugged = false;
    USHORT vendorId = 0;
    USHORT productId = 0;
    USHORT bcdDevice = 0;
    std::u16string product;  // the USB product string
};

class ServedPc {
public:
    ServedPc() = default;
    ~ServedPc();
    ServedPc(const ServedPc&) = delete;
    ServedPc& operator=(const ServedPc&) = delete;

    // Real-time clock, state folder, bus and driver; every headset plugged.
    bool Boot(const std::string& stateFolder, const std::vector<std::string>& headsets, std::string* error);
    size_t Count() const { return m_headsets.size(); }
    const ServedHeadset& At(size_t port) const { return *m_headsets[port]; }

    // Surprise removal; the headset stays off the bus until Plug.
    bool Unplug(size_t port, std::string* error);
    // The headset on the bus again and the driver started on it, under the
    // same instance id (after the last file of the removed device closed).
    bool Plug(size_t port, std::string* error);
    bool SetJack(size_t port, size_t jack, bool plugged, std::string* error);
    // Presses a button; *report receives the report the host's HID stack
    // reads for the press.
    bool PressButton(size_t port, headset::HidButton button, UCHAR* report, std::string* error);
    // Records what the headset's first playback interface receives from now
    // on into `path`; an empty path ends the recording.
    bool RecordWire(size_t port, const std::string& path, std::string* error);

    // Removes every device and unloads the driver; false on a leak.
    bool Shutdown(std::string* error);

private:
    bool PlugSlot(ServedHeadset& slot, std::string* error);
    ServedHeadset* Slot(size_t port, std::string* error);

    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    std::vector<std::unique_ptr<ServedHeadset>> m_headsets;
    PDRIVER_OBJECT m_driver = nullptr;
};

}  // namespace kx::sim
