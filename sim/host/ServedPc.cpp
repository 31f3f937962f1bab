/*
 * Brings up the state folder, the clock, the bus, the headset slots and the driver in that order,
 * then plugs each slot; Shutdown removes the devices, unloads the driver and drops the bus and the
 * headsets. The operations on a port first go through Slot, which turns the number into a slot or
 * an error text. Boot and Plug share PlugSlot, while Unplug leaves the slot's device pointer
 * behind so that the next PlugSlot can wait for that device to go. A slot's plugged flag decides
 * what may be done with it and what Shutdown has to remove. No lock is taken here.
 */
#include "ServedPc.h"

#include "DriverNotices.h"

#include "EndpointStore.h"
#include "KelvanexDriver.h"
#include "SimulatedPc.h"
#include "base/wformat.h"
#include "nt/ke.h"
#include "nt/sim.h"

#include <cstdio>

namespace kx::sim {

namespace {

std::string Status(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

// USB string indexes count from 1, and 0 means that the descriptor names no string. Index 1
// therefore reads strings[0], and 0 or an index past the end gives an empty string.
std::u16string StringOf(const headset::Headset& h, UCHAR index)
{
    const std::vector<std::u16string>& strings = h.Descriptors().strings;
    return index >= 1 && index <= strings.size() ? strings[index - 1] : std::u16string();
}

VOID SleepMs(ULONG ms)
{
    LARGE_INTEGER interval;
    // A negative interval is relative to now, in units of 100 ns: 50 ms becomes -500000.
    interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

// The version of the driver package the simulated PC installs.
constexpr const char16_t* kDriverPackageVersion = u"1.0.34.0";

// A replug waits this long for the removed device's last file to close.
constexpr ULONG kRemovalWaitMs = 5000;

}  // namespace

ServedPc::~ServedPc()
{
    // Also cleans up after a Boot that stopped halfway. After an explicit Shutdown the slot list
    // is empty, so no device is removed twice. A destructor has no caller to tell, hence the
    // dropped error text.
    std::string ignored;
    Shutdown(&ignored);
}

bool ServedPc::Boot(const std::string& stateFolder, const std::vector<std::string>& headsets, std::string* error)
{
    if (!BootSimulatedState(stateFolder, error))
        return false;
    // Switched before the bus, the headsets and the driver exist, so all of them run on real time
    // from their start.
    if (!NtSimSetClockMode(NtClockRealTime)) {
        *error = "the clock cannot switch to real time";
        return false;
    }
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    NTSTATUS status = m_bus->Initialize();
    if (!NT_SUCCESS(status)) {
        *error = "the USB bus does not start (" + Status(status) + ")";
        return false;
    }
    for (const std::string& name : headsets) {
        auto slot = std::make_unique<ServedHeadset>();
        slot->name = name;
        slot->headset = MakeHeadset(name, error);
        if (!slot->headset)
            return false;
        const USB_DEVICE_DESCRIPTOR& d = slot->headset->Model().device;
        slot->vendorId = d.idVendor;
        slot->productId = d.idProduct;
        slot->bcdDevice = d.bcdDevice;
        slot->product = StringOf(*slot->headset, d.iProduct);
        std::u16string serial = StringOf(*slot->headset, d.iSerialNumber);
        if (serial.empty())
            serial = u"0001";
        WCHAR id[96];
        // With vendor 0x1234, product 0x00AB and no serial string this gives
        // USB\VID_1234&PID_00AB\0001.
        kx::FormatWide(id, 96, u"USB\\VID_%04X&PID_%04X\\%s", static_cast<unsigned>(d.idVendor),
                       static_cast<unsigned>(d.idProduct), serial.c_str());
        slot->instanceId = id;
        // Two headsets of one kind in the list get instance ids of their own.
        for (const auto& other : m_headsets)
            if (other->instanceId == slot->instanceId) {
                // The suffix is the port the new slot is about to get. With three equal headsets,
                // port 0 keeps the plain id, port 1 ends in _1 and port 2 in _2.
                kx::FormatWide(id, 96, u"%s_%u", slot->instanceId.c_str(), static_cast<unsigned>(m_headsets.size()));
                slot->instanceId = id;
            }
        // Appended only after the comparison above, so a slot is never compared with itself. Its
        // index from here on is its port number.
        m_headsets.push_back(std::move(slot));
    }
    // The driver must be loaded before the first PlugSlot, which hands m_driver to the port.
    status = kx::nt::PnpLoadDriver(DriverEntry, u"KELVANEX", &m_driver);
    if (!NT_SUCCESS(status)) {
        m_driver = nullptr;
        *error = "driver entry failed (" + Status(status) + ")";
        return false;
    }
    // The first headset that fails ends the boot. Those already plugged keep their flag, by which
    // Shutdown finds and removes them.
    for (auto& slot : m_headsets)
        if (!PlugSlot(*slot, error))
            return false;
    return true;
}

bool ServedPc::PlugSlot(ServedHeadset& slot, std::string* error)
{
    // The device the last unplug removed must be gone before its instance
    // id can be used again; its files close as their streams fail.
    for (ULONG waited = 0; slot.device && kx::nt::PnpGetState(slot.device) != kx::nt::PnpState::Removed;
         waited += 50) {
        // The state is polled every 50 ms, so the wait gives up after 100 sleeps, about 5 s. The
        // slot is then still unplugged and a later Plug can try again. At boot the device is null
        // and there is no wait.
        if (waited >= kRemovalWaitMs) {
            *error = "the removed headset is still in use";
            return false;
        }
        SleepMs(50);
    }
    NTSTATUS status = m_bus->Connect(slot.headset.get(), &slot.port);
    if (!NT_SUCCESS(status)) {
        slot.port = nullptr;
        *error = "cannot attach " + slot.name + " to the bus (" + Status(status) + ")";
        return false;
    }
    kx::nt::PnpDeviceDescription description;
    description.instanceId = slot.instanceId;
    WCHAR hardware[64];
    kx::FormatWide(hardware, 64, u"USB\\VID_%04X&PID_%04X", static_cast<unsigned>(slot.vendorId),
                   static_cast<unsigned>(slot.productId));
    // The hardware id is the instance id without its serial part, so equal headsets share it.
    description.hardwareId = hardware;
    description.description = slot.product.empty() ? u"USB headset" : slot.product;
    status = slot.port->Plug(m_driver, description, &slot.device);
    if (!NT_SUCCESS(status)) {
        *error = "the driver did not start on " + slot.name + " " + StatusWithReason(Status(status));
        return false;
    }
    // Set only once the driver has started, because Unplug and Shutdown take the flag to mean that
    // there is a started device to remove.
    slot.plugged = true;
    // What the installation of the driver package leaves in the driver key.
    WriteRegistryText(kx::nt::PnpDriverKeyPath(slot.device), u"DriverVersion", kDriverPackageVersion);
    return true;
}

// The slot stays owned by m_headsets, so the pointer is good until Shutdown clears the list. Null
// means that *error has been filled in.
ServedHeadset* ServedPc::Slot(size_t port, std::string* error)
{
    if (port < m_headsets.size())
        return m_headsets[port].get();
    *error = "no headset at port " + std::to_string(port);
    return nullptr;
}

bool ServedPc::Unplug(size_t port, std::string* error)
{
    ServedHeadset* found = Slot(port, error);
    if (!found)
        return false;
    ServedHeadset& slot = *found;
    if (!slot.plugged) {
        *error = "port " + std::to_string(port) + " is already unplugged";
        return false;
    }
    NTSTATUS status = slot.port->Unplug();
    // The slot counts as unplugged even when the bus reports a failure. The device pointer is kept
    // on purpose: PlugSlot watches it until the removal is complete.
    slot.plugged = false;
    slot.port = nullptr;
    if (!NT_SUCCESS(status)) {
        *error = "the unplug failed (" + Status(status) + ")";
        return false;
    }
    return true;
}

bool ServedPc::Plug(size_t port, std::string* error)
{
    ServedHeadset* found = Slot(port, error);
    if (!found)
        return false;
    ServedHeadset& slot = *found;
    if (slot.plugged) {
        *error = "port " + std::to_string(port) + " is already plugged";
        return false;
    }
    return PlugSlot(slot, error);
}

bool ServedPc::SetJack(size_t port, size_t jack, bool plugged, std::string* error)
{
    ServedHeadset* slot = Slot(port, error);
    if (!slot)
        return false;
    // Jacks belong to the headset and not to its USB connection, so they can be changed while the
    // port is unplugged.
    const size_t jacks = slot->headset->Settings().jacks.size();
    if (jack >= jacks) {
        *error = slot->name + " has " + std::to_string(jacks) + " jacks";
        return false;
    }
    slot->headset->SetJackPlugged(jack, plugged);
    return true;
}

bool ServedPc::PressButton(size_t port, headset::HidButton button, UCHAR* report, std::string* error)
{
    ServedHeadset* found = Slot(port, error);
    if (!found)
        return false;
    ServedHeadset& slot = *found;
    if (slot.headset->Model().hidEndpoint == 0) {
        *error = slot.name + " has no buttons";
        return false;
    }
    if (!slot.plugged) {
        *error = "port " + std::to_string(port) + " is unplugged";
        return false;
    }
    // Whatever an earlier press left queued is read first.
    UCHAR stale = 0;
    // Without this loop the read after the press could return an old report in place of the new
    // one.
    while (slot.headset->TakeButtonReport(&stale)) {
    }
    slot.headset->PressButton(button);
    // The first report after the press is the press itself and goes to the caller. The loop below
    // then empties the queue for the next call.
    if (!slot.headset->TakeButtonReport(report)) {
        *error = slot.name + " sent no report";
        return false;
    }
    while (slot.headset->TakeButtonReport(&stale)) {  // the release
    }
    return true;
}

bool ServedPc::RecordWire(size_t port, const std::string& path, std::string* error)
{
    ServedHeadset* slot = Slot(port, error);
    if (!slot)
        return false;
    headset::Headset& h = *slot->headset;
    // 0xFF stands for no such interface here; any other value is the interface number to record.
    const UCHAR playback = StreamingInterfaceOf(h, false);
    if (playback == 0xFF) {
        *error = slot->name + " has no playback interface";
        return false;
    }
    h.RecordFromNow(playback, path);
    return true;
}

bool ServedPc::Shutdown(std::string* error)
{
    bool clean = true;
    for (auto& slot : m_headsets) {
        // The removal stands to the left of && so that it runs for every plugged slot, even after
        // an earlier one has failed.
        if (slot->plugged)
            clean = RemoveStartedDevice(slot->device, error) && clean;
        slot->plugged = false;
        slot->device = nullptr;
    }
    // The order matters: the driver goes after its devices, and the headsets go last because the
    // bus was given plain pointers to them in Connect.
    clean = UnloadDriver(m_driver, error) && clean;
    m_driver = nullptr;
    m_bus.reset();
    m_headsets.clear();
    return clean;
}

}  // namespace kx::sim
