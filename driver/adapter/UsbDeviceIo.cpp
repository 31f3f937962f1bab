#include "UsbDeviceIo.h"

NTSTATUS CUsbDeviceIo::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_IUSBDeviceIo)) {
        *object = static_cast<IUSBDeviceIo*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUsbDeviceIo::GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return STATUS_INVALID_PARAMETER;
    *descriptor = m_Device.DeviceDescriptor();
    return *descriptor ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CUsbDeviceIo::GetConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return STATUS_INVALID_PARAMETER;
    *descriptor = m_Device.ConfigurationDescriptor();
    return *descriptor ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}
