#include "KaraokeProperty.h"

#include "CapabilityRecord.h"

#include <cstring>

namespace {

struct KARAOKE_RECORD {
    ULONG Item;
    LONG Value;
};
static_assert(sizeof(KARAOKE_RECORD) == 8);

// The registry value of each item (its place in the table's row).
constexpr ULONG kValueOfItem[5] = {0, 2, 1, 4, 3};

BOOLEAN IsSwitch(ULONG item)
{
    return item == KaraokeSwitchItem || item == PitchShiftSwitchItem || item == VocalFadingSwitchItem;
}

// What the object keeps of a SET's value: a switch's first byte, a level
// held to its range.
LONG Normalise(ULONG item, LONG value)
{
    if (IsSwitch(item))
        return value & 0xFF;
    return item == PitchShiftLevelItem ? ClampPitchShiftLevel(value) : ClampVocalFadingLevel(value);
}

}  // namespace

CKaraokeProperty::CKaraokeProperty(BOOLEAN pitchOffered, BOOLEAN fadingOffered)
    : m_Selector(sizeof(KARAOKE_RECORD)), m_PitchOffered(pitchOffered), m_FadingOffered(fadingOffered), m_Values{}
{
}

NTSTATUS CKaraokeProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    const ULONG features = context.Capabilities ? context.Capabilities->features : 0;
    return Complete(new (NonPagedPool, kSingPropertyTag)
                        CKaraokeProperty((features & kCapKaraokePitch) ? TRUE : FALSE,
                                         (features & kCapKaraokeVocalFade) ? TRUE : FALSE),
                    context, &IID_IKaraoke, object);
}

HRESULT CKaraokeProperty::Tell(ULONG item, LONG value)
{
    IKaraoke* engine = Engine();
    switch (item) {
    case KaraokeSwitchItem: return engine->EnableKaraoke(value);
    case PitchShiftSwitchItem: return engine->EnablePitchShift(value);
    case PitchShiftLevelItem: return engine->SetPitchShiftLevel(value);
    case VocalFadingSwitchItem: return engine->EnableVocalFading(value);
    case VocalFadingLevelItem: return engine->SetVocalFadingLevel(value);
    default: return STATUS_INVALID_PARAMETER;
    }
}

NTSTATUS CKaraokeProperty::Load()
{
    // Stored values first (defaults where none), then the engine in the
    // order: karaoke, key shift, vocal fading. An effect the device does
    // not offer loads off at its default level; a value the engine refuses
    // loads as its default.
    const BOOLEAN offered[5] = {TRUE, m_PitchOffered, m_PitchOffered, m_FadingOffered, m_FadingOffered};
    const ULONG order[5] = {KaraokeSwitchItem, PitchShiftLevelItem, PitchShiftSwitchItem, VocalFadingLevelItem,
                            VocalFadingSwitchItem};
    for (const ULONG item : order) {
        const EFFECT_VALUE& stored = EffectValueOf(kKaraokePropertyId, kValueOfItem[item]);
        LONG value = 0;
        if (offered[item])
            LoadValue(stored, &value);
        else
            memcpy(&value, stored.Default, sizeof(value));
        m_Values[item] = Normalise(item, value);
        if (FAILED(Tell(item, m_Values[item]))) {
            memcpy(&m_Values[item], stored.Default, sizeof(LONG));
            Tell(item, m_Values[item]);
        }
    }
    return STATUS_SUCCESS;
}

STDMETHODIMP CKaraokeProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(KARAOKE_RECORD))
        return STATUS_UNSUCCESSFUL;
    if (m_Selector.Take(value, size))
        return STATUS_SUCCESS;
    KARAOKE_RECORD record;
    memcpy(&record, value, sizeof(record));
    const ULONG item = record.Item;
    if (item > VocalFadingLevelItem)
        return STATUS_INVALID_PARAMETER;
    if ((item == PitchShiftSwitchItem || item == PitchShiftLevelItem) && !m_PitchOffered)
        return STATUS_INVALID_PARAMETER;
    if ((item == VocalFadingSwitchItem || item == VocalFadingLevelItem) && !m_FadingOffered)
        return STATUS_INVALID_PARAMETER;
    // Kept and stored only once the engine has taken it.
    const LONG kept = Normalise(item, record.Value);
    const NTSTATUS status = Tell(item, kept);
    if (NT_SUCCESS(status)) {
        m_Values[item] = kept;
        StoreValue(EffectValueOf(kKaraokePropertyId, kValueOfItem[item]), &m_Values[item]);
    }
    return status;
}

STDMETHODIMP CKaraokeProperty::GetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(KARAOKE_RECORD))
        return STATUS_UNSUCCESSFUL;
    // A pending selector names the item; else the buffer does.
    m_Selector.Answer(value, size);
    KARAOKE_RECORD record;
    memcpy(&record, value, sizeof(record));
    if (record.Item > VocalFadingLevelItem)
        return STATUS_INVALID_PARAMETER;
    record.Value = m_Values[record.Item];
    memcpy(value, &record, sizeof(record));
    return STATUS_SUCCESS;
}
