// CPhysCapture: the physical capture endpoint of a capture wave filter. It
// is a client of kind 2 of the filter's USB stream: every block the stream
// announces (code 4, captured data in the stream's ring) goes, at
// DISPATCH_LEVEL and in the stream's device format, to the one capture
// wave stream attached as its sink. With no sink attached, or while the
// sink is not running, or while the USB stream runs in another client's
// format, blocks are counted and dropped.
//
//   headset --iso in--> USB stream ring --code 4--> CPhysCapture --CaptureData--> capture wave stream
//                                                                                  | DMA buffer
//                                                                        port <----+ service group
//
// The USB client is registered at Init with the filter's current format
// and re-registered when a stream attaches with another one; it is
// acquired and started while the sink runs (and the device is in D0).
//
// Capture effects (SetupCaptureEffects, at set-up): the microphone-array
// and microphone-effect objects the stream's capability record selects
// process every block in place before the sink gets it, as 16-bit stereo:
// wider samples by their upper 16 bits (the bits below stay), a mono
// microphone on both channels and folded back. The microphone array runs
// on 48 kHz stereo only (the voice engine's rate), the microphone effect
// on integer PCM of 16 to 32 bits, mono or stereo, at any rate; blocks of
// other formats pass as they are.
#pragma once

#include "CaptureEffects.h"
#include "KernelMutex.h"
#include "UsbStreamInterface.h"
#include "stdunk.h"

// {CAA7CAF0-A008-4372-9A87-5A60BBD0E89B}
KX_DEFINE_GUID(IID_IPhysCapture, 0xCAA7CAF0, 0xA008, 0x4372, 0x9A, 0x87, 0x5A, 0x60, 0xBB, 0xD0, 0xE8, 0x9B);
// {DBE792BC-A61B-4AF6-9B82-F2DCBB3DA71C}
KX_DEFINE_GUID(IID_IPhysCapturePower, 0xDBE792BC, 0xA61B, 0x4AF6, 0x9B, 0x82, 0xF2, 0xDC, 0xBB, 0x3D, 0xA7, 0x1C);

// Milliseconds per capture transfer and transfers kept in flight.
inline constexpr ULONG kPhysCaptureTransferMs = 2;
inline constexpr ULONG kPhysCaptureTransfers = 5;
// Frames of a wide capture block that go through the effects at a time.
inline constexpr ULONG kCaptureEffectsPieceFrames = 256;

// Where captured blocks go. Called at DISPATCH_LEVEL under the endpoint's
// spin lock with whole frames of the attached format; must not block.
class ICaptureSink {
public:
    virtual VOID CaptureData(const UCHAR* data, ULONG bytes) = 0;

protected:
    ~ICaptureSink() = default;
};

// The registered format the microphone array takes: 48 kHz stereo, 16-, 24-
// or 32-bit containers.
BOOLEAN IsCaptureEffectsFormat(const WAVEFORMATEXTENSIBLE& format);
// The layout of a registered format the capture effects can take at all.
struct CAPTURE_EFFECT_LAYOUT {
    ULONG Channels;     // 1 or 2, or 0: no effects on this format
    ULONG SampleBytes;  // 2, 3 or 4
};
CAPTURE_EFFECT_LAYOUT CaptureEffectLayout(const WAVEFORMATEXTENSIBLE& format);

struct PhysCaptureCounters {
    ULONG blocks;              // code 4 notifications seen
    ULONGLONG bytesDelivered;  // handed to the sink
    ULONGLONG bytesDropped;    // no running sink, or another client's format
};

