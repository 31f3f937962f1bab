// The settings interfaces of the driver context. Each stores into the
// engine parameters record (EngineParameters.h), marks its group changed
// and, where the effect chain carries the setting, forwards it there.
// Indices that come from user mode are range-checked (E_INVALIDARG).
#pragma once

#include "ReverbEnvironment.h"
#include "base/unknwn.h"

// {D5D02360-CC29-11D4-AF01-0050044F07BE} and {681CE8B0-1798-4463-B036-EA39489D2998}
KX_DEFINE_GUID(IID_IEngineFlags, 0xD5D02360, 0xCC29, 0x11D4, 0xAF, 0x01, 0x00, 0x50, 0x04, 0x4F, 0x07, 0xBE);
KX_DEFINE_GUID(IID_IEngineFlags2, 0x681CE8B0, 0x1798, 0x4463, 0xB0, 0x36, 0xEA, 0x39, 0x48, 0x9D, 0x29, 0x98);
KX_DEFINE_GUID(IID_IGlobalReverb, 0xD5D02361, 0xCC29, 0x11D4, 0xAF, 0x01, 0x00, 0x50, 0x04, 0x4F, 0x07, 0xBE);
KX_DEFINE_GUID(IID_IEngineState, 0x432B19AE, 0xC5E0, 0x4FF1, 0xB6, 0xC9, 0x48, 0x1A, 0x02, 0xF4, 0x4A, 0x34);
KX_DEFINE_GUID(IID_ISpeakerPosition, 0x3628B958, 0xAEBA, 0x4C5D, 0xA8, 0xC2, 0x5F, 0x55, 0xA4, 0x1C, 0xB8, 0x4C);
KX_DEFINE_GUID(IID_IGraphicEq, 0xD95152C0, 0x5C0E, 0x4B06, 0x94, 0xE1, 0x6E, 0x70, 0xC1, 0x76, 0xFA, 0xBF);
KX_DEFINE_GUID(IID_IKaraoke, 0x06CCCE43, 0x2B65, 0x4D5E, 0xA8, 0x0D, 0xC0, 0x5A, 0x7E, 0x75, 0xF1, 0x75);
KX_DEFINE_GUID(IID_IPl2xDecoder, 0x4FECDFA5, 0xE409, 0x47D4, 0xB2, 0xFA, 0xC0, 0x6B, 0x98, 0x74, 0x90, 0xA5);
KX_DEFINE_GUID(IID_IHeadphoneRoom, 0x394D33A4, 0x746B, 0x461D, 0x81, 0xDA, 0xB6, 0xA5, 0xBD, 0x03, 0x54, 0xC6);
KX_DEFINE_GUID(IID_IDolbyHeadphone, 0x4FF2DFB8, 0x2989, 0x43B1, 0x84, 0x72, 0x76, 0x5C, 0x7F, 0x23, 0x2F, 0x44);
KX_DEFINE_GUID(IID_ISpeakerRoom, 0x3C648A02, 0xB230, 0x4619, 0x81, 0xA7, 0xA2, 0x7B, 0xB7, 0xE3, 0xBF, 0x79);
KX_DEFINE_GUID(IID_INeoDecoder, 0x0678CE9B, 0x400A, 0x40FD, 0x90, 0x9E, 0xFE, 0xBF, 0xD9, 0x96, 0x70, 0x8B);
KX_DEFINE_GUID(IID_IBassManagement, 0xB8BD6E95, 0x4A72, 0x4EE4, 0xBB, 0xFD, 0xB6, 0x94, 0xD1, 0x86, 0xBB, 0xCB);
KX_DEFINE_GUID(IID_ISmartVolume, 0xECEB3483, 0x6F32, 0x4ED9, 0xB0, 0xD6, 0x8E, 0xCF, 0x4A, 0xD6, 0x14, 0xDD);
KX_DEFINE_GUID(IID_IGxParams, 0x11CB4E16, 0xF50E, 0x41AA, 0xAA, 0x9C, 0x49, 0xDD, 0x2B, 0x4D, 0x27, 0x77);
KX_DEFINE_GUID(IID_ISoundEnhancement, 0x3F3C9658, 0x1504, 0x4AAD, 0x96, 0xDF, 0x92, 0xFD, 0x51, 0x08, 0x42, 0x51);
KX_DEFINE_GUID(IID_IHeadphoneSurround, 0x43455288, 0x5BDF, 0x4DB6, 0xA8, 0x7C, 0x91, 0xD7, 0x73, 0xFC, 0x31, 0x85);
KX_DEFINE_GUID(IID_ISpeakerSurround, 0x41FC17DA, 0x09EA, 0x4523, 0xB7, 0x57, 0xAE, 0xC7, 0x53, 0xFD, 0xEF, 0x99);
KX_DEFINE_GUID(IID_IEngineOption, 0xA335D157, 0xAC39, 0x4B76, 0xA4, 0x65, 0x7C, 0x7B, 0xAA, 0x17, 0xE7, 0xFC);
KX_DEFINE_GUID(IID_ISfxVirtualizer, 0x556E80C9, 0xC375, 0x425E, 0xB1, 0xFB, 0x4C, 0x4A, 0xAD, 0xE4, 0x92, 0x86);

