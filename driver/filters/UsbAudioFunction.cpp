#include "UsbAudioFunction.h"

#include "AudioControlDescriptors.h"
#include "AudioFunctionLayout.h"
#include "DriverNotice.h"
#include "StatusInterrupt.h"
#include "UsbDeviceIoInterface.h"

namespace {

constexpr ULONG kListTag = KX_POOL_TAG("UAFL");
constexpr UCHAR kAudioInterfaceClass = 1;
constexpr UCHAR kAudioControlSubclass = 1;
constexpr UCHAR kProtocol10 = 0x00;
constexpr UCHAR kProtocol20 = 0x20;
constexpr UCHAR kHeaderSubtype = 0x01;
constexpr ULONG kInterfaceDescriptorBytes = 9;
// Units with more sources are left unlinked.
constexpr ULONG kMaxLinkedSources = 9;
constexpr ULONG kIdCount = 256;

}  // namespace

CUSBAudioFunction::CUSBAudioFunction(PUNKNOWN outerUnknown, ULONG unitTag, USHORT classVersion)
    : CAudioHal(outerUnknown), m_UnitTag(unitTag), m_ClassVersion(classVersion)
{
}

CUSBAudioFunction::~CUSBAudioFunction()
{
    delete m_StatusMonitor;
    ReleaseUnitObjects();
    delete m_pUnitObjects;
}

NTSTATUS CUSBAudioFunction::Start()
{
    if (!m_StatusMonitor) {
        m_StatusMonitor = new (NonPagedPool, m_UnitTag) CStatusInterruptMonitor(this);
        if (!m_StatusMonitor)
            return STATUS_INSUFFICIENT_RESOURCES;
    }
    return m_StatusMonitor->Start();
}

NTSTATUS CUSBAudioFunction::Stop()
{
    if (m_StatusMonitor)
        m_StatusMonitor->Stop();
    return STATUS_SUCCESS;
}

VOID CUSBAudioFunction::ReleaseUnitObjects()
{
    if (!m_pUnitObjects)
        return;
    PVOID entry = nullptr;
    while (m_pUnitObjects->RemoveHead(&entry))
        static_cast<CUACUnit*>(entry)->Release();
}

NTSTATUS CUSBAudioFunction::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUSBAudioFunction)) {
        *object = static_cast<IUSBAudioFunction*>(this);
        static_cast<IUSBAudioFunction*>(this)->AddRef();
        return STATUS_SUCCESS;
    }
    return CAudioHal::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUSBAudioFunction::Init(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                                 PDEVICE_OBJECT physicalDevice)
{
    if (!m_pUnitObjects)
        m_pUnitObjects = new (NonPagedPool, kListTag) CObjectList;
    if (!m_pUnitObjects)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = CAudioHal::Init(resources, deviceObject, lowerDevice, physicalDevice);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUSBAudioFunction::Init: ntStatus = %x\n", status);
        ReleaseUnitObjects();
    }
    return status;
}

NTSTATUS CUSBAudioFunction::GetDeviceIo(IUSBDeviceIo** deviceIo)
{
    if (!deviceIo)
        return STATUS_INVALID_PARAMETER;
    *deviceIo = nullptr;
    return m_pUnknownOuter->QueryInterface(IID_IUSBDeviceIo, reinterpret_cast<void**>(deviceIo));
}

NTSTATUS CUSBAudioFunction::GetStreamCapabilities(ULONG streamIndex, CapabilityRecord* record)
{
    NTSTATUS status = CAudioHal::GetStreamCapabilities(streamIndex, record);
    if (NT_SUCCESS(status) && streamIndex < GetStreamCount())
        ApplyModelCapabilities(GetDeviceModel(), record->direction, kRunningEffectModules, record);
    return status;
}

NTSTATUS CUSBAudioFunction::GetCapabilityRecord(ULONG direction, ULONG endpointType, CapabilityRecord* record)
{
    if (!record)
        return STATUS_INVALID_PARAMETER;
    *record = m_Capabilities;
    record->direction = direction;
    record->endpointType = endpointType;
    ApplyModelCapabilities(GetDeviceModel(), direction, kRunningEffectModules, record);
    return STATUS_SUCCESS;
}

