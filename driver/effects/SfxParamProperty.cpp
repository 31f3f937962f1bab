/*
 * Serves reads and writes of four small records of 32-bit fields from one table, kRows, which
 * gives each record its capability bit, stored value and field rules. Create notes which records
 * the stream offers, Load fills them and tells the engine, and SetValue and GetValue look a record
 * up by property id. m_Records is the state they share: GetValue answers from it, and SetValue
 * goes back to it when the engine refuses a field.
 */
#include "SfxParamProperty.h"

#include "BassCutOffs.h"
#include "CapabilityRecord.h"
#include "SettingsInterfaces.h"

#include <cstring>

namespace {

typedef HRESULT (ISoundEnhancement::*PENHANCEMENT_SLOT)(LONG value);

// RangeRefused is 0 so that table entries which leave out the last initialiser get it.
enum FIELD_RANGE : ULONG {
    RangeRefused = 0,  // outside the range: refused at the property, default at load
    RangeClamped = 1,  // a signed value taken to the nearest end
    RangeCutOff = 2,   // one of the virtual bass cut-offs only
};

struct ENHANCEMENT_FIELD {
    ULONG Minimum;
    ULONG Maximum;
    ULONG Default;
    PENHANCEMENT_SLOT Slot;
    FIELD_RANGE Range;
};

// Rows with fewer than kSfxParamMaxFields fields end in zeroed entries whose Slot is null, so
// loops must stop at FieldCount. Value.Bytes must equal FieldCount times 4, because whole records
// are copied by that size.
struct ENHANCEMENT_ROW {
    ULONG Capability;  // word 0 bit of the record's node
    EFFECT_VALUE Value;
    ULONG FieldCount;
    ENHANCEMENT_FIELD Fields[kSfxParamMaxFields];
    ULONG TellOrder[kSfxParamMaxFields];  // field indices, in the order the engine is told
};

constexpr ULONG kVoiceClarityDefault[3] = {0, 7, 0};
constexpr ULONG kVirtualBassDefault[4] = {0, 1, 5, 200};
constexpr ULONG kAdaptiveVolumeDefault[3] = {0, 0, 70};
constexpr ULONG kAudioBrilliantDefault[2] = {0, 7};

// Row r answers id kSfxParamFirstId + r and owns bit r of m_Offered, so the row order is part of
// the interface. Each default stands twice, in the record's default array and in its field entry,
// and the two must agree.
const ENHANCEMENT_ROW kRows[kSfxParamRecords] = {
    {kCapVoiceClarity,
     {u"VoiceClarityParam", 12, kVoiceClarityDefault},
     3,
     {{0, 1, 0, &ISoundEnhancement::EnableVoiceClarity},
      {0, 10, 7, &ISoundEnhancement::SetVoiceClarityLevel},
      {0, 20, 0, &ISoundEnhancement::SetNoiseSuppressionLevel}},
     {0, 1, 2}},
    {kCapVirtualBass,
     {u"VirtualBassParam", 16, kVirtualBassDefault},
     4,
     {{0, 1, 0, &ISoundEnhancement::EnableVirtualBass},
      {0, 1, 1, &ISoundEnhancement::SetVirtualBassMode},
      {0, 10, 5, &ISoundEnhancement::SetVirtualBassLevel},
      {100, 400, 200, &ISoundEnhancement::SetVirtualBassCutoff, RangeCutOff}},
     {0, 1, 2, 3}},
    {kCapAdaptiveVolume,
     {u"AdaptiveVolumeParam", 12, kAdaptiveVolumeDefault},
     3,
     {{0, 1, 0, &ISoundEnhancement::EnableAdaptiveVolume},
      {0, 1, 0, &ISoundEnhancement::SetAdaptiveVolumeMode},
      {0, 100, 70, &ISoundEnhancement::SetAdaptiveVolumeLevel}},
     {0, 2, 1}},
    {kCapAudioBrilliant,
     {u"AudioBrilliantParam", 8, kAudioBrilliantDefault},
     2,
     {{0, 1, 0, &ISoundEnhancement::EnableBrilliance},
      {0, 10, 7, &ISoundEnhancement::SetBrillianceLevel, RangeClamped}},
     {0, 1}},
};

// The comparison is unsigned, so a negative value is refused as a huge one: -1 arrives as
// 4294967295, above any Maximum. A cut-off has to pass both tests.
BOOLEAN InRange(const ENHANCEMENT_FIELD& f, ULONG value)
{
    if (f.Range == RangeCutOff && !IsBassCutOff(static_cast<LONG>(value)))
        return FALSE;
    return f.Minimum <= value && value <= f.Maximum;
}

// The value a field takes: clamped fields move to the nearer end.
ULONG Limited(const ENHANCEMENT_FIELD& f, ULONG value)
{
    if (f.Range != RangeClamped)
        return value;
    // Read as signed, -3 goes to the minimum 0; read as unsigned it would be 4294967293 and end at
    // the maximum. 15 becomes 10.
    const LONG v = static_cast<LONG>(value);
    return v < static_cast<LONG>(f.Minimum) ? f.Minimum : v > static_cast<LONG>(f.Maximum) ? f.Maximum : value;
}

NTSTATUS Tell(ISoundEnhancement* engine, const ENHANCEMENT_FIELD& f, ULONG value)
{
    return (engine->*f.Slot)(static_cast<LONG>(value));
}

}  // namespace

