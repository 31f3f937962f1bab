// IMicEffectNode and IMicReverbParams: the microphone effect node's switch
// board and its reverb record, as the stream manager hands them out.
#pragma once

#include "MicEffect.h"

#include "base/unknwn.h"

// {1A5B0823-EC6F-4836-B3C4-FB66C2B1C28A}
KX_DEFINE_GUID(IID_IMicEffectNode, 0x1A5B0823, 0xEC6F, 0x4836, 0xB3, 0xC4, 0xFB, 0x66, 0xC2, 0xB1, 0xC2, 0x8A);
// {697A90F8-D285-49B6-BF65-1944F2B39709}
KX_DEFINE_GUID(IID_IMicReverbParams, 0x697A90F8, 0xD285, 0x49B6, 0xBF, 0x65, 0x19, 0x44, 0xF2, 0xB3, 0x97, 0x09);

// Modes: the microphone echo with the caller's reverb record, the magic
// voice (reverb and pitch presets), and the two karaoke modes.
enum MIC_EFFECT_NODE_MODE : ULONG {
    MicNodeEchoMode = 0,
    MicNodeMagicVoiceMode = 1,
    MicNodeKaraokeMode = 2,
    MicNodeKaraokeEchoMode = 3,
};
inline constexpr ULONG kMicReverbPresets = 4;  // echo presets 0..3 (3: the karaoke record)
inline constexpr ULONG kMicPitchPresets = 5;   // pitch presets 0..4

// The node's reverb record: the twelve I3DL2 listener values the echo's
// reverb takes, then two words that are only kept (no part of the echo
// reads them).
struct MIC_REVERB_RECORD {
    ECHO_REVERB_PARAMS Listener;
    LONG Extra[2];
};
static_assert(sizeof(MIC_REVERB_RECORD) == 56);

struct IMicEffectNode : IUnknown {
    STDMETHOD(EnableEcho)(LONG enable) PURE;
    STDMETHOD(EnableMagicVoiceEcho)(LONG enable) PURE;
    // 0..3, else E_INVALIDARG.
    STDMETHOD(SetMagicVoiceEchoPreset)(ULONG preset) PURE;
    STDMETHOD(EnableMagicVoicePitch)(LONG enable) PURE;
    // 0..4, else E_INVALIDARG.
    STDMETHOD(SetMagicVoicePitchPreset)(ULONG preset) PURE;
    STDMETHOD(EnableKaraokeEcho)(LONG enable) PURE;
    // 16.16 dB.
    STDMETHOD(SetKaraokeEchoGain)(LONG gainDb) PURE;
    STDMETHOD(SetMode)(ULONG mode) PURE;
    // Stereo in place, any length; one block of latency while an effect
    // is on, none (and the data untouched) while neither is.
    STDMETHOD(ProcessFloat)(float* left, float* right, ULONG count, LONG mixDry) PURE;
    STDMETHOD(ProcessInt32)(LONG* frames, ULONG count, LONG mixDry) PURE;
    STDMETHOD(ProcessInt16)(SHORT* frames, ULONG count, LONG mixDry) PURE;
};

// The record's values one by one (slots 4..17, record order) take effect
// on the echo's reverb at Commit; SetAllParameters at once. All of it only
// in mode 0; in other modes the values are kept for the next switch to it.
struct IMicReverbParams : IUnknown {
    STDMETHOD(SetAllParameters)(const MIC_REVERB_RECORD* record) PURE;
    STDMETHOD(SetRoom)(LONG millibels) PURE;
    STDMETHOD(SetRoomHF)(LONG millibels) PURE;
    STDMETHOD(SetRoomRolloffFactor)(float factor) PURE;
    STDMETHOD(SetDecayTime)(float seconds) PURE;
    STDMETHOD(SetDecayHFRatio)(float ratio) PURE;
    STDMETHOD(SetReflections)(LONG millibels) PURE;
    STDMETHOD(SetReflectionsDelay)(float seconds) PURE;
    STDMETHOD(SetReverb)(LONG millibels) PURE;
    STDMETHOD(SetReverbDelay)(float seconds) PURE;
    STDMETHOD(SetDiffusion)(float percent) PURE;
    STDMETHOD(SetDensity)(float percent) PURE;
    STDMETHOD(SetHFReference)(float hertz) PURE;
    STDMETHOD(SetExtraA)(LONG value) PURE;
    STDMETHOD(SetExtraB)(LONG value) PURE;
    STDMETHOD(Commit)() PURE;
    STDMETHOD(Reset)() PURE;
};
