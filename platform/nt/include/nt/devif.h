// Device interfaces: registration and enabling by drivers, and the
// simulated PC's user-mode side (listing, arrival/removal notices, opening).
//
// A symbolic link reads "\??\<instance id with '\' as '#'>#{class}" with
// "\<reference string>" appended when one is given. Opening it sends
// IRP_MJ_CREATE to the top of the device's stack with the file name
// "\<reference string>" (empty without one). Enabling an interface posts an
// arrival notice, disabling it a removal notice; the PnP manager disables
// every interface of a device that is surprise-removed or removed.
#pragma once

#include "nt/io.h"
#include "nt/ntdef.h"

#include <memory>
#include <string>
#include <vector>

// The link string is allocated as RtlCreateUnicodeString does (paged pool,
// tag "Strg"): the caller frees it with RtlFreeUnicodeString. Registering
// the same class and reference string again gives the same link.
// STATUS_INVALID_DEVICE_REQUEST when the device is not a physical device
// object known to the PnP manager.
NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID* InterfaceClassGuid,
                                   PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName);
// STATUS_OBJECT_NAME_NOT_FOUND for an unknown link or for disabling one that
// is not enabled; enabling an enabled one succeeds and posts nothing.
NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable);

namespace kx::nt {

struct DeviceInterfaceNotice {
    bool arrival = false;  // false: removal
    GUID classGuid = {};
    std::u16string symbolicLink;
};

// Enabled interfaces of a class, in the order they were enabled.
std::vector<std::u16string> DeviceInterfaceList(const GUID& classGuid);

// Collects the notices of one class from its creation on. Wait blocks (a
// kernel wait, so simulated time can pass) until a notice is queued or the
// time-out (100 ns units, negative relative, null: none) expires.
class DeviceInterfaceWatch {
public:
    explicit DeviceInterfaceWatch(const GUID& classGuid);
    ~DeviceInterfaceWatch();
    DeviceInterfaceWatch(const DeviceInterfaceWatch&) = delete;
    DeviceInterfaceWatch& operator=(const DeviceInterfaceWatch&) = delete;

    // STATUS_SUCCESS with the oldest notice, or STATUS_TIMEOUT.
    NTSTATUS Wait(DeviceInterfaceNotice* notice, PLARGE_INTEGER timeout);
    size_t Pending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Opens an enabled interface by its symbolic link (case-insensitive).
// STATUS_OBJECT_NAME_NOT_FOUND for an unknown or disabled link.
NTSTATUS DeviceInterfaceOpen(const std::u16string& symbolicLink, ACCESS_MASK access, IoFile* file);

// Forgets every interface (between tests); watches keep working.
VOID DeviceInterfaceReset();

// Disables every enabled interface of a physical device object (the PnP
// manager at surprise removal and removal) and, with forget, drops its
// registrations.
VOID DeviceInterfaceDisableAll(PDEVICE_OBJECT physicalDevice, bool forget);

}  // namespace kx::nt
