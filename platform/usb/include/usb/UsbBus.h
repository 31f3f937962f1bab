// The virtual USB bus: a host controller on the simulated clock and one
// port per attached device, each with its physical device object.
//
// A function driver (or a test) talks to a device the Windows way:
// IRP_MJ_INTERNAL_DEVICE_CONTROL with IOCTL_INTERNAL_USB_SUBMIT_URB (URB in
// Parameters.Others.Argument1) through IoCallDriver on the PDO, plus the
// port reset, port cycle, port status and idle-notification controls, and
// IRP_MN_QUERY_INTERFACE for the USBDI bus interface.
//
// Frames are 1 ms; a high-speed device sees eight 125 us microframes per
// frame. Control requests complete at once; isochronous and interrupt
// transfers complete at DISPATCH_LEVEL from the frame DPC through the IRP's
// completion routine. An isochronous packet is sent in its (micro)frame;
// one whose (micro)frame has passed when the URB arrives is lost, counted,
// and carries USBD_STATUS_ISO_NA_LATE_USBPORT. A malformed URB is completed
// with an error status, never followed.
#pragma once

#include "nt/io.h"
#include "nt/ke.h"
#include "nt/pnp.h"
#include "usb/VirtualDevice.h"
#include "usb/urb.h"

#include <memory>
#include <vector>

namespace kxusb {

struct PortCounters {
    ULONGLONG urbs = 0;              // URBs submitted
    ULONG refusedUrbs = 0;           // completed at once with an error (malformed, bad handle, ...)
    ULONG isochronousUrbs = 0;
    ULONGLONG packetsSent = 0;       // isochronous packets that reached the device
    ULONG latePackets = 0;           // lost: their (micro)frame had passed
    ULONG lostPackets = 0;           // OUT packets damaged on the wire (LosePackets)
    ULONG failedTransfers = 0;       // completed with an error status
    ULONG cancelledTransfers = 0;
    ULONG resets = 0;
    ULONG cycles = 0;
};

class VirtualUsbBus;
class UsbPortState;

class UsbPort {
public:
    PDEVICE_OBJECT PhysicalDeviceObject() const;
    IVirtualDevice* Device() const;
    UsbSpeed Speed() const;

    // Reports the PDO to the PnP manager: AddDevice and start of the function
    // driver. The port remembers the driver for a re-enumeration.
    NTSTATUS Plug(PDRIVER_OBJECT functionDriver, const kx::nt::PnpDeviceDescription& description,
                  kx::nt::PnpDevice** device);
    kx::nt::PnpDevice* PnpDevice() const;
    // Surprise removal: the device is gone; pending and new transfers fail
    // with STATUS_DEVICE_NOT_CONNECTED / USBD_STATUS_DEVICE_GONE; a plugged
    // port then goes through the PnP manager's surprise removal. PASSIVE only.
    NTSTATUS Unplug();
    bool Gone() const;
    bool Suspended() const;

    // Faults. The nth transfer URB from now (1: the next; of the endpoint
    // when its address is given) completes with this status (every packet
    // too); endpoint halted until the host resets the pipe; a port cycle
    // re-enumerates as a new PDO.
    void FailTransfer(ULONG nth, USBD_STATUS status, UCHAR endpointAddress = 0);
    // The next `count` isochronous OUT packets to the endpoint are damaged
    // on the wire: the host sees them sent, the device never receives them.
    void LosePackets(UCHAR endpointAddress, ULONG count);
    void StallPipe(UCHAR endpointAddress);

    PortCounters Counters() const;
    // Times a port cycle (driver or test) re-enumerated the device.
    ULONG Enumerations() const;
    // Waits (PASSIVE) until a requested port cycle has re-enumerated.
    VOID WaitForReenumeration(ULONG enumerations);
    NTSTATUS Cycle();

private:
    friend class VirtualUsbBus;
    friend class UsbPortState;
    explicit UsbPort(UsbPortState* state) : m_state(state) {}
    UsbPortState* m_state;
};

class VirtualUsbBus {
public:
    VirtualUsbBus();
    ~VirtualUsbBus();
    VirtualUsbBus(const VirtualUsbBus&) = delete;
    VirtualUsbBus& operator=(const VirtualUsbBus&) = delete;

    // Creates the bus driver object and the frame timer.
    NTSTATUS Initialize();
    // Attaches a device: a new port and PDO; the device's descriptors are
    // read as a hub would at enumeration. The device must outlive the port.
    NTSTATUS Connect(IVirtualDevice* device, UsbPort** port);
    // The frame number the controller is on (1 ms frames).
    ULONG CurrentFrame() const;
    PDRIVER_OBJECT DriverObject() const;

private:
    friend class UsbPortState;
    friend class UsbPort;
    void FrameDpc();
    void StartFrames();
    static KDEFERRED_ROUTINE FrameDpcRoutine;

    PDRIVER_OBJECT m_driver = nullptr;
    KSPIN_LOCK m_lock = 0;
    KTIMER m_timer = {};
    KDPC m_dpc = {};
    bool m_timerRunning = false;
    ULONG m_lastFrame = 0;
    std::vector<std::unique_ptr<UsbPortState>> m_ports;
};

// Sends one URB down to a device stack and waits for it (PASSIVE_LEVEL).
// Returns the IRP's status; the URB carries the USBD status.
NTSTATUS SubmitUrbSynchronously(PDEVICE_OBJECT target, PURB urb);
// Sends one internal device control with Argument1 and waits.
NTSTATUS SendInternalControl(PDEVICE_OBJECT target, ULONG code, PVOID argument1);

}  // namespace kxusb
