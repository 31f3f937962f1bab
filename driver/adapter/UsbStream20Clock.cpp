#include "UsbStream20Clock.h"

#include "usb/usbaudio.h"

namespace {

constexpr USHORT kSamplingFrequencyControl = USHORT(uac::CS_SAM_FREQ << 8);
constexpr USHORT kClockValidControl = USHORT(uac::CS_CLOCK_VALID << 8);

NTSTATUS ClockRequest(IUSBDeviceIo* io, UCHAR clockId, BOOLEAN read, USHORT control, UCHAR* bytes, ULONG length)
{
    if (!io || !clockId)
        return STATUS_INVALID_PARAMETER;
    URB urb = {};
    USHORT index = USHORT(clockId << 8 | io->GetInterfaceNumber());
    ULONG flags = read ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : USBD_TRANSFER_DIRECTION_OUT;
    UsbBuildVendorClassRequest(&urb, URB_FUNCTION_CLASS_INTERFACE, flags, bytes, length, uac::CUR, control, index);
    NTSTATUS status = io->SubmitUrbSynchronously(&urb);
    // A short answer is no answer.
    if (NT_SUCCESS(status) && read && urb.UrbControlVendorClassRequest.TransferBufferLength < length)
        status = STATUS_DEVICE_DATA_ERROR;
    return status;
}

}  // namespace

CClockLease::CClockLease(UCHAR clockId) : m_ClockId(clockId) { KeInitializeSpinLock(&m_Lock); }

NTSTATUS CClockLease::Create(UCHAR clockId, CClockLease** lease)
{
    if (!lease || !clockId)
        return STATUS_INVALID_PARAMETER;
    *lease = new (NonPagedPool, kClockLeaseTag) CClockLease(clockId);
    return *lease ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

ULONG CClockLease::AddRef() { return ULONG(InterlockedIncrement(&m_References)); }

ULONG CClockLease::Release()
{
    LONG left = InterlockedDecrement(&m_References);
    if (left == 0)
        delete this;
    return ULONG(left);
}

NTSTATUS CClockLease::Hold(ULONG rate)
{
    if (!rate)
        return STATUS_INVALID_PARAMETER;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    NTSTATUS status = STATUS_SUCCESS;
    if (m_Holders && m_Rate != rate) {
        status = STATUS_DEVICE_BUSY;
    } else {
        m_Rate = rate;
        ++m_Holders;
    }
    KeReleaseSpinLock(&m_Lock, irql);
    return status;
}

VOID CClockLease::Unhold()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    if (m_Holders && --m_Holders == 0)
        m_Rate = 0;
    KeReleaseSpinLock(&m_Lock, irql);
}

ULONG CClockLease::GetHeldRate() const
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    ULONG rate = m_Rate;
    KeReleaseSpinLock(&m_Lock, irql);
    return rate;
}

ULONG CClockLease::GetHolderCount() const
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    ULONG holders = m_Holders;
    KeReleaseSpinLock(&m_Lock, irql);
    return holders;
}

NTSTATUS ReadClockRate(IUSBDeviceIo* io, UCHAR clockId, ULONG* rate)
{
    if (!rate)
        return STATUS_INVALID_PARAMETER;
    UCHAR bytes[4] = {};
    NTSTATUS status = ClockRequest(io, clockId, TRUE, kSamplingFrequencyControl, bytes, sizeof(bytes));
    if (NT_SUCCESS(status))
        *rate = ULONG(bytes[0]) | ULONG(bytes[1]) << 8 | ULONG(bytes[2]) << 16 | ULONG(bytes[3]) << 24;
    return status;
}

NTSTATUS ProgramClockRate(IUSBDeviceIo* io, UCHAR clockId, ULONG rate)
{
    UCHAR bytes[4] = {UCHAR(rate), UCHAR(rate >> 8), UCHAR(rate >> 16), UCHAR(rate >> 24)};
    NTSTATUS status = ClockRequest(io, clockId, FALSE, kSamplingFrequencyControl, bytes, sizeof(bytes));
    if (!NT_SUCCESS(status)) {
        DbgPrint("ProgramClockRate: clock %u refused %u Hz, ntStatus = %x\n", clockId, rate, status);
        return status;
    }
    ULONG running = 0;
    status = ReadClockRate(io, clockId, &running);
    if (!NT_SUCCESS(status))
        return status;
    if (running != rate) {
        DbgPrint("ProgramClockRate: clock %u runs at %u Hz, not %u Hz\n", clockId, running, rate);
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    UCHAR valid = 0;
    if (NT_SUCCESS(ClockRequest(io, clockId, TRUE, kClockValidControl, &valid, 1)) && !valid) {
        DbgPrint("ProgramClockRate: clock %u is not valid at %u Hz\n", clockId, rate);
        return STATUS_DEVICE_NOT_READY;
    }
    return STATUS_SUCCESS;
}

CClockHold::~CClockHold()
{
    Drop();
    if (m_Lease)
        m_Lease->Release();
}

VOID CClockHold::Attach(CClockLease* lease)
{
    Drop();
    if (lease)
        lease->AddRef();
    if (m_Lease)
        m_Lease->Release();
    m_Lease = lease;
}

NTSTATUS CClockHold::Program(IUSBDeviceIo* io, UCHAR clockId, ULONG rate)
{
    if (m_HeldRate != rate) {
        Drop();
        if (m_Lease) {
            NTSTATUS status = m_Lease->Hold(rate);
            if (!NT_SUCCESS(status)) {
                DbgPrint("CClockHold::Program: clock %u runs at %u Hz for another stream, %u Hz refused\n", clockId,
                         m_Lease->GetHeldRate(), rate);
                return status;
            }
        }
        m_HeldRate = rate;
    }
    return ProgramClockRate(io, clockId, rate);
}

VOID CClockHold::Drop()
{
    if (m_HeldRate && m_Lease)
        m_Lease->Unhold();
    m_HeldRate = 0;
}
