// A USB device made of a descriptor buffer, for graph tests and the
// descriptor fuzzer: it serves a device descriptor and the configuration
// bytes as they stand (wTotalLength is cut to the buffer), and answers
// class and vendor requests from a small table of scripted replies. An IN
// request without a reply gets the bytes of the reply stream in turn, or
// zeros when there is none; OUT requests succeed unless told to fail.
#pragma once

#include "UsbDeviceIoInterface.h"

class CDescriptorDeviceIo : public IUSBDeviceIo, public CUnknown {
public:
    static constexpr ULONG kMaxReplies = 16;
    static constexpr ULONG kMaxReplyBytes = 64;

    DECLARE_STD_UNKNOWN();
    CDescriptorDeviceIo();
    ~CDescriptorDeviceIo() override;

    NTSTATUS SetConfiguration(const UCHAR* bytes, ULONG length);
    VOID SetIdentity(USHORT vendorId, USHORT productId);
    // An IN answer for (bRequest, wValue, entity = wIndex >> 8).
    BOOLEAN AddReply(UCHAR request, USHORT value, UCHAR entity, const UCHAR* bytes, ULONG length);
    // Bytes handed out, in turn, to IN requests without a reply (not copied).
    VOID SetReplyStream(const UCHAR* bytes, ULONG length);
    // IN requests without a reply stall instead of answering zeros.
    VOID SetStallUnscripted(BOOLEAN stall) { m_StallUnscripted = stall; }
    VOID SetFailWrites(BOOLEAN fail) { m_FailWrites = fail; }
    ULONG RequestCount() const { return m_Requests; }

    STDMETHODIMP GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR* descriptor) override;
    STDMETHODIMP GetConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR* descriptor) override;
    STDMETHODIMP SelectAlternateSetting(UCHAR, UCHAR, PUSBD_INTERFACE_INFORMATION*) override
    {
        return STATUS_NOT_SUPPORTED;
    }
    STDMETHODIMP_(UCHAR) GetInterfaceNumber() override { return 0; }
    STDMETHODIMP_(BOOLEAN) IsHighSpeed() override { return FALSE; }
    STDMETHODIMP AllocateTransferIrp(PIRP*) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP CallLowerDriver(PIRP) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP SubmitUrbSynchronously(PURB urb) override;
    STDMETHODIMP GetCurrentFrameNumber(ULONG* frame) override
    {
        *frame = 0;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP CyclePort() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP_(BOOLEAN) IsDeviceGone() override { return FALSE; }
    STDMETHODIMP_(void) PrepareUrbIrp(PIRP, PURB) override {}

private:
    struct Reply {
        UCHAR request;
        USHORT value;
        UCHAR entity;
        ULONG length;
        UCHAR bytes[kMaxReplyBytes];
    };

    USB_DEVICE_DESCRIPTOR m_Device = {};
    UCHAR* m_Configuration = nullptr;
    ULONG m_ConfigurationBytes = 0;
    Reply m_Replies[kMaxReplies] = {};
    ULONG m_ReplyCount = 0;
    const UCHAR* m_Stream = nullptr;
    ULONG m_StreamBytes = 0;
    ULONG m_StreamAt = 0;
    BOOLEAN m_StallUnscripted = FALSE;
    BOOLEAN m_FailWrites = FALSE;
    ULONG m_Requests = 0;
};
