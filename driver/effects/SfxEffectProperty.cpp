/*
 * Keeps one settings record in step with the engine and the registry, through a short and a full
 * property object. A SET lays the caller's bytes over a copy of the stored record, sends the
 * engine the fields that differ, and replaces and writes the record only when no call failed. A
 * load goes the other way, from the registry to the record to the engine, and puts defaults in
 * place of refused fields. The full object finds the short one through the property list and then
 * works on its record, so the short object has to be in the list first.
 */
#include "SfxEffectProperty.h"

#include <cmath>
#include <cstring>

namespace {

// {6A1D3E52-0C7B-4F29-9E64-2B8D5F13C0A7}: the short object's own class,
// answered only to the full object of the same list.
KX_DEFINE_GUID(IID_SfxEffectRecordOwner, 0x6A1D3E52, 0x0C7B, 0x4F29, 0x9E, 0x64, 0x2B, 0x8D, 0x5F, 0x13, 0xC0, 0xA7);

constexpr ULONG kShortListId = 10;
// Disabled, speaker branch, room 1 on both branches and 6 dB of gain; used for a missing value as
// well as for single refused fields.
constexpr SFX_EFFECT_RECORD kDefaultRecord = {0, 0, 1, 1, 0, 0, 0, 0, 6.0f};

// The values are the positions of the fields in SFX_EFFECT_RECORD, counted in 4-byte words. Word
// and CopyField turn them into offsets, so the enum and the struct must change together.
enum SFX_FIELD : ULONG {
    FieldEnable,
    FieldMode,
    FieldSpeakerRoom,
    FieldHeadphoneRoom,
    FieldSpan,
    FieldSpeakerAngle,
    FieldSpeakerVariant,
    FieldHeadphoneVariant,
    FieldOutputGain,
};

// Good for fields 0 to 7 only: the gain is word 8, a float, and lies outside the copied words.
ULONG Word(const SFX_EFFECT_RECORD& r, ULONG field)
{
    ULONG words[8];
    memcpy(words, &r, sizeof(words));
    return words[field];
}

BOOLEAN Differs(const SFX_EFFECT_RECORD& a, const SFX_EFFECT_RECORD& b, ULONG field)
{
    if (field == FieldOutputGain)
        return !(a.OutputGain == b.OutputGain);  // also when either is not a number
    return Word(a, field) != Word(b, field);
}

// Copies raw bits, so the float gain needs no case of its own: field 8 is the 4 bytes at offset
// 32.
VOID CopyField(SFX_EFFECT_RECORD* to, const SFX_EFFECT_RECORD& from, ULONG field)
{
    const SIZE_T offset = field * sizeof(ULONG);
    memcpy(reinterpret_cast<UCHAR*>(to) + offset, reinterpret_cast<const UCHAR*>(&from) + offset, sizeof(ULONG));
}

// The engine slot of a field.
NTSTATUS TellEngine(ISfxVirtualizer* engine, const SFX_EFFECT_RECORD& r, ULONG field)
{
    switch (field) {
    case FieldEnable:
        return engine->Enable(r.Enable ? TRUE : FALSE);
    case FieldMode:
        return engine->SetSFXMode(r.Mode);
    case FieldSpeakerRoom:
        return engine->SetSFXSpkRoom(r.SpeakerRoom);
    case FieldHeadphoneRoom:
        return engine->SetSFXHpRoom(r.HeadphoneRoom);
    case FieldSpan:
        return engine->SetSpanIndex(r.Span);
    case FieldSpeakerAngle:
        return engine->SetSpeakerAngle(r.SpeakerAngle);
    case FieldSpeakerVariant:
        return engine->SetSpeakerVariant(r.SpeakerVariant);
    case FieldHeadphoneVariant:
        return engine->SetHeadphoneVariant(r.HeadphoneVariant);
    default:
        return engine->SetOutputGain(r.OutputGain);
    }
}

// Holds a pointer to one of the constant arrays below and does not own it.
struct FIELD_ORDER {
    const ULONG* Fields;
    ULONG Count;
};

// Orders in which a SET tells the engine, and in which a refused SET tells
// it the stored values again.
constexpr ULONG kShortSet[] = {FieldMode, FieldSpeakerRoom, FieldHeadphoneRoom, FieldEnable};
// Enable follows the mode and both rooms, so when a SET changes all of them the engine has the new
// choice before it is switched on.
constexpr ULONG kMiddleSet[] = {FieldMode, FieldSpeakerRoom, FieldHeadphoneRoom, FieldEnable, FieldSpan,
                                FieldSpeakerAngle};
constexpr ULONG kFullSet[] = {FieldMode,  FieldSpeakerRoom,       FieldHeadphoneRoom,    FieldEnable,    FieldSpan,
                              FieldSpeakerAngle, FieldSpeakerVariant, FieldHeadphoneVariant, FieldOutputGain};
// Holds the same nine fields as kFullSet, but span and speaker angle come last, after the variants
// and the gain.
constexpr ULONG kFullRestore[] = {FieldMode,           FieldSpeakerRoom,      FieldHeadphoneRoom,
                                  FieldEnable,         FieldSpeakerVariant,   FieldHeadphoneVariant,
                                  FieldOutputGain,     FieldSpan,             FieldSpeakerAngle};
// Load orders: the short object's fields, then the full object's others.
constexpr ULONG kShortLoad[] = {FieldEnable, FieldMode, FieldSpeakerRoom, FieldHeadphoneRoom};
constexpr ULONG kFullOnlyLoad[] = {FieldSpeakerVariant, FieldHeadphoneVariant, FieldOutputGain, FieldSpan,
                                   FieldSpeakerAngle};

// Takes the count from the array type, so a field added to a list cannot leave its count behind.
template <ULONG N>
constexpr FIELD_ORDER Order(const ULONG (&fields)[N])
{
    return {fields, N};
}

// Pushes the record's fields; a field the engine refuses takes its default.
VOID PushFields(ISfxVirtualizer* engine, SFX_EFFECT_RECORD* record, FIELD_ORDER order)
{
    for (ULONG k = 0; k < order.Count; ++k) {
        const ULONG field = order.Fields[k];
        // Tested before the call, so the engine is never handed a NaN or an infinity from the
        // registry.
        if (field == FieldOutputGain && !std::isfinite(record->OutputGain))
            record->OutputGain = kDefaultRecord.OutputGain;
        if (!NT_SUCCESS(TellEngine(engine, *record, field))) {
            // A stored speaker room of 7 that the engine refuses becomes 1 in the record, and the
            // engine is then told 1. Only the record in memory is corrected here.
            CopyField(record, kDefaultRecord, field);
            TellEngine(engine, *record, field);
        }
    }
}

// The SET of both objects: `wanted` holds the stored record with the
// caller's fields over it.
NTSTATUS ApplyFields(ISfxVirtualizer* engine, SFX_EFFECT_RECORD* stored, const SFX_EFFECT_RECORD& wanted,
                     FIELD_ORDER set, FIELD_ORDER restore)
{
    // Stays a success when no field differs, so a SET of the values already stored succeeds
    // without an engine call.
    NTSTATUS last = STATUS_SUCCESS;
    for (ULONG k = 0; k < set.Count; ++k) {
        const ULONG field = set.Fields[k];
        if (!Differs(wanted, *stored, field))
            continue;
        last = TellEngine(engine, wanted, field);
        if (!NT_SUCCESS(last)) {
            // Every field of the restore order is sent, not just those already changed. If the
            // mode went from 0 to 1 and the room after it was refused, the engine hears mode 0 and
            // the old room again. Results are ignored here, so the caller gets the status of the
            // first refusal.
            for (ULONG j = 0; j < restore.Count; ++j)
                TellEngine(engine, *stored, restore.Fields[j]);
            return last;
        }
    }
    *stored = wanted;
    return last;
}

}  // namespace

