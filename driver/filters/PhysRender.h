// CPhysRender: the physical render endpoint of a render wave filter. It
// keeps the ring the engine's effect chain writes in the device format,
// is a client of kind 2 of the filter's USB stream (each transfer the
// stream prepares takes its bytes from the ring, silence where the ring
// runs dry), and drives the engine: a 2 ms periodic timer whose DPC calls
// the host's ServicePeriod while the endpoint runs. Out of D0 it neither
// drives the engine nor holds the stream; while the stream asks for
// nothing (its device gone) the timer rests.
//
//   engine --effect chain--> [ring] --code 3, per transfer--> USB stream --> headset
//     ^                        |
//     +--- ServicePeriod <-- 2 ms timer DPC (room: less than the latency queued)
#pragma once

#include "KernelMutex.h"
#include "UsbStreamInterface.h"
#include "WaveHostInterface.h"
#include "stdunk.h"

// {8E37B365-9801-487D-824A-45A64ECA04BE}
KX_DEFINE_GUID(IID_IPhysRender, 0x8E37B365, 0x9801, 0x487D, 0x82, 0x4A, 0x45, 0xA6, 0x4E, 0xCA, 0x04, 0xBE);

inline constexpr ULONG kPhysRenderPeriodMs = 2;
// Transfers of this many milliseconds, this many in flight.
inline constexpr ULONG kPhysRenderTransferMs = 2;
inline constexpr ULONG kPhysRenderTransfers = 4;
inline constexpr ULONG kPhysRenderRingMs = 120;
// Timer periods without a transfer request after which the stream counts
// as having stopped asking (device gone, stream recovering): the timer
// stops driving the engine until the next request arms it again.
inline constexpr ULONG kPhysRenderIdlePeriods = 50;
// Power slot code: the argument is a device power state (1 = D0 .. 4 = D3).
inline constexpr ULONG kPhysRenderPowerDeviceState = 1;

struct PhysRenderCounters {
    ULONGLONG bytesWritten;  // by the engine
    ULONGLONG bytesSent;     // to the USB stream, silence included
    ULONG underruns;         // transfers the ring could not fill once the engine had fed it since the start
    ULONG periods;           // timer DPCs that serviced the engine
    ULONG idles;             // times the timer stopped for want of requests
};

class CPhysRender : public IUnknown, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // host may be null: nothing drives the engine, the ring is written by
    // hand (tests).
    CPhysRender(IStreamEngine* stream, IWaveHost* host);
    ~CPhysRender() override;

    // Registers on the stream with the device format and sizes the ring;
    // latencyMs of data is what the engine keeps queued.
    NTSTATUS Open(const WAVEFORMATEXTENSIBLE& format, ULONG latencyMs);
    VOID Close();
    // Acquires and starts the stream client and the period timer.
    NTSTATUS Start();
    VOID Stop();

    // Power slot. Code kPhysRenderPowerDeviceState with a device state:
    // leaving D0 stops the timer and the stream client (the USB stream's
    // transfers come back and are released); returning to D0 starts again
    // what ran before. A Start while powered down waits for D0. Other
    // codes: STATUS_NOT_SUPPORTED; a state outside D0..D3:
    // STATUS_INVALID_PARAMETER.
    NTSTATUS PowerChange(ULONG code, ULONG deviceState);
    ULONG PowerState() const { return m_PowerState; }

    // TRUE while less than the latency is queued.
    BOOLEAN HasRoom();
    // Frames queued towards the device.
    ULONG QueuedFrames();
    // The ring as the effect chain writes it.
    NTSTATUS GetRenderRing(UCHAR** ring, ULONG* ringBytes, ULONG* writePosition);
    NTSTATUS RenderRingWritten(ULONG writePosition, ULONG wraps);
    // Appends bytes at the write position (bounded by the free space);
    // returns the bytes taken.
    ULONG Write(const UCHAR* data, ULONG bytes);

    PhysRenderCounters Counters();
    // The host whose ServicePeriod the timer calls; set once the host exists.
    VOID SetHost(IWaveHost* host) { m_Host = host; }
    BOOLEAN IsOpen() const { return m_Client != nullptr; }
    const WAVEFORMATEXTENSIBLE& Format() const { return m_Format; }

private:
    static VOID StreamCallback(PVOID context, PVOID argument1, PVOID argument2);
    static VOID TimerDpc(PKDPC dpc, PVOID context, PVOID argument1, PVOID argument2);
    // Under m_Control.
    VOID CloseLocked();
    NTSTATUS StartFeeding();
    VOID StopFeeding();
    VOID FillTransfer(UCHAR* data, ULONG bytes);
    // Under m_Lock: arms the period timer when running with a host.
    VOID ArmTimerLocked();
    ULONG QueuedBytesLocked() const { return m_Queued; }

    IStreamEngine* m_Stream;  // referenced
    IUSBStream* m_UsbStream = nullptr;
    IWaveHost* m_Host;  // not referenced: it owns the miniport that owns this
    PSTREAMCLIENT m_Client = nullptr;
    WAVEFORMATEXTENSIBLE m_Format = {};
    UCHAR* m_Ring = nullptr;
    ULONG m_RingBytes = 0;
    ULONG m_ReadPosition = 0;
    ULONG m_WritePosition = 0;
    ULONG m_Queued = 0;
    ULONG m_LatencyBytes = 0;
    // Orders open, close, start, stop and power changes: the miniport's
    // power notice and a closing stream may come from different threads.
    CKernelMutex m_Control;
    KSPIN_LOCK m_Lock;
    KTIMER m_Timer;
    KDPC m_Dpc;
    BOOLEAN m_Running = FALSE;       // the stream client runs; changed under m_Lock
    BOOLEAN m_TimerArmed = FALSE;    // under m_Lock
    BOOLEAN m_Fed = FALSE;           // the engine has written since the start; under m_Lock
    ULONG m_PeriodsWithoutRequest = 0;  // under m_Lock
    // Start was asked for and not stopped since: what D0 brings back.
    BOOLEAN m_WantRunning = FALSE;
    ULONG m_PowerState = PowerDeviceD0;
    PhysRenderCounters m_Counters = {};
};
