// IUSBDeviceIo over the adapter's USB device. The adapter aggregates it
// (outer unknown = the adapter), so the function object, its units and its
// streams find it by QueryInterface on the adapter; tests may create it
// alone.
#pragma once

#include "UsbDevice.h"
#include "UsbDeviceIoInterface.h"

class CUsbDeviceIo : public IUSBDeviceIo, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CUsbDeviceIo(PUNKNOWN outerUnknown) : CUnknown(outerUnknown) {}

    NTSTATUS Start(PDEVICE_OBJECT lowerDevice) { return m_Device.Start(lowerDevice); }
    VOID Stop() { m_Device.Stop(); }
    CUsbDevice& Device() { return m_Device; }

    STDMETHODIMP GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR* descriptor) override;
    STDMETHODIMP GetConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR* descriptor) override;
    STDMETHODIMP SelectAlternateSetting(UCHAR interfaceNumber, UCHAR alternateSetting,
                                        PUSBD_INTERFACE_INFORMATION* information) override
    {
        return m_Device.SelectAlternateSetting(interfaceNumber, alternateSetting, information);
    }
    STDMETHODIMP_(UCHAR) GetInterfaceNumber() override { return m_Device.AudioControlInterface(); }
    STDMETHODIMP_(BOOLEAN) IsHighSpeed() override { return m_Device.IsHighSpeed(); }
    STDMETHODIMP AllocateTransferIrp(PIRP* irp) override { return m_Device.AllocateTransferIrp(irp); }
    STDMETHODIMP CallLowerDriver(PIRP irp) override { return m_Device.CallLowerDriver(irp); }
    STDMETHODIMP SubmitUrbSynchronously(PURB urb) override { return m_Device.SubmitUrbSynchronously(urb); }
    STDMETHODIMP GetCurrentFrameNumber(ULONG* frameNumber) override
    {
        return m_Device.GetCurrentFrameNumber(frameNumber);
    }
    STDMETHODIMP CyclePort() override { return m_Device.CyclePort(); }
    STDMETHODIMP_(BOOLEAN) IsDeviceGone() override { return m_Device.IsGone(); }
    STDMETHODIMP_(void) PrepareUrbIrp(PIRP irp, PURB urb) override { m_Device.PrepareUrbIrp(irp, urb); }

private:
    CUsbDevice m_Device;
};
