// Internal interfaces between the adapter device, the ports and the file
// objects of their filters and pins.
#pragma once

#include "pc_object.h"
#include "portcls/pcsim.h"

#include <string>
#include <vector>

namespace kx::pc {

class CPortBase;
class CPortFilter;

// {6D9B2E10-3C47-4F0B-9A52-8E1D7C44A0B1}: the face PcRegisterSubdevice asks a port for.
KX_DEFINE_GUID(IID_IPcSubdevice, 0x6D9B2E10, 0x3C47, 0x4F0B, 0x9A, 0x52, 0x8E, 0x1D, 0x7C, 0x44, 0xA0, 0xB1);

struct IPcSubdevice : IUnknown {
    virtual CPortBase* Port() = 0;
};

// What a file object of a filter or pin carries in FsContext.
class CKsObject {
public:
    static constexpr ULONG kMagic = 0x4F734B50;  // "PKsO"
    virtual ~CKsObject() = default;

    virtual NTSTATUS DeviceControl(PIRP irp, PIO_STACK_LOCATION stack) = 0;
    // IRP_MJ_CLEANUP: cancel what is queued for the file.
    virtual VOID Cleanup() {}
    // IRP_MJ_CLOSE: the object goes away.
    virtual VOID Close() = 0;
    // The filter object, when this is one.
    virtual CPortFilter* AsFilter() { return nullptr; }
    // The stand-in's controls of a WaveCyclic pin (pcsim.h).
    virtual NTSTATUS SimCounters(PCSIM_PIN_COUNTERS* counters) { return STATUS_INVALID_PARAMETER; }
    virtual NTSTATUS SimStarve(ULONGLONG duration) { return STATUS_INVALID_PARAMETER; }

    static CKsObject* FromFile(PFILE_OBJECT file)
    {
        if (file == nullptr || file->FsContext == nullptr)
            return nullptr;
        auto* object = static_cast<CKsObject*>(file->FsContext);
        return object->m_magic == kMagic ? object : nullptr;
    }

    ULONG m_magic = kMagic;
};

// Per adapter device: lives in the framework's part of the extension.
struct PhysicalConnection {
    CPortBase* fromPort;  // counted reference
    ULONG fromPin;
    CPortBase* toPort;  // counted reference
    ULONG toPin;
};

struct Subdevice {
    std::u16string name;
    CPortBase* port = nullptr;  // counted reference
    std::vector<UNICODE_STRING> links;  // enabled interfaces, one per category
};

struct PcDevice {
    static constexpr ULONG kMagic = 0x76446350;  // "PcDv"
    ULONG magic = kMagic;
    PDEVICE_OBJECT functionalDevice = nullptr;
    PDEVICE_OBJECT physicalDevice = nullptr;
    PDEVICE_OBJECT lowerDevice = nullptr;
    PCPFNSTARTDEVICE startDevice = nullptr;
    ULONG maxSubdevices = 0;
    bool started = false;
    bool removed = false;
    DEVICE_POWER_STATE powerState = PowerDeviceD0;
    KMUTEX lock;
    std::vector<Subdevice> subdevices;
    std::vector<PhysicalConnection> connections;
    PADAPTERPOWERMANAGEMENT power = nullptr;  // counted reference

    static PcDevice* From(PDEVICE_OBJECT device);
};

// Symbolic link of the subdevice the port is registered as, or empty.
std::u16string SubdeviceLink(PcDevice* device, CPortBase* port);
// Looks a physical connection of (port, pin) up; the other end's port and pin.
bool FindPhysicalConnection(PcDevice* device, CPortBase* port, ULONG pin, CPortBase** otherPort, ULONG* otherPin,
                            bool* isFrom);

// Takes a KMUTEX for a scope (PASSIVE_LEVEL).
class MutexScope {
public:
    explicit MutexScope(PKMUTEX mutex) : m_mutex(mutex)
    {
        KeWaitForSingleObject(m_mutex, Executive, KernelMode, FALSE, nullptr);
    }
    ~MutexScope() { KeReleaseMutex(m_mutex, FALSE); }
    MutexScope(const MutexScope&) = delete;
    MutexScope& operator=(const MutexScope&) = delete;

private:
    PKMUTEX m_mutex;
};

// Writes a variable-size answer with the usual size rules: an empty buffer
// gets the size and STATUS_BUFFER_OVERFLOW, a ULONG-sized buffer gets the
// size alone, a buffer too small for all of it STATUS_BUFFER_TOO_SMALL.
NTSTATUS WriteSizedValue(const void* data, ULONG size, PVOID value, ULONG valueSize, ULONG_PTR* information,
                         bool sizeOnlyInUlong);

// Completes an IRP with a status and information.
inline NTSTATUS CompleteIrp(PIRP irp, NTSTATUS status, ULONG_PTR information)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

}  // namespace kx::pc
