#include "DescriptorDeviceIo.h"

#include <cstring>

namespace {
constexpr ULONG kTag = KX_POOL_TAG("TDev");
}

CDescriptorDeviceIo::CDescriptorDeviceIo() : CUnknown(nullptr)
{
    m_Device.bLength = sizeof(USB_DEVICE_DESCRIPTOR);
    m_Device.bDescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
    m_Device.bNumConfigurations = 1;
}

CDescriptorDeviceIo::~CDescriptorDeviceIo()
{
    if (m_Configuration)
        ExFreePoolWithTag(m_Configuration, kTag);
}

NTSTATUS CDescriptorDeviceIo::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUSBDeviceIo)) {
        *object = static_cast<IUSBDeviceIo*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CDescriptorDeviceIo::SetConfiguration(const UCHAR* bytes, ULONG length)
{
    if (m_Configuration)
        ExFreePoolWithTag(m_Configuration, kTag);
    m_Configuration = nullptr;
    m_ConfigurationBytes = 0;
    // The configuration descriptor itself must be there to be handed out.
    if (!bytes || length < sizeof(USB_CONFIGURATION_DESCRIPTOR))
        return STATUS_INVALID_PARAMETER;
    m_Configuration = static_cast<UCHAR*>(AllocateZeroedPool(NonPagedPool, length, kTag));
    if (!m_Configuration)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(m_Configuration, bytes, length);
    auto* header = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(m_Configuration);
    if (header->wTotalLength > length)
        header->wTotalLength = static_cast<USHORT>(length > 0xFFFF ? 0xFFFF : length);
    m_ConfigurationBytes = length;
    return STATUS_SUCCESS;
}

VOID CDescriptorDeviceIo::SetIdentity(USHORT vendorId, USHORT productId)
{
    m_Device.idVendor = vendorId;
    m_Device.idProduct = productId;
}

BOOLEAN CDescriptorDeviceIo::AddReply(UCHAR request, USHORT value, UCHAR entity, const UCHAR* bytes, ULONG length)
{
    if (m_ReplyCount == kMaxReplies || length > kMaxReplyBytes)
        return FALSE;
    Reply& r = m_Replies[m_ReplyCount++];
    r.request = request;
    r.value = value;
    r.entity = entity;
    r.length = length;
    if (length)
        std::memcpy(r.bytes, bytes, length);
    return TRUE;
}

VOID CDescriptorDeviceIo::SetReplyStream(const UCHAR* bytes, ULONG length)
{
    m_Stream = bytes;
    m_StreamBytes = length;
    m_StreamAt = 0;
}

NTSTATUS CDescriptorDeviceIo::GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return STATUS_INVALID_PARAMETER;
    *descriptor = &m_Device;
    return STATUS_SUCCESS;
}

NTSTATUS CDescriptorDeviceIo::GetConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return STATUS_INVALID_PARAMETER;
    *descriptor = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(m_Configuration);
    return m_Configuration ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CDescriptorDeviceIo::SubmitUrbSynchronously(PURB urb)
{
    if (!urb)
        return STATUS_INVALID_PARAMETER;
    USHORT function = urb->UrbHeader.Function;
    if (function != URB_FUNCTION_CLASS_INTERFACE && function != URB_FUNCTION_VENDOR_INTERFACE)
        return STATUS_NOT_SUPPORTED;
    ++m_Requests;
    auto& r = urb->UrbControlVendorClassRequest;
    auto* buffer = static_cast<UCHAR*>(r.TransferBuffer);
    if (!(r.TransferFlags & USBD_TRANSFER_DIRECTION_IN))
        return m_FailWrites ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS;
    for (ULONG i = 0; i < m_ReplyCount; ++i) {
        const Reply& reply = m_Replies[i];
        if (reply.request == r.Request && reply.value == r.Value && reply.entity == (r.Index >> 8)) {
            ULONG n = reply.length < r.TransferBufferLength ? reply.length : r.TransferBufferLength;
            if (n)
                std::memcpy(buffer, reply.bytes, n);
            r.TransferBufferLength = n;
            return STATUS_SUCCESS;
        }
    }
    if (m_StallUnscripted)
        return STATUS_UNSUCCESSFUL;
    ULONG n = r.TransferBufferLength;
    for (ULONG i = 0; i < n; ++i)
        buffer[i] = m_StreamBytes ? m_Stream[m_StreamAt++ % m_StreamBytes] : 0;
    return STATUS_SUCCESS;
}
