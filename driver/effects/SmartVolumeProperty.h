// CSmartVolumeProperty: the smart volume's mode (property id 8), one
// 32-bit value (0 the peak limiter, any other value the leveller),
// persisted as SmartVolumeParams.
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kSmartVolumePropertyId = 8;

class CSmartVolumeProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CSmartVolumeProperty() : m_Value(0) {}
    NTSTATUS Load() override;
    ISmartVolume* Engine() const { return static_cast<ISmartVolume*>(m_EffectInterface); }

    LONG m_Value;
};
