// CKaraokeProperty: the karaoke settings of a render stream (property id
// 16): the karaoke switch, key shift (switch and level in semitones) and
// vocal fading (switch and level in percent), through the engine's
// IKaraoke into the effect chain.
//
// Value {item, value}: item 0 karaoke switch, 1 pitch-shift switch, 2
// pitch-shift level (-12..+12), 3 vocal-fading switch, 4 vocal-fading
// level (0..100); a switch is the value's first byte. Items 1 and 2 need
// key shift offered (capability word 0 bit 13), 3 and 4 vocal fading (bit
// 14). A SET answers what the engine answered and stores the value only
// when it was accepted; levels are held to their ranges. A GET answers the
// item of a pending read selector, else the item in the buffer.
// Persisted as EnableKaraoke, EnablePithcShifit, PithcShifitLevel,
// EnableVocalFading and VocalFadingLevel (4 bytes each).
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kKaraokePropertyId = 16;

enum KARAOKE_ITEM : ULONG {
    KaraokeSwitchItem = 0,
    PitchShiftSwitchItem = 1,
    PitchShiftLevelItem = 2,
    VocalFadingSwitchItem = 3,
    VocalFadingLevelItem = 4,
};

class CKaraokeProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;
    STDMETHODIMP Reset() override { return STATUS_SUCCESS; }

private:
    CKaraokeProperty(BOOLEAN pitchOffered, BOOLEAN fadingOffered);
    NTSTATUS Load() override;
    IKaraoke* Engine() const { return static_cast<IKaraoke*>(m_EffectInterface); }
    // Hands `value` of `item` to the engine's slot for it.
    HRESULT Tell(ULONG item, LONG value);

    CReadSelector m_Selector;
    BOOLEAN m_PitchOffered;
    BOOLEAN m_FadingOffered;
    LONG m_Values[5];  // in force, by item
};