struct IPhysCapture : IUnknown {
    // Slot 3: takes the USB stream's IUSBStream and registers the client.
    // A stream without IUSBStream leaves an endpoint that cannot start.
    STDMETHOD(Init)() PURE;
    // Attaches the one sink with the format it takes; another sink
    // attached: STATUS_DEVICE_BUSY. A format the USB stream lacks fails
    // with the stream's status; no USB stream: STATUS_INVALID_DEVICE_STATE.
    STDMETHOD(Attach)(ICaptureSink* sink, const WAVEFORMATEXTENSIBLE* format) PURE;
    // Stops and detaches the sink; once it returns the sink is not called.
    STDMETHOD_(VOID, Detach)(ICaptureSink* sink) PURE;
    // Starts and stops the USB client for the attached sink. A start while
    // the device is powered down takes effect on D0.
    STDMETHOD(Start)() PURE;
    STDMETHOD_(VOID, Stop)() PURE;
    STDMETHOD_(VOID, GetCounters)(PhysCaptureCounters* counters) PURE;
};

struct IPhysCapturePower : IUnknown {
    // A device power state, 1 (D0) to 4 (D3): leaving D0 stops the USB
    // client, D0 starts again what ran. Outside 1..4: STATUS_INVALID_PARAMETER.
    STDMETHOD(PowerChange)(ULONG deviceState) PURE;
};

class CPhysCapture : public IPhysCapture, public IPhysCapturePower, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // stream: the capture filter's stream (referenced); format: the
    // filter's current format, the one the client registers with.
    CPhysCapture(IStreamEngine* stream, const WAVEFORMATEXTENSIBLE& format);
    ~CPhysCapture() override;

    STDMETHODIMP Init() override;
    STDMETHODIMP Attach(ICaptureSink* sink, const WAVEFORMATEXTENSIBLE* format) override;
    STDMETHODIMP_(VOID) Detach(ICaptureSink* sink) override;
    STDMETHODIMP Start() override;
    STDMETHODIMP_(VOID) Stop() override;
    STDMETHODIMP_(VOID) GetCounters(PhysCaptureCounters* counters) override;
    STDMETHODIMP PowerChange(ULONG deviceState) override;

    // Makes the capture effect objects and lists them in `list`; before
    // the client starts. The status of CreateCaptureEffectProperties.
    NTSTATUS SetupCaptureEffects(IEffectPropertyList* list, IAudioHal* hal, ULONG streamIndex);

    BOOLEAN IsRunning() const { return m_Running; }
    BOOLEAN IsRegistered() const { return m_Client != nullptr; }

private:
    static VOID StreamCallback(PVOID context, PVOID argument1, PVOID argument2);
    NTSTATUS Register(const WAVEFORMATEXTENSIBLE& format);
    VOID Unregister();
    NTSTATUS StartFeeding();
    VOID StopFeeding();
    // Runs the capture effects over a block of the registered format.
    VOID ProcessEffects(UCHAR* data, ULONG bytes);

    IStreamEngine* m_Stream;  // referenced
    IUSBStream* m_UsbStream = nullptr;
    PSTREAMCLIENT m_Client = nullptr;
    WAVEFORMATEXTENSIBLE m_Format = {};  // the registered format
    CKernelMutex m_Mutex;                // Attach, Detach, Start, Stop, power
    KSPIN_LOCK m_Lock;                   // the sink, the running flag, the counters
    ICaptureSink* m_Sink = nullptr;      // not referenced: it detaches before it goes
    ULONG m_BlockAlign = 0;
    BOOLEAN m_Running = FALSE;
    BOOLEAN m_WantRunning = FALSE;
    // The USB stream's last announced format is the registered one.
    BOOLEAN m_FormatMatches = FALSE;
    ULONG m_PowerState = PowerDeviceD0;
    PhysCaptureCounters m_Counters = {};
    CAPTURE_EFFECTS m_Effects = {};       // made at set-up, released at destruction
    IStreamManager* m_EffectEngine = nullptr;  // makes the voice changer (a microphone engine)
    BOOLEAN m_EffectsFormat = FALSE;      // the registered format is the microphone array's input
    CAPTURE_EFFECT_LAYOUT m_EffectLayout = {};  // ... and how the effects read it
    SHORT m_EffectsPiece[2 * kCaptureEffectsPieceFrames] = {};  // 16-bit pairs of a wide block
};
