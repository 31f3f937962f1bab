// CPl2xProperty (property id 14) and CNeoProperty (id 15): the settings
// records of the output stage's two matrix decoders, {enable, mode,
// dimension, centre width, panorama} and {enable, mode, centre gain
// (float), level}, handed whole to the engine's IPl2xDecoder or
// INeoDecoder and persisted as Pl2xParam or NeoParam.
//
// The engine normalises a record it accepts (the steered decoder marks
// words 0, 3 and 4 with the sign bit in mode 3 and clears them in mode 2):
// what is persisted and answered by GET is the record as it stands after
// the call. The engine is handed the object's own copy, never the
// caller's buffer, which stays as the caller wrote it.
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

#include <cmath>

inline constexpr ULONG kPl2xPropertyId = 14;
inline constexpr ULONG kNeoPropertyId = 15;

template <class TRAITS>
class TMatrixDecoderProperty : public CEffectProperty {
public:
    using Record = typename TRAITS::Record;
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    TMatrixDecoderProperty() : m_Record{} {}
    NTSTATUS Load() override;
    typename TRAITS::Engine* Engine() const { return static_cast<typename TRAITS::Engine*>(m_EffectInterface); }

    Record m_Record;
};

struct PL2X_PROPERTY_TRAITS {
    using Record = PL2X_PARAMS;
    using Engine = IPl2xDecoder;
    static constexpr ULONG Id = kPl2xPropertyId;
    static const GUID* Iid() { return &IID_IPl2xDecoder; }
    static BOOLEAN Acceptable(const Record&) { return TRUE; }
};

struct NEO_PROPERTY_TRAITS {
    using Record = NEO_PARAMS;
    using Engine = INeoDecoder;
    static constexpr ULONG Id = kNeoPropertyId;
    static const GUID* Iid() { return &IID_INeoDecoder; }
    // A centre gain that is not a finite number never reaches the decoder.
    static BOOLEAN Acceptable(const Record& r) { return std::isfinite(r.CenterGain) ? TRUE : FALSE; }
};

using CPl2xProperty = TMatrixDecoderProperty<PL2X_PROPERTY_TRAITS>;
using CNeoProperty = TMatrixDecoderProperty<NEO_PROPERTY_TRAITS>;
