// The WaveCyclic port and its pins. A pin moves the client's stream packets
// through the miniport's cyclic buffer:
//
//   render   client packets --copy--> [ buffer: written ahead of the
//            device position ] --device reads--> position advances
//   capture  device writes --position advances--> [ buffer ] --copy-->
//            client packets, behind the device position
//
// Every service notification (the miniport's service group, at
// DISPATCH_LEVEL) reads the position, accounts for the bytes the device
// moved, and copies as much as fits. A render pin that runs dry fills the
// free space with silence; data that arrives later overwrites that silence
// from one notification interval past the device position on. When the
// device goes, queued packets come back failed and the pin can only close.
#include "pc_port.h"

#include "pc_dma.h"
#include "ks/wave_format.h"
#include "nt/sim.h"

#include <cstring>

namespace kx::pc {

namespace {

constexpr ULONG kPinTag = KX_POOL_TAG("PcPn");
constexpr ULONG kNotificationMs = 10;

// Per-IRP bookkeeping kept in the IRP's driver context.
struct StreamIrp {
    static PVOID& Pin(PIRP irp) { return irp->Tail.Overlay.DriverContext[0]; }
    // A number kept in one of the IRP's pointer-sized driver-context slots.
    class ContextWord {
    public:
        explicit ContextWord(PVOID& slot) : m_slot(slot) {}
        operator ULONG_PTR() const { return reinterpret_cast<ULONG_PTR>(m_slot); }
        ContextWord& operator=(ULONG_PTR value)
        {
            m_slot = reinterpret_cast<PVOID>(value);
            return *this;
        }
        ContextWord& operator+=(ULONG_PTR value) { return *this = ULONG_PTR(*this) + value; }

    private:
        PVOID& m_slot;
    };
    static ContextWord Header(PIRP irp) { return ContextWord(irp->Tail.Overlay.DriverContext[1]); }
    static ContextWord Offset(PIRP irp) { return ContextWord(irp->Tail.Overlay.DriverContext[2]); }
    static PLIST_ENTRY Link(PIRP irp) { return &irp->Tail.Overlay.ListEntry; }
    static PIRP FromLink(PLIST_ENTRY link) { return CONTAINING_RECORD(link, IRP, Tail.Overlay.ListEntry); }
};

}  // namespace

class CPortWaveCyclic;

class CWaveCyclicPin final : public CPcObject, public IServiceSink, public CPinObject {
public:
    using CPcObject::operator new;
    using CPcObject::operator delete;

    CWaveCyclicPin(CPortWaveCyclic* port, CPortFilter* filter, ULONG pinId, bool capture);

    KX_PC_UNKNOWN

    // IServiceSink
    STDMETHODIMP_(void) RequestService() override;

    // CKsObject
    NTSTATUS DeviceControl(PIRP irp, PIO_STACK_LOCATION stack) override;
    VOID Cleanup() override;
    VOID Close() override;

    // CPinObject
    PUNKNOWN StreamUnknown() override { return m_stream; }
    VOID DeviceRemoved() override;
    NTSTATUS PortProperty(const KSPROPERTY& property, ULONG verb, PVOID instance, ULONG instanceSize, PVOID value,
                          ULONG valueSize, ULONG_PTR* information) override;

    NTSTATUS Open(PKSDATAFORMAT format);

private:
    ~CWaveCyclicPin() override;
    PVOID FindInterface(REFIID iid) override;

    // Walks the stream through every state to `target`. Forced, a state
    // the stream refuses is taken all the same (a device that is gone).
    NTSTATUS SetState(KSSTATE target, bool force = false);
    NTSTATUS QueueStreamIrp(PIRP irp, PIO_STACK_LOCATION stack);
    static VOID CancelStreamIrp(PDEVICE_OBJECT device, PIRP irp);

    // Under m_lock. Finished IRPs go to `done` for completion after the
    // lock is released.
    VOID Service(PLIST_ENTRY done);
    VOID ServiceRender(PLIST_ENTRY done, ULONG size, BYTE* buffer);
    VOID ServiceCapture(PLIST_ENTRY done, ULONG size, BYTE* buffer);
    VOID UpdatePosition(ULONG size);
    // Takes the head IRP off the queue for completion; false when a cancel
    // routine owns it.
    bool FinishHead(PLIST_ENTRY done);
    // Every queued packet goes to `done`, completed with `status` (a
    // capture packet that holds data keeps it and succeeds).
    VOID FlushQueue(PLIST_ENTRY done, NTSTATUS status = STATUS_CANCELLED);
    static VOID CompleteList(PLIST_ENTRY done);
    // Services now from PASSIVE_LEVEL.
    VOID ServiceNow();

