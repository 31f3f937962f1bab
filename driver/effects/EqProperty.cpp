#include "EqProperty.h"

#include <cstring>

namespace {

enum EQ_VALUE { EqEnableValue = 0, EqGainValue = 1 };

struct EQ_RECORD {
    ULONG Band;
    LONG Value;
};
static_assert(sizeof(EQ_RECORD) == 8);

LONG ClampGain(LONG gain)
{
    return gain > kEqGainLimit ? kEqGainLimit : gain < -kEqGainLimit ? -kEqGainLimit : gain;
}

}  // namespace

CEqProperty::CEqProperty() : m_Enable(0), m_Gains{}, m_Selector(sizeof(EQ_RECORD)) {}

NTSTATUS CEqProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CEqProperty(), context, &IID_IGraphicEq, object);
}

NTSTATUS CEqProperty::Load()
{
    LoadValue(EffectValueOf(kEqPropertyId, EqEnableValue), &m_Enable);
    Engine()->Enable(m_Enable);
    LoadValue(EffectValueOf(kEqPropertyId, EqGainValue), m_Gains);
    for (ULONG channel = 0; channel < kEqChannels; ++channel)
        for (ULONG band = 0; band < kEqBands; ++band) {
            LONG& gain = m_Gains[channel * kEqBands + band];
            gain = ClampGain(gain);
            Engine()->SetBandGain(channel, band, gain);
        }
    return STATUS_SUCCESS;
}

STDMETHODIMP CEqProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(EQ_RECORD))
        return STATUS_UNSUCCESSFUL;
    if (m_Selector.Take(value, size))
        return STATUS_SUCCESS;
    EQ_RECORD record;
    memcpy(&record, value, sizeof(record));
    if (record.Band == kEqEnableBand) {
        const UCHAR enable = static_cast<UCHAR>(record.Value & 0xFF);
        const NTSTATUS status = Engine()->Enable(enable);
        if (NT_SUCCESS(status)) {
            m_Enable = enable;
            StoreValue(EffectValueOf(kEqPropertyId, EqEnableValue), &m_Enable);
        }
        return status;
    }
    // The engine's band setters must only see bands 0..9.
    if (record.Band >= kEqBands || record.Value > kEqGainLimit || record.Value < -kEqGainLimit)
        return STATUS_INVALID_PARAMETER;
    const NTSTATUS status = Engine()->SetBandGainAllChannels(record.Band, record.Value);
    if (NT_SUCCESS(status)) {
        for (ULONG channel = 0; channel < kEqChannels; ++channel)
            m_Gains[channel * kEqBands + record.Band] = record.Value;
        StoreValue(EffectValueOf(kEqPropertyId, EqGainValue), m_Gains);
    }
    return status;
}

STDMETHODIMP CEqProperty::GetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(EQ_RECORD))
        return STATUS_UNSUCCESSFUL;
    const NTSTATUS status = m_Selector.Answer(value, size);
    if (!NT_SUCCESS(status))
        return status;
    const ULONG band = m_Selector.Word(0);
    if (band > kEqEnableBand)
        return STATUS_UNSUCCESSFUL;
    const LONG answer = band == kEqEnableBand ? static_cast<LONG>(m_Enable) : m_Gains[band];
    memcpy(static_cast<UCHAR*>(value) + sizeof(ULONG), &answer, sizeof(answer));
    return STATUS_SUCCESS;
}
