// The real path of a device into the driver, for fuzz targets: a fresh
// simulated PC with the device on its virtual USB bus, the driver loaded
// and the device plugged in; when the driver started on it, every published
// filter is listed and one stream is opened (the first streaming pin of a
// wave filter, in the format its own first data range intersects to), run
// for a few milliseconds and closed; then the device is removed and the
// driver unloaded. The verifier's pool check at unload is part of the run:
// a leak, or a removal that fails, aborts the process (a finding).
// KX_ECHO in the environment echoes the driver's log (to replay a finding).
#pragma once

#include "nt/pnp.h"
#include "usb/VirtualDevice.h"

#include <functional>
#include <vector>

namespace kx::fuzz {

struct PlugOutcome {
    bool started = false;   // the driver started on the device
    bool streamed = false;  // a stream was opened and run
};

// The identity the fixtures' stereo headset is plugged in under.
kx::nt::PnpDeviceDescription HeadsetIdentity();
// The identity of a device by its device descriptor's vendor and product
// ids (the stereo headset's when the descriptor is short).
kx::nt::PnpDeviceDescription IdentityOf(const std::vector<UCHAR>& deviceDescriptor);

// What a target does inside the run, in place of the default steps.
struct PlugSteps {
    // After the PC boots, before the driver loads (files in the system
    // folder, registry values).
    std::function<void()> beforeLoad;
    // While the device is started, in place of listing the filters and
    // opening one stream; `device` is the bottom of the device's stack.
    std::function<void(PDEVICE_OBJECT device)> whileStarted;
};

PlugOutcome PlugAndUnplug(kxusb::IVirtualDevice* device,
                          const kx::nt::PnpDeviceDescription& identity = HeadsetIdentity(),
                          const PlugSteps& steps = {});

// Simulated time passing for the calling thread.
void WaitMs(ULONG ms);

// The default steps while started: every filter listed, one stream opened,
// run briefly and closed; true when a stream ran.
bool ListFiltersAndOpenOneStream();

}  // namespace kx::fuzz
