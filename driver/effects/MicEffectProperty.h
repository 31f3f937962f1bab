// CMicEffectProperty: the microphone effect of a capture stream (property
// id 9) and the voice changer behind it (IMagicSound of a CMagicSound the
// stream's engine makes). It also runs the voice changer on every
// captured block (ProcessCapture, with the dry voice mixed in).
//
// Value {item, value}: item 0 the effect switch, 1 the mode (0 microphone
// echo, 1 magic voice), 2 the echo switch, 3 the echo gain (16.16 dB), 4
// the magic-voice preset (0..4), 5 the magic-voice switch; a switch is the
// value's first byte. Items 1..3 need the echo offered (capability word 0
// bit 15, mode 1 the magic voice), 4 and 5 the magic voice (bit 17). The
// voice changer runs while the effect switch is on and so is the switch of
// the mode (magic voice in mode 1, echo in mode 0). A SET stores a value
// only once the voice changer took it and answers what it answered.
// Persisted as EnableMicEffect, EnableMicEcho, EnableMagicVoice (1 byte
// each), MicEffectMode, MicEchoGain and MagicVoiceMode (4 bytes each).
#pragma once

#include "EffectPropertyTable.h"
#include "MagicSoundInterface.h"

inline constexpr ULONG kMicEffectPropertyId = 9;

enum MIC_EFFECT_ITEM : ULONG {
    MicEffectSwitchItem = 0,
    MicEffectModeItem = 1,
    MicEchoSwitchItem = 2,
    MicEchoGainItem = 3,
    MagicVoicePresetItem = 4,
    MagicVoiceSwitchItem = 5,
};

class CMicEffectProperty : public CEffectProperty {
public:
    // E_NOTIMPL and the like when the engine makes no voice changer.
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;
    STDMETHODIMP ProcessCapture(SHORT* frames, ULONG count) override;
    STDMETHODIMP Reset() override { return STATUS_SUCCESS; }

    BOOLEAN IsRunning() const { return m_Running; }

private:
    CMicEffectProperty(BOOLEAN echoOffered, BOOLEAN magicVoiceOffered);
    NTSTATUS Load() override;
    IMagicSound* Sound() const { return static_cast<IMagicSound*>(m_EffectInterface); }
    BOOLEAN Wanted() const;
    // Switches the voice changer to what the switches want.
    NTSTATUS Follow();
    // A switch item: the byte, persisted once the voice changer followed.
    NTSTATUS SetSwitch(UCHAR* slot, ULONG valueIndex, UCHAR value);
    BOOLEAN Offers(ULONG item, ULONG mode) const;

    LONG m_EchoGain;  // 16.16 dB
    ULONG m_Mode;
    ULONG m_Preset;
    UCHAR m_EffectSwitch;
    UCHAR m_EchoSwitch;
    UCHAR m_MagicVoiceSwitch;
    BOOLEAN m_MagicVoiceOffered;
    BOOLEAN m_EchoOffered;
    BOOLEAN m_Running;  // last given to Enable
    CReadSelector m_Selector;
};
