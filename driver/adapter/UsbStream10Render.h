// CUSBStream10Render: isochronous render transfers of a class 1.0 style
// streaming interface. Each transfer asks the format owner for its data
// (notification code 3), runs the processing nodes, narrows the samples to
// the device's width and sizes each packet from the rate the device reports
// on its feedback endpoint, spreading the fraction with an accumulator.
#pragma once

#include "DeviceClockDrift.h"
#include "UsbStream.h"

// Packet sizing: samples per packet in whole samples and a fraction of
// `denominator`, from a rate in millihertz and packets per second.
struct PacketSizer {
    ULONG whole;
    ULONG remainder;
    ULONG denominator;
};
PacketSizer MakePacketSizer(ULONGLONG rateMilliHz, ULONG packetsPerSecond);
// The rate in millihertz that an explicit feedback value stands for: 10.14
// samples per frame at full speed, 16.16 samples per microframe at high
// speed. A value within one step of the nominal rate is the nominal rate;
// one more than 1 % away is refused (0).
ULONGLONG FeedbackToMilliHz(ULONG value, BOOLEAN highSpeed, ULONG nominalRate);

class CUSBStream10Render : public CUSBStream {
public:
    explicit CUSBStream10Render(PUNKNOWN outerUnknown) : CUSBStream(outerUnknown) {}
    ~CUSBStream10Render() override;

    STDMETHODIMP SendStreamUrb() override;
    STDMETHODIMP CompleteTransfer(PDEVICE_OBJECT deviceObject, PIRP irp, PVOID slot) override;

    // The rate packets are sized for now, in millihertz.
    ULONGLONG GetEffectiveRateMilliHz() const { return m_RateMilliHz; }
    ULONG GetFeedbackReads() const { return m_FeedbackReads; }
    // Without a feedback endpoint: the capture stream whose packets carry
    // the device's clock (null when the device has none).
    CUSBStream* GetClockReference() const { return m_ClockReference; }
    const CDeviceClockDrift& GetDrift() const { return m_Drift; }

protected:
    NTSTATUS SizeTransfers(const StreamEndpoints& endpoints, ULONG* urbBytes, ULONG* dataBytes) override;
    NTSTATUS OpenVariant() override;
    VOID CloseVariant() override;
    // Reads one feedback packet of `length` bytes: FALSE when it holds no
    // whole value; else *rateMilliHz is the rate it stands for (0: refused).
    virtual BOOLEAN DecodeFeedback(const UCHAR* data, ULONG length, BOOLEAN highSpeed, ULONGLONG* rateMilliHz);

private:
    static constexpr ULONG kFeedbackBytes = 4;
    static NTSTATUS FeedbackCompletionRoutine(PDEVICE_OBJECT deviceObject, PIRP irp, PVOID context);
    VOID CompleteFeedback(PIRP irp);
    VOID SendFeedbackRead();
    // Narrows `frames` frames in place from the format's container to the
    // device subslot; returns the bytes left.
    ULONG NarrowSamples(PUCHAR data, ULONG frames);
    // The first capture stream of the same function (a reference), or null.
    CUSBStream* FindClockReference();
    // Without feedback: whether this transfer of `frames` nominal frames
    // should leave a packet empty, by the device clock's measure.
    BOOLEAN DriftCallsForDrop(ULONG frames);

    ULONGLONG volatile m_RateMilliHz = 0;
    PIRP m_FeedbackIrp = nullptr;
    PURB m_FeedbackUrb = nullptr;
    PUCHAR m_FeedbackData = nullptr;
    LONG volatile m_FeedbackBusy = 0;
    ULONG m_FeedbackReads = 0;
    CUSBStream* m_ClockReference = nullptr;
    CDeviceClockDrift m_Drift;
};
