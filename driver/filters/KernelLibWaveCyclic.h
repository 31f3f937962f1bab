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
//
// An S/PDIF endpoint (type 3) whose stream also offers compressed formats
// gets the pass-through pin 2; its data joins the DAC's output:
//
//   pin 0 ->[0]..[6 DAC]->[8 SUM]-> pin 1
//   pin 2 ->[7 SPDIF]------^
//
// The sum is one of turns: the wire carries one format, so while pin 2's
// stream (CMiniportWaveStreamPassThrough, one at a time) runs, its bytes
// go out untouched and the engine's output waits.
//
// Capture filter:
//
//   topology filter: streaming output terminal pin -> pin 1 ->[0 ADC]-> pin 0
#pragma once

#include "AudioHalInterface.h"
#include "DataRanges.h"
#include "EffectPropertyTable.h"
#include "KernelMutex.h"
#include "ObjectList.h"
#include "SettingsInterfaces.h"
#include "StreamEngineInterface.h"
#include "StreamFormat.h"
#include "StreamFormatState.h"
#include "StreamManagerInterface.h"
#include "SubdeviceConnection.h"
#include "portcls/portcls.h"

class CWaveHost;
class CPhysRender;
class CMiniportWaveStreamPassThrough;

// Subdevice names: 49 characters and a terminator.
inline constexpr ULONG kWaveNameChars = 51;
inline constexpr ULONG kWaveVoiceLimit = 65;
inline constexpr ULONG kWaveEngineRate = 192000;
inline constexpr ULONG kWaveEngineLatencyMs = 30;
inline constexpr ULONG kWaveStreamingPin = 0;
inline constexpr ULONG kWaveBridgePin = 1;
inline constexpr ULONG kWavePassThroughPin = 2;
inline constexpr ULONG kWavePassThroughEndpointType = 3;
inline constexpr ULONG kWaveRenderInstances = 65;
inline constexpr ULONG kWaveIntersectionBytes = sizeof(KSDATAFORMAT_WAVEFORMATEX);
inline constexpr ULONG kWaveDSoundIntersectionBytes = sizeof(KSDATAFORMAT_DSOUND);

// Render filter nodes.
enum WAVE_RENDER_NODE : ULONG {
    WaveNodeVolume = 0,
    WaveNode3D = 1,
    WaveNodeSupermix = 2,
    WaveNodeSecondVolume = 3,
    WaveNodeSrc = 4,
    WaveNodeSum = 5,
    WaveNodeDac = 6,
    WaveNodeSpdif = 7,
    WaveNodePassThroughSum = 8,
};

// Bytes of a format record that may be copied: 18 + cbSize, at most 40.
ULONG WaveFormatBytes(const WAVEFORMATEX& format);

