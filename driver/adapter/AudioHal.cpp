#include "AudioHal.h"

#include "UsbStreamInterface.h"

#include "base/wformat.h"

#include <cstring>

namespace {

constexpr ULONG kListTag = KX_POOL_TAG("HALB");
constexpr ULONG kNameTag = KX_POOL_TAG("Temp");
constexpr SIZE_T kNameBytes = 102;
// Selectors with more inputs are left unbound.
constexpr ULONG kMaxSelectorInputs = 10;

template <typename Interface>
void ReleaseAll(CObjectList* list)
{
    PVOID entry = nullptr;
    while (list->RemoveHead(&entry))
        static_cast<Interface*>(entry)->Release();
}

template <typename Interface>
NTSTATUS GetEntry(CObjectList* list, ULONG index, Interface** out)
{
    if (!out)
        return STATUS_INVALID_PARAMETER;
    *out = nullptr;
    if (!list)
        return STATUS_UNSUCCESSFUL;
    PVOID entry = nullptr;
    if (index >= static_cast<ULONG>(list->GetCount()) || !list->GetAt(static_cast<LONG>(index), &entry))
        return STATUS_INVALID_PARAMETER;
    *out = static_cast<Interface*>(entry);
    return STATUS_SUCCESS;
}

template <typename Interface>
NTSTATUS AddEntry(CObjectList* list, Interface* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (!list)
        return STATUS_UNSUCCESSFUL;
    object->AddRef();
    if (!list->AddTail(object)) {
        object->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return STATUS_SUCCESS;
}

}  // namespace

CAudioHal::CAudioHal(PUNKNOWN outerUnknown) : CUnknown(outerUnknown) {}

CAudioHal::~CAudioHal()
{
    FreeLists();
    if (m_CallbackObject)
        ObDereferenceObject(m_CallbackObject);
}

NTSTATUS CAudioHal::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioHal)) {
        *object = static_cast<IAudioHal*>(this);
    } else if (IsEqualGUID(iid, IID_IAdapterPowerManagement)) {
        *object = static_cast<IAdapterPowerManagement*>(this);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

void CAudioHal::FreeLists()
{
    if (m_UnitList) {
        ReleaseAll<IUACNode>(m_UnitList);
        delete m_UnitList;
        m_UnitList = nullptr;
    }
    if (m_StreamList) {
        ReleaseAll<IStreamEngine>(m_StreamList);
        delete m_StreamList;
        m_StreamList = nullptr;
    }
}

NTSTATUS CAudioHal::CreateCallbackObject()
{
    auto* name = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, kNameBytes, kNameTag));
    if (!name)
        return STATUS_INSUFFICIENT_RESOURCES;
    // Bounded by the buffer itself; the name always fits (38 characters).
    kx::FormatWide(name, kNameBytes / sizeof(WCHAR), u"\\Callback\\AudioHalAddr%p", static_cast<void*>(this));
    UNICODE_STRING callbackName;
    RtlInitUnicodeString(&callbackName, name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &callbackName, OBJ_PERMANENT | OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    NTSTATUS status = ExCreateCallback(&m_CallbackObject, &attributes, TRUE, TRUE);
    ExFreePoolWithTag(name, kNameTag);
    return status;
}

NTSTATUS CAudioHal::Init(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                         PDEVICE_OBJECT physicalDevice)
{
    PAGED_CODE();
    m_UnitList = new (NonPagedPool, kListTag) CObjectList;
    m_StreamList = m_UnitList ? new (NonPagedPool, kListTag) CObjectList : nullptr;
    NTSTATUS status = m_StreamList ? CreateCallbackObject() : STATUS_INSUFFICIENT_RESOURCES;
    if (NT_SUCCESS(status)) {
        m_DeviceObject = deviceObject;
        m_LowerDevice = lowerDevice;
        m_PhysicalDevice = physicalDevice;
        m_PowerState = AudioHalD0;
        status = StartHardware();
    }
    if (NT_SUCCESS(status))
        BindSelectorInputs();
    else
        FreeLists();
    return status;
}

void CAudioHal::BindSelectorInputs()
{
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_UnitList->GetHeadPosition(); m_UnitList->GetNext(&pos, &entry);) {
        auto* unit = static_cast<IUACNode*>(entry);
        ULONG count = unit->GetSourceCount();
        if (unit->GetType() != UacNodeSelector || count > kMaxSelectorInputs)
            continue;
        ULONG sources[kMaxSelectorInputs];
        if (!NT_SUCCESS(unit->GetSources(&count, sources)))
            continue;
        IUACSelector* selector = nullptr;
        if (!NT_SUCCESS(unit->QueryInterface(IID_IUACSelector, reinterpret_cast<void**>(&selector))))
            continue;
        for (ULONG input = 1; input <= count; ++input)
            WalkSelectorInput(selector, input, sources[input - 1], 0);
        selector->Release();
    }
}

