// CKernelLibWaveCyclic: the WaveCyclic miniport of one USB audio stream
// (one wave filter per streaming endpoint). It binds the stream
// (IStreamEngine) to the port, restores the stream's saved format, builds
// the wave filter descriptor, owns the host object and the software engine
// of a render filter, and creates the wave streams the port asks for.
//
// Render filter (pin 0 streaming, pin 1 bridge to the topology filter):
//
//   pin 0 ->[0 VOLUME]->[1 3D]->[2 SUPERMIX]->[3 VOLUME]->[4 SRC]->[5 SUM]->[6 DAC]-> pin 1
//                                                                                     |
//                                          topology filter: streaming input terminal pin
// Capture filter:
//
//   topology filter: streaming output terminal pin -> pin 1 ->[0 ADC]-> pin 0
#pragma once

#include "AudioHalInterface.h"
#include "KernelMutex.h"
#include "StreamEngineInterface.h"
#include "StreamManagerInterface.h"
#include "SubdeviceConnection.h"
#include "portcls/portcls.h"

class CWaveHost;
class CPhysRender;

// Subdevice names: 49 characters and a terminator.
inline constexpr ULONG kWaveNameChars = 51;
inline constexpr ULONG kWaveVoiceLimit = 65;
inline constexpr ULONG kWaveEngineRate = 192000;
inline constexpr ULONG kWaveEngineLatencyMs = 30;
inline constexpr ULONG kWaveStreamingPin = 0;
inline constexpr ULONG kWaveBridgePin = 1;
inline constexpr ULONG kWaveRenderInstances = 65;
inline constexpr ULONG kWaveIntersectionBytes = sizeof(KSDATAFORMAT_WAVEFORMATEX);

// The wave format inside a data format as the streams accept it. Sets
// *wave whenever the header's size tells where the format is, also on
// failure. Render: PCM of 1..8 channels, 100..192000 Hz, 8/16/24/32 bits
// (other tags: whatever the stream says, refused without one); capture:
// the stream decides.
NTSTATUS ValidateAudioDataFormat(IStreamEngine* stream, const KSDATAFORMAT* format, ULONG formatBytes,
                                 const WAVEFORMATEX** wave);
// The engine's speaker configuration for a channel count.
ULONG SpeakerConfigFromChannels(ULONG channels);
// 0 PCM below 24 bits, 1 PCM 24..31, 2 PCM 32 and any float.
ULONG SampleClassOf(const WAVEFORMATEXTENSIBLE& format);
// Bytes of a format record that may be copied: 18 + cbSize, at most 40.
ULONG WaveFormatBytes(const WAVEFORMATEX& format);

class CKernelLibWaveCyclic : public IMiniportWaveCyclic,
                             public ISubdeviceConnection,
                             public IPowerNotify,
                             public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CKernelLibWaveCyclic(PUNKNOWN outerUnknown, ULONG streamIndex);
    ~CKernelLibWaveCyclic() override;

    // IMiniport
    STDMETHODIMP GetDescription(PPCFILTER_DESCRIPTOR* description) override;
    STDMETHODIMP DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange, PKSDATARANGE matchingDataRange,
                                       ULONG outputBufferLength, PVOID resultantFormat,
                                       PULONG resultantFormatLength) override;
    // IMiniportWaveCyclic
    STDMETHODIMP Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList, PPORTWAVECYCLIC port) override;
    STDMETHODIMP NewStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown, POOL_TYPE poolType, ULONG pin,
                           BOOLEAN capture, PKSDATAFORMAT dataFormat, PDMACHANNEL* dmaChannel,
                           PSERVICEGROUP* serviceGroup) override;
    // ISubdeviceConnection
    STDMETHODIMP GetConnectionPin(ULONG* id) override;
    STDMETHODIMP GetSubdeviceName(PWSTR* name) override;
    // IPowerNotify
    STDMETHODIMP_(void) PowerChangeNotify(POWER_STATE powerState) override;

    // What the streams and the host use.
    IStreamEngine* Stream() const { return m_Stream; }
    IAudioHal* AudioHal() const { return m_AudioHal; }
    IStreamManager* StreamManager() const { return m_StreamManager; }
    PPORTWAVECYCLIC Port() const { return m_Port; }
    PSERVICEGROUP ServiceGroup() const { return m_ServiceGroup; }
    CWaveHost* Host() const { return m_Host; }
    ULONG StreamIndex() const { return m_StreamIndex; }
    BOOLEAN IsCapture() const { return m_Direction == StreamCapture; }
    const WAVEFORMATEXTENSIBLE& CurrentFormat() const { return m_CurrentFormat; }
    ULONG PowerState() const { return m_PowerState; }
    ULONG ChannelConfig() const { return m_ChannelConfig; }
    LONG SpeakerGeometry() const { return m_SpeakerGeometry; }
    VOID SetChannelConfig(ULONG config) { m_ChannelConfig = config; }
    VOID SetSpeakerGeometry(LONG geometry) { m_SpeakerGeometry = geometry; }
    LONG OpenStreamCount() const { return m_OpenStreams; }
    // A format the stream accepts becomes the current one and is saved as
    // "CurrentFormat" for the next start.
    NTSTATUS ApplyCurrentFormat(const WAVEFORMATEXTENSIBLE& format);

    // Render streams: the first opens the engine, the last closes it
    // (under the first mutex).
    NTSTATUS OpenRenderStream();
    VOID CloseRenderStream();
    BOOLEAN IsStreamManagerOpen() const { return m_StreamManagerOpen; }
    // The open-stream counter and its event.
    VOID StreamOpened();
    VOID StreamClosed();