NTSTATUS CUSBAudioFunction::StartHardware()
{
    IUSBDeviceIo* io = nullptr;
    NTSTATUS status = GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    PUSB_DEVICE_DESCRIPTOR device = nullptr;
    status = io->GetDeviceDescriptor(&device);
    if (NT_SUCCESS(status) && device) {
        m_VendorId = device->idVendor;
        m_ProductId = device->idProduct;
    }
    io->Release();
    if (!NT_SUCCESS(status))
        return status;
    status = ParseAudioControlInterface();
    if (!NT_SUCCESS(status))
        return status;
    // The persisted control values go to the device at every start; a
    // device that refuses one still starts.
    NTSTATUS applied = ApplyUnitSettings();
    if (!NT_SUCCESS(applied))
        DbgPrint("CUSBAudioFunction::StartHardware: settings not applied, ntStatus = %x\n", applied);
    return STATUS_SUCCESS;
}

NTSTATUS CUSBAudioFunction::ParseAudioControlInterface()
{
    IUSBDeviceIo* io = nullptr;
    NTSTATUS status = GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    status = io->GetConfigurationDescriptor(&configuration);
    if (NT_SUCCESS(status) && !configuration)
        status = STATUS_UNSUCCESSFUL;
    if (NT_SUCCESS(status)) {
        AUDIO_FUNCTION_LAYOUT function;
        FindAudioFunction(reinterpret_cast<const UCHAR*>(configuration), configuration->wTotalLength, &function);
        PUSB_INTERFACE_DESCRIPTOR control =
            function.ControlInterface == 0xFF
                ? nullptr
                : USBD_ParseConfigurationDescriptorEx(configuration, configuration, function.ControlInterface, -1,
                                                      kAudioInterfaceClass, kAudioControlSubclass, -1);
        if (control) {
            m_AudioControlInterface = control->bInterfaceNumber;
            const UCHAR* start = reinterpret_cast<const UCHAR*>(control);
            const UCHAR* end = reinterpret_cast<const UCHAR*>(configuration) + configuration->wTotalLength;
            status = BuildUnitGraph(start, static_cast<ULONG>(end - start));
        }
    }
    io->Release();
    return status;
}

NTSTATUS CUSBAudioFunction::ParseUnit(const UCHAR* descriptor)
{
    CUACUnit* unit = nullptr;
    NTSTATUS status = CreateUnit(descriptor, GetUnitObjectCount(), &unit);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUSBAudioFunction::BuildUnitGraph: subtype %u of unit %u not built, ntStatus = %x\n",
                 descriptor[kAcSubtype], descriptor[kAcEntityId], status);
        return status;
    }
    unit->AddRef();
    status = unit->Init(descriptor, this);
    if (!NT_SUCCESS(status) && status != STATUS_INSUFFICIENT_RESOURCES)
        KxNotice("the device is refused: its %s %u did not start (ntStatus = %x)\n",
                 AudioControlSubtypeName(m_ClassVersion, descriptor[kAcSubtype]), descriptor[kAcEntityId], status);
    if (NT_SUCCESS(status))
        status = AddUnitObject(unit);
    unit->Release();
    return status;
}

NTSTATUS CUSBAudioFunction::BuildUnitGraph(const UCHAR* descriptor, ULONG length)
{
    UCHAR protocol = m_ClassVersion == kAudioClass20 ? kProtocol20 : kProtocol10;
    if (!descriptor || length < kInterfaceDescriptorBytes || descriptor[0] < kInterfaceDescriptorBytes ||
        descriptor[0] > length || descriptor[5] != kAudioInterfaceClass || descriptor[6] != kAudioControlSubclass ||
        descriptor[7] != protocol)
        return STATUS_INVALID_PARAMETER;
    if (!m_pUnitObjects)
        return STATUS_UNSUCCESSFUL;
    NTSTATUS status = STATUS_SUCCESS;
    for (ULONG at = descriptor[0]; at < length;) {
        const UCHAR* d = descriptor + at;
        ULONG remaining = length - at;
        ULONG bLength = d[kAcLength];
        // Every descriptor must move the walk on and end inside the block.
        if (bLength < 2 || bLength > remaining) {
            KxNotice("the device is refused: its AudioControl descriptor at byte %u has bLength %u of %u bytes left\n",
                     at, bLength, remaining);
            return STATUS_UNSUCCESSFUL;
        }
        if (d[kAcType] != kCsInterface)
            break;
        at += bLength;
        AudioControlCheck check = CheckAudioControlDescriptor(m_ClassVersion, d, remaining);
        if (check == AudioControlUnknownSubtype) {
            KxNotice("the device is refused: its %s %u (subtype %u) is not supported by a class %u.0 device\n",
                     AudioControlSubtypeName(m_ClassVersion, d[kAcSubtype]), bLength > kAcEntityId ? d[kAcEntityId] : 0,
                     d[kAcSubtype], m_ClassVersion >> 8);
            return STATUS_UNSUCCESSFUL;
        }
        if (check != AudioControlValid) {
            DbgPrint("CUSBAudioFunction::BuildUnitGraph: subtype %u of %u bytes dropped (%s)\n",
                     bLength >= 3 ? d[kAcSubtype] : 0, bLength,
                     check == AudioControlTooShort ? "too short" : "counts overrun its length");
            continue;
        }
        if (d[kAcSubtype] == kHeaderSubtype)
            continue;
        status = ParseUnit(d);
        if (!NT_SUCCESS(status))
            return status;
    }
    status = CheckForCycles();
    if (!NT_SUCCESS(status))
        return status;
    LinkUnits();
    return CheckGraph();
}