// Tells every single-source unit above a selector input, from the most
// upstream one down, which input it feeds and which input is selected.
void CAudioHal::WalkSelectorInput(IUACSelector* selector, ULONG input, ULONG sourceId, ULONG depth)
{
    // A chain longer than the list can only be a cycle in the descriptors.
    if (depth > static_cast<ULONG>(m_UnitList->GetCount()))
        return;
    IUACNode* unit = nullptr;
    if (!NT_SUCCESS(FindUnitById(sourceId, &unit)) || unit->GetSourceCount() != 1)
        return;
    ULONG count = 1;
    ULONG upstream = 0;
    if (NT_SUCCESS(unit->GetSources(&count, &upstream)) && count == 1)
        WalkSelectorInput(selector, input, upstream, depth + 1);
    ULONG selected = selector->GetSelected();
    IUACSelectorListener* listener = nullptr;
    if (NT_SUCCESS(unit->QueryInterface(IID_IUACSelectorListener, reinterpret_cast<void**>(&listener)))) {
        selector->AddListener(listener);
        listener->SetSelectorInput(input);
        listener->SelectionChanged(selected);
        listener->Release();
    }
}

// The device's record, completed with what the stream itself says: its
// direction, endpoint type, widest format and highest rate, and the ASIO
// bit for a USB stream (any of them can serve an ASIO client).
NTSTATUS CAudioHal::GetStreamCapabilities(ULONG streamIndex, CapabilityRecord* record)
{
    if (!record)
        return STATUS_INVALID_PARAMETER;
    *record = m_Capabilities;
    IStreamEngine* stream = nullptr;
    if (!NT_SUCCESS(GetStream(streamIndex, &stream)))
        return STATUS_SUCCESS;
    record->direction = stream->GetDirection();
    record->endpointType = stream->GetEndpointType();
    for (ULONG i = 0; i < stream->GetFormatCount(); ++i) {
        WAVEFORMATEXTENSIBLE format = {};
        if (!NT_SUCCESS(stream->GetFormat(i, &format)))
            continue;
        if (format.Format.nChannels > record->channels)
            record->channels = format.Format.nChannels;
        if (format.Format.nSamplesPerSec > record->maxRate)
            record->maxRate = format.Format.nSamplesPerSec;
    }
    IUSBStream* usb = nullptr;
    if (NT_SUCCESS(stream->QueryInterface(IID_IUSBStream, reinterpret_cast<void**>(&usb)))) {
        record->features |= kCapAsio;
        usb->Release();
    }
    return STATUS_SUCCESS;
}

NTSTATUS CAudioHal::GetCapabilityRecord(ULONG direction, ULONG endpointType, CapabilityRecord* record)
{
    return GetStreamCapabilities(0, record);
}

NTSTATUS CAudioHal::GetComponentId(KSCOMPONENTID* componentId) { return STATUS_INVALID_DEVICE_REQUEST; }

ULONG CAudioHal::GetStreamCount() { return m_StreamList ? static_cast<ULONG>(m_StreamList->GetCount()) : 0; }

NTSTATUS CAudioHal::GetStream(ULONG index, IStreamEngine** stream) { return GetEntry(m_StreamList, index, stream); }

ULONG CAudioHal::GetUnitCount() { return m_UnitList ? static_cast<ULONG>(m_UnitList->GetCount()) : 0; }

NTSTATUS CAudioHal::GetUnit(ULONG index, IUACNode** unit) { return GetEntry(m_UnitList, index, unit); }

NTSTATUS CAudioHal::RegisterCallback(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration)
{
    if (!registration)
        return STATUS_INVALID_PARAMETER;
    *registration = nullptr;
    if (!m_CallbackObject)
        return STATUS_UNSUCCESSFUL;
    *registration = ExRegisterCallback(m_CallbackObject, callback, context);
    return *registration ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CAudioHal::UnregisterCallback(PVOID registration)
{
    if (registration)
        ExUnregisterCallback(registration);
    return STATUS_SUCCESS;
}

NTSTATUS CAudioHal::AddUnit(IUACNode* unit) { return AddEntry(m_UnitList, unit); }

NTSTATUS CAudioHal::AddStream(IStreamEngine* stream) { return AddEntry(m_StreamList, stream); }

NTSTATUS CAudioHal::FindUnitById(ULONG id, IUACNode** unit)
{
    if (!unit)
        return STATUS_INVALID_PARAMETER;
    *unit = nullptr;
    if (!m_UnitList)
        return STATUS_UNSUCCESSFUL;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_UnitList->GetHeadPosition(); m_UnitList->GetNext(&pos, &entry);)
        if (static_cast<IUACNode*>(entry)->GetId() == id)
            *unit = static_cast<IUACNode*>(entry);
    return *unit ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CAudioHal::ApplyUnitSettings()
{
    if (!m_UnitList)
        return STATUS_SUCCESS;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_UnitList->GetHeadPosition(); m_UnitList->GetNext(&pos, &entry);) {
        NTSTATUS status = static_cast<IUACNode*>(entry)->ApplySettings();
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

void CAudioHal::PowerChangeState(POWER_STATE newState)
{
    ULONG state = static_cast<ULONG>(newState.DeviceState);
    if (state == m_PowerState || state < AudioHalD0 || state > AudioHalD3)
        return;
    if (state == AudioHalD0)
        ApplyUnitSettings();
    m_PowerState = state;
}

NTSTATUS CAudioHal::QueryDeviceCapabilities(PDEVICE_CAPABILITIES capabilities)
{
    if (capabilities)
        capabilities->SurpriseRemovalOK = 1;
    return STATUS_SUCCESS;
}
