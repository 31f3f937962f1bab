// The clock source of class 2.0 streams. A clock source may clock several
// streaming interfaces (the headset's playback and its microphones): the
// CClockLease of that clock, shared by the streams on it, holds the rate
// while any of them is open, so that one stream never retunes the clock
// under another that is streaming. ProgramClockRate sets the clock's
// sampling frequency and reads it back, so that a clock that did not take
// the rate fails the open rather than streaming at another rate.
#pragma once

#include "UsbDeviceIoInterface.h"
#include "PoolNew.h"

inline constexpr ULONG kClockLeaseTag = KX_POOL_TAG("UA20");

class CClockLease : public CPoolObject {
public:
    // A lease of clock source `clockId` with one reference.
    static NTSTATUS Create(UCHAR clockId, CClockLease** lease);
    ULONG AddRef();
    ULONG Release();

    UCHAR GetClockId() const { return m_ClockId; }
    // Takes a hold at `rate`: the first holder chooses the rate, later ones
    // must ask for the same; else STATUS_DEVICE_BUSY.
    NTSTATUS Hold(ULONG rate);
    VOID Unhold();
    // The rate the holders run at; 0 while none holds the clock.
    ULONG GetHeldRate() const;
    ULONG GetHolderCount() const;

private:
    explicit CClockLease(UCHAR clockId);
    ~CClockLease() = default;

    mutable KSPIN_LOCK m_Lock = 0;
    LONG volatile m_References = 1;
    ULONG m_Holders = 0;
    ULONG m_Rate = 0;
    UCHAR m_ClockId;
};

// SET CUR of the clock's sampling-frequency control (4 bytes), then GET
// CUR: a clock that reports another rate is STATUS_DEVICE_CONFIGURATION_ERROR;
// a clock whose validity control answers "not valid" is
// STATUS_DEVICE_NOT_READY (a clock without that control is taken as valid).
NTSTATUS ProgramClockRate(IUSBDeviceIo* io, UCHAR clockId, ULONG rate);
// GET CUR of the sampling-frequency control.
NTSTATUS ReadClockRate(IUSBDeviceIo* io, UCHAR clockId, ULONG* rate);

// One stream's hold on the lease of its clock: taken when the stream first
// programs the clock in an open, ended when it closes.
class CClockHold {
public:
    CClockHold() = default;
    CClockHold(const CClockHold&) = delete;
    CClockHold& operator=(const CClockHold&) = delete;
    ~CClockHold();

    // Takes a reference to `lease` (null: the stream programs its clock
    // unshared).
    VOID Attach(CClockLease* lease);
    CClockLease* Lease() const { return m_Lease; }
    // Holds the lease at `rate`, then programs the clock.
    NTSTATUS Program(IUSBDeviceIo* io, UCHAR clockId, ULONG rate);
    VOID Drop();

private:
    CClockLease* m_Lease = nullptr;
    ULONG m_HeldRate = 0;  // 0: no hold
};
