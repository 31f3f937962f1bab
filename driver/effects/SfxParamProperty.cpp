#include "SfxParamProperty.h"

#include "SettingsInterfaces.h"

#include <cstring>

namespace {

typedef HRESULT (ISoundEnhancement::*PENHANCEMENT_SLOT)(LONG value);

struct ENHANCEMENT_FIELD {
    ULONG Minimum;
    ULONG Maximum;
    ULONG Default;
    PENHANCEMENT_SLOT Slot;
};

struct ENHANCEMENT_ROW {
    EFFECT_VALUE Value;
    ULONG FieldCount;
    ENHANCEMENT_FIELD Fields[kSfxParamMaxFields];
    ULONG TellOrder[kSfxParamMaxFields];  // field indices, in the order the engine is told
};

constexpr ULONG kVoiceClarityDefault[3] = {0, 7, 0};
constexpr ULONG kVirtualBassDefault[4] = {0, 1, 5, 200};
constexpr ULONG kAdaptiveVolumeDefault[3] = {0, 0, 70};
constexpr ULONG kAudioBrilliantDefault[2] = {0, 7};

const ENHANCEMENT_ROW kRows[kSfxParamRecords] = {
    {{u"VoiceClarityParam", 12, kVoiceClarityDefault},
     3,
     {{0, 1, 0, &ISoundEnhancement::EnableVoiceClarity},
      {0, 10, 7, &ISoundEnhancement::SetVoiceClarityLevel},
      {0, 20, 0, &ISoundEnhancement::SetNoiseSuppressionLevel}},
     {0, 1, 2}},
    {{u"VirtualBassParam", 16, kVirtualBassDefault},
     4,
     {{0, 1, 0, &ISoundEnhancement::EnableVirtualBass},
      {0, 1, 1, &ISoundEnhancement::SetVirtualBassMode},
      {0, 10, 5, &ISoundEnhancement::SetVirtualBassLevel},
      {100, 400, 200, &ISoundEnhancement::SetVirtualBassCutoff}},
     {0, 1, 2, 3}},
    {{u"AdaptiveVolumeParam", 12, kAdaptiveVolumeDefault},
     3,
     {{0, 1, 0, &ISoundEnhancement::EnableAdaptiveVolume},
      {0, 1, 0, &ISoundEnhancement::SetAdaptiveVolumeMode},
      {0, 100, 70, &ISoundEnhancement::SetAdaptiveVolumeLevel}},
     {0, 2, 1}},
    {{u"AudioBrilliantParam", 8, kAudioBrilliantDefault},
     2,
     {{0, 1, 0, &ISoundEnhancement::EnableBrilliance}, {0, 10, 7, &ISoundEnhancement::SetBrillianceLevel}},
     {0, 1}},
};

BOOLEAN InRange(const ENHANCEMENT_FIELD& f, ULONG value)
{
    return f.Minimum <= value && value <= f.Maximum;
}

NTSTATUS Tell(ISoundEnhancement* engine, const ENHANCEMENT_FIELD& f, ULONG value)
{
    return (engine->*f.Slot)(static_cast<LONG>(value));
}

}  // namespace

NTSTATUS CSfxParamProperty::Create(const EFFECT_PROPERTY_CONTEXT& c, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, KX_POOL_TAG("ZSon")) CSfxParamProperty(), c, &IID_ISoundEnhancement, object);
}

NTSTATUS CSfxParamProperty::Load()
{
    for (ULONG r = 0; r < kSfxParamRecords; ++r)
        LoadValue(kRows[r].Value, m_Records[r]);
    for (ULONG r = 0; r < kSfxParamRecords; ++r) {
        const ENHANCEMENT_ROW& row = kRows[r];
        for (ULONG k = 0; k < row.FieldCount; ++k) {
            const ULONG i = row.TellOrder[k];
            const ENHANCEMENT_FIELD& field = row.Fields[i];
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
    return size >= kRows[*row].Value.Bytes ? m_Records[*row] : nullptr;
}

STDMETHODIMP CSfxParamProperty::SetValue(PVOID value, ULONG size)
{
    ULONG r = 0;
    const auto* request = static_cast<const EffectPropertyRequest*>(value);
    ULONG* stored = Engine() ? Record(request, size, &r) : nullptr;
    if (!stored)
        return STATUS_UNSUCCESSFUL;
    const ENHANCEMENT_ROW& row = kRows[r];
    ULONG wanted[kSfxParamMaxFields] = {};
    memcpy(wanted, request->Value, row.Value.Bytes);
    for (ULONG i = 0; i < row.FieldCount; ++i)
        if (!InRange(row.Fields[i], wanted[i]))
            return STATUS_INVALID_PARAMETER;
    for (ULONG k = 0; k < row.FieldCount; ++k) {
        const ULONG i = row.TellOrder[k];
        const NTSTATUS status = Tell(Engine(), row.Fields[i], wanted[i]);
        if (!NT_SUCCESS(status)) {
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
    ULONG r = 0;
    const auto* request = static_cast<const EffectPropertyRequest*>(value);
    const ULONG* stored = Record(request, size, &r);
    if (!stored)
        return STATUS_UNSUCCESSFUL;
    memcpy(request->Value, stored, kRows[r].Value.Bytes);
    return STATUS_SUCCESS;
}
