// CMiniportWaveStreamCapture: the cyclic wave stream of pin 0 of a capture
// wave filter, one per filter. It is its own DMA channel: a buffer in
// system memory that the physical capture endpoint writes, at
// DISPATCH_LEVEL, with each block the USB stream captured, and that the
// port reads behind the write position (GetPosition). Every notification
// interval of written data it asks the port's service group to move it.
//
//   CPhysCapture --CaptureData--> [ DMA buffer ] --GetPosition / service--> port --> client packets
//                                  write offset ^
//
// The port learns how far the device moved only from two positions in a
// row, so it must read the position before the writer goes a whole buffer
// further. A block that would take the writer that far past the last
// position the port read is dropped and counted as an overrun: the port's
// accounting stays exact and what the client gets is never overwritten
// data passed off as new.
#pragma once

#include "PhysCapture.h"
#include "SystemDmaChannel.h"

inline constexpr ULONG kCaptureNotificationMs = 10;
// The buffer holds this much audio.
inline constexpr ULONG kCaptureBufferMs = 100;
inline constexpr ULONG kCaptureMaximumBufferBytes = 192000 * 8 * 4 / 10;

struct CaptureStreamCounters {
    ULONGLONG bytesWritten;  // into the buffer
    ULONGLONG bytesDropped;  // arrived while not running, or overruns
    ULONG overruns;          // blocks dropped because the port fell a buffer behind
    ULONG notifications;     // service requests
};

class CMiniportWaveStreamCapture : public IMiniportWaveCyclicStream,
                                   public CSystemDmaChannel,
                                   public ICaptureSink,
                                   public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // openFlag: the miniport's capture-stream-open word, set by the caller
    // once Init succeeds and cleared when this stream goes.
    CMiniportWaveStreamCapture(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport, IPhysCapture* endpoint,
                               PSERVICEGROUP serviceGroup, ULONG* openFlag);
    ~CMiniportWaveStreamCapture() override;

    // Takes the format (one of the stream's own), allocates the buffer and
    // attaches to the physical capture endpoint.
    NTSTATUS Init(const KSDATAFORMAT* format, ULONG formatBytes);

    // IMiniportWaveCyclicStream
    STDMETHODIMP SetFormat(PKSDATAFORMAT dataFormat) override;
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG interval, PULONG framingSize) override;
    STDMETHODIMP SetState(KSSTATE state) override;
    // The write position: where the next captured byte goes.
    STDMETHODIMP GetPosition(PULONG position) override;
    STDMETHODIMP NormalizePhysicalPosition(PLONGLONG physicalPosition) override;
    STDMETHODIMP_(void) Silence(PVOID buffer, ULONG byteCount) override;

    // ICaptureSink
    VOID CaptureData(const UCHAR* data, ULONG bytes) override;

    CaptureStreamCounters Counters();
    KSSTATE State() const { return m_State; }

private:
    NTSTATUS TakeFormat(const KSDATAFORMAT* format, ULONG formatBytes, WAVEFORMATEXTENSIBLE* wave);
    ULONG FramingBytes() const;
    VOID BufferChangedLocked(DmaBufferChange change) override;

    CKernelLibWaveCyclic* m_Miniport;  // referenced
    IPhysCapture* m_Endpoint;          // referenced
    PSERVICEGROUP m_ServiceGroup;      // referenced
    ULONG* m_OpenFlag;
    KSSTATE m_State = KSSTATE_STOP;
    BOOLEAN m_Attached = FALSE;
    BOOLEAN m_Opened = FALSE;  // counted in the miniport's open streams
    // Under m_Lock with the buffer: the offsets, counters, the running flag.
    BOOLEAN m_Running = FALSE;
    ULONG m_WriteOffset = 0;
    ULONG m_Unreported = 0;    // bytes written since the port last read the position
    ULONG m_SinceNotify = 0;   // bytes written since the last service request
    CaptureStreamCounters m_Counters = {};
};