inline constexpr ULONG kEqBands = 10;
inline constexpr ULONG kEqChannels = 8;
inline constexpr ULONG kSpeakers = 8;

// Matrix-decoder words (enable, mode, dimension, centre width, panorama).
struct PL2X_PARAMS {
    LONG Words[5];
};
// Second-decoder words (enable, mode, centre gain, level).
struct NEO_PARAMS {
    LONG Enable;
    LONG Mode;
    float CenterGain;
    LONG Level;
};
static_assert(sizeof(PL2X_PARAMS) == 20 && sizeof(NEO_PARAMS) == 16);

struct IEngineFlags : IUnknown {
    STDMETHOD(SetWordA)(ULONG word) PURE;
    STDMETHOD(SetWordB)(ULONG word) PURE;
    STDMETHOD(SetWordC)(ULONG word) PURE;
};
struct IEngineState : IUnknown {
    STDMETHOD_(ULONG, GetWordA)() PURE;
};
struct IGlobalReverb : IUnknown {
    // flags bit 1: 2-D global reverb enable; bit 0: locked.
    STDMETHOD(SetGlobalReverb)(const I3DL2_LISTENER_RECORD* environment, ULONG flags) PURE;
    STDMETHOD(SetReverbLevel)(LONG front, LONG rear) PURE;
};
struct ISpeakerPosition : IUnknown {
    STDMETHOD(SetSpeakerLayout)(ULONG layout) PURE;
    STDMETHOD(SetSpeakerPosition)(ULONG speaker, float x, float y, float z) PURE;
    STDMETHOD(SetReferenceDistance)(float distance) PURE;
    // The speaker's level in 16.16 dB.
    STDMETHOD(GetSpeakerPosition)(ULONG speaker, LONG* levelDb) PURE;
    STDMETHOD(SetSpeakerFlag)(ULONG speaker, ULONG flag) PURE;
    STDMETHOD(Reserved)() PURE;
};
struct IGraphicEq : IUnknown {
    STDMETHOD(Enable)(BOOLEAN enable) PURE;
    // Gains in 16.16 dB; band < kEqBands, channel < kEqChannels.
    STDMETHOD(SetBandGainAllChannels)(ULONG band, LONG gain) PURE;
    STDMETHOD(SetBandGain)(ULONG channel, ULONG band, LONG gain) PURE;
};
// The karaoke pitch-shift level in semitones.
inline constexpr LONG kPitchShiftMaxLevel = 12;
inline LONG ClampPitchShiftLevel(LONG semitones)
{
    return semitones < -kPitchShiftMaxLevel ? -kPitchShiftMaxLevel
           : semitones > kPitchShiftMaxLevel ? kPitchShiftMaxLevel
                                             : semitones;
}
// The vocal-fading level in percent: 0 leaves the music, 100 takes the
// centre out entirely.
inline constexpr LONG kVocalFadingMaximum = 100;
inline LONG ClampVocalFadingLevel(LONG percent)
{
    return percent < 0 ? 0 : percent > kVocalFadingMaximum ? kVocalFadingMaximum : percent;
}
struct IKaraoke : IUnknown {
    STDMETHOD(EnableKaraoke)(LONG value) PURE;
    STDMETHOD(EnablePitchShift)(LONG value) PURE;
    STDMETHOD(SetPitchShiftLevel)(LONG value) PURE;
    STDMETHOD(EnableVocalFading)(LONG value) PURE;
    STDMETHOD(SetVocalFadingLevel)(LONG value) PURE;
};
struct IPl2xDecoder : IUnknown {
    STDMETHOD(SetParams)(PL2X_PARAMS* params) PURE;
    STDMETHOD(GetParams)(PL2X_PARAMS* params) PURE;
    STDMETHOD(Reserved)() PURE;
};
struct IRoomSetting : IUnknown {
    STDMETHOD(Enable)(BOOLEAN enable) PURE;
    STDMETHOD(SetRoom)(ULONG room) PURE;
};
struct IHeadphoneRoom : IRoomSetting {};
struct ISpeakerRoom : IRoomSetting {};
struct IDolbyHeadphone : IUnknown {
    STDMETHOD(Enable)(BOOLEAN enable) PURE;
};
struct INeoDecoder : IUnknown {
    STDMETHOD(SetParams)(const NEO_PARAMS* params) PURE;
    STDMETHOD(SetExtraWord)(LONG word) PURE;
};
struct IBassManagement : IUnknown {
    // type 0 or 1: second mode word := type != 0, third := 0; type 2: 0 and 1.
    STDMETHOD(SetBassMode)(LONG value, ULONG type) PURE;
    STDMETHOD(SetBassCornerFrequency)(ULONG frequency) PURE;
    // -12..+12 dB, else E_INVALIDARG.
    STDMETHOD(SetBassGain)(float gainDb) PURE;
    // speaker < kSpeakers.
    STDMETHOD(SetSpeakerSize)(ULONG speaker, LONG size) PURE;
    // The speaker-distance compensation switch: nonzero applies the delays.
    STDMETHOD(SetSpeakerCompensation)(LONG enable) PURE;
    STDMETHOD(SetBassOption)(LONG option) PURE;
    STDMETHOD(SetSpeakerDelays)(LONG centre, LONG side, LONG back) PURE;
};
struct ISmartVolume : IUnknown {
    STDMETHOD(SetMode)(LONG mode) PURE;
    STDMETHOD(GetMode)(LONG* mode) PURE;
};
// The engine-wide 3D parameters: the listener's focus zone. Each value is
// stored and handed to the 3D listener; one it refuses (E_INVALIDARG)
// leaves the previous value in force.
struct IGxParams : IUnknown {
    STDMETHOD(SetRolloffScale)(float scale) PURE;  // >= 0
    STDMETHOD(EnableFocus)(LONG enable) PURE;
    STDMETHOD(SetFocusMirror)(LONG mirror) PURE;
    STDMETHOD(SetFocusWidth)(LONG degrees) PURE;   // 0..360
    STDMETHOD(SetFocusLevel)(LONG millibels) PURE;  // -10000..10000
    STDMETHOD(SetFocusRotation)(LONG degrees) PURE;
};
struct ISoundEnhancement : IUnknown {
    STDMETHOD(EnableVoiceClarity)(LONG value) PURE;
    STDMETHOD(SetVoiceClarityLevel)(LONG value) PURE;
    STDMETHOD(SetNoiseSuppressionLevel)(LONG value) PURE;
    STDMETHOD(EnableVirtualBass)(LONG value) PURE;
    STDMETHOD(SetVirtualBassMode)(LONG value) PURE;
    STDMETHOD(SetVirtualBassLevel)(LONG value) PURE;
    STDMETHOD(SetVirtualBassCutoff)(LONG value) PURE;
    STDMETHOD(EnableBrilliance)(LONG value) PURE;
    STDMETHOD(SetBrillianceLevel)(LONG value) PURE;
    STDMETHOD(EnableAdaptiveVolume)(LONG value) PURE;
    STDMETHOD(SetAdaptiveVolumeLevel)(LONG value) PURE;
    STDMETHOD(SetAdaptiveVolumeMode)(LONG value) PURE;
};
struct ISurroundSetting : IUnknown {
    STDMETHOD(Enable)(BOOLEAN enable) PURE;
    STDMETHOD(EnableCenterExtractor)(LONG value) PURE;
    STDMETHOD(SetCenterLevel)(float level) PURE;
    STDMETHOD(EnableHarmonizer)(LONG value) PURE;
    STDMETHOD(SetHarmonizerLevel)(float level) PURE;
};
struct IHeadphoneSurround : ISurroundSetting {};
struct ISpeakerSurround : ISurroundSetting {
    // 0..10.
    STDMETHOD(SetSpread)(float spread) PURE;
};
struct IEngineOption : IUnknown {
    STDMETHOD(SetOptionWord)(ULONG option) PURE;
    STDMETHOD(GetOptionWord)(ULONG* option) PURE;
};
struct ISfxVirtualizer : IUnknown {
    STDMETHOD(Enable)(BOOLEAN enable) PURE;
    STDMETHOD(SetSFXMode)(ULONG mode) PURE;         // 0..1
    STDMETHOD(SetSFXSpkRoom)(ULONG room) PURE;      // 0..3, 3 stored as 2
    STDMETHOD(SetSFXHpRoom)(ULONG room) PURE;       // 0..2
    STDMETHOD(SetSpanIndex)(ULONG index) PURE;      // 0..4
    STDMETHOD(SetSpeakerAngle)(ULONG index) PURE;   // 0..3
    STDMETHOD(SetSpeakerVariant)(ULONG variant) PURE;  // 0..1
    STDMETHOD(SetHeadphoneVariant)(ULONG variant) PURE;  // 0..1
    STDMETHOD(SetOutputGain)(float gainDb) PURE;    // 0..6.02
};
