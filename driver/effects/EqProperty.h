// CEqProperty: the ten-band equaliser's settings (property id 5).
//
// Value {band, value}: band 0..9 sets that band's gain (16.16 dB) on every
// channel, band 10 the switch (low byte of the value). A GET answers the
// band of a pending read selector (bit 31 of the band word): a gain of
// channel row 0, or the switch in the value's low byte. Persisted as
// EqEnable (1 byte) and EqGain (8 channel rows of ten gains, 320 bytes).
//
// Gains are bounded to +-20 dB (the panel's sliders move in whole dB over
// that range): a SET outside is refused and a stored value outside is
// clamped when loaded, so no weight of the equaliser becomes infinite.
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kEqPropertyId = 5;
inline constexpr ULONG kEqEnableBand = 10;
inline constexpr LONG kEqGainLimit = 20 * 65536;  // 16.16 dB

class CEqProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CEqProperty();
    NTSTATUS Load() override;
    IGraphicEq* Engine() const { return static_cast<IGraphicEq*>(m_EffectInterface); }

    UCHAR m_Enable;
    LONG m_Gains[kEqChannels * kEqBands];  // channel x 10 + band
    CReadSelector m_Selector;
};
