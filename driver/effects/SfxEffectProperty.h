// The SFX virtualiser's property objects: CSfxEffectProperty (id 10, the
// short form: enable, mode, speaker room, headphone room) and
// CSfxEffectExProperty (id 17, the full form: also span, speaker angle,
// speaker and headphone variants, output gain). Both talk to the engine's
// ISfxVirtualizer.
//
// The two objects are two views of one record: the full object, made right
// after the short one, shares the short object's record (and holds a
// reference to it), so a change through either is seen by both and the one
// registry value SfxEffect always holds the whole record (36 bytes).
// Stored values of 16 or 24 bytes (earlier forms) still load: they replace
// the leading fields.
//
// A SET calls the engine for each field that changed (fields 1, 2, 3, 0,
// then 4, 5 and, in the full form, 6, 7, 8); when every call succeeds the
// record is stored and written. When one fails the engine is told the
// stored values again and the record stays as it was. A non-finite output
// gain is refused before the engine is called. At load, a stored field the
// engine refuses takes its default, so record and engine agree.
#pragma once

#include "EffectProperty.h"
#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

struct SFX_EFFECT_RECORD {
    ULONG Enable;
    ULONG Mode;           // 0 speaker branch, 1 headphone branch
    ULONG SpeakerRoom;    // 0..3
    ULONG HeadphoneRoom;  // 0..2
    ULONG Span;           // 0..4
    ULONG SpeakerAngle;   // 0..3
    ULONG SpeakerVariant;    // 0..1
    ULONG HeadphoneVariant;  // 0..1
    float OutputGain;        // dB, 0..6.02
};
static_assert(sizeof(SFX_EFFECT_RECORD) == 36);

inline constexpr ULONG kSfxShortBytes = 16;
inline constexpr ULONG kSfxMiddleBytes = 24;
inline constexpr ULONG kSfxFullBytes = sizeof(SFX_EFFECT_RECORD);

// The registry value of both objects.
extern const EFFECT_VALUE g_SfxEffectValue;

class CSfxEffectProperty : public CEffectProperty {
public:
    DECLARE_STD_UNKNOWN();
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

    SFX_EFFECT_RECORD* Record() { return &m_Record; }
    ISfxVirtualizer* Engine() const { return static_cast<ISfxVirtualizer*>(m_EffectInterface); }

private:
    NTSTATUS Load() override;

    SFX_EFFECT_RECORD m_Record;
};

class CSfxEffectExProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);
    ~CSfxEffectExProperty() override;

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    explicit CSfxEffectExProperty(CSfxEffectProperty* shortForm);
    NTSTATUS Load() override;
    ISfxVirtualizer* Engine() const { return static_cast<ISfxVirtualizer*>(m_EffectInterface); }

    CSfxEffectProperty* m_ShortForm;  // one reference, or null: then the record is its own
    SFX_EFFECT_RECORD m_OwnRecord;
    SFX_EFFECT_RECORD* m_Record;
};