class CKernelLibWaveCyclic : public IMiniportWaveCyclic,
                             public ISubdeviceConnection,
                             public IPowerNotify,
                             public IEffectPropertyList,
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
    // The pass-through stream's service group (S/PDIF render filters), or null.
    PSERVICEGROUP PassThroughServiceGroup() const { return m_PassThroughServiceGroup; }
    BOOLEAN IsPassThroughOpen() const { return ReadULongAcquire(&m_PassThroughStreamOpen) != 0; }
    // The pass-through stream's destructor: power notices stop reaching it.
    VOID PassThroughGone(CMiniportWaveStreamPassThrough* stream);
    CWaveHost* Host() const { return m_Host; }
    CPhysRender* PhysicalRender() const { return m_PhysRender; }
    ULONG StreamIndex() const { return m_StreamIndex; }
    BOOLEAN IsCapture() const { return m_Direction == StreamCapture; }
    // The endpoint's current device format (under the format lock).
    WAVEFORMATEXTENSIBLE CurrentFormat();
    ULONG PowerState() const { return m_PowerState; }
    ULONG ChannelConfig() const { return m_ChannelConfig; }
    LONG SpeakerGeometry() const { return m_SpeakerGeometry; }
    VOID SetChannelConfig(ULONG config) { m_ChannelConfig = config; }
    VOID SetSpeakerGeometry(LONG geometry) { m_SpeakerGeometry = geometry; }
    LONG OpenStreamCount() const { return m_OpenStreams; }
    // The engine's IGlobalReverb of a render filter (not referenced), or null.
    IGlobalReverb* GlobalReverb() const { return m_GlobalReverb; }

    // The effect-property list (IEffectPropertyList): entries own one
    // reference each; FindEffectProperty answers the last entry of an id
    // without a reference.
    NTSTATUS AddEffectProperty(const EFFECT_PROPERTY_ENTRY* entry) override;
    VOID FreeEffectProperties() override;
    IEffectProperty* FindEffectProperty(ULONG id) override;
    ULONG EffectPropertyCount() const { return static_cast<ULONG>(m_EffectProperties.GetCount()); }

    // Properties 2 and 11 of the effect-control set: "CurrentFormat" and
    // "Environment" persisted per stream.
    NTSTATUS PropertyCurrentFormat(STREAM_FORMAT_REQUEST* request);
    NTSTATUS PropertyEnvironment(STREAM_FORMAT_REQUEST* request);
    // Property 4: the 8-byte {flags, room size} global reverb value; verb 1
    // GET, 2 SET.
    NTSTATUS PropertyGlobalReverb(ULONG verb, ULONG* value);
    // Reads the saved global reverb and hands it to the engine (render
    // filters with IGlobalReverb only).
    VOID LoadGlobalReverb();
    VOID ApplyGlobalReverb();
    // The engine channel of each device channel, from the environment.
    VOID BuildChannelMap(ULONG* map);
    VOID Environment(UCHAR* bytes);

    // Property handlers of the wave filter's automation tables
    // (WaveProperty.cpp).
    static NTSTATUS PropertyHandler_Vol(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_CpuResources(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_SpeakerConfig(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_Ulong(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_3DBuffer(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_3DListener(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_EnvironmentSets(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_3DNodeAccepted(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_ComponentId(PPCPROPERTY_REQUEST request);
    static NTSTATUS PropertyHandler_EffectControl(PPCPROPERTY_REQUEST request);

    // Render streams: the first opens the engine, the last closes it
    // (under the first mutex).
    NTSTATUS OpenRenderStream();
    VOID CloseRenderStream();
    BOOLEAN IsStreamManagerOpen() const { return m_StreamManagerOpen; }
    // The open-stream counter and its event.
    VOID StreamOpened();
    VOID StreamClosed();

private:
    NTSTATUS RestoreCurrentFormat(WAVEFORMATEXTENSIBLE* format);
    NTSTATUS BuildDescriptor();
    BOOLEAN HasPassThroughPin() const;
    NTSTATUS IntersectStreamingPin(const KSDATARANGE_AUDIO* client, ULONG clientBytes, const KSDATARANGE_AUDIO* own,
                                   PVOID result, PULONG resultLength);
    NTSTATUS IntersectPassThroughPin(const KSDATARANGE_AUDIO* client, ULONG clientBytes, const KSDATARANGE_AUDIO* own,
                                     ULONG ownBytes, ULONG outputLength, PVOID result, PULONG resultLength);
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
    // Pin 2: the pass-through stream, one at a time.
    NTSTATUS NewPassThroughStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                                  PKSDATAFORMAT dataFormat, PDMACHANNEL* dmaChannel, PSERVICEGROUP* serviceGroup);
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
    ULONG m_PassThroughStreamOpen = 0;  // set by the pass-through stream, cleared when it goes
    // The open pass-through stream (not referenced: it references this
    // miniport) that power notices reach, under its mutex.
    CMiniportWaveStreamPassThrough* m_PassThroughStream = nullptr;
    CKernelMutex m_PassThroughMutex;
    ULONG m_PowerState = 1;
    KEVENT m_NoStreamOpen;
    LONG volatile m_OpenStreams = 0;
    CKernelMutex m_FormatMutex;
    CKernelMutex m_EnvironmentMutex;
    PCFILTER_DESCRIPTOR* m_Descriptor = nullptr;
    PCPIN_DESCRIPTOR* m_Pins = nullptr;
    ULONG m_PinCount = 0;
    // One range per sub-format of the stream: the PCM range is the capture
    // streaming pin's, the others the pass-through pin's.
    STREAM_DATA_RANGES m_DataRanges = {};
    PSERVICEGROUP m_ServiceGroup = nullptr;
    PSERVICEGROUP m_PassThroughServiceGroup = nullptr;
    ULONG m_ChannelConfig = 4;
    LONG m_SpeakerGeometry = 180;
    IStreamManager* m_StreamManager = nullptr;
    CWaveHost* m_Host = nullptr;
    CPhysRender* m_PhysRender = nullptr;
    IUnknown* m_PhysCapture = nullptr;  // the capture endpoint's interface, capture filters only
    IGlobalReverb* m_GlobalReverb = nullptr;  // referenced
    ULONG m_ReverbIndex = 1;                   // environment preset, 28 and above: none
    ULONG m_RoomSize = 0;                      // 0 small, 1 medium, 2 large
    UCHAR m_ReverbOn = 0;
    CObjectList m_EffectProperties;            // of EFFECT_PROPERTY_ENTRY nodes
    CStreamFormatState m_FormatState;          // current format and environment
    BOOLEAN m_StreamManagerOpen = FALSE;
    ULONG m_RenderStreams = 0;
};

// Creates the miniport of stream `streamIndex`: its non-delegating
// IUnknown with one reference.
NTSTATUS CreateWaveCyclicMiniport(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                                  ULONG streamIndex);
