// The miniport's side of the effect property objects in tests: the effect
// property list and the audio function's capability answer.
#pragma once

#include "AudioHalInterface.h"
#include "EffectPropertyTable.h"

#include <vector>

namespace kx::test {

class CTestList : public IEffectPropertyList {
public:
    NTSTATUS AddEffectProperty(const EFFECT_PROPERTY_ENTRY* entry) override
    {
        m_Entries.push_back(*entry);
        return STATUS_SUCCESS;
    }
    VOID FreeEffectProperties() override
    {
        for (EFFECT_PROPERTY_ENTRY& e : m_Entries)
            e.Property->Release();
        m_Entries.clear();
        ++m_Frees;
    }
    IEffectProperty* FindEffectProperty(ULONG listId) override
    {
        for (auto e = m_Entries.rbegin(); e != m_Entries.rend(); ++e)
            if (e->PropertyId == listId)
                return e->Property;
        return nullptr;
    }
    std::vector<EFFECT_PROPERTY_ENTRY> m_Entries;
    ULONG m_Frees = 0;
};

class CTestHal : public IAudioHal {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetStreamCapabilities(ULONG, CapabilityRecord* record) override
    {
        *record = m_Record;
        return m_Status;
    }
    STDMETHODIMP GetComponentId(KSCOMPONENTID*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(ULONG) GetStreamCount() override { return 1; }
    STDMETHODIMP GetStream(ULONG, IStreamEngine**) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(ULONG) GetUnitCount() override { return 0; }
    STDMETHODIMP GetUnit(ULONG, IUACNode**) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(PDEVICE_OBJECT) GetDeviceObject() override { return m_Device; }
    STDMETHODIMP Init(PRESOURCELIST, PDEVICE_OBJECT, PDEVICE_OBJECT, PDEVICE_OBJECT) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP Start() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP Stop() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION, PVOID, PVOID*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP UnregisterCallback(PVOID) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP PreDispatchIrp(PIRP) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP StartHardware() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP GetCapabilityRecord(ULONG, ULONG, CapabilityRecord*) override { return STATUS_NOT_IMPLEMENTED; }

    CapabilityRecord m_Record = {};
    NTSTATUS m_Status = STATUS_SUCCESS;
    PDEVICE_OBJECT m_Device = nullptr;
};

}  // namespace kx::test
