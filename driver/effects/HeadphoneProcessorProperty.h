// CHeadphoneProcessorProperty: the switch of the multi-tap headphone
// processor (property id 20), one 32-bit value, 0 off or 1 on, persisted
// as DHV2Enable. It drives the engine's IDolbyHeadphone, the settings
// record's Dolby Headphone switch, which no other property reaches.
//
// The route of a request to the processor's switch (the panel's
// configuration library sends Enable_DHV2_LFX this way):
//
//   KSPROPSETID_EffectControl, id 20, SET {0 | 1} (4 bytes) on a render wave filter
//     -> the wave miniport's effect-control dispatch (ids 5..10, 13..17,
//        20..22 and 3000 reach the object listed under the id)
//     -> CHeadphoneProcessorProperty::SetValue
//     -> IDolbyHeadphone::Enable (driver context): on a headphone output
//        the effect chain makes its CDolbyHeadphoneV2 when it has none,
//        then the record's Dolby Headphone switch goes on
//     -> the chain's next block: the processor restarted, one block
//        cross-faded from the stereo fold, then the processor's output
//     -> DHV2Enable<value index> under the device's Settings key
//
// A GET of id 20 answers the stored switch. The object is made for a
// stream whose capability record offers the processor (word 16 bit 0).
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kHeadphoneProcessorPropertyId = 20;

class CHeadphoneProcessorProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    // 4 bytes, 0 or 1 (STATUS_INVALID_PARAMETER otherwise); the engine's
    // refusal is returned and nothing is stored.
    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CHeadphoneProcessorProperty() : m_Enable(0) {}
    NTSTATUS Load() override;
    IDolbyHeadphone* Engine() const { return static_cast<IDolbyHeadphone*>(m_EffectInterface); }

    ULONG m_Enable;
};
