// CUSBStream20Capture: isochronous capture transfers of a class 2.0
// streaming interface: the class 1.0 capture's transfers and ring, with
// the rate programmed on the clock source before a streaming setting is
// selected and held through the clock's shared CClockLease.
#pragma once

#include "UsbStream10Capture.h"
#include "UsbStream20Clock.h"

class CUSBStream20Capture : public CUSBStream10Capture {
public:
    explicit CUSBStream20Capture(PUNKNOWN outerUnknown) : CUSBStream10Capture(outerUnknown) {}
    ~CUSBStream20Capture() override;

    VOID SetClockLease(CClockLease* lease) { m_Clock.Attach(lease); }
    CClockLease* GetClockLease() const { return m_Clock.Lease(); }

protected:
    NTSTATUS SetClockRate(ULONG rate) override;
    VOID CloseVariant() override;

private:
    CClockHold m_Clock;
};
