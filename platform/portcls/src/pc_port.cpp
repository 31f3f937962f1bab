#include "pc_port.h"

#include "base/wformat.h"
#include "ks/wave_format.h"

#include <cstring>

namespace kx::pc {

namespace {

constexpr ULONG kEventTag = KX_POOL_TAG("PcEv");
constexpr ULONG kFilterTag = KX_POOL_TAG("PcFl");
constexpr ULONG kNoId = 0xFFFFFFFF;

ULONG ReadUlong(const void* p)
{
    ULONG v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Steps through an automation table's item array by its item size.
template <typename Item>
const Item* FindItem(const Item* items, ULONG count, ULONG itemSize, const GUID& set, ULONG id)
{
    if (items == nullptr || itemSize < sizeof(Item))
        return nullptr;
    const auto* p = reinterpret_cast<const BYTE*>(items);
    for (ULONG i = 0; i < count; ++i, p += itemSize) {
        const auto* item = reinterpret_cast<const Item*>(p);
        if (item->Set != nullptr && *item->Set == set && item->Id == id)
            return item;
    }
    return nullptr;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of a GUID, terminated.
void GuidString(const GUID& g, WCHAR (&out)[39])
{
    kx::FormatWide(out, 39, u"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned long>(g.Data1),
                   g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                   g.Data4[6], g.Data4[7]);
}

// A variable-size answer built in pool memory: a KSMULTIPLE_ITEM header, or
// any record that starts with two ULONGs (size and a count or pin id).
class MultipleItem {
public:
    MultipleItem() = default;
    ~MultipleItem()
    {
        if (m_data)
            ExFreePoolWithTag(m_data, kFilterTag);
    }
    MultipleItem(const MultipleItem&) = delete;
    MultipleItem& operator=(const MultipleItem&) = delete;

    // Zeroed, with {size, second} in front.
    bool Allocate(ULONG size, ULONG second)
    {
        m_data = static_cast<BYTE*>(ExAllocatePoolWithTag(PagedPool, size, kFilterTag));
        if (m_data == nullptr)
            return false;
        std::memset(m_data, 0, size);
        const ULONG header[2] = {size, second};
        std::memcpy(m_data, header, sizeof(header));
        m_size = size;
        return true;
    }
    BYTE* Data() { return m_data; }
    ULONG Size() const { return m_size; }

private:
    BYTE* m_data = nullptr;
    ULONG m_size = 0;
};

template <typename T>
NTSTATUS WriteFixed(const T& answer, PVOID value, ULONG valueSize, ULONG_PTR* information)
{
    if (valueSize < sizeof(T) || value == nullptr) {
        *information = sizeof(T);
        return valueSize == 0 ? STATUS_BUFFER_OVERFLOW : STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(value, &answer, sizeof(T));
    *information = sizeof(T);
    return STATUS_SUCCESS;
}

NTSTATUS WriteGuidString(const GUID* guid, PVOID value, ULONG valueSize, ULONG_PTR* information)
{
    if (guid == nullptr)
        return STATUS_NOT_FOUND;
    WCHAR text[39];
    GuidString(*guid, text);
    return WriteSizedValue(text, sizeof(text), value, valueSize, information, false);
}

// Port-side intersection of two audio ranges when the miniport leaves it
// to the port: the largest format both allow, as an extensible format.
NTSTATUS DefaultAudioIntersection(const KSDATARANGE* client, const KSDATARANGE* own, PVOID value, ULONG valueSize,
                                  ULONG_PTR* information)
{
    if (!(own->MajorFormat == KSDATAFORMAT_TYPE_AUDIO) || own->FormatSize < sizeof(KSDATARANGE_AUDIO))
        return STATUS_NO_MATCH;
    const auto* ownAudio = reinterpret_cast<const KSDATARANGE_AUDIO*>(own);
    ULONG channels = ownAudio->MaximumChannels;
    ULONG maxBits = ownAudio->MaximumBitsPerSample;
    ULONG minBits = ownAudio->MinimumBitsPerSample;
    ULONG maxRate = ownAudio->MaximumSampleFrequency;
    ULONG minRate = ownAudio->MinimumSampleFrequency;
    if (client->FormatSize >= sizeof(KSDATARANGE_AUDIO)) {
        KSDATARANGE_AUDIO c;
        std::memcpy(&c, client, sizeof(c));
        channels = c.MaximumChannels < channels ? c.MaximumChannels : channels;
        maxBits = c.MaximumBitsPerSample < maxBits ? c.MaximumBitsPerSample : maxBits;
        minBits = c.MinimumBitsPerSample > minBits ? c.MinimumBitsPerSample : minBits;
        maxRate = c.MaximumSampleFrequency < maxRate ? c.MaximumSampleFrequency : maxRate;
        minRate = c.MinimumSampleFrequency > minRate ? c.MinimumSampleFrequency : minRate;
    }
    if (channels == 0 || minBits > maxBits || minRate > maxRate || maxBits == 0 || maxBits > 32 || channels > 0xFFFF)
        return STATUS_NO_MATCH;
    const GUID& sub = own->SubFormat == GUID_NULL ? client->SubFormat : own->SubFormat;
    WORD container = static_cast<WORD>((maxBits + 7) / 8 * 8);
    KSDATAFORMAT_WAVEFORMATEX result =
        ks::MakeWaveFormat(maxRate, static_cast<WORD>(channels), container, static_cast<WORD>(maxBits), sub);
    return WriteFixed(result, value, valueSize, information);
}

}  // namespace

NTSTATUS WriteSizedValue(const void* data, ULONG size, PVOID value, ULONG valueSize, ULONG_PTR* information,
                         bool sizeOnlyInUlong)
{
    *information = size;
    if (valueSize == 0)
        return STATUS_BUFFER_OVERFLOW;
    if (sizeOnlyInUlong && valueSize == sizeof(ULONG) && size > sizeof(ULONG)) {
        if (value == nullptr)
            return STATUS_INVALID_PARAMETER;
        std::memcpy(value, &size, sizeof(ULONG));
        *information = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    if (valueSize < size || value == nullptr)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(value, data, size);
    return STATUS_SUCCESS;
}

const PCPROPERTY_ITEM* FindPropertyItem(const PCAUTOMATION_TABLE* table, const GUID& set, ULONG id)
{
    if (table == nullptr)
        return nullptr;
    return FindItem(table->Properties, table->PropertyCount, table->PropertyItemSize, set, id);
}

const PCEVENT_ITEM* FindEventItemIn(const PCAUTOMATION_TABLE* table, const GUID& set, ULONG id)
{
    if (table == nullptr)
        return nullptr;
    return FindItem(table->Events, table->EventCount, table->EventItemSize, set, id);
}

NTSTATUS DefaultBasicSupport(ULONG accessFlags, PVOID value, ULONG valueSize, ULONG_PTR* information)
{
    ULONG access = (accessFlags & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET)) | KSPROPERTY_TYPE_BASICSUPPORT;
    if (valueSize >= sizeof(KSPROPERTY_DESCRIPTION) && value != nullptr) {
        KSPROPERTY_DESCRIPTION d{};
        d.AccessFlags = access;
        d.DescriptionSize = sizeof(d);
        d.PropTypeSet.Set = KSPROPTYPESETID_General;
        d.PropTypeSet.Id = VT_ILLEGAL;
        std::memcpy(value, &d, sizeof(d));
        *information = sizeof(d);
        return STATUS_SUCCESS;
    }
    if (valueSize >= sizeof(ULONG) && value != nullptr) {
        std::memcpy(value, &access, sizeof(access));
        *information = sizeof(access);
        return STATUS_SUCCESS;
    }
    *information = sizeof(KSPROPERTY_DESCRIPTION);
    return valueSize == 0 ? STATUS_BUFFER_OVERFLOW : STATUS_BUFFER_TOO_SMALL;
}

// ---------------------------------------------------------------------------
// Filter object

void* CPortFilter::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* p = ExAllocatePoolWithTag(NonPagedPoolNx, size, kFilterTag);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void CPortFilter::operator delete(void* p)
{
    if (p)
        ExFreePoolWithTag(p, kFilterTag);
}

CPortFilter::CPortFilter(CPortBase* port) : m_port(port)
{
    m_port->AddRefObject();
    InitializeListHead(&m_enabledEvents);
}

CPortFilter::~CPortFilter()
{
    m_port->ReleaseObject();
}

NTSTATUS CPortFilter::DeviceControl(PIRP irp, PIO_STACK_LOCATION stack)
{
    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_KS_PROPERTY:
        return m_port->HandleProperty(irp, stack, nullptr, this);
    case IOCTL_KS_ENABLE_EVENT:
        return m_port->HandleEnableEvent(irp, stack, nullptr, &m_enabledEvents);
    case IOCTL_KS_DISABLE_EVENT:
        return m_port->HandleDisableEvent(irp, stack, nullptr, &m_enabledEvents);
    default:
        return CompleteIrp(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

VOID CPortFilter::Close()
{
    m_port->DisableAllEvents(nullptr, &m_enabledEvents);
    Release();
}

// ---------------------------------------------------------------------------
// Port

CPortBase::CPortBase()
{
    KeInitializeMutex(&m_lock, 0);
    KeInitializeSpinLock(&m_eventLock);
    InitializeListHead(&m_events);
    InitializeListHead(&m_pins);
}

CPortBase::~CPortBase()
{
    if (m_powerNotify)
        m_powerNotify->Release();
    if (m_miniport)
        m_miniport->Release();
}

PVOID CPortBase::FindInterface(REFIID iid)
{
    if (iid == IID_IPcSubdevice)
        return static_cast<IPcSubdevice*>(this);
    if (iid == IID_IPortEvents)
        return static_cast<IPortEvents*>(this);
    if (iid == IID_IUnregisterSubdevice)
        return static_cast<IUnregisterSubdevice*>(this);
    if (iid == IID_IUnregisterPhysicalConnection)
        return static_cast<IUnregisterPhysicalConnection*>(this);
    if (iid == IID_IPortClsVersion)
        return static_cast<IPortClsVersion*>(this);
    return nullptr;
}

STDMETHODIMP_(DWORD) CPortBase::GetVersion()
{
    return ReportedVersion();
}

NTSTATUS CPortBase::InitPort(PDEVICE_OBJECT DeviceObject, PIRP Irp, PUNKNOWN UnknownMiniport,
                             PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList)
{
    if (DeviceObject == nullptr || UnknownMiniport == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (m_miniport != nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    m_device = DeviceObject;
    NTSTATUS status = InitMiniport(UnknownMiniport, UnknownAdapter, ResourceList);
    if (!NT_SUCCESS(status)) {
        m_device = nullptr;
        return status;
    }
    PPCFILTER_DESCRIPTOR descriptor = nullptr;
    status = m_miniport->GetDescription(&descriptor);
    if (NT_SUCCESS(status) && descriptor == nullptr)
        status = STATUS_DEVICE_CONFIGURATION_ERROR;
    if (NT_SUCCESS(status) && descriptor->PinCount > 0 &&
        (descriptor->Pins == nullptr || descriptor->PinSize < sizeof(PCPIN_DESCRIPTOR)))
        status = STATUS_DEVICE_CONFIGURATION_ERROR;
    if (NT_SUCCESS(status) && descriptor->NodeCount > 0 &&
        (descriptor->Nodes == nullptr || descriptor->NodeSize < sizeof(PCNODE_DESCRIPTOR)))
        status = STATUS_DEVICE_CONFIGURATION_ERROR;
    if (NT_SUCCESS(status) && descriptor->ConnectionCount > 0 && descriptor->Connections == nullptr)
        status = STATUS_DEVICE_CONFIGURATION_ERROR;
    if (!NT_SUCCESS(status)) {
        m_miniport->Release();
        m_miniport = nullptr;
        m_device = nullptr;
        return status;
    }
    m_descriptor = descriptor;
    PVOID notify = nullptr;
    if (NT_SUCCESS(m_miniport->QueryInterface(IID_IPowerNotify, &notify)))
        m_powerNotify = static_cast<PPOWERNOTIFY>(notify);
    return STATUS_SUCCESS;
}

const PCPIN_DESCRIPTOR* CPortBase::PinDescriptor(ULONG pinId) const
{
    if (m_descriptor == nullptr || pinId >= m_descriptor->PinCount)
        return nullptr;
    const auto* p = reinterpret_cast<const BYTE*>(m_descriptor->Pins) + static_cast<SIZE_T>(pinId) * m_descriptor->PinSize;
    return reinterpret_cast<const PCPIN_DESCRIPTOR*>(p);
}

VOID CPortBase::PowerChange(POWER_STATE state)
{
    MutexScope scope(&m_lock);
    if (m_powerNotify)
        m_powerNotify->PowerChangeNotify(state);
}

VOID CPortBase::DeviceRemoved()
{
    MutexScope scope(&m_lock);
    if (m_removed)
        return;
    m_removed = true;
    for (PLIST_ENTRY link = m_pins.Flink; link != &m_pins; link = link->Flink)
        reinterpret_cast<CPinObject::PortLink*>(link)->pin->DeviceRemoved();
}

VOID CPortBase::ReleaseChildren()
{
    // Pins left open lose their device with the miniport.
    DeviceRemoved();
    PPOWERNOTIFY notify;
    PMINIPORT miniport;
    {
        MutexScope scope(&m_lock);
        notify = m_powerNotify;
        miniport = m_miniport;
        m_powerNotify = nullptr;
        m_miniport = nullptr;
        m_descriptor = nullptr;
    }
    if (notify)
        notify->Release();
    if (miniport)
        miniport->Release();
}

NTSTATUS CPortBase::CreateFilter(PFILE_OBJECT file)
{
    if (!Initialised())
        return STATUS_DEVICE_NOT_READY;
    auto* filter = new (std::nothrow) CPortFilter(this);
    if (filter == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    file->FsContext = static_cast<CKsObject*>(filter);
    return STATUS_SUCCESS;
}

NTSTATUS CPortBase::CreatePinRequest(CPortFilter* filter, PFILE_OBJECT file)
{
    MutexScope portScope(&m_lock);
    if (!Initialised())
        return STATUS_DEVICE_REMOVED;
    // The name is the pin string, then KSPIN_CONNECT and the data format.
    const auto* name = reinterpret_cast<const BYTE*>(file->FileName.Buffer);
    ULONG length = file->FileName.Length;
    if (name != nullptr && length >= sizeof(WCHAR) && file->FileName.Buffer[0] == u'\\') {
        name += sizeof(WCHAR);
        length -= sizeof(WCHAR);
    }
    constexpr ULONG kPinNameBytes = sizeof(KSSTRING_Pin) - sizeof(WCHAR);
    if (name == nullptr || length < kPinNameBytes || std::memcmp(name, KSSTRING_Pin, kPinNameBytes) != 0)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    name += kPinNameBytes;
    length -= kPinNameBytes;
    if (length < sizeof(KSPIN_CONNECT) + sizeof(KSDATAFORMAT))
        return STATUS_INVALID_PARAMETER;
    KSPIN_CONNECT connect;
    std::memcpy(&connect, name, sizeof(connect));
    KSDATAFORMAT header;
    std::memcpy(&header, name + sizeof(connect), sizeof(header));
    ULONG available = length - sizeof(connect);
    if (header.FormatSize < sizeof(KSDATAFORMAT) || header.FormatSize > available)
        return STATUS_INVALID_PARAMETER;

    const PCPIN_DESCRIPTOR* pin = PinDescriptor(connect.PinId);
    if (pin == nullptr)
        return STATUS_INVALID_PARAMETER;
    KSPIN_COMMUNICATION communication = pin->KsPinDescriptor.Communication;
    if (communication != KSPIN_COMMUNICATION_SINK && communication != KSPIN_COMMUNICATION_BOTH)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (connect.PinId < 64) {
        if (filter->m_pinInstances[connect.PinId] >= pin->MaxFilterInstanceCount ||
            m_globalInstances[connect.PinId] >= pin->MaxGlobalInstanceCount)
            return STATUS_DEVICE_BUSY;
    }
    // The format must fall into one of the pin's ranges.
    bool matches = false;
    for (ULONG i = 0; i < pin->KsPinDescriptor.DataRangesCount && !matches; ++i) {
        const KSDATARANGE* range = pin->KsPinDescriptor.DataRanges ? pin->KsPinDescriptor.DataRanges[i] : nullptr;
        matches = range != nullptr && ks::GuidMatches(range->MajorFormat, header.MajorFormat) &&
                  ks::GuidMatches(range->SubFormat, header.SubFormat) &&
                  ks::GuidMatches(range->Specifier, header.Specifier);
    }
    if (!matches)
        return STATUS_NO_MATCH;

    // An aligned copy of the format for the miniport and the pin.
    auto* format = static_cast<PKSDATAFORMAT>(ExAllocatePoolWithTag(NonPagedPoolNx, header.FormatSize, kFilterTag));
    if (format == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(format, name + sizeof(connect), header.FormatSize);
    NTSTATUS status = NewPin(filter, file, connect, format);
    ExFreePoolWithTag(format, kFilterTag);
    if (NT_SUCCESS(status) && connect.PinId < 64) {
        filter->m_pinInstances[connect.PinId]++;
        m_globalInstances[connect.PinId]++;
    }
    return status;
}

// ---------------------------------------------------------------------------
// Properties

NTSTATUS CPortBase::HandleProperty(PIRP irp, PIO_STACK_LOCATION stack, CPinObject* pin, CPortFilter* filter)
{
    MutexScope portScope(&m_lock);
    if (!Initialised())
        return CompleteIrp(irp, STATUS_DEVICE_REMOVED, 0);
    const BYTE* input = static_cast<const BYTE*>(stack->Parameters.DeviceIoControl.Type3InputBuffer);
    ULONG inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    PVOID value = irp->UserBuffer;
    ULONG valueSize = stack->Parameters.DeviceIoControl.OutputBufferLength;
    ULONG_PTR information = 0;

    if (input == nullptr || inputLength < sizeof(KSPROPERTY))
        return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    KSPROPERTY property;
    std::memcpy(&property, input, sizeof(property));
    bool topology = (property.Flags & KSPROPERTY_TYPE_TOPOLOGY) != 0;
    ULONG verb = property.Flags & ~KSPROPERTY_TYPE_TOPOLOGY;
    ULONG node = kNoId;
    ULONG instanceOffset = sizeof(KSPROPERTY);
    if (topology) {
        if (inputLength < sizeof(KSP_NODE))
            return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
        node = ReadUlong(input + offsetof(KSP_NODE, NodeId));
        instanceOffset = sizeof(KSP_NODE);
    }
    ULONG instanceSize = inputLength - instanceOffset;
    PVOID instance = instanceSize ? const_cast<BYTE*>(input + instanceOffset) : nullptr;

    NTSTATUS status = STATUS_NOT_FOUND;
    if (!topology) {
        status = pin ? pin->PortProperty(property, verb, instance, instanceSize, value, valueSize, &information)
                     : FilterProperty(filter, property, verb, instance, instanceSize, value, valueSize, &information);
        if (status != STATUS_NOT_FOUND)
            return CompleteIrp(irp, status, information);
    }

    // The miniport's tables: a node's, else the pin's and the filter's.
    const PCPROPERTY_ITEM* item = nullptr;
    if (topology) {
        if (node < m_descriptor->NodeCount) {
            const auto* n = reinterpret_cast<const PCNODE_DESCRIPTOR*>(
                reinterpret_cast<const BYTE*>(m_descriptor->Nodes) + static_cast<SIZE_T>(node) * m_descriptor->NodeSize);
            item = FindPropertyItem(n->AutomationTable, property.Set, property.Id);
        } else {
            // An id past the nodes goes to the first node table that has the
            // property, so the miniport's own range check answers it.
            for (ULONG i = 0; i < m_descriptor->NodeCount && item == nullptr; ++i) {
                const auto* n = reinterpret_cast<const PCNODE_DESCRIPTOR*>(
                    reinterpret_cast<const BYTE*>(m_descriptor->Nodes) + static_cast<SIZE_T>(i) * m_descriptor->NodeSize);
                item = FindPropertyItem(n->AutomationTable, property.Set, property.Id);
            }
        }
    } else {
        if (pin != nullptr) {
            const PCPIN_DESCRIPTOR* descriptor = PinDescriptor(pin->m_pinId);
            if (descriptor)
                item = FindPropertyItem(descriptor->AutomationTable, property.Set, property.Id);
        }
        if (item == nullptr)
            item = FindPropertyItem(m_descriptor->AutomationTable, property.Set, property.Id);
    }
    if (item == nullptr)
        return CompleteIrp(irp, STATUS_NOT_FOUND, 0);

    bool handled = item->Handler != nullptr && verb != 0 && (item->Flags & verb) == verb;
    if (!handled) {
        if (verb == KSPROPERTY_TYPE_BASICSUPPORT) {
            status = DefaultBasicSupport(item->Flags, value, valueSize, &information);
            return CompleteIrp(irp, status, information);
        }
        return CompleteIrp(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }

    PCPROPERTY_REQUEST request{};
    request.MajorTarget = m_miniport;
    request.MinorTarget = pin ? pin->StreamUnknown() : nullptr;
    request.Node = node;
    request.PropertyItem = item;
    request.Verb = verb;
    request.InstanceSize = instanceSize;
    request.Instance = instance;
    request.ValueSize = valueSize;
    request.Value = value;
    request.Irp = irp;
    {
        MutexScope scope(&m_lock);
        status = item->Handler(&request);
    }
    if (NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW || status == STATUS_BUFFER_TOO_SMALL)
        information = request.ValueSize;
    return CompleteIrp(irp, status, information);
}

NTSTATUS CPortBase::FilterProperty(CPortFilter* filter, const KSPROPERTY& property, ULONG verb, PVOID instance,
                                   ULONG instanceSize, PVOID value, ULONG valueSize, ULONG_PTR* information)
{
    if (property.Set == KSPROPSETID_Pin)
        return PinSetProperty(filter, property.Id, verb, instance, instanceSize, value, valueSize, information);
    if (property.Set == KSPROPSETID_Topology)
        return TopologySetProperty(property.Id, verb, instance, instanceSize, value, valueSize, information);
    return STATUS_NOT_FOUND;
}

NTSTATUS CPortBase::PinSetProperty(CPortFilter* filter, ULONG id, ULONG verb, PVOID instance, ULONG instanceSize,
                                   PVOID value, ULONG valueSize, ULONG_PTR* information)
{
    if (id > KSPROPERTY_PIN_PROPOSEDATAFORMAT || id == KSPROPERTY_PIN_CONSTRAINEDDATARANGES ||
        id == KSPROPERTY_PIN_PROPOSEDATAFORMAT)
        return STATUS_NOT_FOUND;
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT)
        return DefaultBasicSupport(KSPROPERTY_TYPE_GET, value, valueSize, information);
    if (verb != KSPROPERTY_TYPE_GET)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (id == KSPROPERTY_PIN_CTYPES)
        return WriteFixed(m_descriptor->PinCount, value, valueSize, information);

    // Every other pin property is addressed by KSP_PIN.
    if (instance == nullptr || instanceSize < sizeof(ULONG) * 2)
        return STATUS_INVALID_BUFFER_SIZE;
    ULONG pinId = ReadUlong(instance);
    const PCPIN_DESCRIPTOR* pin = PinDescriptor(pinId);
    if (pin == nullptr)
        return STATUS_INVALID_PARAMETER;
    const KSPIN_DESCRIPTOR& ks = pin->KsPinDescriptor;

    switch (id) {
    case KSPROPERTY_PIN_CINSTANCES: {
        ULONG current = filter != nullptr && pinId < 64 ? filter->m_pinInstances[pinId] : 0;
        KSPIN_CINSTANCES answer{pin->MaxFilterInstanceCount, current};
        return WriteFixed(answer, value, valueSize, information);
    }
    case KSPROPERTY_PIN_GLOBALCINSTANCES: {
        KSPIN_CINSTANCES answer{pin->MaxGlobalInstanceCount, pinId < 64 ? m_globalInstances[pinId] : 0};
        return WriteFixed(answer, value, valueSize, information);
    }
    case KSPROPERTY_PIN_NECESSARYINSTANCES:
        return WriteFixed(pin->MinFilterInstanceCount, value, valueSize, information);
    case KSPROPERTY_PIN_DATAFLOW:
        return WriteFixed(ks.DataFlow, value, valueSize, information);
    case KSPROPERTY_PIN_COMMUNICATION:
        return WriteFixed(ks.Communication, value, valueSize, information);
    case KSPROPERTY_PIN_CATEGORY:
        if (ks.Category == nullptr)
            return STATUS_NOT_FOUND;
        return WriteFixed(*ks.Category, value, valueSize, information);
    case KSPROPERTY_PIN_NAME:
        return WriteGuidString(ks.Name ? ks.Name : ks.Category, value, valueSize, information);
    case KSPROPERTY_PIN_DATARANGES: {
        ULONG size = sizeof(KSMULTIPLE_ITEM);
        for (ULONG i = 0; i < ks.DataRangesCount; ++i) {
            const KSDATARANGE* range = ks.DataRanges ? ks.DataRanges[i] : nullptr;
            if (range == nullptr || range->FormatSize < sizeof(KSDATARANGE))
                return STATUS_DEVICE_CONFIGURATION_ERROR;
            size += static_cast<ULONG>(ALIGN_UP_BY(range->FormatSize, 8));
        }
        MultipleItem answer;
        if (!answer.Allocate(size, ks.DataRangesCount))
            return STATUS_INSUFFICIENT_RESOURCES;
        ULONG offset = sizeof(KSMULTIPLE_ITEM);
        for (ULONG i = 0; i < ks.DataRangesCount; ++i) {
            std::memcpy(answer.Data() + offset, ks.DataRanges[i], ks.DataRanges[i]->FormatSize);
            offset += static_cast<ULONG>(ALIGN_UP_BY(ks.DataRanges[i]->FormatSize, 8));
        }
        return WriteSizedValue(answer.Data(), answer.Size(), value, valueSize, information, true);
    }
    case KSPROPERTY_PIN_INTERFACES:
    case KSPROPERTY_PIN_MEDIUMS: {
        bool interfaces = id == KSPROPERTY_PIN_INTERFACES;
        ULONG count = interfaces ? ks.InterfacesCount : ks.MediumsCount;
        const KSIDENTIFIER* items = interfaces ? ks.Interfaces : ks.Mediums;
        KSIDENTIFIER standard{};
        standard.Set = interfaces ? KSINTERFACESETID_Standard : KSMEDIUMSETID_Standard;
        standard.Id = interfaces ? KSINTERFACE_STANDARD_STREAMING : KSMEDIUM_TYPE_ANYINSTANCE;
        if (count == 0 || items == nullptr) {
            count = 1;
            items = &standard;
        }
        MultipleItem answer;
        ULONG size = sizeof(KSMULTIPLE_ITEM) + count * sizeof(KSIDENTIFIER);
        if (!answer.Allocate(size, count))
            return STATUS_INSUFFICIENT_RESOURCES;
        std::memcpy(answer.Data() + sizeof(KSMULTIPLE_ITEM), items, count * sizeof(KSIDENTIFIER));
        return WriteSizedValue(answer.Data(), size, value, valueSize, information, true);
    }
    case KSPROPERTY_PIN_DATAINTERSECTION:
        return DataIntersection(pinId, static_cast<BYTE*>(instance) + 2 * sizeof(ULONG),
                                instanceSize - 2 * sizeof(ULONG), value, valueSize, information);
    case KSPROPERTY_PIN_PHYSICALCONNECTION: {
        PcDevice* device = PcDevice::From(m_device);
        CPortBase* other = nullptr;
        ULONG otherPin = 0;
        bool isFrom = false;
        if (device == nullptr || !FindPhysicalConnection(device, this, pinId, &other, &otherPin, &isFrom))
            return STATUS_NOT_FOUND;
        std::u16string link = SubdeviceLink(device, other);
        if (link.empty())
            return STATUS_NOT_FOUND;
        ULONG size = static_cast<ULONG>(2 * sizeof(ULONG) + (link.size() + 1) * sizeof(WCHAR));
        MultipleItem answer;  // KSPIN_PHYSICALCONNECTION: Size, Pin, link
        if (!answer.Allocate(size, otherPin))
            return STATUS_INSUFFICIENT_RESOURCES;
        std::memcpy(answer.Data() + 2 * sizeof(ULONG), link.c_str(), (link.size() + 1) * sizeof(WCHAR));
        return WriteSizedValue(answer.Data(), size, value, valueSize, information, true);
    }
    default:
        return STATUS_NOT_FOUND;
    }
}

NTSTATUS CPortBase::DataIntersection(ULONG pinId, PVOID ranges, ULONG rangesSize, PVOID value, ULONG valueSize,
                                     ULONG_PTR* information)
{
    const PCPIN_DESCRIPTOR* pin = PinDescriptor(pinId);
    if (rangesSize < sizeof(KSMULTIPLE_ITEM) || static_cast<LONG>(rangesSize) < 0)
        return STATUS_INVALID_BUFFER_SIZE;
    KSMULTIPLE_ITEM header;
    std::memcpy(&header, ranges, sizeof(header));
    if (header.Size < sizeof(KSMULTIPLE_ITEM) || header.Size > rangesSize)
        return STATUS_INVALID_BUFFER_SIZE;

    // Aligned copy of the client's ranges.
    auto* copy = static_cast<BYTE*>(ExAllocatePoolWithTag(PagedPool, header.Size, kFilterTag));
    if (copy == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(copy, ranges, header.Size);
    NTSTATUS status = STATUS_NO_MATCH;
    ULONG offset = sizeof(KSMULTIPLE_ITEM);
    for (ULONG c = 0; c < header.Count && status == STATUS_NO_MATCH; ++c) {
        if (header.Size - offset < sizeof(KSDATARANGE)) {
            status = STATUS_INVALID_BUFFER_SIZE;
            break;
        }
        auto* client = reinterpret_cast<PKSDATARANGE>(copy + offset);
        if (client->FormatSize < sizeof(KSDATARANGE) || client->FormatSize > header.Size - offset) {
            status = STATUS_INVALID_BUFFER_SIZE;
            break;
        }
        for (ULONG i = 0; i < pin->KsPinDescriptor.DataRangesCount && status == STATUS_NO_MATCH; ++i) {
            PKSDATARANGE own = pin->KsPinDescriptor.DataRanges ? pin->KsPinDescriptor.DataRanges[i] : nullptr;
            if (own == nullptr || !ks::GuidMatches(own->MajorFormat, client->MajorFormat) ||
                !ks::GuidMatches(own->SubFormat, client->SubFormat) ||
                !ks::GuidMatches(own->Specifier, client->Specifier))
                continue;
            ULONG resultLength = 0;
            {
                MutexScope scope(&m_lock);
                status = m_miniport->DataRangeIntersection(pinId, client, own, valueSize, value, &resultLength);
            }
            if (status == STATUS_NOT_IMPLEMENTED)
                status = DefaultAudioIntersection(client, own, value, valueSize, information);
            else
                *information = resultLength;
        }
        offset += static_cast<ULONG>(ALIGN_UP_BY(client->FormatSize, 8));
        if (offset > header.Size)
            break;
    }
    ExFreePoolWithTag(copy, kFilterTag);
    if (status == STATUS_NO_MATCH)
        *information = 0;
    return status;
}

NTSTATUS CPortBase::TopologySetProperty(ULONG id, ULONG verb, PVOID instance, ULONG instanceSize, PVOID value,
                                        ULONG valueSize, ULONG_PTR* information)
{
    if (id > KSPROPERTY_TOPOLOGY_NAME)
        return STATUS_NOT_FOUND;
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT)
        return DefaultBasicSupport(KSPROPERTY_TYPE_GET, value, valueSize, information);
    if (verb != KSPROPERTY_TYPE_GET)
        return STATUS_INVALID_DEVICE_REQUEST;
    const PCFILTER_DESCRIPTOR& d = *m_descriptor;
    MultipleItem answer;
    switch (id) {
    case KSPROPERTY_TOPOLOGY_CATEGORIES: {
        ULONG count = d.Categories ? d.CategoryCount : 0;
        if (!answer.Allocate(sizeof(KSMULTIPLE_ITEM) + count * sizeof(GUID), count))
            return STATUS_INSUFFICIENT_RESOURCES;
        if (count)
            std::memcpy(answer.Data() + sizeof(KSMULTIPLE_ITEM), d.Categories, count * sizeof(GUID));
        break;
    }
    case KSPROPERTY_TOPOLOGY_NODES: {
        if (!answer.Allocate(sizeof(KSMULTIPLE_ITEM) + d.NodeCount * sizeof(GUID), d.NodeCount))
            return STATUS_INSUFFICIENT_RESOURCES;
        for (ULONG i = 0; i < d.NodeCount; ++i) {
            const auto* n = reinterpret_cast<const PCNODE_DESCRIPTOR*>(reinterpret_cast<const BYTE*>(d.Nodes) +
                                                                       static_cast<SIZE_T>(i) * d.NodeSize);
            const GUID type = n->Type ? *n->Type : GUID_NULL;
            std::memcpy(answer.Data() + sizeof(KSMULTIPLE_ITEM) + i * sizeof(GUID), &type, sizeof(GUID));
        }
        break;
    }
    case KSPROPERTY_TOPOLOGY_CONNECTIONS: {
        ULONG count = d.ConnectionCount;
        if (!answer.Allocate(sizeof(KSMULTIPLE_ITEM) + count * sizeof(KSTOPOLOGY_CONNECTION), count))
            return STATUS_INSUFFICIENT_RESOURCES;
        if (count)
            std::memcpy(answer.Data() + sizeof(KSMULTIPLE_ITEM), d.Connections, count * sizeof(KSTOPOLOGY_CONNECTION));
        break;
    }
    case KSPROPERTY_TOPOLOGY_NAME: {
        if (instance == nullptr || instanceSize < sizeof(ULONG))
            return STATUS_INVALID_BUFFER_SIZE;
        ULONG node = ReadUlong(instance);
        if (node >= d.NodeCount)
            return STATUS_INVALID_PARAMETER;
        const auto* n = reinterpret_cast<const PCNODE_DESCRIPTOR*>(reinterpret_cast<const BYTE*>(d.Nodes) +
                                                                   static_cast<SIZE_T>(node) * d.NodeSize);
        return WriteGuidString(n->Name ? n->Name : n->Type, value, valueSize, information);
    }
    default:
        return STATUS_NOT_FOUND;
    }
    return WriteSizedValue(answer.Data(), answer.Size(), value, valueSize, information, true);
}

// ---------------------------------------------------------------------------
// Events

const PCEVENT_ITEM* CPortBase::FindEventItem(const KSEVENT& event, bool topology, ULONG node, CPinObject* pin)
{
    if (m_descriptor == nullptr)
        return nullptr;
    if (topology) {
        if (node >= m_descriptor->NodeCount)
            return nullptr;
        const auto* n = reinterpret_cast<const PCNODE_DESCRIPTOR*>(reinterpret_cast<const BYTE*>(m_descriptor->Nodes) +
                                                                   static_cast<SIZE_T>(node) * m_descriptor->NodeSize);
        return FindEventItemIn(n->AutomationTable, event.Set, event.Id);
    }
    const PCEVENT_ITEM* item = nullptr;
    if (pin != nullptr) {
        const PCPIN_DESCRIPTOR* descriptor = PinDescriptor(pin->m_pinId);
        if (descriptor)
            item = FindEventItemIn(descriptor->AutomationTable, event.Set, event.Id);
    }
    if (item == nullptr)
        item = FindEventItemIn(m_descriptor->AutomationTable, event.Set, event.Id);
    return item;
}

NTSTATUS CPortBase::HandleEnableEvent(PIRP irp, PIO_STACK_LOCATION stack, CPinObject* pin, PLIST_ENTRY owner)
{
    MutexScope portScope(&m_lock);
    if (!Initialised())
        return CompleteIrp(irp, STATUS_DEVICE_REMOVED, 0);
    const BYTE* input = static_cast<const BYTE*>(stack->Parameters.DeviceIoControl.Type3InputBuffer);
    ULONG inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    if (input == nullptr || inputLength < sizeof(KSEVENT))
        return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    KSEVENT event;
    std::memcpy(&event, input, sizeof(event));
    bool topology = (event.Flags & KSEVENT_TYPE_TOPOLOGY) != 0;
    ULONG verb = event.Flags & ~KSEVENT_TYPE_TOPOLOGY;
    ULONG node = kNoId;
    if (topology) {
        if (inputLength < sizeof(KSE_NODE))
            return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
        node = ReadUlong(input + offsetof(KSE_NODE, NodeId));
    }
    const PCEVENT_ITEM* item = FindEventItem(event, topology, node, pin);
    if (item == nullptr || item->Handler == nullptr)
        return CompleteIrp(irp, STATUS_NOT_FOUND, 0);

    PCEVENT_REQUEST request{};
    request.MajorTarget = m_miniport;
    request.MinorTarget = pin ? pin->StreamUnknown() : nullptr;
    request.Node = node;
    request.EventItem = item;
    request.Irp = irp;

    NTSTATUS status;
    if (verb == KSEVENT_TYPE_BASICSUPPORT) {
        request.Verb = PCEVENT_VERB_SUPPORT;
        MutexScope scope(&m_lock);
        status = item->Handler(&request);
        return CompleteIrp(irp, status, 0);
    }
    if (verb != KSEVENT_TYPE_ENABLE && verb != KSEVENT_TYPE_ONESHOT)
        return CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
    if ((item->Flags & verb) == 0)
        return CompleteIrp(irp, STATUS_INVALID_DEVICE_REQUEST, 0);

    auto* data = static_cast<PKSEVENTDATA>(irp->UserBuffer);
    if (data == nullptr || stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(KSEVENTDATA))
        return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);

    auto* entry = static_cast<PKSEVENT_ENTRY>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(KSEVENT_ENTRY), kEventTag));
    if (entry == nullptr)
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    std::memset(entry, 0, sizeof(*entry));
    InitializeListHead(&entry->ListEntry);
    entry->Object = pin ? static_cast<PVOID>(pin) : static_cast<PVOID>(owner);
    entry->EventData = data;
    entry->NotificationType = data->NotificationType;
    entry->Flags = verb;
    entry->EventSet = event.Set;
    entry->EventId = event.Id;
    entry->PinId = pin ? pin->m_pinId : kNoId;
    entry->NodeId = node;

    // Resolve what to signal before the miniport sees the entry.
    status = STATUS_SUCCESS;
    switch (data->NotificationType) {
    case KSEVENTF_EVENT_OBJECT:
    case KSEVENTF_SEMAPHORE_OBJECT:
        entry->Signal = data->EventObject.Event;
        if (entry->Signal == nullptr)
            status = STATUS_INVALID_PARAMETER;
        break;
    case KSEVENTF_DPC:
        entry->Signal = data->Dpc.Dpc;
        if (entry->Signal == nullptr)
            status = STATUS_INVALID_PARAMETER;
        break;
    case KSEVENTF_EVENT_HANDLE: {
        PVOID object = nullptr;
        status = ObReferenceObjectByHandle(data->EventHandle.Event, 0, *ExEventObjectType, KernelMode, &object, nullptr);
        entry->Signal = object;
        break;
    }
    default:
        status = STATUS_INVALID_PARAMETER;
        break;
    }
    if (NT_SUCCESS(status)) {
        request.EventEntry = entry;
        request.Verb = PCEVENT_VERB_ADD;
        MutexScope scope(&m_lock);
        status = item->Handler(&request);
    }
    if (!NT_SUCCESS(status)) {
        FreeEventEntry(entry);
        return CompleteIrp(irp, status, 0);
    }
    InsertTailList(owner, &entry->OwnerEntry);
    return CompleteIrp(irp, STATUS_SUCCESS, 0);
}

NTSTATUS CPortBase::HandleDisableEvent(PIRP irp, PIO_STACK_LOCATION stack, CPinObject* pin, PLIST_ENTRY owner)
{
    MutexScope portScope(&m_lock);
    auto* data = static_cast<PKSEVENTDATA>(stack->Parameters.DeviceIoControl.Type3InputBuffer);
    if (data == nullptr || stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(KSEVENTDATA))
        return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    for (PLIST_ENTRY link = owner->Flink; link != owner; link = link->Flink) {
        PKSEVENT_ENTRY entry = CONTAINING_RECORD(link, KSEVENT_ENTRY, OwnerEntry);
        if (entry->EventData != data)
            continue;
        RemoveEntryList(&entry->OwnerEntry);
        KSEVENT event{};
        event.Set = entry->EventSet;
        event.Id = entry->EventId;
        const PCEVENT_ITEM* item = FindEventItem(event, entry->NodeId != kNoId, entry->NodeId, pin);
        if (item != nullptr && item->Handler != nullptr) {
            PCEVENT_REQUEST request{};
            request.MajorTarget = m_miniport;
            request.MinorTarget = pin ? pin->StreamUnknown() : nullptr;
            request.Node = entry->NodeId;
            request.EventItem = item;
            request.EventEntry = entry;
            request.Verb = PCEVENT_VERB_REMOVE;
            request.Irp = irp;
            MutexScope scope(&m_lock);
            item->Handler(&request);
        }
        FreeEventEntry(entry);
        return CompleteIrp(irp, STATUS_SUCCESS, 0);
    }
    return CompleteIrp(irp, STATUS_NOT_FOUND, 0);
}

VOID CPortBase::DisableAllEvents(CPinObject* pin, PLIST_ENTRY owner)
{
    MutexScope portScope(&m_lock);
    while (!IsListEmpty(owner)) {
        PKSEVENT_ENTRY entry = CONTAINING_RECORD(RemoveHeadList(owner), KSEVENT_ENTRY, OwnerEntry);
        KSEVENT event{};
        event.Set = entry->EventSet;
        event.Id = entry->EventId;
        const PCEVENT_ITEM* item = FindEventItem(event, entry->NodeId != kNoId, entry->NodeId, pin);
        if (item != nullptr && item->Handler != nullptr) {
            PCEVENT_REQUEST request{};
            request.MajorTarget = m_miniport;
            request.MinorTarget = pin ? pin->StreamUnknown() : nullptr;
            request.Node = entry->NodeId;
            request.EventItem = item;
            request.EventEntry = entry;
            request.Verb = PCEVENT_VERB_REMOVE;
            MutexScope scope(&m_lock);
            item->Handler(&request);
        }
        FreeEventEntry(entry);
    }
}

VOID CPortBase::FreeEventEntry(PKSEVENT_ENTRY entry)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_eventLock, &irql);
    if (entry->Added) {
        RemoveEntryList(&entry->ListEntry);
        entry->Added = FALSE;
    }
    KeReleaseSpinLock(&m_eventLock, irql);
    if (entry->NotificationType == KSEVENTF_EVENT_HANDLE && entry->Signal != nullptr)
        ObDereferenceObject(entry->Signal);
    ExFreePoolWithTag(entry, kEventTag);
}

STDMETHODIMP_(void) CPortBase::AddEventToEventList(PKSEVENT_ENTRY EventEntry)
{
    if (EventEntry == nullptr)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&m_eventLock, &irql);
    if (!EventEntry->Added) {
        InsertTailList(&m_events, &EventEntry->ListEntry);
        EventEntry->Added = TRUE;
    }
    KeReleaseSpinLock(&m_eventLock, irql);
}

STDMETHODIMP_(void) CPortBase::GenerateEventList(GUID* Set, ULONG EventId, BOOL PinEvent, ULONG PinId,
                                                 BOOL NodeEvent, ULONG NodeId)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_eventLock, &irql);
    for (PLIST_ENTRY link = m_events.Flink; link != &m_events;) {
        PKSEVENT_ENTRY entry = CONTAINING_RECORD(link, KSEVENT_ENTRY, ListEntry);
        link = link->Flink;
        if (Set != nullptr && !(entry->EventSet == *Set))
            continue;
        if (EventId != kNoId && entry->EventId != EventId)
            continue;
        if (PinEvent && PinId != kNoId && entry->PinId != PinId)
            continue;
        if (NodeEvent && NodeId != kNoId && entry->NodeId != NodeId)
            continue;
        entry->SignalCount++;
        switch (entry->NotificationType) {
        case KSEVENTF_EVENT_OBJECT:
        case KSEVENTF_EVENT_HANDLE:
            KeSetEvent(static_cast<PRKEVENT>(entry->Signal), 0, FALSE);
            break;
        case KSEVENTF_SEMAPHORE_OBJECT:
            KeReleaseSemaphore(static_cast<PRKSEMAPHORE>(entry->Signal), 0, 1, FALSE);
            break;
        case KSEVENTF_DPC:
            KeInsertQueueDpc(static_cast<PRKDPC>(entry->Signal), entry->EventData, nullptr);
            break;
        default:
            break;
        }
        if (entry->Flags == KSEVENT_TYPE_ONESHOT) {
            RemoveEntryList(&entry->ListEntry);
            entry->Added = FALSE;
            entry->Fired = TRUE;
        }
    }
    KeReleaseSpinLock(&m_eventLock, irql);
}

}  // namespace kx::pc
