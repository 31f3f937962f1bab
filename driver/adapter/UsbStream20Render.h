// CUSBStream20Render: isochronous render transfers of a class 2.0
// streaming interface. The transfers are the class 1.0 render's (packets
// per (micro)frame sized from the measured rate with the fraction spread,
// samples narrowed to the device's subslot, explicit feedback); what class
// 2.0 adds is the clock: the rate lives on a clock source, which is
// programmed and read back before a streaming setting is selected and
// held through the CClockLease the stream shares with the other streams of
// that clock. Feedback is 16.16 samples per microframe at high speed; at
// full speed 10.14 in three bytes, or 16.16 where the device sends four.
#pragma once

#include "UsbStream10Render.h"
#include "UsbStream20Clock.h"

// The rate in millihertz one class 2.0 feedback packet of `length` bytes
// stands for; 0 when it is short or no reading lies within 1 % of the
// nominal rate.
ULONGLONG Feedback20ToMilliHz(const UCHAR* data, ULONG length, BOOLEAN highSpeed, ULONG nominalRate);

class CUSBStream20Render : public CUSBStream10Render {
public:
    explicit CUSBStream20Render(PUNKNOWN outerUnknown) : CUSBStream10Render(outerUnknown) {}
    ~CUSBStream20Render() override;

    // Shares `lease` (its clock must be the stream's clock source); the
    // stream keeps a reference. Before the first open.
    VOID SetClockLease(CClockLease* lease) { m_Clock.Attach(lease); }
    CClockLease* GetClockLease() const { return m_Clock.Lease(); }

protected:
    NTSTATUS SetClockRate(ULONG rate) override;
    VOID CloseVariant() override;
    BOOLEAN DecodeFeedback(const UCHAR* data, ULONG length, BOOLEAN highSpeed, ULONGLONG* rateMilliHz) override;

private:
    CClockHold m_Clock;
};
