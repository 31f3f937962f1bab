// The real path of a device into the driver, for fuzz targets: a fresh
// simulated PC with the device on its virtual USB bus, the driver loaded
// and the device plugged in; when the driver started on it, every published
// filter is listed and one stream is opened (the first streaming pin of a
// wave filter, in the format its own first data range intersects to), run
// for a few milliseconds and closed; then the device is removed and the
// driver unloaded. The verifier's pool check at unload is part of the run:
// a leak, or a removal that fails, aborts the process (a finding).
#pragma once

#include "nt/pnp.h"
#include "usb/VirtualDevice.h"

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

PlugOutcome PlugAndUnplug(kxusb::IVirtualDevice* device,
                          const kx::nt::PnpDeviceDescription& identity = HeadsetIdentity());

}  // namespace kx::fuzz
