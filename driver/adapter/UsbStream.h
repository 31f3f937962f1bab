// CUSBStream: the base of every isochronous USB stream. It adds to the
// stream engine the client protocol (physical endpoint, wave stream and
// ASIO clients share one streaming interface), a real-time cyclic-control
// thread that sends transfers and recovers from errors, the ten transfer
// slots with their lookaside lists, and open, close, start, stop and
// restart. The render and capture variants build, send and complete the
// transfers.
//
//   client --RegisterClient/AcquireClient/StartClient--> CUSBStream
//   CUSBStream --"\Callback\CyclicControlAddr%p" (StreamNotification)--> clients
//   CUSBStream --IUSBDeviceIo (adapter)--> bus --> headset
#pragma once

#include "KernelMutex.h"
#include "StreamEngine.h"
#include "UsbDeviceIoInterface.h"
#include "UsbStreamInterface.h"

inline constexpr ULONG kUsbStreamTag = KX_POOL_TAG("USBS");
inline constexpr ULONG kUrbTag = KX_POOL_TAG("URB ");
inline constexpr ULONG kSampleBufferTag = KX_POOL_TAG("US10");
inline constexpr ULONG kTransferSlotCount = 10;
inline constexpr ULONG kDefaultTransfersPerStart = 10;
inline constexpr ULONG kDefaultMsPerTransfer = 10;
inline constexpr ULONG kMaxMsPerTransfer = 32;
inline constexpr ULONG kZeroBandwidthRetries = 50;
inline constexpr ULONG kZeroBandwidthRetryMs = 100;
// Stop and recovery wait this long for the transfers in flight.
inline constexpr ULONG kIdleWaitMs = 2000;
inline constexpr ULONG kCyclicThreadPriority = 24;

enum UsbStreamState : LONG { UsbStreamClosed = 0, UsbStreamOpen = 1, UsbStreamRunning = 2 };
enum UsbStreamRequest : LONG { UsbRequestNone = 0, UsbRequestSend = 1, UsbRequestRecover = 2 };

struct StreamClient {
    ULONG kind;
    PVOID registration;
    ULONG period;
    ULONG value;
    WAVEFORMATEXTENSIBLE format;
    BOOLEAN active;
};
static_assert(sizeof(StreamClient) == 72);

// One (format, alternate setting) pair of the streaming interface.
// subslotBytes is the device's sample width when it is narrower than the
// format's container (the send narrows each sample), else 0.
struct StreamAltFormat {
    UCHAR alternateSetting;
    UCHAR subslotBytes;
    UCHAR reserved[22];
    WAVEFORMATEXTENSIBLE format;
};
static_assert(sizeof(StreamAltFormat) == 64);

struct TransferSlot {
    PIRP irp;
    PURB urb;
    class CUSBStream* stream;
    ULONG bytes;
    PUCHAR data;
    ULONG number;
};
static_assert(sizeof(TransferSlot) == 48);

// What tests and diagnostics read of a stream.
struct UsbStreamCounters {
    ULONG transfersSent;
    ULONG transfersCompleted;
    ULONG transferErrors;
    ULONG recoveries;
    ULONG portCycles;
    ULONG slotMisses;       // sends that found no free slot
    ULONG lateEmptyPackets; // capture packets the device left empty
    ULONG droppedPackets;   // render packets left empty to keep a slow device's backlog bounded
};

// The isochronous endpoints of one alternate setting.
struct StreamEndpoints {
    UCHAR dataAddress;
    UCHAR dataInterval;
    USHORT dataMaxPacket;  // bits 0-10 of wMaxPacketSize
    UCHAR feedbackAddress; // 0: none
    UCHAR feedbackInterval;
    USHORT feedbackMaxPacket;
};

// Reads the endpoints of (interface, alternate) from a configuration that
// the adapter validated; FALSE when the setting has no isochronous data
// endpoint of the given direction.
BOOLEAN FindStreamEndpoints(PUSB_CONFIGURATION_DESCRIPTOR configuration, UCHAR interfaceNumber, UCHAR alternate,
                            BOOLEAN in, StreamEndpoints* endpoints);
// Packets per millisecond of a data endpoint: 1 at full speed, 8 >>
// (bInterval - 1) at high speed; 0 for an interval outside 1 to 4.
ULONG PacketsPerMillisecond(BOOLEAN highSpeed, UCHAR interval);

class CUSBStream : public IUSBStream, public IUSBStreamDrm, public CStreamEngine {
public:
    DECLARE_STD_UNKNOWN();
    explicit CUSBStream(PUNKNOWN outerUnknown);
    ~CUSBStream() override;

