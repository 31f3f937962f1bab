// Starts a USB audio function object on a device made of the input bytes:
// the bytes are the configuration descriptor block, and every control
// request is answered with the same bytes in turn. Whatever the bytes, the
// start must end (success or an error status) without a memory fault, and
// everything it allocated must go with the function.
#include "DescriptorDeviceIo.h"
#include "UsbAudioFunction.h"
#include "nt/sim.h"
#include "nt/verifier.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The function object's outer object, as the adapter is in the driver.
class CFuzzAdapter : public CUnknown {
public:
    explicit CFuzzAdapter(CDescriptorDeviceIo* device) : CUnknown(nullptr), m_Device(device) {}
    NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object) override
    {
        if (object && IsEqualGUID(iid, IID_IUSBDeviceIo))
            return m_Device->NonDelegatingQueryInterface(iid, object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }

private:
    CDescriptorDeviceIo* m_Device;
};

UCHAR AudioControlProtocol(CDescriptorDeviceIo* device)
{
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    if (!NT_SUCCESS(device->GetConfigurationDescriptor(&configuration)))
        return 0;
    PUSB_INTERFACE_DESCRIPTOR control =
        USBD_ParseConfigurationDescriptorEx(configuration, configuration, -1, -1, 1, 1, -1);
    return control ? control->bInterfaceProtocol : 0;
}

// Walks the graph the start left, as the topology would.
void VisitGraph(CUSBAudioFunction* function)
{
    IAudioHal* hal = function->GetAudioHal();
    for (ULONG i = 0; i < hal->GetUnitCount(); ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(hal->GetUnit(i, &node)))
            abort();
        ULONG ids[256];
        ULONG count = 256;
        node->GetSources(&count, ids);
        if (count > node->GetSourceCount())
            abort();
        node->ApplySettings();
        node->Refresh();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(USB_CONFIGURATION_DESCRIPTOR) || size > 0xFFFF)
        return 0;
    NtSimReset();
    ULONG before = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    auto* device = new (NonPagedPool, KX_POOL_TAG("FzDv")) CDescriptorDeviceIo;
    auto* adapter = device ? new (NonPagedPool, KX_POOL_TAG("FzAd")) CFuzzAdapter(device) : nullptr;
    if (!adapter) {
        delete device;
        return 0;
    }
    device->NonDelegatingAddRef();
    adapter->NonDelegatingAddRef();
    if (NT_SUCCESS(device->SetConfiguration(data, ULONG(size)))) {
        device->SetReplyStream(data, ULONG(size));
        CUSBAudioFunction* function = nullptr;
        UCHAR protocol = AudioControlProtocol(device);
        if (NT_SUCCESS(CreateUsbAudioFunction(adapter->GetNonDelegatingUnknown(), protocol == 0x20 ? 0x20 : 0, 0x3A11,
                                              0x10FF, &function))) {
            if (NT_SUCCESS(function->Init(nullptr, nullptr, nullptr, nullptr)))
                VisitGraph(function);
            function->NonDelegatingRelease();
        }
    }
    adapter->NonDelegatingRelease();
    device->NonDelegatingRelease();
    ULONG after = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    if (after != before) {
        fprintf(stderr, "pool blocks before %u, after %u\n", before, after);
        abort();
    }
    return 0;
}
