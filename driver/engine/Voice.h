// CVoice: one client stream of the engine. The render wave stream creates it
// through the stream manager, starts, stops and re-formats it, sets its
// frequency and channel gains and asks its position; the voice manager
// reserves, steals and connects it; the mixer it is connected to reads it
// through its output side (IAudioNodeOutput) and the read kernels.
//
//   client stream --ReadFrames--> history --kernel (16.16 step)--> planar
//   floats x channel gains --> mixer row of the internal rate
//
// At unity pitch a client rate below the internal rate that the voice
// table serves (8, 12, 16, 24, 32 kHz, ...) goes through the band-limited
// converter instead of the linear step (VoiceRateConverter.h).
//
// A 3D voice reaches the 44.1 kHz submix through its 3D node and, while the
// engine runs a reverb, sends into the reverb mixer; it answers the
// DirectSound property sets (VoicePropertySet.h):
//
//   voice --> C3DVoiceNode (interaural delays and gains) --> submix
//     \--> CSourceFilterNode (direct / room filters) --> reverb mixer
//
// Any other voice sends into the reverb while the global environment is
// applied to the mix: it then mixes at 44.1 kHz, and each block its mono
// send (the channel-gained dry signal, two channels averaged, more folded
// by ReverbSendDownmix.h) goes through a send of the type-4 source kind;
// the dry signal itself is left as it is.
#pragma once

#include "AudioNode.h"
#include "DsDriverPropertySet.h"
#include "EngineUnknown.h"
#include "Listener3D.h"
#include "MixKernel.h"
#include "ReverbListener.h"
#include "VoicePropertySet.h"
#include "VoiceRateConverter.h"
#include "ks/ksmedia.h"

class CStreamManager;
class CMixerNode;
class CChannelSplitNode;
class C3DVoiceNode;
class CSourceFilterNode;

// {833079B8-6481-4D11-84A9-433FB333C0D7}
KX_DEFINE_GUID(IID_IVoiceBuffer, 0x833079B8, 0x6481, 0x4D11, 0x84, 0xA9, 0x43, 0x3F, 0xB3, 0x33, 0xC0, 0xD7);
// {4A09B4ED-CDA1-4968-94C5-EA8E829B6B6F}
KX_DEFINE_GUID(IID_IVoiceFormat, 0x4A09B4ED, 0xCDA1, 0x4968, 0x94, 0xC5, 0xEA, 0x8E, 0x82, 0x9B, 0x6B, 0x6F);
// {BF578E5E-909C-4302-86E2-F5632656DD21}
KX_DEFINE_GUID(IID_IVoiceDataSource, 0xBF578E5E, 0x909C, 0x4302, 0x86, 0xE2, 0xF5, 0x63, 0x26, 0x56, 0xDD, 0x21);

inline constexpr ULONG kVoiceGainUnity = 65535;
inline constexpr ULONG kOpenEnded = 0xFFFFFFFFu;

// The client stream a voice plays: the render wave stream implements it.
// ReadFrames runs in the render period (DISPATCH_LEVEL, no waits).
struct IVoiceDataSource : IUnknown {
    // Copies up to `frames` frames in the client format; S_OK, or S_FALSE
    // when the stream has ended (then *copied may be short).
    STDMETHOD(ReadFrames)(PVOID buffer, ULONG frames, ULONG* copied) PURE;
    // Frames left to play; kOpenEnded for a looping or streaming client.
    STDMETHOD_(ULONG, RemainingFrames)() PURE;
};

struct IVoiceBuffer : IUnknown {
    STDMETHOD(Start)() PURE;
    STDMETHOD(Stop)() PURE;
    STDMETHOD(SetFrequency)(ULONG rate) PURE;
    // Gains 0 and 1 (0..65535).
    STDMETHOD(SetVolumePair)(ULONG left, ULONG right) PURE;
    // Bytes of the client stream played.
    STDMETHOD(GetPosition)(ULONG64* bytes) PURE;
    STDMETHOD_(BOOLEAN, IsConnected)() PURE;
    // index < 0: every channel. E_INVALIDARG at or above the channel count.
    STDMETHOD(SetChannelVolume)(LONG index, ULONG gain) PURE;
    STDMETHOD(Connect)() PURE;
};

struct IVoiceFormat : IUnknown {
    // A plain (18-byte) or extensible (tag 0xFFFE, 40-byte) format.
    STDMETHOD(SetFormat)(const WAVEFORMATEX* format) PURE;
};

enum VOICE_RUN_STATE : ULONG { VoiceNeverStarted = 0, VoiceRunning = 1, VoiceStopped = 2 };
enum VOICE_PLAY_STATE : ULONG { VoicePlaying = 0, VoicePaused = 1, VoiceFinished = 2, VoiceStartRefused = 3 };

