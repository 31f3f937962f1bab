// PnP and power manager of the simulated PC: loads function drivers, gives
// them the physical device objects a bus driver creates, and sends the PnP
// and power IRPs in the order Windows sends them.
//
//   arrival          AddDevice, IRP_MN_START_DEVICE, IRP_MN_QUERY_CAPABILITIES
//                    (a failed start is followed by IRP_MN_REMOVE_DEVICE)
//   rebalance        IRP_MN_QUERY_STOP_DEVICE, then IRP_MN_STOP_DEVICE and
//                    IRP_MN_START_DEVICE, or IRP_MN_CANCEL_STOP_DEVICE when
//                    the query fails or another device vetoes
//   orderly removal  refused (STATUS_DEVICE_BUSY, nothing sent) while a file
//                    is open on the device; else IRP_MN_QUERY_REMOVE_DEVICE,
//                    then IRP_MN_REMOVE_DEVICE, or IRP_MN_CANCEL_REMOVE_DEVICE
//                    on failure or veto
//   unplug           IRP_MN_SURPRISE_REMOVAL, interfaces disabled, then
//                    IRP_MN_REMOVE_DEVICE once the last open file is closed
//   sleep / wake     IRP_MN_QUERY_POWER and IRP_MN_SET_POWER with the system
//                    state (S3, later S0) to every started device; the device
//                    state (D3, later D0) follows in its own IRP_MN_SET_POWER.
//                    A stack that requests that device IRP itself
//                    (PoRequestPowerIrp) while handling the system IRP, as a
//                    power policy owner does, is not sent a second one.
//
// PnP and power IRPs start with STATUS_NOT_SUPPORTED, go to the top of the
// device's stack and are waited for. After IRP_MN_REMOVE_DEVICE the bus's
// removed callback runs so the bus can delete its physical device object.
#pragma once

#include "nt/io.h"
#include "nt/ntdef.h"
#include "nt/verifier.h"

#include <string>

// The "Media" device setup class, which audio devices belong to.
KX_DEFINE_GUID(GUID_DEVCLASS_MEDIA, 0x4d36e96c, 0xe325, 0x11ce, 0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18);

namespace kx::nt {

struct PnpDevice;

enum class PnpState {
    Added,            // AddDevice done, not started
    Started,
    Stopped,          // between STOP and the next START
    StartFailed,
    SurpriseRemoved,  // waiting for the last file to close
    Removed,
};

struct PnpDeviceDescription {
    std::u16string instanceId;   // e.g. u"USB\\VID_1234&PID_5678\\0001"
    std::u16string hardwareId;   // stored as the device's HardwareID value
    std::u16string description;  // stored as DeviceDesc
    GUID setupClass = GUID_DEVCLASS_MEDIA;
    // Called after IRP_MN_REMOVE_DEVICE has gone down the stack.
    VOID (*removed)(PDEVICE_OBJECT physicalDevice, PVOID context) = nullptr;
    PVOID removedContext = nullptr;
};

// Creates "\Driver\<serviceName>", the service key
// "\Registry\Machine\System\CurrentControlSet\Services\<serviceName>" and a
// pool owner for the driver (the default owner while it is loaded), then
// calls entry(driver, service key path). A failing entry unloads nothing
// but the driver object and returns its status.
NTSTATUS PnpLoadDriver(PDRIVER_INITIALIZE entry, PCWSTR serviceName, PDRIVER_OBJECT* driver);

// Calls DriverUnload, then checks that the driver left no device object
// and that its pool owner holds no block (each leaked block reported with
// its tag; NtViolationPoolLeak). STATUS_SUCCESS when clean, else
// STATUS_UNSUCCESSFUL. The driver object is freed either way.
NTSTATUS PnpUnloadDriver(PDRIVER_OBJECT driver);

// The pool owner charged for the driver's allocations.
NT_POOL_OWNER PnpDriverPoolOwner(PDRIVER_OBJECT driver);

// A bus reports a new physical device object (created with IoCreateDevice
// on its own driver object): the device's registry keys are created, the
// function driver's AddDevice runs and the device is started. When
// AddDevice fails nothing more is sent, *device stays null and the physical
// device object is still the bus's to delete. When the start fails the
// device gets IRP_MN_REMOVE_DEVICE (and the removed callback runs);
// *device is set, in state Removed, and the start's status is returned.
NTSTATUS PnpAddDevice(PDEVICE_OBJECT physicalDevice, const PnpDeviceDescription& description,
                      PDRIVER_OBJECT functionDriver, PnpDevice** device);

NTSTATUS PnpRebalance(PnpDevice* device, bool otherDeviceVetoes);
NTSTATUS PnpQueryRemove(PnpDevice* device, bool otherDeviceVetoes);
NTSTATUS PnpSurpriseRemove(PnpDevice* device);

// System sleep (PowerSystemSleeping3) and wake (PowerSystemWorking) for
// every started device, in the order the devices were added (wake in the
// reverse order). Returns the first failing status of a query.
NTSTATUS PnpSetSystemPower(SYSTEM_POWER_STATE state);

// Sends one power IRP (minor IRP_MN_SET_POWER or IRP_MN_QUERY_POWER) to the
// device's stack and waits for it.
NTSTATUS PnpSendPowerIrp(PnpDevice* device, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state);

PnpState PnpGetState(const PnpDevice* device);
PDEVICE_OBJECT PnpPhysicalDevice(const PnpDevice* device);
DEVICE_POWER_STATE PnpDevicePowerState(const PnpDevice* device);
// The device of a physical device object, null when not known.
PnpDevice* PnpFindDevice(PDEVICE_OBJECT physicalDevice);
// Software key path of the device ("\Registry\Machine\...\Class\{...}\0000").
std::u16string PnpDriverKeyPath(const PnpDevice* device);
std::u16string PnpInstanceId(const PnpDevice* device);

// Called by the I/O manager when a file on the device's stack closes; a
// surprise-removed device gets its remove IRP after the last one.
VOID PnpFileClosed(PDEVICE_OBJECT anyDeviceOfStack);

// Forgets every device record (between tests, after NtSimReset).
VOID PnpReset();

}  // namespace kx::nt
