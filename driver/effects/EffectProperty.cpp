#include "EffectProperty.h"

#include "Settings.h"
#include "StreamFormatState.h"

#include <cstring>

BOOLEAN CReadSelector::Take(const VOID* value, ULONG size)
{
    if (!value || size < sizeof(ULONG))
        return FALSE;
    ULONG first;
    memcpy(&first, value, sizeof(first));
    if (!(first & kReadSelectorBit))
        return FALSE;
    memset(m_Kept, 0, sizeof(m_Kept));
    memcpy(m_Kept, value, size < m_KeptBytes ? size : m_KeptBytes);
    m_Pending = TRUE;
    return TRUE;
}

NTSTATUS CReadSelector::Answer(VOID* buffer, ULONG size)
{
    if (!m_Pending || !buffer || size < m_KeptBytes)
        return STATUS_UNSUCCESSFUL;
    m_Pending = FALSE;
    m_Kept[0] &= ~kReadSelectorBit;
    memcpy(buffer, m_Kept, m_KeptBytes);
    return STATUS_SUCCESS;
}

CEffectProperty::CEffectProperty()
    : CUnknown(nullptr), m_SettingsHandle(nullptr), m_ValueIndex(0), m_DriverContext(nullptr),
      m_EffectInterface(nullptr)
{
}

CEffectProperty::~CEffectProperty()
{
    if (m_EffectInterface) {
        m_EffectInterface->Release();
        m_EffectInterface = nullptr;
    }
    if (m_DriverContext) {
        m_DriverContext->Release();
        m_DriverContext = nullptr;
    }
}

NTSTATUS CEffectProperty::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IEffectProperty)) {
        *object = static_cast<IEffectProperty*>(this);
        static_cast<IEffectProperty*>(this)->AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CEffectProperty::Bind(PDEVICE_OBJECT settings, IStreamEngine* stream, ULONG streamIndex,
                               IStreamManager* engine, const GUID* iid)
{
    m_SettingsHandle = settings;
    m_ValueIndex = EffectValueIndex(stream, streamIndex);
    if (!engine)
        return STATUS_UNSUCCESSFUL;
    if (iid) {
        PVOID effect = nullptr;
        const NTSTATUS status = engine->QueryInterface(*iid, &effect);
        if (!NT_SUCCESS(status) || !effect)
            return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
        m_EffectInterface = static_cast<IUnknown*>(effect);
    }
    engine->AddRef();
    m_DriverContext = engine;
    return STATUS_SUCCESS;
}

VOID CEffectProperty::LoadValue(const EFFECT_VALUE& value, VOID* destination)
{
    if (value.Default)
        memcpy(destination, value.Default, value.Bytes);
    else
        memset(destination, 0, value.Bytes);
    if (m_SettingsHandle)
        AccessIndexedSetting(m_SettingsHandle, SettingRead, destination, value.Bytes, value.Name,
                             static_cast<LONG>(m_ValueIndex));
}

NTSTATUS CEffectProperty::StoreValue(const EFFECT_VALUE& value, const VOID* source)
{
    if (!m_SettingsHandle)
        return STATUS_UNSUCCESSFUL;
    return AccessIndexedSetting(m_SettingsHandle, SettingWrite, const_cast<VOID*>(source), value.Bytes, value.Name,
                                static_cast<LONG>(m_ValueIndex));
}

VOID CEffectProperty::KeepRecord(const EFFECT_VALUE& value, VOID* kept, const VOID* record)
{
    memcpy(kept, record, value.Bytes);
    StoreValue(value, kept);
}

NTSTATUS CEffectProperty::AnswerRecord(const VOID* record, ULONG bytes, PVOID value, ULONG size)
{
    if (!value || size < bytes)
        return STATUS_UNSUCCESSFUL;
    memcpy(value, record, bytes);
    return STATUS_SUCCESS;
}

NTSTATUS CEffectProperty::Complete(CEffectProperty* object, PDEVICE_OBJECT settings, IStreamEngine* stream,
                                   ULONG streamIndex, IStreamManager* engine, const GUID* iid,
                                   IEffectProperty** result)
{
    *result = nullptr;
    if (!object)
        return STATUS_INSUFFICIENT_RESOURCES;
    PVOID face = nullptr;
    object->NonDelegatingQueryInterface(IID_IEffectProperty, &face);
    NTSTATUS status = object->Bind(settings, stream, streamIndex, engine, iid);
    if (NT_SUCCESS(status))
        status = object->Load();
    if (!NT_SUCCESS(status)) {
        static_cast<IEffectProperty*>(face)->Release();  // the last reference: the object goes
        return status;
    }
    *result = static_cast<IEffectProperty*>(face);
    return STATUS_SUCCESS;
}
