// Shared inside the I/O manager, the registry, the PnP manager and the
// device-interface code; not for drivers.
#pragma once

#include "nt/ex.h"
#include "nt/io.h"
#include "nt/verifier.h"

#include <string>
#include <vector>

namespace kx::nt::detail {

// Charges the pool blocks allocated on this thread to the system while in
// scope, so the I/O manager's own IRPs and buffers never count against a
// driver.
class SystemPoolScope {
public:
    SystemPoolScope() : m_previous(NtPoolSetThreadOwner(NT_POOL_OWNER_SYSTEM)) {}
    explicit SystemPoolScope(NT_POOL_OWNER owner) : m_previous(NtPoolSetThreadOwner(owner)) {}
    ~SystemPoolScope() { NtPoolSetThreadOwner(m_previous); }
    SystemPoolScope(const SystemPoolScope&) = delete;
    SystemPoolScope& operator=(const SystemPoolScope&) = delete;

private:
    NT_POOL_OWNER m_previous;
};

// Allocates an IRP for the top of `device`'s stack and fills its first
// location with `major`/`minor`; the status starts at `initialStatus`.
PIRP AllocateStackIrp(PDEVICE_OBJECT top, UCHAR major, UCHAR minor, NTSTATUS initialStatus);

// IoCallDriver; *dispatched is false when the call was refused before any
// dispatch routine saw the IRP.
NTSTATUS CallDriverChecked(PDEVICE_OBJECT device, PIRP irp, bool* dispatched);

// Sends an IRP from AllocateStackIrp to `top`, waits for it, frees it and
// returns its final status (and Information when asked).
NTSTATUS SendAndWait(PDEVICE_OBJECT top, PIRP irp, ULONG_PTR* information);

// The device at the bottom of `device`'s stack (its physical device object
// in a PnP stack); open files are counted there.
inline PDEVICE_OBJECT BottomOfStack(PDEVICE_OBJECT device)
{
    while (device->DeviceObjectExtension && device->DeviceObjectExtension->AttachedTo)
        device = device->DeviceObjectExtension->AttachedTo;
    return device;
}

// Pool owner of a driver object (the system for bus drivers).
NT_POOL_OWNER DriverPoolOwner(PDRIVER_OBJECT driver);
VOID SetDriverPoolOwner(PDRIVER_OBJECT driver, NT_POOL_OWNER owner);

// "\Registry\..." counted string helpers.
std::u16string ToWide(PCUNICODE_STRING s);
VOID FillUnicodeString(PUNICODE_STRING s, const std::u16string& text);  // points at text, no copy

// Registry access for the PnP manager, by absolute "\Registry\..." path.
// EnsureKey creates every missing component.
NTSTATUS RegistryEnsureKey(const std::u16string& path);
NTSTATUS RegistrySetValue(const std::u16string& path, const std::u16string& name, ULONG type, const VOID* data,
                          ULONG size);
bool RegistryGetString(const std::u16string& path, const std::u16string& name, std::u16string* value);
std::vector<std::u16string> RegistrySubkeys(const std::u16string& path);

}  // namespace kx::nt::detail