// Creation type flags.
inline constexpr ULONG kVoiceTypeStereo = 1;
inline constexpr ULONG kVoiceTypeMultichannel = 2;  // connects through a channel splitter
inline constexpr ULONG kVoiceTypeExtended = 3;

class CVoice : public IVoiceBuffer,
               public IVoiceFormat,
               public IAudioNodeOutput,
               public IDsDriverPropertySet,
               public CVoicePropertyHost,
               public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CVoice(CStreamManager* manager);
    ~CVoice() override;

    // Checks and copies the format, links into the manager's voice list and
    // reserves without stealing (a full table leaves it unconnected).
    // E_INVALIDARG for a format that no kernel reads.
    HRESULT Init(IVoiceDataSource* source, const WAVEFORMATEX* format, BOOLEAN positional, ULONG type);

    // IVoiceBuffer
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP SetFrequency(ULONG rate) override;
    STDMETHODIMP SetVolumePair(ULONG left, ULONG right) override;
    STDMETHODIMP GetPosition(ULONG64* bytes) override;
    STDMETHODIMP_(BOOLEAN) IsConnected() override { return m_Connected; }
    STDMETHODIMP SetChannelVolume(LONG index, ULONG gain) override;
    STDMETHODIMP Connect() override;
    // IVoiceFormat
    STDMETHODIMP SetFormat(const WAVEFORMATEX* format) override;
    // IAudioNodeOutput: the mixer's reads.
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float* left, float* right) override;
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                   ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                  ULONG frames, ULONG pass) override;
    STDMETHODIMP FetchThreePairs(float* const* buffers, ULONG count) override;
    STDMETHODIMP FetchFourPairs(float* const* buffers, ULONG count) override;
    // IDsDriverPropertySet (answered by 3D voices only), under the engine's
    // property lock.
    STDMETHODIMP Get(PDSPROPERTY property, PVOID params, ULONG paramsBytes, PVOID data, ULONG dataBytes,
                     PULONG returned) override;
    STDMETHODIMP Set(PDSPROPERTY property, PVOID params, ULONG paramsBytes, PVOID data, ULONG dataBytes) override;
    STDMETHODIMP QuerySupport(REFGUID set, ULONG id, PULONG support) override;
    HRESULT PropertyTargets(ULONG reverbMode, VOICE_PROPERTY_TARGETS* targets) override;

    // 3D voices: joins `submix` through a new 3D node (and the reverb mixer
    // through a send when the engine has a reverb); the gate is closed.
    HRESULT Attach3D(CMixerNode* submix);
    // The frame's 3D update: folds the pending buffer record and the
    // listener's changes in and hands the result to the node (render path,
    // under the property lock).
    VOID Update3DFrame(const C3DListener* listener);
    VOID MarkListenerChanged(ULONG dirty) { m_3D.ListenerDirty |= dirty; }
    // A 3D voice takes the engine's source gain and recomputes its final
    // gain on its next frame; other voices ignore it.
    VOID SetSourceGain(float linear);
    const VOICE_3D_STATE& State3D() const { return m_3D; }
    C3DVoiceNode* Node3D() const { return m_Node3D; }
    CReverbSource* ReverbSource() const { return m_ReverbSource; }
    CSourceFilterNode* SendNode() const { return m_Send; }
    ULONG Priority() const { return m_Priority; }

    // Pitch factor, 16.16 (0x10000 unity): the step follows at once while running.
    HRESULT SetPitch(ULONG pitch);

    // Voice manager's side.
    VOID Disconnect();
    // Stolen: finished and stopped; its node stops.
    VOID MarkStolen();
    ULONG RemainingTimeMs();
    // ((gain 0 + gain 1) / 2) x level word + 1.
    ULONG StealRank() const;
    VOID SetLevelWord(ULONG level) { m_LevelWord = level; }

    // Internal rate for a client rate (11025/22050/44100/48000/96000/192000).
    static ULONG InternalRateFor(ULONG clientRate, BOOLEAN positional, BOOLEAN reverbSend, LONG rateClass);
    // Layout read by the kernels without remapping.
    static BOOLEAN IsLayoutSupported(const WAVEFORMATEX* format);
    // History frames of a connected voice.
    static ULONG HistoryFrames(ULONG internalRate, ULONG maximumRate);

    ULONG InternalRate() const { return m_InternalRate; }
    ULONG ClientRate() const { return m_ClientRate; }
    ULONG MixChannels() const { return m_MixChannels; }
    ULONG Channels() const { return m_Format.Format.nChannels; }
    ULONG Bits() const { return m_Format.Format.wBitsPerSample; }
    ULONG Step() const { return m_Kernel.Step; }
    ULONG Gain(ULONG index) const { return index < kMaxVoiceChannels ? m_Gains[index] : 0; }
    MIX_KERNEL Kernel() const { return m_KernelKind; }
    CMixerNode* Mixer() const { return m_Mixer; }

    // Fields the voice manager reads and writes.
    CVoice* m_NextVoice;
    CVoice* m_PreviousVoice;
    BOOLEAN m_Positional;
    ULONG m_Type;
    ULONG m_RunState;
    ULONG m_PlayState;
    ULONG m_ResourceAmount;
    ULONG m_ResourceCount;
    CChannelSplitNode* m_Splitter;

