// IMagicSound: the microphone voice changer (CMagicSound) as the
// microphone-effect property drives it. Every slot returns an HRESULT.
#pragma once

#include "MicEffect.h"

#include "base/unknwn.h"

// {2B3F7187-9DD3-485A-90D3-5E54351BE5D1}
KX_DEFINE_GUID(IID_IMagicSound, 0x2B3F7187, 0x9DD3, 0x485A, 0x90, 0xD3, 0x5E, 0x54, 0x35, 0x1B, 0xE5, 0xD1);

// Modes: the microphone echo, or a voice preset (pitch with a silent echo).
inline constexpr ULONG kMagicSoundEchoMode = 0;
inline constexpr ULONG kMagicSoundPresetMode = 1;
inline constexpr ULONG kMagicSoundPresets = 5;
inline constexpr ULONG kMagicSoundBlockFrames = 128;

struct IMagicSound : IUnknown {
    // Switched on: the pitch shifter, echo and blocks are built and the
    // mode applied; off: processing is shut out and they are freed.
    STDMETHOD(Enable)(LONG enable) PURE;
    STDMETHOD(EnableEcho)(LONG enable) PURE;
    // 16.16 dB; 0 dB is the echo's unity level.
    STDMETHOD(SetEchoGain)(LONG gainDb) PURE;
    STDMETHOD(SetEchoParameters)(const ECHO_REVERB_PARAMS* record) PURE;
    STDMETHOD(EnablePitchShift)(LONG enable) PURE;
    // Semitones, clamped to -12..+12.
    STDMETHOD(SetPitchLevel)(LONG semitones) PURE;
    // One block of 128 frames of planar 16-bit samples in place.
    STDMETHOD(Process)(SHORT* left, SHORT* right, ULONG count) PURE;
    // Interleaved stereo in place, any length; one block of latency.
    // mixDry: keep the dry signal in the echo's output.
    STDMETHOD(ProcessInt32)(LONG* frames, ULONG count, LONG mixDry) PURE;
    STDMETHOD(ProcessInt16)(SHORT* frames, ULONG count, LONG mixDry) PURE;
    // E_INVALIDARG above 1 and above 4.
    STDMETHOD(SetMode)(ULONG mode) PURE;
    STDMETHOD(SetPreset)(ULONG preset) PURE;
};
