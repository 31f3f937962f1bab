// CAudioHal: the common base of the adapter object and of every USB audio
// function object. It owns the device's unit list (units and topology
// nodes side by side) and stream list, each entry holding one reference,
// the callback object "\Callback\AudioHalAddr%p" through which device
// status changes are broadcast, the device's capability record and its
// power state.
#pragma once

#include "AudioHalInterface.h"
#include "ObjectList.h"
#include "StreamEngineInterface.h"
#include "UacInterfaces.h"

class CAudioHal : public IAudioHal, public IAdapterPowerManagement, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CAudioHal(PUNKNOWN outerUnknown);
    ~CAudioHal() override;

    // IAudioHal
    STDMETHODIMP GetStreamCapabilities(ULONG streamIndex, CapabilityRecord* record) override;
    STDMETHODIMP GetComponentId(KSCOMPONENTID* componentId) override;
    STDMETHODIMP_(ULONG) GetStreamCount() override;
    STDMETHODIMP GetStream(ULONG index, IStreamEngine** stream) override;
    STDMETHODIMP_(ULONG) GetUnitCount() override;
    STDMETHODIMP GetUnit(ULONG index, IUACNode** unit) override;
    STDMETHODIMP_(PDEVICE_OBJECT) GetDeviceObject() override { return m_DeviceObject; }
    STDMETHODIMP Init(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                      PDEVICE_OBJECT physicalDevice) override;
    STDMETHODIMP Start() override { return STATUS_SUCCESS; }
    STDMETHODIMP Stop() override { return STATUS_SUCCESS; }
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration) override;
    STDMETHODIMP UnregisterCallback(PVOID registration) override;
    STDMETHODIMP PreDispatchIrp(PIRP irp) override { return STATUS_SUCCESS; }
    STDMETHODIMP StartHardware() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP GetCapabilityRecord(ULONG direction, ULONG endpointType, CapabilityRecord* record) override;

    // IAdapterPowerManagement
    STDMETHODIMP_(void) PowerChangeState(POWER_STATE newState) override;
    STDMETHODIMP QueryPowerChangeState(POWER_STATE newStateQuery) override { return STATUS_SUCCESS; }
    STDMETHODIMP QueryDeviceCapabilities(PDEVICE_CAPABILITIES capabilities) override;

    // Takes a reference and appends; null: STATUS_INVALID_PARAMETER.
    NTSTATUS AddUnit(IUACNode* unit);
    NTSTATUS AddStream(IStreamEngine* stream);
    // The last unit in list order with that id (no reference added).
    NTSTATUS FindUnitById(ULONG id, IUACNode** unit);
    // ApplySettings on every unit in list order; the first failure ends it.
    NTSTATUS ApplyUnitSettings();

    ULONG GetPowerState() const { return m_PowerState; }
    PCALLBACK_OBJECT GetCallbackObject() const { return m_CallbackObject; }

protected:
    PDEVICE_OBJECT m_DeviceObject = nullptr;
    PDEVICE_OBJECT m_LowerDevice = nullptr;
    PDEVICE_OBJECT m_PhysicalDevice = nullptr;
    ULONG m_PowerState = 0;
    PCALLBACK_OBJECT m_CallbackObject = nullptr;
    CObjectList* m_UnitList = nullptr;
    CObjectList* m_StreamList = nullptr;
    CapabilityRecord m_Capabilities = {};

private:
    NTSTATUS CreateCallbackObject();
    void BindSelectorInputs();
    void WalkSelectorInput(IUACSelector* selector, ULONG input, ULONG sourceId, ULONG depth);
    void FreeLists();
};
