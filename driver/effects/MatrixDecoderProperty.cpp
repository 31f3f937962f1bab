/*
 * One template body serves both decoder records; the traits supply the record type, engine
 * interface, property id and acceptance test. SetValue checks a local copy, hands it to the engine
 * and keeps it on success, while Load replaces an unacceptable stored record with the default.
 */
#include "MatrixDecoderProperty.h"

#include <cstring>

template <class TRAITS>
NTSTATUS TMatrixDecoderProperty<TRAITS>::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) TMatrixDecoderProperty(), context, TRAITS::Iid(), object);
}

template <class TRAITS>
NTSTATUS TMatrixDecoderProperty<TRAITS>::Load()
{
    LoadValue(EffectValueOf(TRAITS::Id, 0), &m_Record);
    if (!TRAITS::Acceptable(m_Record))
        memcpy(&m_Record, EffectValueOf(TRAITS::Id, 0).Default, sizeof(m_Record));
    // The engine may normalise the record; the object keeps it as it stands.
    Engine()->SetParams(&m_Record);
    return STATUS_SUCCESS;
}

template <class TRAITS>
STDMETHODIMP TMatrixDecoderProperty<TRAITS>::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(Record) || !Engine())
        return STATUS_UNSUCCESSFUL;
    Record record;
    memcpy(&record, value, sizeof(record));
    // Tested on the copy, so the record checked is the one the engine receives.
    if (!TRAITS::Acceptable(record))
        return STATUS_INVALID_PARAMETER;
    const NTSTATUS status = Engine()->SetParams(&record);
    if (NT_SUCCESS(status))
        KeepRecord(EffectValueOf(TRAITS::Id, 0), &m_Record, &record);
    return status;
}

template <class TRAITS>
STDMETHODIMP TMatrixDecoderProperty<TRAITS>::GetValue(PVOID value, ULONG size)
{
    return AnswerRecord(&m_Record, sizeof(m_Record), value, size);
}

// The method bodies are in this source file, so a further traits type needs its own instantiation
// here to link.
template class TMatrixDecoderProperty<PL2X_PROPERTY_TRAITS>;
template class TMatrixDecoderProperty<NEO_PROPERTY_TRAITS>;