    // Creates the stream engine lists, the cyclic-control callback object
    // and thread. The adapter (uncounted: it owns the stream) answers
    // IID_IUSBDeviceIo; clockSourceId is the class 2.0 clock source whose
    // frequency sets the rate (0: the class 1.0 endpoint control).
    NTSTATUS InitUsbStream(ULONG direction, PUNKNOWN adapter, UCHAR interfaceNumber, UCHAR clockSourceId);
    // Enters a format with the alternate setting that carries it.
    NTSTATUS AddAltFormat(UCHAR alternateSetting, const WAVEFORMATEXTENSIBLE* format, UCHAR subslotBytes);

    // IUSBStream
    STDMETHODIMP RegisterClient(ULONG kind, const WAVEFORMATEXTENSIBLE* format, ULONG period, ULONG value,
                                PCALLBACK_FUNCTION callback, PVOID context, PSTREAMCLIENT* client) override;
    STDMETHODIMP UnregisterClient(PSTREAMCLIENT client) override;
    STDMETHODIMP StartClient(PSTREAMCLIENT client, ULONG position, ULONG* flags) override;
    STDMETHODIMP StopClient(PSTREAMCLIENT client) override;
    STDMETHODIMP AcquireClient(PSTREAMCLIENT client, ULONG* period, ULONG* startValue) override;
    STDMETHODIMP ReleaseClient(PSTREAMCLIENT client) override;
    STDMETHODIMP SelectAlternateSetting(UCHAR alternateSetting) override;
    STDMETHODIMP FreeTransferSlots() override;
    STDMETHODIMP AbortPipe() override;
    STDMETHODIMP RecoverFromError() override;
    STDMETHODIMP SelectZeroBandwidth() override;
    STDMETHODIMP Restart() override;
    STDMETHODIMP_(VOID) CyclicControlThread() override;
    STDMETHODIMP Open(const WAVEFORMATEXTENSIBLE* format, ULONG* startValue) override;
    STDMETHODIMP Close() override;
    STDMETHODIMP Start(ULONG startValue) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP_(BOOLEAN) IsUsbStream() override { return TRUE; }
    // IUSBStreamDrm
    STDMETHODIMP ForwardContentId(ULONG contentId) override;

    LONG GetState() const { return m_State; }
    STDMETHODIMP_(BOOLEAN) IsStreaming() override { return m_State == UsbStreamRunning ? TRUE : FALSE; }
    UsbStreamCounters GetCounters() const { return m_Counters; }
    ULONG GetPacketsPerMs() const { return m_PacketsPerMs; }
    ULONG GetMsPerTransfer() const { return m_MsPerTransfer; }
    const WAVEFORMATEXTENSIBLE& GetCurrentFormat() const { return m_CurrentFormat; }
    BOOLEAN IsDeviceGone() const { return m_DeviceGone ? TRUE : FALSE; }
    // Asks the next render transfer to leave its last packet empty.
    VOID RequestDropPacket() { InterlockedExchange(&m_DropPacket, 1); }
    // A capture stream's measure of the device clock: the frames its
    // packets carried and the nominal count of the same packets. FALSE for
    // a stream that measures nothing. Any IRQL up to DISPATCH_LEVEL.
    virtual BOOLEAN ReadDeviceClock(ULONG64* delivered, ULONG64* nominal) { return FALSE; }

protected:
    // Variant sizing at open: URB and data buffer bytes, samples per packet.
    virtual NTSTATUS SizeTransfers(const StreamEndpoints& endpoints, ULONG* urbBytes, ULONG* dataBytes) = 0;
    // Variant set-up after the slots exist and the setting is selected.
    virtual NTSTATUS OpenVariant() { return STATUS_SUCCESS; }
    virtual VOID CloseVariant() {}
    // Variant clear of the counters at open and restart.
    virtual VOID ClearCounters();

    // Slots (shared by all variants).
    TransferSlot* TakeSlot();
    VOID ReturnSlot(TransferSlot* slot);
    VOID ReleaseSlot(TransferSlot* slot);
    static NTSTATUS TransferCompletionRoutine(PDEVICE_OBJECT deviceObject, PIRP irp, PVOID context);
    // Prepares a slot's IRP for its URB with the completion routine, counts
    // it outstanding and takes the reference it holds (under the send lock).
    VOID PrepareTransferIrp(TransferSlot* slot);
    // Ends one outstanding transfer; the last one sets the idle event. The
    // stream may be gone once this returns.
    VOID EndOutstandingTransfer();
    // Sets the request word to recover (once) and wakes the thread.
    VOID RequestRecovery();
    VOID Notify(PVOID context, ULONG code, PVOID data, ULONG* bytes);
    BOOLEAN WaitForIdle();

