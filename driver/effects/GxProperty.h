// CGxProperty: the engine-wide 3D parameters (property id 3000), six
// values {rolloff scale (float), focus switch, mirror, focus level (mB),
// focus width (degrees), rotation (degrees)} handed to the engine's
// IGxParams, persisted as GXParam (the registry matches value names
// without regard to case, so the GxParam the original wrote is the same
// value).
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kGxPropertyId = 3000;

struct GX_PARAMS {
    float RolloffScale;
    LONG FocusSwitch;
    LONG Mirror;
    LONG FocusLevel;
    LONG FocusWidth;
    LONG Rotation;
};
static_assert(sizeof(GX_PARAMS) == 24);

class CGxProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CGxProperty() : m_Params{} {}
    NTSTATUS Load() override;
    IGxParams* Engine() const { return static_cast<IGxParams*>(m_EffectInterface); }
    // The six engine calls in order; the first failure ends them.
    NTSTATUS Apply(const GX_PARAMS& params);

    GX_PARAMS m_Params;
};