NTSTATUS CUSBAudioFunction::CheckForCycles()
{
    // A unit is grounded when each of its sources is a grounded unit or no
    // unit at all; what stays ungrounded feeds itself through a cycle.
    BOOLEAN grounded[kIdCount] = {};
    ULONG units = GetUnitObjectCount();
    BOOLEAN changed = TRUE;
    while (changed) {
        changed = FALSE;
        for (ULONG i = 0; i < units; ++i) {
            CUACUnit* unit = GetUnitObject(i);
            ULONG id = unit->GetId();
            CUACUnit* resolved = nullptr;
            if (id >= kIdCount || grounded[id] || !NT_SUCCESS(FindUnitObject(id, &resolved)) || resolved != unit)
                continue;
            ULONG sources[kIdCount];
            ULONG count = kIdCount;
            unit->GetSources(&count, sources);
            BOOLEAN ready = TRUE;
            for (ULONG s = 0; s < count && ready; ++s) {
                CUACUnit* source = nullptr;
                if (NT_SUCCESS(FindUnitObject(sources[s], &source)))
                    ready = sources[s] < kIdCount && grounded[sources[s]];
            }
            if (ready) {
                grounded[id] = TRUE;
                changed = TRUE;
            }
        }
    }
    for (ULONG i = 0; i < units; ++i) {
        ULONG id = GetUnitObject(i)->GetId();
        if (id < kIdCount && !grounded[id]) {
            KxNotice("the device is refused: unit %u is its own source (its units lie on a cycle)\n", id);
            return STATUS_DEVICE_CONFIGURATION_ERROR;
        }
    }
    return STATUS_SUCCESS;
}

VOID CUSBAudioFunction::LinkUnits()
{
    ULONG units = GetUnitObjectCount();
    for (ULONG i = 0; i < units; ++i) {
        CUACUnit* unit = GetUnitObject(i);
        ULONG output = 0;
        if (!NT_SUCCESS(unit->GetOutputNodeId(&output)))
            continue;
        ULONG count = unit->GetSourceCount();
        if (count < 1 || count > kMaxLinkedSources)
            continue;
        ULONG sources[kMaxLinkedSources];
        unit->GetSources(&count, sources);
        for (ULONG s = 0; s < count; ++s) {
            CUACUnit* source = nullptr;
            ULONG node = 0;
            if (NT_SUCCESS(FindUnitObject(sources[s], &source)) && NT_SUCCESS(source->GetOutputNodeId(&node)))
                sources[s] = node;
        }
        unit->SetInputSources(count, sources);
    }
}

NTSTATUS CUSBAudioFunction::FindUnitObject(ULONG id, CUACUnit** unit)
{
    if (!unit)
        return STATUS_INVALID_PARAMETER;
    *unit = nullptr;
    if (!m_pUnitObjects)
        return STATUS_UNSUCCESSFUL;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_pUnitObjects->GetHeadPosition(); m_pUnitObjects->GetNext(&pos, &entry);)
        if (static_cast<CUACUnit*>(entry)->GetId() == id)
            *unit = static_cast<CUACUnit*>(entry);
    return *unit ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CUSBAudioFunction::AddUnitObject(CUACUnit* unit)
{
    if (!unit || !m_pUnitObjects)
        return STATUS_INVALID_PARAMETER;
    unit->AddRef();
    if (!m_pUnitObjects->InsertBefore(nullptr, unit)) {
        unit->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return STATUS_SUCCESS;
}

ULONG CUSBAudioFunction::GetUnitObjectCount() const
{
    return m_pUnitObjects ? static_cast<ULONG>(m_pUnitObjects->GetCount()) : 0;
}

CUACUnit* CUSBAudioFunction::GetUnitObject(ULONG index) const
{
    PVOID entry = nullptr;
    if (!m_pUnitObjects || !m_pUnitObjects->GetAt(static_cast<LONG>(index), &entry))
        return nullptr;
    return static_cast<CUACUnit*>(entry);
}
