// The simulated PC: a state folder (registry hive, system root), the
// virtual USB bus with one headset on it and the driver loaded on it.
#pragma once

#include "HeadsetMaker.h"
#include "headset/Headset.h"
#include "PhysRender.h"
#include "UsbStream.h"
#include "ks/ksmedia.h"
#include "nt/pnp.h"
#include "usb/UsbBus.h"

#include <memory>
#include <ostream>
#include <string>

namespace kx::sim {

// Resets the stand-ins and attaches the state folder (created when
// missing): "hive" holds the registry, "root" is \SystemRoot\. Empty: no state.
bool BootSimulatedState(const std::string& stateFolder, std::string* error);

// Orderly removal of a started device (nothing for another state), and the
// driver's unload; false with a reason (a failed removal, a leak).
bool RemoveStartedDevice(kx::nt::PnpDevice* device, std::string* error);
bool UnloadDriver(PDRIVER_OBJECT driver, std::string* error);

class SimulatedPc {
public:
    SimulatedPc() = default;
    ~SimulatedPc();
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    // Attaches the state folder (created when missing): "hive" holds the
    // registry, "root" is \SystemRoot\ (KELVANEX.INI), with the room
    // filter data installed into System32. Empty: no state.
    bool Boot(const std::string& stateFolder, std::string* error);
    // A shipped headset by name, or a descriptor blob file with its
    // settings file beside it (MakeHeadset); the overrides replace the bus
    // speed and clock offset of its settings.
    bool Attach(const std::string& headset, std::string* error, const HeadsetOverrides& overrides);
    bool Attach(const std::string& headset, std::string* error, const double* ppm = nullptr);
    // Records what the headset receives on every playback interface into
    // `path` (before Start).
    bool RecordWire(const std::string& path, std::string* error);
    headset::Headset* Headset() const { return m_headset.get(); }
    // The headset's port on the bus (null before Attach).
    kxusb::UsbPort* Port() const { return m_port; }
    // The rate the driver sizes its playback packets for (the feedback
    // endpoint's measure), 0 without a render stream.
    double RenderRateHz() const;
    // Counters of the driver's first stream of a direction (StreamRender,
    // StreamCapture; zero without one).
    UsbStreamCounters StreamCounters(ULONG direction) const;
    // Counters of the physical render endpoint behind render wave filter
    // `filter` (zero without one).
    PhysRenderCounters RenderEndpointCounters(const std::string& filter) const;
    // The first playback interface of the headset (0xFF when none).
    UCHAR PlaybackInterface() const;
    // The first capture (microphone) interface of the headset (0xFF when none).
    UCHAR CaptureInterface() const;
    // Feeds the headset's microphone from a WAV file, repeated (instead of
    // its default tone); its rate should be the one recorded at.
    bool SetMicrophone(const std::string& wavPath, std::string* error);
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

}  // namespace kx::sim