    ULONGLONG PlayedData() const;

    NTSTATUS SimCounters(PCSIM_PIN_COUNTERS* counters) override;
    NTSTATUS SimStarve(ULONGLONG duration) override;

    CPortWaveCyclic* m_port;  // counted
    CPortFilter* m_filter;    // counted
    bool m_capture;
    PMINIPORTWAVECYCLICSTREAM m_stream = nullptr;
    PDMACHANNEL m_dma = nullptr;
    PSERVICEGROUP m_group = nullptr;
    PKSDATAFORMAT m_format = nullptr;
    ULONG m_framing = 0;

    KSPIN_LOCK m_lock;
    KSSTATE m_state = KSSTATE_STOP;
    LIST_ENTRY m_queue;
    ULONG m_lastPosition = 0;
    ULONGLONG m_deviceTotal = 0;  // bytes the device consumed / produced
    ULONGLONG m_written = 0;      // render: bytes written into the buffer (data and silence)
    ULONGLONG m_dataWritten = 0;  // render: client bytes written
    ULONGLONG m_read = 0;         // capture: bytes copied out to the client
    // Render: silence runs not yet fully played, in device offsets.
    struct SilenceRun {
        ULONGLONG start, end;
    };
    static constexpr ULONG kMaxRuns = 8;
    SilenceRun m_runs[kMaxRuns] = {};
    ULONG m_runCount = 0;
    ULONGLONG m_silencePlayed = 0;
    ULONG m_underruns = 0;
    ULONG m_overruns = 0;
    ULONGLONG m_starvedUntil = 0;  // interrupt time before which nothing is serviced
    ULONGLONG m_lastUpdate = 0;    // interrupt time of the last position update in RUN (0: none)
    bool m_removed = false;  // the device is gone: no packets, no runs
};

class CPortWaveCyclic final : public CPortBase, public IPortWaveCyclic {
public:
    KX_PC_UNKNOWN

    STDMETHODIMP Init(PDEVICE_OBJECT DeviceObject, PIRP Irp, PUNKNOWN UnknownMiniport, PUNKNOWN UnknownAdapter,
                      PRESOURCELIST ResourceList) override
    {
        return InitPort(DeviceObject, Irp, UnknownMiniport, UnknownAdapter, ResourceList);
    }
    STDMETHODIMP GetDeviceProperty(ULONG DeviceProperty, ULONG BufferLength, PVOID PropertyBuffer,
                                   PULONG ResultLength) override
    {
        return CPortBase::DeviceProperty(DeviceProperty, BufferLength, PropertyBuffer, ResultLength);
    }
    STDMETHODIMP NewRegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                                ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions,
                                PULONG Disposition) override
    {
        return RegistryKey(OutRegistryKey, OuterUnknown, RegistryKeyType, DesiredAccess, ObjectAttributes,
                           CreateOptions, Disposition);
    }
    STDMETHODIMP_(void) Notify(PSERVICEGROUP ServiceGroup) override
    {
        if (ServiceGroup)
            ServiceGroup->RequestService();
    }
    STDMETHODIMP NewMasterDmaChannel(PDMACHANNEL* DmaChannel, PUNKNOWN OuterUnknown, PRESOURCELIST ResourceList,
                                     ULONG MaximumLength, BOOLEAN Dma32BitAddresses, BOOLEAN Dma64BitAddresses,
                                     ULONG DmaWidth, ULONG DmaSpeed) override
    {
        return NewSystemDmaChannel(DmaChannel, MaximumLength);
    }