const EFFECT_VALUE g_SfxEffectValue = {u"SfxEffect", kSfxFullBytes, &kDefaultRecord};

// --- the short object -------------------------------------------------------------

NTSTATUS CSfxEffectProperty::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    // Gives out the class pointer itself, not an interface. The full object casts the PVOID
    // straight back to CSfxEffectProperty, so exactly this pointer type must be stored. The
    // reference added here belongs to the caller.
    if (object && IsEqualGUID(iid, IID_SfxEffectRecordOwner)) {
        *object = this;
        static_cast<IEffectProperty*>(this)->AddRef();
        return STATUS_SUCCESS;
    }
    return CEffectProperty::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CSfxEffectProperty::Create(const EFFECT_PROPERTY_CONTEXT& c, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, KX_POOL_TAG("SURR")) CSfxEffectProperty(), c, &IID_ISfxVirtualizer, object);
}

NTSTATUS CSfxEffectProperty::Load()
{
    LoadValue(g_SfxEffectValue, &m_Record);
    PushFields(Engine(), &m_Record, Order(kShortLoad));
    return STATUS_SUCCESS;
}

STDMETHODIMP CSfxEffectProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < kSfxShortBytes)
        return STATUS_UNSUCCESSFUL;
    // Starting from the stored record keeps span, angle, variants and gain as they are, since the
    // caller's 16 bytes cover only the first four fields.
    SFX_EFFECT_RECORD wanted = m_Record;
    memcpy(&wanted, value, kSfxShortBytes);
    const NTSTATUS status = ApplyFields(Engine(), &m_Record, wanted, Order(kShortSet), Order(kShortSet));
    if (NT_SUCCESS(status))
        StoreValue(g_SfxEffectValue, &m_Record);
    return status;
}

