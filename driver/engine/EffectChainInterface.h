// What the engine calls in the post-mix effect chain and in the
// effect-node library. Those live in libraries built on this one, so the
// engine reaches them through a table of creation routines that the
// driver installs at entry (EngineSetNeighbourServices), before any
// context exists. Without a table entry the stage is absent: no effect
// chain means the graph cannot be built (E_NOTIMPL); no stage routine
// means the mixers run without speech clarity or brilliance.
#pragma once

#include "AudioNode.h"
#include "DecoderStageInterfaces.h"
#include "NodeStageInterfaces.h"

class CWdmDriverContext;
class CMixerNode;
class CEngineParameters;

// The effect chain: a graph node below the main mixer that turns the
// mixed float channels into the device's format and writes them to the
// device render stream (its sink).
struct IEffectChain : IAudioNode {
    STDMETHOD(Configure)
    (CWdmDriverContext* context, CMixerNode* mainMixer, ULONG speakerConfig, ULONG mixRate, ULONG outputRate,
     ULONG channelCount) PURE;
    // The chain's sink: the device render stream (one reference kept).
    STDMETHOD(SetDeviceStream)(IAudioNode* stream) PURE;
    STDMETHOD(AttachPreEffectTap)(IUnknown* sideStream) PURE;
    STDMETHOD(DetachPreEffectTap)() PURE;
    STDMETHOD(AttachPostEffectTap)(IUnknown* sideStream) PURE;
    STDMETHOD(DetachPostEffectTap)() PURE;
    STDMETHOD(AttachOutputConnection)(CMixerNode* mixer) PURE;
    // kChannelMapEntries entries.
    STDMETHOD(SetChannelMap)(const ULONG* map) PURE;
    STDMETHOD(GetChannelValues)(SHORT* values, ULONG count) PURE;
    STDMETHOD(SetUnusedOption)(ULONG option) PURE;
    // Room convolver of the headphone (1) or speaker (4) output type.
    STDMETHOD(EnableRoomConvolver)(ULONG outputType, BOOLEAN enable) PURE;
    STDMETHOD(SetConvolverRoom)(ULONG outputType, ULONG room) PURE;
    STDMETHOD(SetSpeakerGain)(ULONG speaker, float gain) PURE;
    // The headphone processor: on makes it when missing (the chain restarts
    // it whenever it switches to it); off does nothing. E_OUTOFMEMORY.
    STDMETHOD(EnableDolbyHeadphone)(BOOLEAN enable) PURE;
    // Makes (or frees) the karaoke pitch shifter that the pitch-shift switch
    // of the settings record runs; called with the render gate closed.
    // E_OUTOFMEMORY when it cannot be made.
    STDMETHOD(PreparePitchShifter)(BOOLEAN wanted) PURE;
};

struct ENGINE_NEIGHBOUR_SERVICES {
    // Creates the chain with one reference; E_OUTOFMEMORY.
    HRESULT (*CreateEffectChain)(CWdmDriverContext* context, IEffectChain** chain);
    // Store the stage or null; the result is ignored (always 1).
    ULONG (*CreateVoiceClarityNode)(ULONG rate, ULONG channels, IVoiceClarity** stage);
    ULONG (*CreateAudioBrilliantNode)(ULONG rate, ULONG channels, IAudioBrilliant** stage);
    // Fills the 104-byte filter data table from `fileName`; non-zero on success.
    ULONG (*LoadFilterData)(PVOID table, PCSTR fileName);
    VOID (*FreeFilterData)(PVOID table);
    // Voice changer and microphone effect objects bound to the context (one reference).
    HRESULT (*CreateMagicSound)(CWdmDriverContext* context, IUnknown** object);
    HRESULT (*CreateMicEffectNode)(CWdmDriverContext* context, IUnknown** object);
    // The SFX virtualiser, kept by the context from its first enable: stores
    // it or null; the result is ignored (always 1).
    ULONG (*CreateSfxVirtualizer)(ISfxVirtualizerStage** stage);
    // The output stage's matrix decoders: store the decoder or null; the
    // result is ignored (always 1).
    ULONG (*CreatePl2xDecoder)(CEngineParameters* params, IPl2xDecoderStage** decoder);
    ULONG (*CreateNeoDecoder)(ULONG outputs, ULONG rate, INeoDecoderStage** decoder);
    // A virtual surround engine for output type 1 (headphones) or 4
    // (stereo speakers) reading `settings`, constructed, not yet
    // initialised: stores it or null; the result is ignored (always 1).
    ULONG (*CreateSurroundEngine)(ULONG outputType, CEngineParameters* settings, ISurroundEngine** engine);
};

inline constexpr ULONG kFilterDataTableBytes = 104;

// The table stays the caller's; null removes it.
VOID EngineSetNeighbourServices(const ENGINE_NEIGHBOUR_SERVICES* services);
const ENGINE_NEIGHBOUR_SERVICES* EngineNeighbourServices();