    NTSTATUS OpenLocked(const WAVEFORMATEXTENSIBLE* format, ULONG* startValue);
    NTSTATUS CloseLocked();
    NTSTATUS StartLocked(ULONG startValue);
    NTSTATUS StopLocked();
    NTSTATUS RestartLocked();
    NTSTATUS RecoverLocked();
    // Class 1.0: the data endpoint's sampling-frequency control, once the
    // setting is selected.
    NTSTATUS SetEndpointRate(ULONG rate);
    // Class 2.0 (a clock source id given): the clock's sampling frequency,
    // programmed before a streaming setting is selected.
    virtual NTSTATUS SetClockRate(ULONG rate);
    const StreamAltFormat* FindAltFormat(const WAVEFORMATEXTENSIBLE* format);
    VOID NotifyFormat(StreamClient* client, BOOLEAN restart);
    StreamClient* FirstClient(ULONG list);
    // Adds a client to the running ones: PCM and float at the end, a
    // bitstream client at the head.
    BOOLEAN AddRunningClient(StreamClient* client);
    BOOLEAN ListContains(ULONG list, StreamClient* client);
    VOID ListRemove(ULONG list, StreamClient* client);

    LONG volatile m_State = UsbStreamClosed;
    CKernelMutex m_Lock;
    LONG volatile m_Request = UsbRequestNone;
    KEVENT m_IdleEvent;
    KEVENT m_StopEvent;
    KEVENT m_ExitEvent;
    KEVENT m_WorkEvent;
    PKTHREAD m_Thread = nullptr;
    PCALLBACK_OBJECT m_CyclicCallback = nullptr;
    PUNKNOWN m_Adapter = nullptr;
    IUSBDeviceIo* m_DeviceIo = nullptr;  // counted while open
    LONG volatile m_DeviceGone = 0;
    CObjectList* m_AltFormats = nullptr;
    StreamClient* m_Owner = nullptr;
    BOOLEAN m_EverRan = FALSE;

    UCHAR m_InterfaceNumber = 0;
    UCHAR m_ClockSourceId = 0;
    UCHAR m_CurrentAlternate = 0;
    UCHAR m_SubslotBytes = 0;
    WAVEFORMATEXTENSIBLE m_CurrentFormat = {};
    StreamEndpoints m_Endpoints = {};
    PUSBD_INTERFACE_INFORMATION m_Information = nullptr;
    ULONG m_DataPipeIndex = 0;
    ULONG m_FeedbackPipeIndex = 0xFFFFFFFF;

    ULONG m_TransfersPerStart = kDefaultTransfersPerStart;
    ULONG m_MsPerTransfer = kDefaultMsPerTransfer;
    ULONG m_PacketsPerMs = 1;
    ULONG m_MaxPacketBytes = 0;
    ULONG m_Rate = 0;
    ULONG m_SamplesPerPacket = 0;
    LONG m_FractionAccumulator = 0;
    LONG volatile m_ExtraSamples = 0;
    BOOLEAN m_ExplicitStart = FALSE;
    ULONG m_NextStartFrame = 0;
    LONG volatile m_DropPacket = 0;
    ULONG m_StartValue = 0;

    PUCHAR m_SampleBuffer = nullptr;
    ULONG m_SampleBufferBytes = 0;

    KSPIN_LOCK m_SendLock = 0;
    KSPIN_LOCK m_SlotLock = 0;
    LONG volatile m_Outstanding = 0;
    TransferSlot* m_Slots[kTransferSlotCount] = {};
    TransferSlot* volatile m_FreeSlots[kTransferSlotCount] = {};
    TransferSlot* volatile m_BusySlots[kTransferSlotCount] = {};
    NPAGED_LOOKASIDE_LIST m_UrbLookaside;
    NPAGED_LOOKASIDE_LIST m_DataLookaside;
    NPAGED_LOOKASIDE_LIST m_SlotLookaside;
    BOOLEAN m_LookasidesReady = FALSE;
    ULONG m_UrbBytes = 0;
    ULONG m_DataBytes = 0;
    UsbStreamCounters m_Counters = {};

private:
    static KSTART_ROUTINE ThreadStart;
    NTSTATUS CreateCyclicCallback();
    NTSTATUS BuildSlots();
};
