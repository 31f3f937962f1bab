// CMiniportWaveStreamRender: the cyclic wave stream of pin 0 of a render
// wave filter. It is its own DMA channel (a buffer in system memory that
// the port fills) and plays that buffer as one engine voice: the engine
// pulls the samples through the stream's data-source interface at
// DISPATCH_LEVEL, under the stream's spin lock.
#pragma once

#include "DsDriverPropertySet.h"
#include "SystemDmaChannel.h"
#include "Voice.h"

// {6C1B2E40-4F0B-4C55-9E57-3A1F0D2C8B11}
KX_DEFINE_GUID(IID_IWaveDataSource, 0x6C1B2E40, 0x4F0B, 0x4C55, 0x9E, 0x57, 0x3A, 0x1F, 0x0D, 0x2C, 0x8B, 0x11);
// {1A0F1178-D969-4222-A360-D6379339B37D}
KX_DEFINE_GUID(IID_IWaveStreamLevels, 0x1A0F1178, 0xD969, 0x4222, 0xA3, 0x60, 0xD6, 0x37, 0x93, 0x39, 0xB3, 0x7D);

// {1A0F1179-D969-4222-A360-D6379339B37D}
KX_DEFINE_GUID(IID_IWaveVoiceControl, 0x1A0F1179, 0xD969, 0x4222, 0xA3, 0x60, 0xD6, 0x37, 0x93, 0x39, 0xB3, 0x7D);

// The engine's view of a client buffer.
struct IWaveDataSource : IUnknown {
    // Copies `frames` frames of the stream's format from the play position
    // into `destination`, wrapping at the buffer's end; 0.
    STDMETHOD(ReadData)(PVOID destination, ULONG frames) PURE;
    // Non-null keeps the engine's sink (one reference); null releases it.
    STDMETHOD(SetSink)(IUnknown* sink) PURE;
};

inline constexpr ULONG kLevelVerbGet = 1;
inline constexpr ULONG kLevelVerbSet = 2;
inline constexpr ULONG kLevelChannels = 8;
inline constexpr ULONG kMaximumDmaBufferBytes = 307200;
inline constexpr ULONG kUnityGain16_16 = 0x10000;

// Per-channel levels of the stream (1/65536 dB), two families summed.
struct IWaveStreamLevels : IUnknown {
    STDMETHOD(FirstLevel)(ULONG verb, LONG channel, LONG* value) PURE;
    STDMETHOD(SecondLevel)(ULONG verb, LONG channel, LONG* value) PURE;
    STDMETHOD(Frequency)(ULONG verb, ULONG* frequency) PURE;
};

// Voice creation flags word: a 3D (positional) voice.
inline constexpr ULONG kVoiceCreation3D = 1;
// The DirectSound "all" records: the KS value is 60 bytes, the voice's
// record a size word (64) and the same 60 bytes.
inline constexpr ULONG kDs3DAllKsBytes = 60;
inline constexpr ULONG kDs3DAllRecordBytes = 64;
// Engine-info set id 6: a 48-byte environment record and a lock word.
inline constexpr ULONG kEngineInfoGlobalReverbId = 6;
inline constexpr ULONG kEngineInfoGlobalReverbBytes = 52;

// The render pin's DirectSound property sets, carried to the stream's
// engine voice (IDsDriverPropertySet). Each takes the port's request as
// the render pin's handler received it; every size is checked before it
// is read (STATUS_BUFFER_TOO_SMALL).
struct IWaveVoiceControl : IUnknown {
    // verb 1 gets, verb 2 sets the voice creation flags word; a non-zero
    // set creates the voice.
    STDMETHOD(CreationFlags)(ULONG verb, ULONG* value) PURE;
    STDMETHOD(DirectSound3DBuffer)(PPCPROPERTY_REQUEST request) PURE;
    STDMETHOD(DirectSound3DListener)(PPCPROPERTY_REQUEST request) PURE;
    // GET and SET of the engine-info, voice-manager, EAX, I3DL2 and ZoomFX sets.
    STDMETHOD(EnvironmentSet)(PPCPROPERTY_REQUEST request) PURE;
    // BASICSUPPORT of those sets: a KSPROPERTY_DESCRIPTION.
    STDMETHOD(BasicSupport)(PPCPROPERTY_REQUEST request) PURE;
};

// NTSTATUS of a voice's HRESULT.
NTSTATUS StatusOfVoiceResult(HRESULT result);

// 16-bit linear gain (0xFFFF unity) of a level in 1/65536 dB; 0 at -100 dB
// and below, unity at 0 dB and above.
ULONG LinearGainOfLevel(LONG level);

