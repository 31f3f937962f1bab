/*
 * Takes a virtual device through one complete life in a simulated PC: boot, bus, driver load,
 * plug, use, removal, unload and reset. PlugAndUnplug runs these steps in that order and aborts
 * through Die when one of the surrounding steps fails, while a device that does not start is an
 * ordinary result noted in PlugOutcome. Unless the caller supplies its own whileStarted step, a
 * started device is used by ListFiltersAndOpenOneStream. The PnP and registry state is global, so
 * it is reset at the end for the next call.
 */
#include "support/PluggedPc.h"

#include "KelvanexDriver.h"
#include "SimulatedPc.h"
#include "ksclient/audio_client.h"
#include "nt/dbg.h"
#include "nt/ke.h"
#include "nt/zw.h"
#include "usb/UsbBus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace kx::fuzz {

namespace {

// Swallows what the listing prints.
class NullBuffer : public std::streambuf {
protected:
    // Returning the character reports it as written; returning EOF would put the stream into a
    // failed state.
    int overflow(int c) override { return c; }
};

// Aborts rather than returns, so that the fuzzer records the current input as a finding.
void Die(const char* what, const std::string& why)
{
    std::fprintf(stderr, "plugged pc: %s: %s\n", what, why.c_str());
    std::abort();
}

// Opens the first streaming pin of a wave filter that takes a format of its
// own ranges, runs it briefly and closes it.
bool OpenOneStream()
{
    // A failure at any step only moves on to the next pin or filter, and false means that none
    // could be opened.
    for (const kx::ksclient::FilterEntry& entry : kx::ksclient::ListFilters()) {
        kx::ksclient::KsFilter filter;
        if (!NT_SUCCESS(filter.Open(entry.name)))
            continue;
        ULONG pins = 0;
        filter.PinCount(&pins);
        for (ULONG id = 0; id < pins; ++id) {
            kx::ksclient::PinInfo info;
            // The size is checked before the bytes are read as a KSDATARANGE below. Only a pin's
            // first range is tried.
            if (!NT_SUCCESS(filter.GetPin(id, &info)) || info.communication != KSPIN_COMMUNICATION_SINK ||
                info.dataRanges.empty() || info.dataRanges[0].size() < sizeof(KSDATARANGE))
                continue;
            std::vector<BYTE> format;
            const auto* range = reinterpret_cast<const KSDATARANGE*>(info.dataRanges[0].data());
            if (!NT_SUCCESS(filter.Intersect(id, range, &format)) || format.size() < sizeof(KSDATAFORMAT))
                continue;
            kx::ksclient::KsPin pin;
            if (!NT_SUCCESS(filter.CreatePin(id, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin)))
                continue;
            // The results of the state changes are not looked at, so true means that a pin was
            // created.
            pin.MoveTo(KSSTATE_RUN);
            WaitMs(20);
            pin.MoveTo(KSSTATE_STOP);
            pin.Close();
            return true;
        }
    }
    return false;
}

}  // namespace

void WaitMs(ULONG ms)
{
    LARGE_INTEGER interval;
    // A negative interval is relative to now, in units of 100 ns: 20 ms becomes -200000.
    interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

bool ListFiltersAndOpenOneStream()
{
    // Declared before the stream that points to it, so it is destroyed after it.
    NullBuffer sink;
    std::ostream quiet(&sink);
    std::string error;
    kx::sim::ListDevices(quiet, &error);
    return OpenOneStream();
}

kx::nt::PnpDeviceDescription HeadsetIdentity()
{
    kx::nt::PnpDeviceDescription description;
    description.instanceId = u"USB\\VID_3A11&PID_0001\\0001";
    description.hardwareId = u"USB\\VID_3A11&PID_0001";
    description.description = u"USB headset";
    return description;
}

kx::nt::PnpDeviceDescription IdentityOf(const std::vector<UCHAR>& deviceDescriptor)
{
    // The product id ends at offset 11, so a shorter descriptor gets the fixed identity.
    if (deviceDescriptor.size() < 12)
        return HeadsetIdentity();
    // Both ids are little-endian: bytes 11 3A give 0x3A11, printed as VID_3A11. Neither can exceed
    // four hex digits, so the text is 21 characters and fits the buffer.
    const unsigned vendor = deviceDescriptor[8] | (deviceDescriptor[9] << 8);
    const unsigned product = deviceDescriptor[10] | (deviceDescriptor[11] << 8);
    char ids[32];
    std::snprintf(ids, sizeof(ids), "USB\\VID_%04X&PID_%04X", vendor, product);
    kx::nt::PnpDeviceDescription description;
    // Widens char to char16_t one by one, which is enough because the text is plain ASCII.
    description.hardwareId.assign(ids, ids + std::strlen(ids));
    description.instanceId = description.hardwareId + u"\\0001";
    description.description = u"USB audio device";
    return description;
}

PlugOutcome PlugAndUnplug(kxusb::IVirtualDevice* device, const kx::nt::PnpDeviceDescription& identity,
                          const PlugSteps& steps)
{
    PlugOutcome outcome;
    std::string error;
    if (!kx::sim::BootSimulatedState("", &error))
        Die("boot", error);
    DbgLogSetEcho(std::getenv("KX_ECHO") != nullptr);  // the driver's log, to replay a finding
    // Runs once the simulated state is up but before DriverEntry, so what it sets up is there when
    // the driver loads.
    if (steps.beforeLoad)
        steps.beforeLoad();
    {
        // The block ends the bus's lifetime before the resets below.
        kxusb::VirtualUsbBus bus;
        kxusb::UsbPort* port = nullptr;
        if (!NT_SUCCESS(bus.Initialize()) || !NT_SUCCESS(bus.Connect(device, &port)))
            Die("bus", "the device did not attach");
        PDRIVER_OBJECT driver = nullptr;
        if (!NT_SUCCESS(kx::nt::PnpLoadDriver(DriverEntry, u"KELVANEX", &driver)))
            Die("load", "driver entry failed");
        kx::nt::PnpDevice* plugged = nullptr;
        outcome.started = NT_SUCCESS(port->Plug(driver, identity, &plugged));
        // This step replaces the default listing and stream, so streamed is not set on this path.
        if (outcome.started && steps.whileStarted)
            steps.whileStarted(port->PhysicalDeviceObject());
        else if (outcome.started)
            outcome.streamed = ListFiltersAndOpenOneStream();
        // Runs for a refused device as well as a started one, and before the unload, so the driver
        // is still loaded while its device goes away.
        if (!kx::sim::RemoveStartedDevice(plugged, &error))
            Die("remove", error);
        if (!kx::sim::UnloadDriver(driver, &error))
            Die("unload", error);
    }
    kx::nt::PnpReset();
    kx::nt::RegistryReset();
    return outcome;
}

}  // namespace kx::fuzz
