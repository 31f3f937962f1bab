/*
 * Exposes the volume stage's mode as one stored LONG: Load reads it and tells the engine, SetValue
 * changes it, and GetValue answers from m_Value.
 */
#include "SmartVolumeProperty.h"

#include <cstring>

NTSTATUS CSmartVolumeProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CSmartVolumeProperty(), context, &IID_ISmartVolume,
                    object);
}

NTSTATUS CSmartVolumeProperty::Load()
{
    LoadValue(EffectValueOf(kSmartVolumePropertyId, 0), &m_Value);
    Engine()->SetMode(m_Value);
    return STATUS_SUCCESS;
}

STDMETHODIMP CSmartVolumeProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(LONG) || !Engine())
        return STATUS_UNSUCCESSFUL;
    LONG mode;
    memcpy(&mode, value, sizeof(mode));
    // An unchanged mode neither reaches the engine nor is stored again.
    if (mode == m_Value)
        return STATUS_SUCCESS;
    const NTSTATUS status = Engine()->SetMode(mode);
    // The record follows only after the engine has accepted the mode; a refusal is returned with
    // the old value kept.
    if (NT_SUCCESS(status))
        KeepRecord(EffectValueOf(kSmartVolumePropertyId, 0), &m_Value, &mode);
    return status;
}

STDMETHODIMP CSmartVolumeProperty::GetValue(PVOID value, ULONG size)
{
    return AnswerRecord(&m_Value, sizeof(m_Value), value, size);
}