class CMiniportWaveStreamRender : public IMiniportWaveCyclicStream,
                                  public CSystemDmaChannel,
                                  public IDrmAudioStream,
                                  public IWaveStreamLevels,
                                  public IWaveVoiceControl,
                                  public IWaveDataSource,
                                  public IVoiceDataSource,
                                  public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CMiniportWaveStreamRender(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport, ULONG pin);
    ~CMiniportWaveStreamRender() override;

    // Validates and copies the format, allocates 50 ms of buffer and opens
    // the miniport's engine when it is the first render stream.
    // The caller has checked that the format holds FormatSize bytes.
    NTSTATUS Init(const KSDATAFORMAT* format);

    // IMiniportWaveCyclicStream
    STDMETHODIMP SetFormat(PKSDATAFORMAT dataFormat) override;
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG interval, PULONG framingSize) override;
    STDMETHODIMP SetState(KSSTATE state) override;
    STDMETHODIMP GetPosition(PULONG position) override;
    STDMETHODIMP NormalizePhysicalPosition(PLONGLONG physicalPosition) override;
    STDMETHODIMP_(void) Silence(PVOID buffer, ULONG byteCount) override;

    // IDmaChannel: the engine plays the whole allocation; a smaller size
    // only bounds the port's copies.
    STDMETHODIMP_(ULONG) TransferCount() override { return m_AllocatedSize; }
    STDMETHODIMP_(ULONG) BufferSize() override { return m_BufferSize ? m_BufferSize : m_AllocatedSize; }
    STDMETHODIMP_(void) SetBufferSize(ULONG bufferSize) override;

    // IDrmAudioStream
    STDMETHODIMP SetContentId(ULONG contentId, PCDRMRIGHTS rights) override;

    // IWaveVoiceControl
    STDMETHODIMP CreationFlags(ULONG verb, ULONG* value) override;
    STDMETHODIMP DirectSound3DBuffer(PPCPROPERTY_REQUEST request) override;
    STDMETHODIMP DirectSound3DListener(PPCPROPERTY_REQUEST request) override;
    STDMETHODIMP EnvironmentSet(PPCPROPERTY_REQUEST request) override;
    STDMETHODIMP BasicSupport(PPCPROPERTY_REQUEST request) override;

    // IWaveStreamLevels
    STDMETHODIMP FirstLevel(ULONG verb, LONG channel, LONG* value) override;
    STDMETHODIMP SecondLevel(ULONG verb, LONG channel, LONG* value) override;
    STDMETHODIMP Frequency(ULONG verb, ULONG* frequency) override;

    // IWaveDataSource
    STDMETHODIMP ReadData(PVOID destination, ULONG frames) override;
    STDMETHODIMP SetSink(IUnknown* sink) override;

    // IVoiceDataSource: the engine voice's read of the cyclic buffer.
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override;
    STDMETHODIMP_(ULONG) RemainingFrames() override { return kOpenEnded; }

    KSSTATE State() const { return m_State; }
    ULONG Pin() const { return m_Pin; }
    ULONG ReadTotal() const { return m_ReadTotal; }
    // The 16-bit gain of a channel as last computed.
    ULONG ChannelGain(ULONG channel) const { return channel < kLevelChannels ? m_ChannelGain[channel] : 0; }
    IVoiceBuffer* Voice() const { return m_Voice; }
    ULONG VoiceCreationFlags() const { return m_CreationFlags; }
    // Hands the stream a voice made elsewhere (one reference taken) in place
    // of the one it would create; FALSE while it has one.
    BOOLEAN AdoptVoice(IVoiceBuffer* voice);

private:
    VOID BufferChangedLocked(DmaBufferChange change) override;
    NTSTATUS AccessLevel(LONG* levels, BOOLEAN keepGain, ULONG verb, LONG channel, LONG* value);
    ULONG LevelChannelCount() const;
    VOID RecomputeGains();
    VOID PushGains();
    NTSTATUS CreateVoice();
    // The voice's IDsDriverPropertySet (referenced), creating the voice first.
    NTSTATUS VoicePropertySet(IDsDriverPropertySet** set);
    NTSTATUS Forward3D(PPCPROPERTY_REQUEST request, const GUID& voiceSet);

    CKernelLibWaveCyclic* m_Miniport;
    ULONG m_Pin;
    KSSTATE m_State = KSSTATE_STOP;
    IVoiceBuffer* m_Voice = nullptr;
    ULONG m_CreationFlags = 0;
    LONGLONG m_StartTime = 0;
    ULONG m_Gain16_16[kLevelChannels];
    ULONG m_MinimumGain = 0;
    ULONG m_MaximumGain = 0xFFFF;
    LONG m_FirstLevel[kLevelChannels] = {};
    LONG m_SecondLevel[kLevelChannels] = {};
    ULONG m_ChannelGain[kLevelChannels];
    ULONG m_Frequency = 0;
    IUnknown* m_Sink = nullptr;
    ULONGLONG m_LastRead = 0;
    ULONG m_ReadTotal = 0;
    ULONG m_ReadOffset = 0;  // under m_Lock with the buffer
    BOOLEAN m_Opened = FALSE;  // counted in the miniport's render streams
};
