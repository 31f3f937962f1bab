// Test fixture of the unit graph: a started port-class device (for the
// Settings key), a virtual USB bus with a headset on it, and a stand-in
// adapter: the outer object of the function, which aggregates the USB
// device (CUsbDeviceIo) and records every class and vendor request.
#pragma once

#include "PortClassDevice.h"
#include "UsbAudioFunction.h"
#include "UsbDeviceIo.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "usb/UsbBus.h"

#include <memory>
#include <string>
#include <vector>

class CDescriptorDeviceIo;

namespace kx::test {

struct RecordedRequest {
    USHORT function;
    BOOLEAN in;
    UCHAR request;
    USHORT value;
    USHORT index;
    std::vector<UCHAR> bytes;  // OUT: what was sent; IN: what came back
    NTSTATUS status;
};

class CTestAdapter : public IUSBDeviceIo, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestAdapter();
    ~CTestAdapter() override;

    NTSTATUS StartOnBus(PDEVICE_OBJECT physicalDevice);
    VOID UseDevice(IUSBDeviceIo* device);
    CUsbDeviceIo* UsbIo() const { return m_UsbIo; }

    std::vector<RecordedRequest> requests;
    // The next `count` OUT requests fail with `status` without reaching the device.
    ULONG failWrites = 0;
    NTSTATUS failStatus = STATUS_UNSUCCESSFUL;

    STDMETHODIMP GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR* d) override { return m_Backend->GetDeviceDescriptor(d); }
    STDMETHODIMP GetConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR* d) override
    {
        return m_Backend->GetConfigurationDescriptor(d);
    }
    STDMETHODIMP SelectAlternateSetting(UCHAR n, UCHAR a, PUSBD_INTERFACE_INFORMATION* i) override
    {
        return m_Backend->SelectAlternateSetting(n, a, i);
    }
    STDMETHODIMP_(UCHAR) GetInterfaceNumber() override { return m_Backend->GetInterfaceNumber(); }
    STDMETHODIMP_(BOOLEAN) IsHighSpeed() override { return m_Backend->IsHighSpeed(); }
    STDMETHODIMP AllocateTransferIrp(PIRP* irp) override { return m_Backend->AllocateTransferIrp(irp); }
    STDMETHODIMP CallLowerDriver(PIRP irp) override { return m_Backend->CallLowerDriver(irp); }
    STDMETHODIMP SubmitUrbSynchronously(PURB urb) override;
    STDMETHODIMP GetCurrentFrameNumber(ULONG* f) override { return m_Backend->GetCurrentFrameNumber(f); }
    STDMETHODIMP CyclePort() override { return m_Backend->CyclePort(); }
    STDMETHODIMP_(BOOLEAN) IsDeviceGone() override { return m_Backend->IsDeviceGone(); }
    STDMETHODIMP_(void) PrepareUrbIrp(PIRP irp, PURB urb) override { m_Backend->PrepareUrbIrp(irp, urb); }

private:
    CUsbDeviceIo* m_UsbIo = nullptr;
    IUSBDeviceIo* m_Backend = nullptr;
    IUSBDeviceIo* m_Foreign = nullptr;
};

// A node or unit of its own (outer unknown null), released at scope end.
template <typename T>
struct Released {
    void operator()(T* p) const { p->NonDelegatingRelease(); }
};
template <typename T, typename... Args>
std::unique_ptr<T, Released<T>> Make(Args... args)
{
    T* p = new (NonPagedPool, KX_POOL_TAG("Test")) T(nullptr, args...);
    p->NonDelegatingAddRef();
    return std::unique_ptr<T, Released<T>>(p);
}

class UnitGraphTest : public PortClassDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs the fixture's headset and starts a function object on it.
    NTSTATUS Start(const headset::Fixture& fixture);
    // Starts a function of the given protocol on a descriptor buffer.
    NTSTATUS StartRaw(CDescriptorDeviceIo* device, UCHAR protocol);
    VOID StopFunction();
    // A PC restart: the function goes, the registry stays, the headset
    // comes back with its own defaults and a new function starts.
    NTSTATUS Restart();
    // The same with another headset in place of the first.
    NTSTATUS StartNext(const headset::Fixture& fixture);

    // "id:kKIND[sources]" for every node of the function's unit list.
    std::string Graph() const;
    // The n-th node of a kind in list order (no reference), null when none.
    IUACNode* Node(ULONG kind, ULONG n = 0) const;
    template <typename Interface>
    Interface* As(IUACNode* node, REFIID iid)
    {
        Interface* i = nullptr;
        if (node && NT_SUCCESS(node->QueryInterface(iid, reinterpret_cast<void**>(&i))))
            i->Release();  // the function's list keeps it alive
        return i;
    }
    // Requests recorded with a given wValue and direction.
    std::vector<RecordedRequest> RequestsFor(USHORT value, BOOLEAN in) const;

    headset::Fixture m_fixture;
    std::unique_ptr<headset::Headset> m_headset;
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    kxusb::UsbPort* m_port = nullptr;
    CTestAdapter* m_adapter = nullptr;
    CUSBAudioFunction* m_function = nullptr;
};

}  // namespace kx::test
