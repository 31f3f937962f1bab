// The adapter's USB side: the device's descriptors, its configuration and
// interface selection, synchronous URBs and control requests, transfers
// passed to the bus, the frame number, port cycle and the device-gone flag.
// Descriptors are outside input: they are length-checked when read, and a
// configuration whose descriptors do not chain inside wTotalLength is
// refused before anything parses it.
#pragma once

#include "PoolNew.h"
#include "usb/urb.h"
#include "usb/usbdesc.h"

class CUsbDevice : public CPoolObject {
public:
    static constexpr ULONG kMaxInterfaces = 16;
    static constexpr ULONG kMaxConfigurationBytes = 64 * 1024;

    CUsbDevice() = default;
    ~CUsbDevice() { Stop(); }
    CUsbDevice(const CUsbDevice&) = delete;
    CUsbDevice& operator=(const CUsbDevice&) = delete;

    // Reads the descriptors, selects the first configuration with every
    // interface at alternate setting 0 and asks the bus for its speed.
    NTSTATUS Start(PDEVICE_OBJECT lowerDevice);
    // Unconfigures the device (unless it is gone) and frees what Start made.
    VOID Stop();

    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor() const { return m_DeviceDescriptor; }
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor() const { return m_Configuration; }
    // The AudioControl interface (class 1, subclass 1); 0xFF when none.
    UCHAR AudioControlInterface() const { return m_AudioControlInterface; }
    UCHAR AudioControlProtocol() const { return m_AudioControlProtocol; }
    BOOLEAN IsHighSpeed() const { return m_HighSpeed; }
    BOOLEAN IsGone() const { return m_Gone ? TRUE : FALSE; }
    // Marks the device gone (surprise removal); later requests fail at once.
    VOID SetGone() { InterlockedExchange(&m_Gone, 1); }
    // Called (PASSIVE_LEVEL) before every synchronous request goes to the
    // bus, so that a suspended device is woken first.
    typedef VOID (*ActivityCallback)(PVOID context);
    VOID SetActivityCallback(ActivityCallback callback, PVOID context)
    {
        m_ActivityContext = context;
        m_Activity = callback;
    }

    NTSTATUS SelectAlternateSetting(UCHAR interfaceNumber, UCHAR alternateSetting,
                                    PUSBD_INTERFACE_INFORMATION* information);
    NTSTATUS SubmitUrbSynchronously(PURB urb);
    VOID PrepareUrbIrp(PIRP irp, PURB urb);
    NTSTATUS CallLowerDriver(PIRP irp);
    NTSTATUS AllocateTransferIrp(PIRP* irp);
    NTSTATUS GetCurrentFrameNumber(ULONG* frameNumber);
    NTSTATUS CyclePort();
    // Reads a string descriptor as text (terminated, truncated to capacity).
    NTSTATUS GetString(UCHAR index, PWSTR text, ULONG capacity);

private:
    NTSTATUS GetDescriptor(UCHAR type, UCHAR index, USHORT language, PVOID buffer, ULONG length, ULONG* transferred);
    NTSTATUS ReadConfiguration();
    NTSTATUS SelectConfiguration();
    NTSTATUS QuerySpeed();
    NTSTATUS SendInternalControl(ULONG code, PVOID argument);
    VOID NoteFailure(NTSTATUS status, USBD_STATUS usbdStatus);

    PDEVICE_OBJECT m_Lower = nullptr;
    PUSB_DEVICE_DESCRIPTOR m_DeviceDescriptor = nullptr;
    PUSB_CONFIGURATION_DESCRIPTOR m_Configuration = nullptr;
    USBD_CONFIGURATION_HANDLE m_ConfigurationHandle = nullptr;
    PUSBD_INTERFACE_INFORMATION m_Interfaces[kMaxInterfaces] = {};
    UCHAR m_AudioControlInterface = 0xFF;
    UCHAR m_AudioControlProtocol = 0;
    BOOLEAN m_HighSpeed = FALSE;
    LONG volatile m_Gone = 0;
    ActivityCallback m_Activity = nullptr;
    PVOID m_ActivityContext = nullptr;
};
