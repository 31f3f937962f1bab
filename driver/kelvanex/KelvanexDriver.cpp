#include "KelvanexDriver.h"

#include "DspMemory.h"
#include "KernelLibTopology.h"
#include "KernelLibWaveCyclic.h"
#include "UsbAudioFunction.h"

namespace {

constexpr UCHAR kClass20Protocol = 0x20;
constexpr UCHAR kClass10Protocol = 0x00;

const DriverComponents kComponents = {CreateKelvanexAudioFunction, CreateTopologyMiniport, CreateWaveCyclicMiniport};

PDRIVER_UNLOAD g_AdapterUnload = nullptr;

VOID KelvanexUnload(PDRIVER_OBJECT driverObject)
{
    if (g_AdapterUnload)
        g_AdapterUnload(driverObject);
    g_AdapterUnload = nullptr;
    RemoveDspMemoryHooks();
}

}  // namespace

const DriverComponents* KelvanexComponents() { return &kComponents; }

NTSTATUS CreateKelvanexAudioFunction(PUNKNOWN outer, const UsbAudioFunctionIdentity& identity, PUNKNOWN* function)
{
    if (!function)
        return STATUS_INVALID_PARAMETER;
    *function = nullptr;
    const UCHAR protocol = identity.interfaceProtocol == kClass20Protocol ? kClass20Protocol : kClass10Protocol;
    CUSBAudioFunction* made = nullptr;
    NTSTATUS status = CreateUsbAudioFunction(outer, protocol, identity.vendorId, identity.productId, &made);
    if (!NT_SUCCESS(status))
        return status;
    *function = made->GetNonDelegatingUnknown();
    return STATUS_SUCCESS;
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath)
{
    InstallDspMemoryHooks();
    NTSTATUS status = KelvanexDriverEntry(driverObject, registryPath, &kComponents);
    if (!NT_SUCCESS(status)) {
        RemoveDspMemoryHooks();
        return status;
    }
    g_AdapterUnload = driverObject->DriverUnload;
    driverObject->DriverUnload = KelvanexUnload;
    return status;
}
