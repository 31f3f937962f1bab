// CUSBStream10Capture: isochronous capture transfers of a class 1.0 style
// streaming interface. Completed transfers are copied into the stream's
// 40 ms sample ring; whole frames are handed to the clients (code 4, in two
// pieces where they cross the ring's end) and then counted done (code 1).
#pragma once

#include "UsbStream.h"

class CUSBStream10Capture : public CUSBStream {
public:
    explicit CUSBStream10Capture(PUNKNOWN outerUnknown) : CUSBStream(outerUnknown)
    {
        KeInitializeSpinLock(&m_RingLock);
    }
    ~CUSBStream10Capture() override;

    STDMETHODIMP SendStreamUrb() override;
    STDMETHODIMP CompleteTransfer(PDEVICE_OBJECT deviceObject, PIRP irp, PVOID slot) override;

    BOOLEAN ReadDeviceClock(ULONG64* delivered, ULONG64* nominal) override;

    ULONG GetRingBytes() const { return m_SampleBufferBytes; }
    ULONG GetSamplesPerPacket() const { return m_SamplesPerPacket; }

protected:
    NTSTATUS SizeTransfers(const StreamEndpoints& endpoints, ULONG* urbBytes, ULONG* dataBytes) override;
    VOID ClearCounters() override;

    // Copies a completed transfer's packets into the ring and delivers it.
    VOID CopyToRing(TransferSlot* slot);

private:
    VOID WriteRing(const UCHAR* data, ULONG length);
    // Hands every whole frame in the ring to the clients.
    VOID DeliverRing();
    // Frames the device should have sent in the next packet (nominal rate).
    ULONG ExpectedFrames();

    KSPIN_LOCK m_RingLock = 0;
    ULONG m_WriteOffset = 0;
    ULONG m_ReadOffset = 0;
    ULONG m_ExpectedAccumulator = 0;
    // The device clock: frames of the packets the device filled, and their
    // nominal count; from the second transfer on (the first may carry what
    // the device held before the stream started).
    ULONG64 m_ClockDelivered = 0;
    ULONG64 m_ClockNominal = 0;
    ULONG m_ClockTransfers = 0;
};
