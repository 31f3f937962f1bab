#include "EngineInfoProperty.h"

#include <cstring>

HRESULT EngineInfoProperty(CStreamManager* manager, ULONG id, BOOLEAN set, PVOID value, ULONG* size)
{
    if (!manager || !value || !size)
        return E_INVALIDARG;
    switch (id) {
    case kEngineInfoRecord: {
        if (set)
            return E_INVALIDARG;
        if (*size < sizeof(ENGINE_INFO_RECORD))
            return E_INVALIDARG;
        ENGINE_INFO_RECORD info;
        manager->GetEngineInfo(&info);
        memcpy(value, &info, sizeof(info));
        *size = sizeof(info);
        return S_OK;
    }
    case kEngineInfoMaster:
        if (*size < sizeof(LONG))
            return E_INVALIDARG;
        if (set)
            manager->m_Params->m_MasterGain = *static_cast<const LONG*>(value);
        else
            *static_cast<LONG*>(value) = manager->m_Params->m_MasterGain;
        *size = sizeof(LONG);
        return S_OK;
    case kEngineInfoSpeakerConfig: {
        if (*size < sizeof(ULONG))
            return E_INVALIDARG;
        *size = sizeof(ULONG);
        if (!set) {
            *static_cast<ULONG*>(value) = manager->m_ActiveConfig;
            return S_OK;
        }
        return manager->SetSpeakerConfig(*static_cast<const ULONG*>(value));
    }
    default:
        return E_NOTIMPL;
    }
}
