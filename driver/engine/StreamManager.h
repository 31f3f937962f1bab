// CStreamManager: the engine proper. It keeps the configuration, opens and
// closes for an output rate and speaker layout, builds the mixing graph,
// runs the render period behind the render gate and keeps the client list.
//
// Graph (shape by configuration; the mixers at the mix rate unless noted):
//
//   voices ──> [44.1 kHz submix, role 1] ───────────────┐
//   voices ──> [output-rate mixer, role 2] ─> decoder ───┤
//   voices ──> [8-ch mixer A, role 3] ─> decoder ────────┤  (channel count > 6)
//   voices ──> [8-ch mixer B, role 4] ───────────────────┤  (channel count > 6)
//   reverb ──> [reverb mixer, role 6] ─> output node ────┤  (with a reverb listener)
//                                                        v
//                                           [main mixer, role 0] ─> effect chain ─> device render stream
//                                                                        └──> [high-rate mixer, role 5]
//                                                                             (96/192 kHz output, tap enabled)
#pragma once

#include "EffectChainInterface.h"
#include "EngineParameters.h"
#include "EventArray.h"
#include "Listener3D.h"
#include "MixerNode.h"
#include "RenderTryLock.h"
#include "ReverbEnvironment.h"
#include "ReverbListener.h"
#include "WaveHostInterface.h"

inline constexpr ULONG kDefaultChannelCount = 8;

class CVoice;

// Engine-info record of the wave filter's engine-info property (id 0).
struct ENGINE_INFO_RECORD {
    char Version[16];
    ULONG OutputRate;
    ULONG MixRate;
    ULONG ReverbRate;
    ULONG SpeakerConfig;
    ULONG ChannelCount;
    ULONG VoiceLimit;
    ULONG Voice3DLimit;
    ULONG Open;
    ULONG GraphBuilt;
    ULONG LatencyMs;
    ULONG Mixers;
    char Name[24];
};
static_assert(sizeof(ENGINE_INFO_RECORD) == 84);

struct ENGINE_CLIENT {
    ENGINE_CLIENT* Next;
    ENGINE_CLIENT* Previous;
    ULONG Id;
    ULONG Active;
    PVOID ListenerState;
};

class CStreamManager {
public:
    CStreamManager();
    virtual ~CStreamManager();
    CStreamManager(const CStreamManager&) = delete;
    CStreamManager& operator=(const CStreamManager&) = delete;

    // Owner requests (ids 1 and 129): the device render stream.
    virtual HRESULT RequestOwner(ULONG id, IUnknown* node, const WAVE_HOST_FORMAT* format, PVOID* out);

    static BOOLEAN IsValidOutputRate(ULONG rate);
    static BOOLEAN IsValidSpeakerConfig(ULONG word);
    static ULONG MixRateFor(ULONG outputRate, ULONG maximumRate);
    static ULONG FrameSizeForRate(ULONG outputRate);
    static ULONG MainChannelsFor(ULONG speakerConfig);

    HRESULT Open(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate);
    // Hands the record's focus block to the 3D listener (committed by the
    // next frame); E_INVALIDARG for a value it refuses.
    HRESULT ApplyFocusSettings();
    HRESULT Close();
    HRESULT SetSpeakerConfig(ULONG word);
    VOID SetRates(ULONG outputRate, ULONG maximumRate);

    // Render gate.
    VOID ResetRenderGate() { InterlockedExchange(&m_RenderGate, 0); }
    VOID CloseRenderGate() { InterlockedIncrement(&m_RenderGate); }
    VOID OpenRenderGate() { InterlockedDecrement(&m_RenderGate); }
    BOOLEAN IsRenderGateOpen() const
    {
        // A full-barrier read, as the seq-cst gate needs: it changes nothing.
        return InterlockedCompareExchange(const_cast<LONG volatile*>(&m_RenderGate), 0, 0) == 0 ? TRUE : FALSE;
    }
    // Closes the gate and waits for a running period to end.
    VOID CloseRenderGateAndWait();
    VOID RenderPeriod();
    VOID FrameUpdate();
    // The 3D and reverb parameters of the frame: listener commit, every 3D
    // voice's update, the reverb listener's apply. Skipped for a frame in
    // which a property call holds m_PropertyLock.
    VOID Update3DParameters();

    // Graph.
    HRESULT BuildGraph();
    VOID TearDownGraph();
    HRESULT RebuildReverb(ULONG type);
    // The reverb mixer, render node, processor and (when missing) listener;
    // and their release (the listener stays).
    HRESULT MakeReverbBranch();
    VOID ReleaseReverbBranch();
    HRESULT ApplyGlobalReverb();
    // Client list.
    ULONG AddClient(ULONG id);
    ENGINE_CLIENT* FindClient(ULONG id);
    ULONG RemoveClient(ULONG id);
    VOID EmptyClientList();

