// CUAC2ClockSource: a class 2.0 CLOCK_SOURCE and its clock node (kind 12,
// CUACClockNode). The unit asks the device (RANGE and CUR of the sampling
// frequency control, CUR of the clock-valid control); the node keeps the
// discrete rates read at build time and forwards the rest to its unit.
#pragma once

#include "UacUnit.h"

class CUAC2ClockSource : public CUACUnit, public IUACClock {
public:
    // Rates beyond this many are not kept (a clock offers a handful).
    static constexpr ULONG kMaxRates = 64;

    DECLARE_STD_UNKNOWN();
    CUAC2ClockSource(PUNKNOWN outerUnknown, ULONG index);

    // Only discrete rates (MIN == MAX, RES 0) are accepted; a continuous
    // sub-range is STATUS_INVALID_PARAMETER.
    STDMETHODIMP GetSupportedRates(ULONG capacity, ULONG* rates, ULONG* count) override;
    STDMETHODIMP GetRateCount(ULONG* count) override;
    STDMETHODIMP GetCurrentRate(ULONG* rate) override;
    STDMETHODIMP SetCurrentRate(ULONG rate) override;
    STDMETHODIMP IsClockValid(BOOLEAN* valid) override;

protected:
    NTSTATUS BuildUnitNodes() override;
};

class CUACClockNode : public CUACNode, public IUACClock {
public:
    DECLARE_STD_UNKNOWN();
    CUACClockNode(PUNKNOWN outerUnknown, ULONG id, CUAC2ClockSource* clock);
    ~CUACClockNode() override;

    // Takes over a pool list of `count` rates (tag "cloc").
    VOID SetRates(ULONG* rates, ULONG count);

    STDMETHODIMP GetSupportedRates(ULONG capacity, ULONG* rates, ULONG* count) override;
    STDMETHODIMP GetRateCount(ULONG* count) override;
    STDMETHODIMP GetCurrentRate(ULONG* rate) override
    {
        return m_Clock ? m_Clock->GetCurrentRate(rate) : STATUS_DEVICE_NOT_CONNECTED;
    }
    STDMETHODIMP SetCurrentRate(ULONG rate) override;
    STDMETHODIMP IsClockValid(BOOLEAN* valid) override
    {
        return m_Clock ? m_Clock->IsClockValid(valid) : STATUS_DEVICE_NOT_CONNECTED;
    }
    VOID DetachOwner() override { m_Clock = nullptr; }

private:
    CUAC2ClockSource* m_Clock;
    ULONG* m_Rates = nullptr;
    ULONG m_RateCount = 0;
};