STDMETHODIMP CSfxEffectProperty::GetValue(PVOID value, ULONG size)
{
    if (!value || size < kSfxShortBytes)
        return STATUS_UNSUCCESSFUL;
    memcpy(value, &m_Record, kSfxShortBytes);
    return STATUS_SUCCESS;
}

// --- the full object ----------------------------------------------------------------

CSfxEffectExProperty::CSfxEffectExProperty(CSfxEffectProperty* shortForm)
    : m_ShortForm(shortForm), m_OwnRecord(kDefaultRecord), m_Record(shortForm ? shortForm->Record() : &m_OwnRecord)
{
}

// Gives back the reference that Create obtained through QueryInterface; until then it keeps the
// shared record alive.
CSfxEffectExProperty::~CSfxEffectExProperty()
{
    if (m_ShortForm)
        static_cast<IEffectProperty*>(m_ShortForm)->Release();
}

NTSTATUS CSfxEffectExProperty::Create(const EFFECT_PROPERTY_CONTEXT& c, IEffectProperty** object)
{
    // The short object of the same list, with one reference.
    CSfxEffectProperty* shortForm = nullptr;
    IEffectProperty* listed = c.List ? c.List->FindEffectProperty(kShortListId) : nullptr;
    PVOID owner = nullptr;
    // An object under that id which does not know the private IID leaves shortForm null, and the
    // full object then uses its own record.
    if (listed && NT_SUCCESS(listed->QueryInterface(IID_SfxEffectRecordOwner, &owner)))
        shortForm = static_cast<CSfxEffectProperty*>(owner);
    auto* made = new (NonPagedPool, KX_POOL_TAG("SURR")) CSfxEffectExProperty(shortForm);
    // The constructor takes over the reference. When the allocation fails no destructor will run,
    // so it is released here.
    if (!made && shortForm)
        static_cast<IEffectProperty*>(shortForm)->Release();
    return Complete(made, c, &IID_ISfxVirtualizer, object);
}

NTSTATUS CSfxEffectExProperty::Load()
{
    if (m_ShortForm) {
        // The short object loaded the record and pushed its fields.
        PushFields(Engine(), m_Record, Order(kFullOnlyLoad));
        return STATUS_SUCCESS;
    }
    // With no short object, m_Record points at m_OwnRecord, and this object has to load the value
    // and push all nine fields itself.
    LoadValue(g_SfxEffectValue, m_Record);
    PushFields(Engine(), m_Record, Order(kShortLoad));
    PushFields(Engine(), m_Record, Order(kFullOnlyLoad));
    return STATUS_SUCCESS;
}

STDMETHODIMP CSfxEffectExProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < kSfxMiddleBytes)
        return STATUS_UNSUCCESSFUL;
    // Sizes between the two forms count as the middle one: of 30 bytes the first 24 are used, and
    // the variants and gain keep their stored values.
    const BOOLEAN full = size >= kSfxFullBytes;
    SFX_EFFECT_RECORD wanted = *m_Record;
    memcpy(&wanted, value, full ? kSfxFullBytes : kSfxMiddleBytes);
    // Comes before ApplyFields, so a refusal leaves engine, record and registry untouched. The
    // middle form brings no gain and needs no test.
    if (full && !std::isfinite(wanted.OutputGain))
        return STATUS_INVALID_PARAMETER;
    const NTSTATUS status = full ? ApplyFields(Engine(), m_Record, wanted, Order(kFullSet), Order(kFullRestore))
                                 : ApplyFields(Engine(), m_Record, wanted, Order(kMiddleSet), Order(kMiddleSet));
    if (NT_SUCCESS(status))
        StoreValue(g_SfxEffectValue, m_Record);
    return status;
}

STDMETHODIMP CSfxEffectExProperty::GetValue(PVOID value, ULONG size)
{
    if (!value || size < kSfxMiddleBytes)
        return STATUS_UNSUCCESSFUL;
    // A buffer of 30 bytes receives 24, and one of 36 or more receives 36; bytes beyond that are
    // not written.
    memcpy(value, m_Record, size >= kSfxFullBytes ? kSfxFullBytes : kSfxMiddleBytes);
    return STATUS_SUCCESS;
}