NTSTATUS CSfxParamProperty::Create(const EFFECT_PROPERTY_CONTEXT& c, IEffectProperty** object)
{
    CSfxParamProperty* made = new (NonPagedPool, KX_POOL_TAG("ZSon")) CSfxParamProperty();
    // Load chooses between stored value and default by this mask, so it must be set before Load
    // runs. Without a capability record it stays 0; the first and third node together give binary
    // 101, which is 5.
    if (made) {
        made->m_Offered = 0;
        for (ULONG r = 0; r < kSfxParamRecords; ++r)
            if (c.Capabilities && (c.Capabilities->features & kRows[r].Capability))
                made->m_Offered |= 1u << r;
    }
    return Complete(made, c, &IID_ISoundEnhancement, object);
}

NTSTATUS CSfxParamProperty::Load()
{
    // A node the stream does not offer keeps its defaults (off).
    for (ULONG r = 0; r < kSfxParamRecords; ++r)
        if ((m_Offered >> r) & 1)
            LoadValue(kRows[r].Value, m_Records[r]);
        else
            memcpy(m_Records[r], kRows[r].Value.Default, kRows[r].Value.Bytes);
    // This pass covers the records that are not offered too, so the engine hears their defaults as
    // well. The result of telling a default is ignored, and Load succeeds whatever the engine
    // answers.
    for (ULONG r = 0; r < kSfxParamRecords; ++r) {
        const ENHANCEMENT_ROW& row = kRows[r];
        for (ULONG k = 0; k < row.FieldCount; ++k) {
            const ULONG i = row.TellOrder[k];
            const ENHANCEMENT_FIELD& field = row.Fields[i];
            // Clamping comes before the range test, so a stored brilliance level of 15 becomes 10
            // instead of falling back to the default 7.
            m_Records[r][i] = Limited(field, m_Records[r][i]);
            if (!InRange(field, m_Records[r][i]) || !NT_SUCCESS(Tell(Engine(), field, m_Records[r][i]))) {
                m_Records[r][i] = field.Default;
                Tell(Engine(), field, field.Default);
            }
        }
    }
    return STATUS_SUCCESS;
}

ULONG* CSfxParamProperty::Record(const EffectPropertyRequest* request, ULONG size, ULONG* row)
{
    if (!request || !request->Value || request->PropertyId < kSfxParamFirstId ||
        request->PropertyId >= kSfxParamFirstId + kSfxParamRecords)
        return nullptr;
    *row = request->PropertyId - kSfxParamFirstId;
    // A larger size is accepted; callers copy only the record's own bytes.
    return size >= kRows[*row].Value.Bytes ? m_Records[*row] : nullptr;
}

// Call this only after Record has accepted the request: the id is not checked again, and one
// outside the range would give a meaningless shift count.
BOOLEAN CSfxParamProperty::Offered(const EffectPropertyRequest* request) const
{
    const ULONG r = request->PropertyId - kSfxParamFirstId;
    return (m_Offered >> r) & 1;
}

STDMETHODIMP CSfxParamProperty::SetValue(PVOID value, ULONG size)
{
    ULONG r = 0;
    const auto* request = static_cast<const EffectPropertyRequest*>(value);
    ULONG* stored = Engine() ? Record(request, size, &r) : nullptr;
    if (!stored)
        return STATUS_UNSUCCESSFUL;
    if (!Offered(request))
        return STATUS_INVALID_PARAMETER;
    const ENHANCEMENT_ROW& row = kRows[r];
    // The new fields are gathered apart from the stored ones, which must stay intact for the way
    // back below.
    ULONG wanted[kSfxParamMaxFields] = {};
    memcpy(wanted, request->Value, row.Value.Bytes);
    // The whole record is checked before the first engine call, so a bad last field cannot leave
    // the earlier ones applied.
    for (ULONG i = 0; i < row.FieldCount; ++i) {
        wanted[i] = Limited(row.Fields[i], wanted[i]);
        if (!InRange(row.Fields[i], wanted[i]))
            return STATUS_INVALID_PARAMETER;
    }
    for (ULONG k = 0; k < row.FieldCount; ++k) {
        const ULONG i = row.TellOrder[k];
        const NTSTATUS status = Tell(Engine(), row.Fields[i], wanted[i]);
        if (!NT_SUCCESS(status)) {
            // The refused field itself is included (j <= k). If the third call fails, k is 2 and
            // the first three fields in tell order get their stored values again; the caller still
            // receives the first refusal.
            for (ULONG j = 0; j <= k; ++j)
                Tell(Engine(), row.Fields[row.TellOrder[j]], stored[row.TellOrder[j]]);
            return status;
        }
    }
    memcpy(stored, wanted, row.Value.Bytes);
    StoreValue(row.Value, stored);
    return STATUS_SUCCESS;
}

STDMETHODIMP CSfxParamProperty::GetValue(PVOID value, ULONG size)
{
    // Reading needs no engine, unlike SetValue, since the answer comes from m_Records.
    ULONG r = 0;
    const auto* request = static_cast<const EffectPropertyRequest*>(value);
    const ULONG* stored = Record(request, size, &r);
    if (!stored)
        return STATUS_UNSUCCESSFUL;
    if (!Offered(request))
        return STATUS_INVALID_PARAMETER;
    memcpy(request->Value, stored, kRows[r].Value.Bytes);
    return STATUS_SUCCESS;
}