    // Voice hooks of the graph changes: every voice of the list leaves the
    // graph, and comes back without stealing.
    VOID DisconnectAllVoices();
    VOID ReserveAllVoices();
    // Whether voices that are not 3D send into the reverb: while the global
    // environment (type-4 listener) is applied to the mix. With the default
    // environment a send would add nothing but move the voice to 44.1 kHz.
    BOOLEAN GivesVoicesTheGlobalSend() const;
    // The settings' source gain (dB) as the linear factor of a 3D voice's
    // final gain; unity without settings.
    float SourceGainFactor() const;
    // Voice manager (VoiceManager.cpp): reserve with reclaiming and
    // stealing, count against the limits, pick the mixer and connect.
    HRESULT AllocateVoice(CVoice* voice, BOOLEAN steal);
    VOID CountVoice(CVoice* voice, ULONG amount, BOOLEAN add);
    HRESULT ConnectVoice(CVoice* voice, ULONG channels, ULONG rate, ULONG bits, BOOLEAN positional,
                         BOOLEAN forceHighRate, CMixerNode** mixer);
    HRESULT ConnectThroughSplitter(CVoice* voice, ULONG channels, ULONG rate, ULONG bits, CMixerNode** mixer);
    VOID LinkVoice(CVoice* voice);
    VOID UnlinkVoice(CVoice* voice);

    VOID GetEngineInfo(ENGINE_INFO_RECORD* info) const;

    // --- state ------------------------------------------------------------
    CWdmDriverContext* m_Context;  // the context this manager is the base of
    LONG volatile m_RenderGate;
    CEventArray* m_Events;
    CEngineParameters* m_Params;
    IWaveHost* m_Owner;
    PVOID m_FilterData;
    // Configuration block.
    ULONG m_VoiceLimit;
    ULONG m_Voice3DLimit;
    ULONG m_EngineFlags;
    LONG m_SignedWord;
    const LONG* m_WordReplacement;
    ULONG m_MaximumDeviceRate;
    // Rates and layout.
    ULONG m_OutputRate;
    ULONG m_MixRate;
    ULONG m_ReverbRate;
    ULONG m_RequestedConfig;
    ULONG m_OverrideConfig;
    ULONG m_ActiveConfig;
    ULONG m_ChannelCount;
    BOOLEAN m_Open;
    BOOLEAN m_GraphBuilt;
    BOOLEAN m_Deferred;
    BOOLEAN m_NotifyOwner;
    BOOLEAN m_RateChanged;
    ULONG m_VoiceManagerMode;
    IUnknown** m_Voices;
    IUnknown** m_Voices3D;
    ULONG m_VoiceCount;
    ULONG m_Voice3DCount;
    ULONG m_VoiceTotal = 0;
    CVoice* m_VoiceList = nullptr;  // every voice, newest first
    ULONG m_ChannelMap[8];
    ULONG m_OptionWord;
    LONG m_EngineWord;   // 28 by default, replaced at open from the configuration
    LONG m_ModeWords[3]; // float mixing, -, effect chain option
    LONG m_SevenWords[7];
    char m_EngineName[32];
    // Side streams: each node registers itself here (no reference; its
    // client owns it) and clears its place when it goes.
    IUnknown* m_PreEffectStream;
    IUnknown* m_PostEffectStream;
    // Graph members.
    CMixerNode* m_MainMixer;
    CMixerNode* m_Submix;
    CMixerNode* m_OutputRateMixer;
    IUnknown* m_OutputDecoder;
    CMixerNode* m_EightMixerA;
    IUnknown* m_EightDecoder;
    CMixerNode* m_EightMixerB;
    CMixerNode* m_HighRateMixer;
    CMixerNode* m_ReverbMixer;
    IUnknown* m_ReverbOutput;
    PVOID m_ReverbProcessor;
    PVOID m_ReverbListener;
    ULONG m_ReverbListenerType;
    IEffectChain* m_EffectChain;
    IAudioNode* m_DeviceStream;
    // Reverb state; the frame update reads it under m_FrameLock.
    CRenderTryLock m_FrameLock;
    BOOLEAN m_GlobalReverbActive;
    BOOLEAN m_GlobalReverbLocked;
    BOOLEAN m_EnvironmentOverride;
    BOOLEAN m_PendingReverb;
    BOOLEAN m_DefaultEnvironment;
    I3DL2_LISTENER_RECORD m_GlobalEnvironment;
    // An application model's listener values across a graph rebuild.
    BOOLEAN m_ReverbSaved = FALSE;
    ULONG m_SavedReverbType = 0;
    REVERB_APPLICATION_STATE m_SavedReverb = {};
    // 3D listener of the voices' property sets; m_PropertyLock serialises
    // the property calls against the frame's 3D update.
    C3DListener m_Listener3D;
    CRenderTryLock m_PropertyLock;
    BOOLEAN m_ReverbParametersChanged = FALSE;
    // Clients.
    ENGINE_CLIENT* m_Clients;
    ENGINE_CLIENT* m_ClientCursor;
    ULONG m_ClientCount;
    ULONG m_CurrentClient;

private:
    HRESULT MakeMixer(CMixerNode** mixer, ULONG rate, ULONG channels, ULONG role, ULONG outputRate);
    static VOID ReleaseMixer(CMixerNode** mixer);
    HRESULT RebuildWith(ULONG word);
};