    PMINIPORTWAVECYCLIC WaveMiniport() { return m_wave; }

protected:
    PVOID FindInterface(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IPort || iid == IID_IPortWaveCyclic)
            return static_cast<IPortWaveCyclic*>(this);
        return CPortBase::FindInterface(iid);
    }

    NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) override
    {
        PVOID wave = nullptr;
        NTSTATUS status = miniport->QueryInterface(IID_IMiniportWaveCyclic, &wave);
        if (!NT_SUCCESS(status) || wave == nullptr)
            return NT_SUCCESS(status) ? STATUS_INVALID_PARAMETER : status;
        auto* w = static_cast<PMINIPORTWAVECYCLIC>(wave);
        status = w->Init(adapter, resources, this);
        if (!NT_SUCCESS(status)) {
            w->Release();
            return status;
        }
        m_wave = w;
        m_miniport = w;
        return STATUS_SUCCESS;
    }

    NTSTATUS NewPin(CPortFilter* filter, PFILE_OBJECT file, const KSPIN_CONNECT& connect,
                    PKSDATAFORMAT format) override
    {
        const PCPIN_DESCRIPTOR* descriptor = PinDescriptor(connect.PinId);
        bool capture = descriptor->KsPinDescriptor.DataFlow == KSPIN_DATAFLOW_OUT;
        auto* pin = new (std::nothrow) CWaveCyclicPin(this, filter, connect.PinId, capture);
        if (pin == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        NTSTATUS status = pin->Open(format);
        if (!NT_SUCCESS(status)) {
            pin->Release();
            return status;
        }
        file->FsContext = static_cast<CKsObject*>(pin);
        // The caller holds the port's lock.
        InsertTailList(&m_pins, &pin->m_portLink.entry);
        return STATUS_SUCCESS;
    }

private:
    ~CPortWaveCyclic() override = default;
    PMINIPORTWAVECYCLIC m_wave = nullptr;  // the same object as m_miniport
};

// ---------------------------------------------------------------------------

CWaveCyclicPin::CWaveCyclicPin(CPortWaveCyclic* port, CPortFilter* filter, ULONG pinId, bool capture)
    : m_port(port), m_filter(filter), m_capture(capture)
{
    m_pinId = pinId;
    InitializeListHead(&m_enabledEvents);
    InitializeListHead(&m_queue);
    KeInitializeSpinLock(&m_lock);
    m_port->AddRefObject();
    m_filter->AddRef();
    InterlockedIncrement(&m_port->m_openPins);
}

CWaveCyclicPin::~CWaveCyclicPin()
{
    if (m_group) {
        m_group->RemoveMember(this);
        m_group->Release();
    }
    if (m_dma)
        m_dma->Release();
    if (m_stream)
        m_stream->Release();
    if (m_format)
        ExFreePoolWithTag(m_format, kPinTag);
    InterlockedDecrement(&m_port->m_openPins);
    m_filter->Release();
    m_port->ReleaseObject();
}

PVOID CWaveCyclicPin::FindInterface(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IServiceSink)
        return static_cast<IServiceSink*>(this);
    return nullptr;
}

