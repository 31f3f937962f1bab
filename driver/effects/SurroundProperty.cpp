#include "SurroundProperty.h"

#include <cstring>

NTSTATUS CSurroundProperty::CreateHeadphone(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CSurroundProperty(FALSE), context, &IID_IHeadphoneSurround,
                    object);
}

NTSTATUS CSurroundProperty::CreateSpeaker(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CSurroundProperty(TRUE), context, &IID_ISpeakerSurround,
                    object);
}

BOOLEAN CSurroundProperty::Valid(const SURROUND_RECORD& r) const
{
    return r.Enable <= 1 && r.CenterOn <= 1 && r.HarmonizerOn <= 1 &&
           FloatInRange(r.CenterLevel, 0.0f, kSurroundLevelMaximum) &&
           FloatInRange(r.HarmonizerLevel, 0.0f, kSurroundLevelMaximum) &&
           (!m_Speakers || FloatInRange(r.Spread, 0.0f, kSurroundSpreadMaximum));
}

NTSTATUS CSurroundProperty::Apply(const SURROUND_RECORD& r)
{
    ISurroundSetting* engine = Engine();
    NTSTATUS status = engine->EnableCenterExtractor(static_cast<LONG>(r.CenterOn));
    if (NT_SUCCESS(status))
        status = engine->SetCenterLevel(r.CenterLevel);
    if (NT_SUCCESS(status))
        status = engine->EnableHarmonizer(static_cast<LONG>(r.HarmonizerOn));
    if (NT_SUCCESS(status))
        status = engine->SetHarmonizerLevel(r.HarmonizerLevel);
    if (NT_SUCCESS(status) && m_Speakers)
        status = static_cast<ISpeakerSurround*>(engine)->SetSpread(r.Spread);
    if (NT_SUCCESS(status))
        status = engine->Enable(r.Enable ? TRUE : FALSE);
    return status;
}

NTSTATUS CSurroundProperty::Load()
{
    SURROUND_RECORD stored = {};
    LoadValue(EffectValueOf(PropertyId(), 0), &stored);
    if (!Valid(stored))
        stored = SURROUND_RECORD{};
    // An engine that cannot start now loads as off; the object is still made.
    if (!NT_SUCCESS(Apply(stored))) {
        stored.Enable = 0;
        Apply(stored);
    }
    m_Record = stored;
    return STATUS_SUCCESS;
}

STDMETHODIMP CSurroundProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < RecordBytes() || !Engine())
        return STATUS_UNSUCCESSFUL;
    SURROUND_RECORD record = {};
    memcpy(&record, value, RecordBytes());
    if (!Valid(record))
        return STATUS_INVALID_PARAMETER;
    const NTSTATUS status = Apply(record);
    if (!NT_SUCCESS(status)) {
        Apply(m_Record);
        return status;
    }
    m_Record = record;
    StoreValue(EffectValueOf(PropertyId(), 0), &m_Record);
    return status;
}

STDMETHODIMP CSurroundProperty::GetValue(PVOID value, ULONG size)
{
    return AnswerRecord(&m_Record, RecordBytes(), value, size);
}
