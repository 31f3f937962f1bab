/*
 * Keeps one on/off word in step with the engine's switch. SetValue asks the engine first and
 * records the word only on success; GetValue answers from m_Enable alone. Load always succeeds,
 * falling back to off.
 */
#include "HeadphoneProcessorProperty.h"

#include <cstring>

NTSTATUS CHeadphoneProcessorProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CHeadphoneProcessorProperty(), context,
                    &IID_IDolbyHeadphone, object);
}

NTSTATUS CHeadphoneProcessorProperty::Load()
{
    ULONG stored = 0;
    LoadValue(EffectValueOf(kHeadphoneProcessorPropertyId, 0), &stored);
    // A stored value other than 1, or a processor that cannot start now,
    // loads as off; the object is still made.
    m_Enable = stored == 1 && NT_SUCCESS(Engine()->Enable(TRUE)) ? 1 : 0;
    // Also sent when the stored value was 0 already, so the engine is told off explicitly whenever
    // m_Enable ends as 0.
    if (!m_Enable)
        Engine()->Enable(FALSE);
    return STATUS_SUCCESS;
}

STDMETHODIMP CHeadphoneProcessorProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(ULONG) || !Engine())
        return STATUS_UNSUCCESSFUL;
    ULONG enable;
    memcpy(&enable, value, sizeof(enable));
    // Checked before the engine is called, so a value such as 2 changes nothing.
    if (enable > 1)
        return STATUS_INVALID_PARAMETER;
    const NTSTATUS status = Engine()->Enable(enable ? TRUE : FALSE);
    if (NT_SUCCESS(status))
        KeepRecord(EffectValueOf(kHeadphoneProcessorPropertyId, 0), &m_Enable, &enable);
    return status;
}

STDMETHODIMP CHeadphoneProcessorProperty::GetValue(PVOID value, ULONG size)
{
    return AnswerRecord(&m_Enable, sizeof(m_Enable), value, size);
}