NTSTATUS CWaveCyclicPin::Open(PKSDATAFORMAT format)
{
    m_format = static_cast<PKSDATAFORMAT>(ExAllocatePoolWithTag(NonPagedPoolNx, format->FormatSize, kPinTag));
    if (m_format == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(m_format, format, format->FormatSize);
    PMINIPORTWAVECYCLIC miniport = m_port->WaveMiniport();
    PSERVICEGROUP group = nullptr;
    NTSTATUS status = miniport->NewStream(&m_stream, nullptr, NonPagedPool, m_pinId, m_capture ? TRUE : FALSE,
                                          m_format, &m_dma, &group);
    if (!NT_SUCCESS(status)) {
        m_stream = nullptr;
        m_dma = nullptr;
        return status;
    }
    if (m_stream == nullptr || m_dma == nullptr) {
        if (group)
            group->Release();
        return STATUS_UNSUCCESSFUL;
    }
    if (group) {
        status = group->AddMember(this);
        if (!NT_SUCCESS(status)) {
            group->Release();
            return status;
        }
        m_group = group;
    }
    m_stream->SetNotificationFreq(kNotificationMs, &m_framing);
    return STATUS_SUCCESS;
}

VOID CWaveCyclicPin::Close()
{
    SetState(KSSTATE_STOP);
    LIST_ENTRY done;
    InitializeListHead(&done);
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    FlushQueue(&done);
    KeReleaseSpinLock(&m_lock, irql);
    CompleteList(&done);
    m_port->DisableAllEvents(this, &m_enabledEvents);
    {
        MutexScope scope(m_port->Lock());
        RemoveEntryList(&m_portLink.entry);
        if (m_pinId < 64) {
            m_filter->m_pinInstances[m_pinId]--;
            m_port->m_globalInstances[m_pinId]--;
        }
    }
    // The service group's reference goes in the destructor's RemoveMember.
    if (m_group) {
        m_group->RemoveMember(this);
        m_group->Release();
        m_group = nullptr;
    }
    Release();
}

VOID CWaveCyclicPin::DeviceRemoved()
{
    LIST_ENTRY done;
    InitializeListHead(&done);
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    m_removed = true;
    FlushQueue(&done, STATUS_DEVICE_REMOVED);
    KeReleaseSpinLock(&m_lock, irql);
    CompleteList(&done);
    SetState(KSSTATE_STOP, true);
}

VOID CWaveCyclicPin::Cleanup()
{
    LIST_ENTRY done;
    InitializeListHead(&done);
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    FlushQueue(&done);
    KeReleaseSpinLock(&m_lock, irql);
    CompleteList(&done);
}

NTSTATUS CWaveCyclicPin::DeviceControl(PIRP irp, PIO_STACK_LOCATION stack)
{
    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_KS_PROPERTY:
        return m_port->HandleProperty(irp, stack, this);
    case IOCTL_KS_ENABLE_EVENT:
        return m_port->HandleEnableEvent(irp, stack, this, &m_enabledEvents);
    case IOCTL_KS_DISABLE_EVENT:
        return m_port->HandleDisableEvent(irp, stack, this, &m_enabledEvents);
    case IOCTL_KS_WRITE_STREAM:
    case IOCTL_KS_READ_STREAM:
        if ((stack->Parameters.DeviceIoControl.IoControlCode == IOCTL_KS_READ_STREAM) != m_capture)
            return CompleteIrp(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
        return QueueStreamIrp(irp, stack);
    case IOCTL_KS_RESET_STATE:
        Cleanup();
        return CompleteIrp(irp, STATUS_SUCCESS, 0);
    default:
        return CompleteIrp(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

// ---------------------------------------------------------------------------
// Properties the port answers for the pin

NTSTATUS CWaveCyclicPin::PortProperty(const KSPROPERTY& property, ULONG verb, PVOID instance, ULONG instanceSize,
                                      PVOID value, ULONG valueSize, ULONG_PTR* information)
{
    if (property.Set == KSPROPSETID_DrmAudioStream && property.Id == KSPROPERTY_DRMAUDIOSTREAM_CONTENTID) {
        // Content ids go to the stream's IDrmAudioStream; a stream without
        // one leaves the request to the automation tables.
        PVOID face = nullptr;
        if (!NT_SUCCESS(m_stream->QueryInterface(IID_IDrmAudioStream, &face)) || face == nullptr)
            return STATUS_NOT_FOUND;
        auto* drm = static_cast<PDRMAUDIOSTREAM>(face);
        NTSTATUS status;
        if (verb != KSPROPERTY_TYPE_SET) {
            status = STATUS_INVALID_DEVICE_REQUEST;
        } else if (instance == nullptr || instanceSize < sizeof(KSDRMAUDIOSTREAM_CONTENTID) || value == nullptr ||
                   valueSize < sizeof(DRMRIGHTS)) {
            status = STATUS_INVALID_BUFFER_SIZE;
        } else {
            KSDRMAUDIOSTREAM_CONTENTID content;
            DRMRIGHTS rights;
            std::memcpy(&content, instance, sizeof(content));
            std::memcpy(&rights, value, sizeof(rights));
            status = drm->SetContentId(content.ContentId, &rights);
        }
        drm->Release();
        return status;
    }
    bool state = property.Set == KSPROPSETID_Connection && property.Id == KSPROPERTY_CONNECTION_STATE;
    bool format = property.Set == KSPROPSETID_Connection && property.Id == KSPROPERTY_CONNECTION_DATAFORMAT;
    bool position = property.Set == KSPROPSETID_Audio && property.Id == KSPROPERTY_AUDIO_POSITION;
    if (!state && !format && !position)
        return STATUS_NOT_FOUND;
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT)
        return DefaultBasicSupport(position ? KSPROPERTY_TYPE_GET : KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET, value,
                                   valueSize, information);
    if (verb != KSPROPERTY_TYPE_GET && verb != KSPROPERTY_TYPE_SET)
        return STATUS_INVALID_DEVICE_REQUEST;

    if (state) {
        if (valueSize < sizeof(KSSTATE) || value == nullptr)
            return STATUS_BUFFER_TOO_SMALL;
        if (verb == KSPROPERTY_TYPE_GET) {
            KSSTATE current = m_state;
            std::memcpy(value, &current, sizeof(current));
            *information = sizeof(current);
            return STATUS_SUCCESS;
        }
        INT requested;
        std::memcpy(&requested, value, sizeof(requested));
        if (requested < KSSTATE_STOP || requested > KSSTATE_RUN)
            return STATUS_INVALID_PARAMETER;
        if (m_removed && requested != KSSTATE_STOP)
            return STATUS_DEVICE_REMOVED;
        return SetState(static_cast<KSSTATE>(requested));
    }
    if (format) {
        if (verb == KSPROPERTY_TYPE_GET)
            return WriteSizedValue(m_format, m_format->FormatSize, value, valueSize, information, false);
        if (value == nullptr || valueSize < sizeof(KSDATAFORMAT))
            return STATUS_BUFFER_TOO_SMALL;
        KSDATAFORMAT header;
        std::memcpy(&header, value, sizeof(header));
        if (header.FormatSize < sizeof(KSDATAFORMAT) || header.FormatSize > valueSize)
            return STATUS_INVALID_PARAMETER;
        auto* copy = static_cast<PKSDATAFORMAT>(ExAllocatePoolWithTag(NonPagedPoolNx, header.FormatSize, kPinTag));
        if (copy == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        std::memcpy(copy, value, header.FormatSize);
        NTSTATUS status = m_stream->SetFormat(copy);
        if (!NT_SUCCESS(status)) {
            ExFreePoolWithTag(copy, kPinTag);
            return status;
        }
        KIRQL irql;
        KeAcquireSpinLock(&m_lock, &irql);
        PKSDATAFORMAT old = m_format;
        m_format = copy;
        KeReleaseSpinLock(&m_lock, irql);
        ExFreePoolWithTag(old, kPinTag);
        return STATUS_SUCCESS;
    }
    if (verb != KSPROPERTY_TYPE_GET)
        return STATUS_INVALID_DEVICE_REQUEST;
    KSAUDIO_POSITION answer{};
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    if (m_state >= KSSTATE_PAUSE) {
        BYTE* buffer = static_cast<BYTE*>(m_dma->SystemAddress());
        ULONG size = m_dma->BufferSize();
        if (buffer != nullptr && size != 0)
            UpdatePosition(size);
    }
    if (m_capture) {
        answer.PlayOffset = m_read;
        answer.WriteOffset = m_deviceTotal;
    } else {
        answer.PlayOffset = PlayedData();
        answer.WriteOffset = m_dataWritten;
    }
    KeReleaseSpinLock(&m_lock, irql);
    if (valueSize < sizeof(answer) || value == nullptr) {
        *information = sizeof(answer);
        return valueSize == 0 ? STATUS_BUFFER_OVERFLOW : STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(value, &answer, sizeof(answer));
    *information = sizeof(answer);
    return STATUS_SUCCESS;
}

// KS moves a pin through every state in between: STOP, ACQUIRE, PAUSE, RUN.
NTSTATUS CWaveCyclicPin::SetState(KSSTATE target, bool force)
{
    while (m_state != target) {
        KSSTATE next = static_cast<KSSTATE>(m_state < target ? m_state + 1 : m_state - 1);
        NTSTATUS status = m_stream->SetState(next);
        if (!NT_SUCCESS(status) && !force)
            return status;
        LIST_ENTRY done;
        InitializeListHead(&done);
        KIRQL irql;
        KeAcquireSpinLock(&m_lock, &irql);
        KSSTATE previous = m_state;
        m_state = next;
        if (next == KSSTATE_PAUSE && previous == KSSTATE_ACQUIRE) {
            ULONG position = 0;
            m_stream->GetPosition(&position);
            m_lastPosition = position;
            m_deviceTotal = m_written = m_dataWritten = m_read = m_silencePlayed = 0;
            m_runCount = 0;
        }
        if (next == KSSTATE_STOP)
            FlushQueue(&done);
        if (next >= KSSTATE_PAUSE)
            Service(&done);
        KeReleaseSpinLock(&m_lock, irql);
        CompleteList(&done);
    }
    return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Stream packets

NTSTATUS CWaveCyclicPin::QueueStreamIrp(PIRP irp, PIO_STACK_LOCATION stack)
{
    ULONG length = stack->Parameters.DeviceIoControl.OutputBufferLength;
    auto* headers = static_cast<BYTE*>(irp->UserBuffer);
    if (headers == nullptr || length < sizeof(KSSTREAM_HEADER))
        return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    KSSTREAM_HEADER first;
    std::memcpy(&first, headers, sizeof(first));
    if (first.Size < sizeof(KSSTREAM_HEADER) || length % first.Size != 0)
        return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    for (ULONG offset = 0; offset < length; offset += first.Size) {
        KSSTREAM_HEADER h;
        std::memcpy(&h, headers + offset, sizeof(h));
        if (h.Size != first.Size)
            return CompleteIrp(irp, STATUS_INVALID_BUFFER_SIZE, 0);
        ULONG bytes = m_capture ? h.FrameExtent : h.DataUsed;
        if (bytes != 0 && h.Data == nullptr)
            return CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
        if (!m_capture && h.DataUsed > h.FrameExtent && h.FrameExtent != 0)
            return CompleteIrp(irp, STATUS_INVALID_PARAMETER, 0);
        if (m_capture) {
            h.DataUsed = 0;
            std::memcpy(headers + offset, &h, sizeof(h));
        }
    }

    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    if (m_removed || m_state == KSSTATE_STOP) {
        const NTSTATUS refused = m_removed ? STATUS_DEVICE_REMOVED : STATUS_INVALID_DEVICE_STATE;
        KeReleaseSpinLock(&m_lock, irql);
        return CompleteIrp(irp, refused, 0);
    }
    StreamIrp::Pin(irp) = this;
    StreamIrp::Header(irp) = 0;
    StreamIrp::Offset(irp) = 0;
    irp->IoStatus.Information = length;
    IoMarkIrpPending(irp);
    InsertTailList(&m_queue, StreamIrp::Link(irp));
    IoSetCancelRoutine(irp, CancelStreamIrp);
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
        RemoveEntryList(StreamIrp::Link(irp));
        KeReleaseSpinLock(&m_lock, irql);
        CompleteIrp(irp, STATUS_CANCELLED, 0);
        return STATUS_PENDING;
    }
    KeReleaseSpinLock(&m_lock, irql);
    ServiceNow();
    return STATUS_PENDING;
}

VOID CWaveCyclicPin::CancelStreamIrp(PDEVICE_OBJECT device, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    auto* pin = static_cast<CWaveCyclicPin*>(StreamIrp::Pin(irp));
    KIRQL irql;
    KeAcquireSpinLock(&pin->m_lock, &irql);
    RemoveEntryList(StreamIrp::Link(irp));
    KeReleaseSpinLock(&pin->m_lock, irql);
    CompleteIrp(irp, STATUS_CANCELLED, 0);
}

bool CWaveCyclicPin::FinishHead(PLIST_ENTRY done)
{
    PIRP irp = StreamIrp::FromLink(m_queue.Flink);
    if (IoSetCancelRoutine(irp, nullptr) == nullptr)
        return false;  // being cancelled: its cancel routine takes it off
    RemoveEntryList(StreamIrp::Link(irp));
    irp->IoStatus.Status = STATUS_SUCCESS;
    InsertTailList(done, StreamIrp::Link(irp));
    return true;
}

VOID CWaveCyclicPin::FlushQueue(PLIST_ENTRY done, NTSTATUS status)
{
    PLIST_ENTRY link = m_queue.Flink;
    while (link != &m_queue) {
        PIRP irp = StreamIrp::FromLink(link);
        link = link->Flink;
        if (IoSetCancelRoutine(irp, nullptr) == nullptr)
            continue;
        RemoveEntryList(StreamIrp::Link(irp));
        // A capture packet keeps what it already holds.
        bool partial = m_capture && (StreamIrp::Header(irp) != 0 || StreamIrp::Offset(irp) != 0);
        irp->IoStatus.Status = partial ? STATUS_SUCCESS : status;
        if (!partial)
            irp->IoStatus.Information = 0;
        InsertTailList(done, StreamIrp::Link(irp));
    }
}

VOID CWaveCyclicPin::CompleteList(PLIST_ENTRY done)
{
    while (!IsListEmpty(done)) {
        PIRP irp = StreamIrp::FromLink(RemoveHeadList(done));
        IoCompleteRequest(irp, IO_SOUND_INCREMENT);
    }
}

VOID CWaveCyclicPin::ServiceNow()
{
    LIST_ENTRY done;
    InitializeListHead(&done);
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    Service(&done);
    KeReleaseSpinLock(&m_lock, irql);
    CompleteList(&done);
}

STDMETHODIMP_(void) CWaveCyclicPin::RequestService()
{
    LIST_ENTRY done;
    InitializeListHead(&done);
    KeAcquireSpinLockAtDpcLevel(&m_lock);
    Service(&done);
    KeReleaseSpinLockFromDpcLevel(&m_lock);
    CompleteList(&done);
}

VOID CWaveCyclicPin::Service(PLIST_ENTRY done)
{
    if (m_state < KSSTATE_PAUSE || NtSimNow() < m_starvedUntil)
        return;
    BYTE* buffer = static_cast<BYTE*>(m_dma->SystemAddress());
    ULONG size = m_dma->BufferSize();
    if (buffer == nullptr || size == 0)
        return;
    UpdatePosition(size);
    if (m_capture)
        ServiceCapture(done, size, buffer);
    else
        ServiceRender(done, size, buffer);
}

VOID CWaveCyclicPin::UpdatePosition(ULONG size)
{
    ULONG position = 0;
    m_stream->GetPosition(&position);
    position %= size;
    ULONG last = m_lastPosition % size;
    ULONGLONG advance = position >= last ? position - last : size - last + position;
    m_lastPosition = position;
    // A position that wrapped while the pin went unserviced (starved)
    // hides whole laps of the buffer; the time since the last update tells
    // how many the device played.
    const ULONGLONG now = NtSimNow();
    const WAVEFORMATEX* wave = ks::FindWaveFormat(m_format, m_format->FormatSize);
    if (m_state == KSSTATE_RUN && m_lastUpdate != 0 && wave && wave->nAvgBytesPerSec) {
        const ULONGLONG expected = (now - m_lastUpdate) * wave->nAvgBytesPerSec / 10000000ull;
        if (expected > advance + size / 2)
            advance += (expected - advance + size / 2) / size * size;
    }
    m_lastUpdate = m_state == KSSTATE_RUN ? now : 0;
    m_deviceTotal += advance;
    // Silence runs the device has passed.
    ULONG kept = 0;
    for (ULONG i = 0; i < m_runCount; ++i) {
        SilenceRun run = m_runs[i];
        if (run.end <= m_deviceTotal) {
            m_silencePlayed += run.end - run.start;
            continue;
        }
        m_runs[kept++] = run;
    }
    m_runCount = kept;
}

ULONGLONG CWaveCyclicPin::PlayedData() const
{
    // Client bytes behind the device position: the device total less the
    // silence it played (partly played runs count up to the position).
    ULONGLONG silence = m_silencePlayed;
    for (ULONG i = 0; i < m_runCount; ++i)
        if (m_runs[i].start < m_deviceTotal)
            silence += m_deviceTotal - m_runs[i].start;
    ULONGLONG played = m_deviceTotal > silence ? m_deviceTotal - silence : 0;
    return played < m_dataWritten ? played : m_dataWritten;
}

VOID CWaveCyclicPin::ServiceRender(PLIST_ENTRY done, ULONG size, BYTE* buffer)
{
    if (m_written < m_deviceTotal) {
        // The device ran past everything written: start again at its position.
        m_underruns++;
        ULONGLONG gap = m_deviceTotal - m_written;
        m_silencePlayed += gap;
        m_written = m_deviceTotal;
    }
    // New data replaces silence that is still safely ahead of the device;
    // silence the device has reached or nearly reached stays, and plays
    // between the client's data: the client was late.
    if (!IsListEmpty(&m_queue) && m_runCount > 0 && m_runs[m_runCount - 1].end == m_written) {
        SilenceRun& run = m_runs[m_runCount - 1];
        ULONGLONG guard = m_framing < size / 2 ? m_framing : size / 2;
        ULONGLONG rewind = run.start > m_deviceTotal + guard ? run.start : m_deviceTotal + guard;
        if (rewind < m_written) {
            m_written = rewind;
            run.end = rewind;
        }
        if (run.end <= run.start)
            m_runCount--;
        else
            m_underruns++;
    }
    ULONGLONG room = size - (m_written - m_deviceTotal);
    while (room > 0 && !IsListEmpty(&m_queue)) {
        PIRP irp = StreamIrp::FromLink(m_queue.Flink);
        auto* headers = static_cast<BYTE*>(irp->UserBuffer);
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        ULONG length = stack->Parameters.DeviceIoControl.OutputBufferLength;
        KSSTREAM_HEADER h;
        std::memcpy(&h, headers + StreamIrp::Header(irp), sizeof(h));
        ULONG remaining = h.DataUsed - static_cast<ULONG>(StreamIrp::Offset(irp));
        ULONG offset = static_cast<ULONG>(m_written % size);
        ULONG chunk = remaining;
        if (chunk > room)
            chunk = static_cast<ULONG>(room);
        if (chunk > size - offset)
            chunk = size - offset;
        if (chunk > 0) {
            m_dma->CopyTo(buffer + offset, static_cast<BYTE*>(h.Data) + StreamIrp::Offset(irp), chunk);
            StreamIrp::Offset(irp) += chunk;
            m_written += chunk;
            m_dataWritten += chunk;
            room -= chunk;
        }
        if (StreamIrp::Offset(irp) >= h.DataUsed) {
            StreamIrp::Header(irp) += h.Size;
            StreamIrp::Offset(irp) = 0;
            if (StreamIrp::Header(irp) >= length && !FinishHead(done))
                break;
        }
    }
    if (room > 0 && IsListEmpty(&m_queue) && m_state == KSSTATE_RUN) {
        // Dry: silence instead of stale data.
        ULONGLONG start = m_written;
        ULONGLONG left = room;
        while (left > 0) {
            ULONG offset = static_cast<ULONG>(m_written % size);
            ULONG chunk = left > size - offset ? size - offset : static_cast<ULONG>(left);
            m_stream->Silence(buffer + offset, chunk);
            m_written += chunk;
            left -= chunk;
        }
        if (m_runCount > 0 && m_runs[m_runCount - 1].end == start)
            m_runs[m_runCount - 1].end = m_written;
        else if (m_runCount < kMaxRuns)
            m_runs[m_runCount++] = {start, m_written};
        else
            m_runs[m_runCount - 1].end = m_written;  // merge into the newest run
    }
}

VOID CWaveCyclicPin::ServiceCapture(PLIST_ENTRY done, ULONG size, BYTE* buffer)
{
    if (m_state != KSSTATE_RUN && m_deviceTotal == m_read)
        return;
    ULONGLONG available = m_deviceTotal - m_read;
    if (available > size) {
        // The client fell a whole buffer behind: the oldest data is gone.
        m_overruns++;
        m_read = m_deviceTotal - size;
        available = size;
    }
    while (available > 0 && !IsListEmpty(&m_queue)) {
        PIRP irp = StreamIrp::FromLink(m_queue.Flink);
        auto* headers = static_cast<BYTE*>(irp->UserBuffer);
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        ULONG length = stack->Parameters.DeviceIoControl.OutputBufferLength;
        BYTE* headerBytes = headers + StreamIrp::Header(irp);
        KSSTREAM_HEADER h;
        std::memcpy(&h, headerBytes, sizeof(h));
        ULONG remaining = h.FrameExtent - h.DataUsed;
        ULONG offset = static_cast<ULONG>(m_read % size);
        ULONG chunk = remaining;
        if (chunk > available)
            chunk = static_cast<ULONG>(available);
        if (chunk > size - offset)
            chunk = size - offset;
        if (chunk > 0) {
            m_dma->CopyFrom(static_cast<BYTE*>(h.Data) + h.DataUsed, buffer + offset, chunk);
            h.DataUsed += chunk;
            std::memcpy(headerBytes + offsetof(KSSTREAM_HEADER, DataUsed), &h.DataUsed, sizeof(h.DataUsed));
            StreamIrp::Offset(irp) += chunk;
            m_read += chunk;
            available -= chunk;
        }
        if (h.DataUsed >= h.FrameExtent) {
            StreamIrp::Header(irp) += h.Size;
            if (StreamIrp::Header(irp) >= length && !FinishHead(done))
                break;
        }
    }
}

NTSTATUS CWaveCyclicPin::SimCounters(PCSIM_PIN_COUNTERS* counters)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    counters->Underruns = m_underruns;
    counters->Overruns = m_overruns;
    KeReleaseSpinLock(&m_lock, irql);
    return STATUS_SUCCESS;
}

NTSTATUS CWaveCyclicPin::SimStarve(ULONGLONG duration)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_lock, &irql);
    m_starvedUntil = NtSimNow() + duration;
    KeReleaseSpinLock(&m_lock, irql);
    return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------

NTSTATUS NewWaveCyclicPort(PPORT* port)
{
    auto* p = new (std::nothrow) CPortWaveCyclic();
    if (p == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *port = static_cast<IPortWaveCyclic*>(p);
    return STATUS_SUCCESS;
}

}  // namespace kx::pc

NTSTATUS PcSimGetPinCounters(PFILE_OBJECT PinFile, PCSIM_PIN_COUNTERS* Counters)
{
    kx::pc::CKsObject* object = kx::pc::CKsObject::FromFile(PinFile);
    if (object == nullptr || Counters == nullptr)
        return STATUS_INVALID_PARAMETER;
    return object->SimCounters(Counters);
}

NTSTATUS PcSimStarvePin(PFILE_OBJECT PinFile, ULONGLONG Duration)
{
    kx::pc::CKsObject* object = kx::pc::CKsObject::FromFile(PinFile);
    return object == nullptr ? STATUS_INVALID_PARAMETER : object->SimStarve(Duration);
}
