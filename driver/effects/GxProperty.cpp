/*
 * Pushes one parameter record into the engine through a chain of six setters and keeps a copy for
 * reads. Load and SetValue both go through Apply. SetValue keeps the new record only after the
 * whole chain has succeeded, and GetValue answers from m_Params without asking the engine.
 */
#include "GxProperty.h"

#include <cstring>

NTSTATUS CGxProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CGxProperty(), context, &IID_IGxParams, object);
}

NTSTATUS CGxProperty::Apply(const GX_PARAMS& params)
{
    NTSTATUS status = Engine()->SetRolloffScale(params.RolloffScale);
    if (NT_SUCCESS(status))
        status = Engine()->EnableFocus(params.FocusSwitch);
    if (NT_SUCCESS(status))
        status = Engine()->SetFocusMirror(params.Mirror);
    if (NT_SUCCESS(status))
        status = Engine()->SetFocusWidth(params.FocusWidth);
    if (NT_SUCCESS(status))
        status = Engine()->SetFocusLevel(params.FocusLevel);
    if (NT_SUCCESS(status))
        status = Engine()->SetFocusRotation(params.Rotation);
    return status;
}

NTSTATUS CGxProperty::Load()
{
    LoadValue(EffectValueOf(kGxPropertyId, 0), &m_Params);
    return Apply(m_Params);
}

STDMETHODIMP CGxProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(GX_PARAMS) || !Engine())
        return STATUS_UNSUCCESSFUL;
    GX_PARAMS params;
    // The local copy makes the values applied and the values kept the same ones; bytes past the 24
    // of the record are ignored.
    memcpy(&params, value, sizeof(params));
    const NTSTATUS status = Apply(params);
    if (NT_SUCCESS(status))
        KeepRecord(EffectValueOf(kGxPropertyId, 0), &m_Params, &params);
    return status;
}

STDMETHODIMP CGxProperty::GetValue(PVOID value, ULONG size)
{
    return AnswerRecord(&m_Params, sizeof(m_Params), value, size);
}
