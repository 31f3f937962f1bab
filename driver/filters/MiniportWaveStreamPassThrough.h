// CMiniportWaveStreamPassThrough: the cyclic wave stream of pin 2 of an
// S/PDIF render wave filter. It carries a compressed bitstream (IEC 61937
// bursts in 16-bit stereo frames) to the device untouched: no engine, no
// volume, no dither. It is its own DMA channel, a buffer the port fills,
// and its own client of the filter's USB stream: each transfer the stream
// prepares takes its bytes straight from the buffer.
//
//   port --client packets--> [ DMA buffer ] --code 3, per transfer--> USB stream --> wire
//                             consumed ^       (owner while running: the PCM path waits)
//
// The wire carries one format. While this stream runs its client is the
// stream's format owner (a bitstream client goes first among the running
// clients); the physical render endpoint stays registered and its engine
// stalls until the pass-through stops, when the stream returns to PCM.
//
// Position: the bytes the wire consumed bound it, and between transfers it
// advances with the performance counter at the format's byte rate; the
// remainder of each step is kept in a fractional accumulator so that the
// long-run rate is exact. It never runs past the consumed bytes (the port
// may then overwrite only what the wire already took) nor backwards.
#pragma once

#include "SystemDmaChannel.h"
#include "UsbStreamInterface.h"

inline constexpr ULONG kPassThroughNotificationMs = 10;
// The DMA buffer holds this much audio (average bytes per second / 20).
inline constexpr ULONG kPassThroughBufferDivisor = 20;
// Transfers of this many milliseconds, this many in flight: the lead of the
// wire over the position stays well inside the buffer.
inline constexpr ULONG kPassThroughTransferMs = 4;
inline constexpr ULONG kPassThroughTransfers = 4;
inline constexpr ULONG kPassThroughMaximumBufferBytes = 192000 * 8 * 4 / kPassThroughBufferDivisor;

struct PassThroughCounters {
    ULONGLONG bytesConsumed;  // by the wire, from the buffer
    ULONGLONG bytesSilent;    // asked for while not running: zeros
    ULONG transfers;          // data requests answered
    ULONG notifications;      // service requests
};

// TRUE for a format the pass-through pin carries: neither PCM nor float.
BOOLEAN IsBitstreamFormat(const WAVEFORMATEX* format, ULONG bytes);

class CMiniportWaveStreamPassThrough : public IMiniportWaveCyclicStream, public CSystemDmaChannel, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // openFlag: the miniport's pass-through-stream-open word, set by Init
    // and cleared when this stream goes.
    CMiniportWaveStreamPassThrough(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport,
                                   PSERVICEGROUP serviceGroup, ULONG* openFlag);
    ~CMiniportWaveStreamPassThrough() override;

    // Takes the format (one of the stream's compressed ones; STATUS_NO_MATCH
    // for any other), allocates the buffer and registers on the USB stream.
    NTSTATUS Init(const KSDATAFORMAT* format, ULONG formatBytes);

    // IMiniportWaveCyclicStream
    STDMETHODIMP SetFormat(PKSDATAFORMAT dataFormat) override;
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG interval, PULONG framingSize) override;
    STDMETHODIMP SetState(KSSTATE state) override;
    STDMETHODIMP GetPosition(PULONG position) override;
    STDMETHODIMP NormalizePhysicalPosition(PLONGLONG physicalPosition) override;
    // Zeros: the gap between bursts of an IEC 61937 stream.
    STDMETHODIMP_(void) Silence(PVOID buffer, ULONG byteCount) override;

    // IDmaChannel: the size is taken in whole frames.
    STDMETHODIMP AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS constraint) override;

    // The device power state (1 = D0 .. 4 = D3), from the miniport: leaving
    // D0 releases the wire (the USB stream's transfers come back), D0 takes
    // it again while the stream runs. A RUN while powered down waits for D0.
    VOID PowerChange(ULONG deviceState);

    PassThroughCounters Counters();
    KSSTATE State() const { return m_State; }

private:
    static VOID StreamCallback(PVOID context, PVOID argument1, PVOID argument2);
    NTSTATUS TakeFormat(const KSDATAFORMAT* format, ULONG formatBytes, WAVEFORMATEXTENSIBLE* wave);
    NTSTATUS Register(const WAVEFORMATEXTENSIBLE& format);
    VOID Unregister();
    NTSTATUS StartClient();
    VOID StopClient();
    // At DISPATCH_LEVEL: fills one transfer from the buffer.
    VOID FillTransfer(UCHAR* data, ULONG bytes);
    // Under m_Lock: moves the position on by the time since the last step.
    VOID AdvancePositionLocked();
    VOID ResetPositionLocked();
    ULONG FramingBytes() const;
    VOID BufferChangedLocked(DmaBufferChange change) override;

    CKernelLibWaveCyclic* m_Miniport;  // referenced
    PSERVICEGROUP m_ServiceGroup;      // referenced
    ULONG* m_OpenFlag;
    IUSBStream* m_UsbStream = nullptr;  // referenced while registered
    PSTREAMCLIENT m_Client = nullptr;
    BOOLEAN m_ClientRunning = FALSE;    // acquired and started on the USB stream
    BOOLEAN m_PoweredDown = FALSE;      // the device is outside D0
    BOOLEAN m_Opened = FALSE;           // counted in the miniport's open streams
    KSSTATE m_State = KSSTATE_STOP;
    // Under m_Lock with the buffer: the positions, counters, the running flag.
    BOOLEAN m_Running = FALSE;
    // Totals since the buffer was last reset; their offsets in the buffer
    // are the totals modulo its size.
    ULONGLONG m_Consumed = 0;
    ULONGLONG m_Played = 0;
    ULONGLONG m_Fraction = 0;   // of a byte, in performance-counter units
    LONGLONG m_LastStamp = 0;   // performance counter of the last step
    ULONG m_SinceNotify = 0;
    PassThroughCounters m_Counters = {};
};