private:
    HRESULT StoreFormat(const WAVEFORMATEX* format);
    VOID ApplyParameters();
    VOID StoreGain(ULONG channel, ULONG gain);
    VOID Detach3D();
    // A reverb source of the listener's type and its send, connected to the
    // reverb mixer at the internal rate (the gate is closed). Without
    // memory the voice plays dry: no error.
    VOID AttachSend(ULONG blockFrames);
    // The block's send: a 3D voice its first channel, any other voice its
    // mono send buffer.
    VOID RenderSend(float* const* slot, ULONG frames);
    VOID StartNodes();
    VOID StopNodes();
    // Kernel read into the scratch channels (engine order); FALSE for nothing.
    // `first`, when given, takes engine channel 0's place (a mono voice
    // rendering straight into its reader's buffer).
    BOOLEAN Render(ULONG frames, float* first = nullptr);
    LONG DeliverPairs(const AUDIO_PAIR* const* pairs, const ULONG* firstChannel, ULONG count, ULONG frames);
    static ULONG FetchThunk(PVOID context, PVOID buffer, ULONG frames);

    CStreamManager* m_Manager;
    IVoiceDataSource* m_Source;
    WAVEFORMATEXTENSIBLE m_Format;
    ULONG m_ClientRate;
    ULONG m_InternalRate;
    ULONG m_Pitch;
    BOOLEAN m_StepPending;
    BOOLEAN m_Connected;
    BOOLEAN m_SourceEnded;
    BOOLEAN m_LayoutSupported;
    ULONG m_MixChannels;
    MIX_KERNEL m_KernelKind;
    ULONG m_Gains[kMaxVoiceChannels];
    BOOLEAN m_GainsChanged;
    ULONG m_LevelWord;
    BOOLEAN m_Linked;  // in the manager's list, holding its context
    // Engine channel (0 FL, 1 FR, 2 BL, 3 BR, 4 C, 5 LFE, 6 SL, 7 SR) of
    // each client channel.
    LONG m_EngineChannel[kMaxVoiceChannels];
    CMixerNode* m_Mixer;
    IAudioNode* m_Sink;
    MIX_KERNEL_STATE m_Kernel;
    // Internal rates up to 44.1 kHz; used while m_Converting.
    CVoiceRateConverter m_Converter;
    BOOLEAN m_Converting;
    ULONG m_TailFrames;  // frames rendered since the source ended
    PVOID m_History;
    float* m_Scratch;
    ULONG m_ScratchFrames;
    float* m_SendBuffer;  // voices that are not 3D: behind the scratch slots
    ULONG64 m_Rendered;  // output frames at the internal rate since the last start
    ULONG64 m_LastPosition;
    // 3D voices.
    VOICE_3D_STATE m_3D;
    EARS_DELAY_TABLE m_EarsDelay = {};  // for m_InternalRate, made at connect
    ULONG m_Doppler;  // 16.16, multiplies the pitch
    C3DVoiceNode* m_Node3D;
    CReverbSource* m_ReverbSource;
    CSourceFilterNode* m_Send;
    ZOOMFX_BUFFER_RECORD m_ZoomFx;
    ULONG m_Priority;
    // The send's buffer values while the voice is out of the graph: a new
    // send (rebuild, reverb model switch) starts from them.
    BOOLEAN m_SourceSaved;
    EAX2_BUFFER_RECORD m_SavedEax2;
    I3DL2_BUFFER_RECORD m_SavedI3DL2;
    float m_SavedMix;
};

// Creation slots of the stream manager: a new voice over `dataSource`
// (which must answer IID_IVoiceDataSource), initialised, as its
// IVoiceBuffer in *voice. E_INVALIDARG, E_OUTOFMEMORY.
HRESULT CreateEngineVoice(CStreamManager* manager, IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format,
                          BOOLEAN positional, ULONG type);