private:
    NTSTATUS RestoreCurrentFormat();
    NTSTATUS BuildDataRanges();
    NTSTATUS BuildDescriptor();
    NTSTATUS IntersectStreamingPin(const KSDATARANGE_AUDIO* client, ULONG clientBytes, const KSDATARANGE_AUDIO* own,
                                   ULONG outputLength, PVOID result, PULONG resultLength);
    BOOLEAN StreamHasSubFormat(const GUID& subFormat);
    VOID FreeAll();

    // Capture side, in KernelLibWaveCyclicCapture.cpp: the physical capture
    // endpoint (Init step after the engine), the capture wave stream of
    // pin 0, the endpoint's power notice and its release.
    NTSTATUS InitCapture();
    NTSTATUS NewCaptureStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                              ULONG pin, PKSDATAFORMAT dataFormat, PDMACHANNEL* dmaChannel,
                              PSERVICEGROUP* serviceGroup);
    VOID CapturePowerChange(ULONG deviceState);
    VOID ReleaseCapture();

    LONG SettingsIndex() const { return static_cast<LONG>(m_EndpointType * 256 + m_StreamIndex); }

    PPORTWAVECYCLIC m_Port = nullptr;
    PWSTR m_SubdeviceName = nullptr;
    IAudioHal* m_AudioHal = nullptr;
    IStreamEngine* m_Stream = nullptr;
    ULONG m_StreamIndex;
    ULONG m_Direction = StreamRender;
    ULONG m_EndpointType = 0;
    ULONG m_CaptureStreamOpen = 0;
    ULONG m_PowerState = 1;
    KEVENT m_NoStreamOpen;
    LONG volatile m_OpenStreams = 0;
    CKernelMutex m_FormatMutex;
    CKernelMutex m_EnvironmentMutex;
    PCFILTER_DESCRIPTOR* m_Descriptor = nullptr;
    PCPIN_DESCRIPTOR* m_Pins = nullptr;
    KSDATARANGE_AUDIO* m_Ranges = nullptr;  // one per sub-format of the stream
    ULONG m_RangeCount = 0;
    PKSDATARANGE* m_StreamingRanges = nullptr;
    ULONG m_StreamingRangeCount = 0;
    PSERVICEGROUP m_ServiceGroup = nullptr;
    ULONG m_ChannelConfig = 4;
    LONG m_SpeakerGeometry = 180;
    IStreamManager* m_StreamManager = nullptr;
    CWaveHost* m_Host = nullptr;
    CPhysRender* m_PhysRender = nullptr;
    IUnknown* m_PhysCapture = nullptr;  // the capture endpoint's interface, capture filters only
    WAVEFORMATEXTENSIBLE m_CurrentFormat = {};
    UCHAR m_Environment[3] = {};
    BOOLEAN m_StreamManagerOpen = FALSE;
    ULONG m_RenderStreams = 0;
};

// Creates the miniport of stream `streamIndex`: its non-delegating
// IUnknown with one reference.
NTSTATUS CreateWaveCyclicMiniport(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                                  ULONG streamIndex);
