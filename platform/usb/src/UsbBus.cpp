#include "usb/UsbBus.h"

#include "nt/ex.h"
#include "nt/ntddk.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace kxusb {

namespace {

constexpr ULONGLONG kFrame100ns = 10000;
constexpr LONG kStartFrameWindow = 1024;
constexpr ULONG kMaxFullSpeedPackets = 255;
constexpr ULONG kMaxHighSpeedPackets = 1024;

struct Pipe {
    UCHAR address = 0;
    UCHAR type = 0;
    UCHAR interval = 1;
    UCHAR interfaceNumber = 0;
    ULONG maxPacket = 0;
    bool halted = false;
    ULONGLONG nextSlot = 0;
};

struct Transfer {
    PIRP irp = nullptr;
    PURB urb = nullptr;
    Pipe* pipe = nullptr;
    bool isochronous = false;
    bool cancelling = false;
    USBD_STATUS forced = USBD_STATUS_SUCCESS;
    std::vector<ULONGLONG> slots;  // per packet
    std::vector<bool> late;
    ULONG next = 0;
};

struct Completion {
    PIRP irp;
    NTSTATUS status;
};

NTSTATUS StatusOf(USBD_STATUS s)
{
    if (USBD_SUCCESS(s))
        return STATUS_SUCCESS;
    if (s == USBD_STATUS_DEVICE_GONE)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (s == USBD_STATUS_CANCELED)
        return STATUS_CANCELLED;
    if (s == USBD_STATUS_NOT_SUPPORTED)
        return STATUS_NOT_SUPPORTED;
    if (s == USBD_STATUS_INSUFFICIENT_RESOURCES)
        return STATUS_INSUFFICIENT_RESOURCES;
    if ((ULONG(s) & 0xF0000000u) == 0x80000000u || s == USBD_STATUS_BAD_START_FRAME ||
        s == USBD_STATUS_BUFFER_TOO_SMALL || s == USBD_STATUS_INTERFACE_NOT_FOUND ||
        s == USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR)
        return STATUS_INVALID_PARAMETER;
    return STATUS_UNSUCCESSFUL;
}

struct PdoExtension {
    UsbPortState* port;
    ULONG generation;
};

// A configuration descriptor walked with every length checked.
struct ConfigView {
    const UCHAR* begin;
    ULONG total;

    ConfigView(const std::vector<UCHAR>& config)
        : begin(config.data()),
          total(config.size() >= 4 ? std::min<ULONG>(ULONG(config[2] | config[3] << 8), ULONG(config.size())) : 0)
    {
    }

    template <typename F>
    void ForEach(F&& f) const
    {
        for (ULONG at = 0; at + 2 <= total;) {
            ULONG length = begin[at];
            if (length < 2 || length > total - at)
                return;
            if (!f(begin + at, length))
                return;
            at += length;
        }
    }

    // The interface descriptor of (number, alternate) and its endpoints.
    bool FindInterface(UCHAR number, UCHAR alternate, const UCHAR** itf, std::vector<const UCHAR*>* endpoints) const
    {
        *itf = nullptr;
        endpoints->clear();
        bool inside = false;
        ForEach([&](const UCHAR* d, ULONG length) {
            if (d[1] == USB_INTERFACE_DESCRIPTOR_TYPE && length >= 9) {
                if (inside)
                    return false;
                if (d[2] == number && d[3] == alternate) {
                    inside = true;
                    *itf = d;
                }
            } else if (inside && d[1] == USB_ENDPOINT_DESCRIPTOR_TYPE && length >= 7) {
                endpoints->push_back(d);
            }
            return true;
        });
        return *itf != nullptr && endpoints->size() >= (*itf)[4];
    }
};

}  // namespace

class UsbPortState final : public IUsbHostPort {
public:
    UsbPortState(VirtualUsbBus* bus, IVirtualDevice* device, ULONG index)
        : m_bus(bus), m_device(device), m_index(index), m_facade(this)
    {
        KeInitializeEvent(&m_enumerated, NotificationEvent, FALSE);
        ExInitializeWorkItem(&m_idleWork, IdleWorkRoutine, this);
        ExInitializeWorkItem(&m_cycleWork, CycleWorkRoutine, this);
    }

    NTSTATUS CreatePdo();
    void ReadDescriptors();
    NTSTATUS DispatchInternal(PDEVICE_OBJECT pdo, PIRP irp);
    NTSTATUS DispatchPnp(PDEVICE_OBJECT pdo, PIRP irp, bool stale);
    NTSTATUS DispatchPower(PDEVICE_OBJECT pdo, PIRP irp);
    void ProcessFrame(ULONGLONG frame, std::vector<Completion>& done);
    bool NeedsFrames() const;
    void InterruptDataReady() override;
    void CancelTransfer(PIRP irp);
    void CancelIdle(PIRP irp);
    NTSTATUS Unplug();
    void Reenumerate();
    void Removed(PDEVICE_OBJECT pdo);
    void DeleteRemainingPdos();

    VirtualUsbBus* m_bus;
    IVirtualDevice* m_device;
    ULONG m_index;
    UsbPort m_facade;
    PDEVICE_OBJECT m_pdo = nullptr;
    std::vector<PDEVICE_OBJECT> m_livePdos;
    ULONG m_generation = 0;
    std::vector<UCHAR> m_deviceDescriptor;
    std::vector<UCHAR> m_configuration;
    UCHAR m_configurationValue = 0;
    std::vector<std::unique_ptr<Pipe>> m_pipes;
    std::vector<std::unique_ptr<Pipe>> m_retired;  // keeps old handles from aliasing new pipes
    std::vector<std::pair<UCHAR, UCHAR>> m_alternates;
    std::deque<std::unique_ptr<Transfer>> m_transfers;
    PortCounters m_counters;
    bool m_gone = false;
    bool m_suspended = false;
    ULONG m_failCountdown = 0;       // transfers (to m_failEndpoint) until the failing one
    UCHAR m_failEndpoint = 0;        // 0: any
    USBD_STATUS m_failStatus = USBD_STATUS_SUCCESS;
    UCHAR m_loseEndpoint = 0;
    ULONG m_packetsToLose = 0;
    std::vector<UCHAR> m_stalled;
    PIRP m_idleIrp = nullptr;
    USB_IDLE_CALLBACK_INFO m_idleInfo = {};
    bool m_idleQueued = false;
    WORK_QUEUE_ITEM m_idleWork;
    bool m_cycleQueued = false;
    WORK_QUEUE_ITEM m_cycleWork;
    PDRIVER_OBJECT m_functionDriver = nullptr;
    kx::nt::PnpDeviceDescription m_description;
    kx::nt::PnpDevice* m_pnp = nullptr;
    ULONG m_enumerations = 0;
    KEVENT m_enumerated;

private:
    UsbSpeed Speed() const { return m_device->Speed(); }
    ULONG SlotsPerFrame() const { return Speed() == UsbSpeed::High ? 8 : 1; }
    Pipe* FindPipe(USBD_PIPE_HANDLE handle);
    USBD_STATUS SubmitUrb(PIRP irp, PURB urb, bool* pending);
    USBD_STATUS Control(const UsbSetupPacket& setup, PVOID buffer, ULONG* length);
    USBD_STATUS SelectConfiguration(PURB urb);
    USBD_STATUS SelectInterface(PURB urb);
    USBD_STATUS FillInterface(PUSBD_INTERFACE_INFORMATION info, ULONG room);
    USBD_STATUS QueueIsochronous(PIRP irp, PURB urb);
    USBD_STATUS QueueInterrupt(PIRP irp, PURB urb);
    bool Queue(std::unique_ptr<Transfer> t);
    void CollectFinished(std::vector<Completion>& done);
    void FinishIsochronous(Transfer& t, std::vector<Completion>& done);
    void Finish(Transfer& t, USBD_STATUS status, std::vector<Completion>& done);
    void FailTransfers(Pipe* pipe, USBD_STATUS status, std::vector<Completion>& done);
    void RetireInterfacePipes(UCHAR interfaceNumber, std::vector<Completion>& done);
    bool Halted(const Pipe& p) const;
    static WORKER_THREAD_ROUTINE IdleWorkRoutine;
    static WORKER_THREAD_ROUTINE CycleWorkRoutine;
};

namespace {

UsbPortState* PortOf(PDEVICE_OBJECT pdo, bool* stale)
{
    auto* ext = static_cast<PdoExtension*>(pdo->DeviceExtension);
    *stale = ext->port == nullptr || ext->generation != ext->port->m_generation;
    return ext->port;
}

void CompleteAll(std::vector<Completion>& done)
{
    if (done.empty())
        return;
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    for (const Completion& c : done) {
        c.irp->IoStatus.Status = c.status;
        IoCompleteRequest(c.irp, IO_NO_INCREMENT);
    }
    KeLowerIrql(old);
    done.clear();
}

NTSTATUS CompleteNow(PIRP irp, NTSTATUS status, ULONG_PTR information = 0)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

DRIVER_DISPATCH InternalDispatch;
DRIVER_DISPATCH PnpDispatch;
DRIVER_DISPATCH PowerDispatch;
DRIVER_CANCEL TransferCancel;
DRIVER_CANCEL IdleCancel;

NTSTATUS InternalDispatch(PDEVICE_OBJECT pdo, PIRP irp)
{
    bool stale;
    UsbPortState* port = PortOf(pdo, &stale);
    if (stale) {
        PURB urb = static_cast<PURB>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1);
        if (urb != nullptr)
            urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
        return CompleteNow(irp, STATUS_DEVICE_NOT_CONNECTED);
    }
    return port->DispatchInternal(pdo, irp);
}

NTSTATUS PnpDispatch(PDEVICE_OBJECT pdo, PIRP irp)
{
    bool stale;
    UsbPortState* port = PortOf(pdo, &stale);
    if (port == nullptr)
        return CompleteNow(irp, STATUS_NO_SUCH_DEVICE);
    return port->DispatchPnp(pdo, irp, stale);
}

NTSTATUS PowerDispatch(PDEVICE_OBJECT pdo, PIRP irp)
{
    bool stale;
    UsbPortState* port = PortOf(pdo, &stale);
    if (stale || port == nullptr) {
        PoStartNextPowerIrp(irp);
        return CompleteNow(irp, STATUS_SUCCESS);
    }
    return port->DispatchPower(pdo, irp);
}

VOID TransferCancel(PDEVICE_OBJECT pdo, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    bool stale;
    PortOf(pdo, &stale)->CancelTransfer(irp);
}

VOID IdleCancel(PDEVICE_OBJECT pdo, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    bool stale;
    PortOf(pdo, &stale)->CancelIdle(irp);
}

VOID RemovedCallback(PDEVICE_OBJECT pdo, PVOID context) { static_cast<UsbPortState*>(context)->Removed(pdo); }

// Bus interface routines; the context is the port.
VOID BusReference(PVOID) {}
VOID BusGetVersion(PVOID, PUSBD_VERSION_INFORMATION info, PULONG capabilities)
{
    if (info != nullptr) {
        info->USBDI_Version = 0x600;
        info->Supported_USB_Version = 0x200;
    }
    if (capabilities != nullptr)
        *capabilities = 0;
}
NTSTATUS BusQueryTime(PVOID context, PULONG frame);
NTSTATUS BusSubmitIsoOut(PVOID, PURB) { return STATUS_NOT_SUPPORTED; }
NTSTATUS BusQueryInformation(PVOID, ULONG, PVOID, PULONG, PULONG) { return STATUS_NOT_SUPPORTED; }
BOOLEAN BusIsHighSpeed(PVOID context)
{
    return static_cast<UsbPortState*>(context)->m_device->Speed() == UsbSpeed::High ? TRUE : FALSE;
}

NTSTATUS BusQueryTime(PVOID context, PULONG frame)
{
    if (frame == nullptr)
        return STATUS_INVALID_PARAMETER;
    *frame = static_cast<UsbPortState*>(context)->m_bus->CurrentFrame();
    return STATUS_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------
// Port set-up

NTSTATUS UsbPortState::CreatePdo()
{
    PDEVICE_OBJECT pdo = nullptr;
    NTSTATUS status = IoCreateDevice(m_bus->m_driver, sizeof(PdoExtension), nullptr, FILE_DEVICE_USB,
                                     FILE_AUTOGENERATED_DEVICE_NAME, FALSE, &pdo);
    if (!NT_SUCCESS(status))
        return status;
    auto* ext = static_cast<PdoExtension*>(pdo->DeviceExtension);
    ext->port = this;
    ext->generation = ++m_generation;
    pdo->Flags |= DO_BUS_ENUMERATED_DEVICE | DO_POWER_PAGABLE;
    pdo->Flags &= ~DO_DEVICE_INITIALIZING;
    m_pdo = pdo;
    m_livePdos.push_back(pdo);
    return STATUS_SUCCESS;
}

void UsbPortState::ReadDescriptors()
{
    UCHAR buffer[4096];
    ULONG got = 0;
    UsbSetupPacket setup = {0x80, USB_REQUEST_GET_DESCRIPTOR, USB_DEVICE_DESCRIPTOR_TYPE << 8, 0, 18};
    if (m_device->ControlTransfer(setup, buffer, &got))
        m_deviceDescriptor.assign(buffer, buffer + std::min<ULONG>(got, 18));
    setup.wValue = USB_CONFIGURATION_DESCRIPTOR_TYPE << 8;
    setup.wLength = 9;
    m_configuration.clear();
    if (m_device->ControlTransfer(setup, buffer, &got) && got >= 9) {
        USHORT total = USHORT(buffer[2] | buffer[3] << 8);
        setup.wLength = std::min<USHORT>(total, sizeof buffer);
        if (m_device->ControlTransfer(setup, buffer, &got))
            m_configuration.assign(buffer, buffer + std::min<ULONG>(got, sizeof buffer));
    }
    m_configurationValue = m_configuration.size() >= 9 ? m_configuration[5] : 0;
}

void UsbPortState::Removed(PDEVICE_OBJECT pdo)
{
    KIRQL old;
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    if (m_pdo == pdo) {
        m_pnp = nullptr;
        m_gone = true;
    }
    m_livePdos.erase(std::remove(m_livePdos.begin(), m_livePdos.end(), pdo), m_livePdos.end());
    static_cast<PdoExtension*>(pdo->DeviceExtension)->port = nullptr;
    KeReleaseSpinLock(&m_bus->m_lock, old);
    IoDeleteDevice(pdo);
}

void UsbPortState::DeleteRemainingPdos()
{
    for (PDEVICE_OBJECT pdo : m_livePdos) {
        static_cast<PdoExtension*>(pdo->DeviceExtension)->port = nullptr;
        IoDeleteDevice(pdo);
    }
    m_livePdos.clear();
}

Pipe* UsbPortState::FindPipe(USBD_PIPE_HANDLE handle)
{
    for (auto& p : m_pipes)
        if (p.get() == handle)
            return p.get();
    return nullptr;
}

bool UsbPortState::Halted(const Pipe& p) const
{
    return p.halted || m_device->EndpointHalted(p.address);
}

// The frame timer runs while an isochronous transfer is queued or an
// interrupt transfer can complete; an idle bus lets simulated time jump.
bool UsbPortState::NeedsFrames() const
{
    for (const auto& t : m_transfers) {
        if (t->isochronous || t->cancelling || t->forced != USBD_STATUS_SUCCESS || Halted(*t->pipe) ||
            m_device->InterruptDataReady(t->pipe->address))
            return true;
    }
    return false;
}

void UsbPortState::InterruptDataReady()
{
    KIRQL old;
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    if (!m_gone && !m_transfers.empty())
        m_bus->StartFrames();
    KeReleaseSpinLock(&m_bus->m_lock, old);
}

// ---------------------------------------------------------------------------
// Internal device controls

NTSTATUS UsbPortState::DispatchInternal(PDEVICE_OBJECT, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    PVOID argument = stack->Parameters.Others.Argument1;
    // Argument1 shares its bytes with the buffer lengths of the union; the
    // control code lies beyond it.
    if (code == IOCTL_INTERNAL_USB_SUBMIT_URB) {
        PURB urb = static_cast<PURB>(argument);
        if (urb == nullptr)
            return CompleteNow(irp, STATUS_INVALID_PARAMETER);
        bool pending = false;
        KIRQL old;
        KeAcquireSpinLock(&m_bus->m_lock, &old);
        ++m_counters.urbs;
        USBD_STATUS s = SubmitUrb(irp, urb, &pending);
        if (!pending && !USBD_SUCCESS(s))
            ++m_counters.refusedUrbs;
        KeReleaseSpinLock(&m_bus->m_lock, old);
        if (pending)
            return STATUS_PENDING;
        urb->UrbHeader.Status = s;
        return CompleteNow(irp, StatusOf(s));
    }
    switch (code) {
    case IOCTL_INTERNAL_USB_GET_PORT_STATUS: {
        if (argument == nullptr)
            return CompleteNow(irp, STATUS_INVALID_PARAMETER);
        *static_cast<PULONG>(argument) = m_gone ? 0 : USBD_PORT_CONNECTED | USBD_PORT_ENABLED;
        return CompleteNow(irp, STATUS_SUCCESS);
    }
    case IOCTL_INTERNAL_USB_RESET_PORT: {
        if (KeGetCurrentIrql() != PASSIVE_LEVEL || m_gone)
            return CompleteNow(irp, m_gone ? STATUS_DEVICE_NOT_CONNECTED : STATUS_INVALID_DEVICE_REQUEST);
        std::vector<Completion> done;
        KIRQL old;
        KeAcquireSpinLock(&m_bus->m_lock, &old);
        FailTransfers(nullptr, USBD_STATUS_CANCELED, done);
        m_device->BusReset();
        for (auto& p : m_pipes)
            p->halted = false;
        if (m_configurationValue != 0 && !m_pipes.empty()) {
            m_device->SetConfiguration(m_configurationValue);
            for (auto [number, alternate] : m_alternates)
                if (alternate != 0)
                    m_device->SetInterface(number, alternate);
        }
        ++m_counters.resets;
        KeReleaseSpinLock(&m_bus->m_lock, old);
        CompleteAll(done);
        return CompleteNow(irp, STATUS_SUCCESS);
    }
    case IOCTL_INTERNAL_USB_CYCLE_PORT: {
        if (m_gone)
            return CompleteNow(irp, STATUS_DEVICE_NOT_CONNECTED);
        KIRQL old;
        KeAcquireSpinLock(&m_bus->m_lock, &old);
        bool queue = !m_cycleQueued;
        m_cycleQueued = true;
        ++m_counters.cycles;
        KeReleaseSpinLock(&m_bus->m_lock, old);
        if (queue)
            ExQueueWorkItem(&m_cycleWork, DelayedWorkQueue);
        return CompleteNow(irp, STATUS_SUCCESS);
    }
    case IOCTL_INTERNAL_USB_SUBMIT_IDLE_NOTIFICATION: {
        auto* info = static_cast<PUSB_IDLE_CALLBACK_INFO>(argument);
        if (info == nullptr || info->IdleCallback == nullptr)
            return CompleteNow(irp, STATUS_INVALID_PARAMETER);
        KIRQL old;
        KeAcquireSpinLock(&m_bus->m_lock, &old);
        if (m_gone || m_idleIrp != nullptr) {
            KeReleaseSpinLock(&m_bus->m_lock, old);
            return CompleteNow(irp, m_gone ? STATUS_DEVICE_NOT_CONNECTED : STATUS_DEVICE_BUSY);
        }
        IoMarkIrpPending(irp);
        m_idleIrp = irp;
        m_idleInfo = *info;
        IoSetCancelRoutine(irp, IdleCancel);
        if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
            m_idleIrp = nullptr;
            KeReleaseSpinLock(&m_bus->m_lock, old);
            CompleteNow(irp, STATUS_CANCELLED);
            return STATUS_PENDING;
        }
        bool queue = !m_idleQueued;
        m_idleQueued = true;
        KeReleaseSpinLock(&m_bus->m_lock, old);
        // The hub finds the port idle at once: the callback runs at passive level.
        if (queue)
            ExQueueWorkItem(&m_idleWork, DelayedWorkQueue);
        return STATUS_PENDING;
    }
    default:
        return CompleteNow(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
}

VOID UsbPortState::IdleWorkRoutine(PVOID parameter)
{
    auto* self = static_cast<UsbPortState*>(parameter);
    KIRQL old;
    KeAcquireSpinLock(&self->m_bus->m_lock, &old);
    self->m_idleQueued = false;
    USB_IDLE_CALLBACK_INFO info = self->m_idleInfo;
    bool run = self->m_idleIrp != nullptr;
    KeReleaseSpinLock(&self->m_bus->m_lock, old);
    if (run)
        info.IdleCallback(info.IdleContext);
}

void UsbPortState::CancelIdle(PIRP irp)
{
    KIRQL old;
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    if (m_idleIrp == irp)
        m_idleIrp = nullptr;
    KeReleaseSpinLock(&m_bus->m_lock, old);
    std::vector<Completion> done = {{irp, STATUS_CANCELLED}};
    CompleteAll(done);
}

VOID UsbPortState::CycleWorkRoutine(PVOID parameter)
{
    auto* self = static_cast<UsbPortState*>(parameter);
    self->Reenumerate();
}

// ---------------------------------------------------------------------------
// URBs

USBD_STATUS UsbPortState::SubmitUrb(PIRP irp, PURB urb, bool* pending)
{
    const _URB_HEADER& h = urb->UrbHeader;
    if (h.Length < sizeof(_URB_HEADER))
        return USBD_STATUS_INVALID_PARAMETER;
    if (m_gone)
        return USBD_STATUS_DEVICE_GONE;
    auto controlBuffer = [&](ULONG length, PVOID buffer, PVOID mdl) -> USBD_STATUS {
        if (length > 0xFFFF)
            return USBD_STATUS_INVALID_PARAMETER;
        if (length != 0 && buffer == nullptr)
            return mdl != nullptr ? USBD_STATUS_NOT_SUPPORTED : USBD_STATUS_INVALID_PARAMETER;
        return USBD_STATUS_SUCCESS;
    };
    switch (h.Function) {
    case URB_FUNCTION_SELECT_CONFIGURATION:
        return SelectConfiguration(urb);
    case URB_FUNCTION_SELECT_INTERFACE:
        return SelectInterface(urb);
    case URB_FUNCTION_GET_CURRENT_FRAME_NUMBER:
        if (h.Length < sizeof(_URB_GET_CURRENT_FRAME_NUMBER))
            return USBD_STATUS_INVALID_PARAMETER;
        urb->UrbGetCurrentFrameNumber.FrameNumber = m_bus->CurrentFrame();
        return USBD_STATUS_SUCCESS;
    case URB_FUNCTION_ABORT_PIPE:
    case URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL:
    case URB_FUNCTION_SYNC_RESET_PIPE:
    case URB_FUNCTION_SYNC_CLEAR_STALL: {
        if (h.Length < sizeof(_URB_PIPE_REQUEST))
            return USBD_STATUS_INVALID_PARAMETER;
        Pipe* pipe = FindPipe(urb->UrbPipeRequest.PipeHandle);
        if (pipe == nullptr)
            return USBD_STATUS_INVALID_PIPE_HANDLE;
        std::vector<Completion> done;
        if (h.Function == URB_FUNCTION_ABORT_PIPE) {
            FailTransfers(pipe, USBD_STATUS_CANCELED, done);
        } else {
            pipe->halted = false;
            m_device->ClearHalt(pipe->address);
            m_stalled.erase(std::remove(m_stalled.begin(), m_stalled.end(), pipe->address), m_stalled.end());
        }
        // Completion routines run without the bus lock.
        KeReleaseSpinLockFromDpcLevel(&m_bus->m_lock);
        CompleteAll(done);
        KeAcquireSpinLockAtDpcLevel(&m_bus->m_lock);
        return USBD_STATUS_SUCCESS;
    }
    case URB_FUNCTION_CONTROL_TRANSFER: {
        auto& c = urb->UrbControlTransfer;
        if (h.Length < sizeof(_URB_CONTROL_TRANSFER))
            return USBD_STATUS_INVALID_PARAMETER;
        if (USBD_STATUS s = controlBuffer(c.TransferBufferLength, c.TransferBuffer, c.TransferBufferMDL); !USBD_SUCCESS(s))
            return s;
        if (c.PipeHandle != nullptr)
            return USBD_STATUS_INVALID_PIPE_HANDLE;
        UsbSetupPacket setup;
        setup.bmRequestType = c.SetupPacket[0];
        setup.bRequest = c.SetupPacket[1];
        setup.wValue = USHORT(c.SetupPacket[2] | c.SetupPacket[3] << 8);
        setup.wIndex = USHORT(c.SetupPacket[4] | c.SetupPacket[5] << 8);
        setup.wLength = USHORT(c.SetupPacket[6] | c.SetupPacket[7] << 8);
        bool in = (c.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
        if (in != ((setup.bmRequestType & USB_REQUEST_DIRECTION_IN) != 0) || setup.wLength > c.TransferBufferLength)
            return USBD_STATUS_INVALID_PARAMETER;
        // Configuration and interface changes go through their own URBs.
        if ((setup.bmRequestType & USB_REQUEST_TYPE_MASK) == USB_REQUEST_TYPE_STANDARD &&
            (setup.bRequest == USB_REQUEST_SET_CONFIGURATION || setup.bRequest == USB_REQUEST_SET_INTERFACE))
            return USBD_STATUS_INVALID_PARAMETER;
        return Control(setup, c.TransferBuffer, &c.TransferBufferLength);
    }
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE:
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_INTERFACE: {
        auto& d = urb->UrbControlDescriptorRequest;
        if (h.Length < sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST))
            return USBD_STATUS_INVALID_PARAMETER;
        if (USBD_STATUS s = controlBuffer(d.TransferBufferLength, d.TransferBuffer, d.TransferBufferMDL); !USBD_SUCCESS(s))
            return s;
        bool device = h.Function == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
        UsbSetupPacket setup = {UCHAR(device ? 0x80 : 0x81), USB_REQUEST_GET_DESCRIPTOR,
                                USHORT(d.DescriptorType << 8 | d.Index), d.LanguageId,
                                USHORT(d.TransferBufferLength)};
        return Control(setup, d.TransferBuffer, &d.TransferBufferLength);
    }
    case URB_FUNCTION_VENDOR_DEVICE:
    case URB_FUNCTION_VENDOR_INTERFACE:
    case URB_FUNCTION_VENDOR_ENDPOINT:
    case URB_FUNCTION_CLASS_DEVICE:
    case URB_FUNCTION_CLASS_INTERFACE:
    case URB_FUNCTION_CLASS_ENDPOINT: {
        auto& r = urb->UrbControlVendorClassRequest;
        if (h.Length < sizeof(_URB_CONTROL_VENDOR_OR_CLASS_REQUEST))
            return USBD_STATUS_INVALID_PARAMETER;
        if (USBD_STATUS s = controlBuffer(r.TransferBufferLength, r.TransferBuffer, r.TransferBufferMDL); !USBD_SUCCESS(s))
            return s;
        bool vendor = h.Function <= URB_FUNCTION_VENDOR_ENDPOINT;
        UCHAR recipient = UCHAR(h.Function - (vendor ? URB_FUNCTION_VENDOR_DEVICE : URB_FUNCTION_CLASS_DEVICE));
        UCHAR type = UCHAR((r.TransferFlags & USBD_TRANSFER_DIRECTION_IN ? USB_REQUEST_DIRECTION_IN : 0) |
                           (vendor ? USB_REQUEST_TYPE_VENDOR : USB_REQUEST_TYPE_CLASS) | recipient |
                           (r.RequestTypeReservedBits & 0x1C));
        UsbSetupPacket setup = {type, r.Request, r.Value, r.Index, USHORT(r.TransferBufferLength)};
        return Control(setup, r.TransferBuffer, &r.TransferBufferLength);
    }
    case URB_FUNCTION_ISOCH_TRANSFER: {
        USBD_STATUS s = QueueIsochronous(irp, urb);
        *pending = s == USBD_STATUS_PENDING;
        return s;
    }
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
        USBD_STATUS s = QueueInterrupt(irp, urb);
        *pending = s == USBD_STATUS_PENDING;
        return s;
    }
    default:
        return USBD_STATUS_INVALID_URB_FUNCTION;
    }
}

USBD_STATUS UsbPortState::Control(const UsbSetupPacket& setup, PVOID buffer, ULONG* length)
{
    if (m_suspended) {
        *length = 0;
        return USBD_STATUS_DEV_NOT_RESPONDING;
    }
    ULONG transferred = 0;
    bool in = (setup.bmRequestType & USB_REQUEST_DIRECTION_IN) != 0;
    // The device works on its own copy, so a short or odd buffer cannot be overrun.
    std::vector<UCHAR> data(setup.wLength);
    if (!in && setup.wLength)
        std::memcpy(data.data(), buffer, setup.wLength);
    if (!m_device->ControlTransfer(setup, data.data(), &transferred)) {
        *length = 0;
        return USBD_STATUS_STALL_PID;
    }
    if (in) {
        transferred = std::min<ULONG>(transferred, setup.wLength);
        if (transferred)
            std::memcpy(buffer, data.data(), transferred);
        *length = transferred;
    }
    return USBD_STATUS_SUCCESS;
}

USBD_STATUS UsbPortState::FillInterface(PUSBD_INTERFACE_INFORMATION info, ULONG room)
{
    if (room < offsetof(USBD_INTERFACE_INFORMATION, Pipes) || info->Length < offsetof(USBD_INTERFACE_INFORMATION, Pipes) ||
        info->Length > room)
        return USBD_STATUS_INVALID_PARAMETER;
    const UCHAR* itf;
    std::vector<const UCHAR*> endpoints;
    if (!ConfigView(m_configuration).FindInterface(info->InterfaceNumber, info->AlternateSetting, &itf, &endpoints))
        return USBD_STATUS_INTERFACE_NOT_FOUND;
    endpoints.resize(itf[4]);
    if (info->Length < GET_USBD_INTERFACE_SIZE(ULONG(endpoints.size())))
        return USBD_STATUS_BUFFER_TOO_SMALL;
    if (info->AlternateSetting != 0 && !m_device->SetInterface(info->InterfaceNumber, info->AlternateSetting))
        return USBD_STATUS_STALL_PID;
    info->Class = itf[5];
    info->SubClass = itf[6];
    info->Protocol = itf[7];
    info->InterfaceHandle = reinterpret_cast<USBD_INTERFACE_HANDLE>(ULONG_PTR(0x1000 + info->InterfaceNumber));
    info->NumberOfPipes = ULONG(endpoints.size());
    for (size_t i = 0; i < endpoints.size(); ++i) {
        const UCHAR* e = endpoints[i];
        auto pipe = std::make_unique<Pipe>();
        pipe->address = e[2];
        pipe->type = e[3] & USB_ENDPOINT_TYPE_MASK;
        ULONG w = ULONG(e[4] | e[5] << 8);
        pipe->maxPacket = (w & 0x7FF) * (Speed() == UsbSpeed::High ? ((w >> 11) & 3) + 1 : 1);
        pipe->interval = e[6];
        pipe->interfaceNumber = info->InterfaceNumber;
        USBD_PIPE_INFORMATION& p = info->Pipes[i];
        p.MaximumPacketSize = USHORT(pipe->maxPacket);
        p.EndpointAddress = pipe->address;
        p.Interval = pipe->interval;
        p.PipeType = static_cast<USBD_PIPE_TYPE>(pipe->type);
        p.PipeHandle = pipe.get();
        m_pipes.push_back(std::move(pipe));
    }
    auto alt = std::find_if(m_alternates.begin(), m_alternates.end(),
                            [&](const auto& a) { return a.first == info->InterfaceNumber; });
    if (alt == m_alternates.end())
        m_alternates.push_back({info->InterfaceNumber, info->AlternateSetting});
    else
        alt->second = info->AlternateSetting;
    return USBD_STATUS_SUCCESS;
}

void UsbPortState::RetireInterfacePipes(UCHAR interfaceNumber, std::vector<Completion>& done)
{
    for (auto it = m_pipes.begin(); it != m_pipes.end();) {
        if ((*it)->interfaceNumber == interfaceNumber) {
            FailTransfers(it->get(), USBD_STATUS_CANCELED, done);
            m_retired.push_back(std::move(*it));
            it = m_pipes.erase(it);
        } else {
            ++it;
        }
    }
}

USBD_STATUS UsbPortState::SelectConfiguration(PURB urb)
{
    auto& sc = urb->UrbSelectConfiguration;
    ULONG fixed = offsetof(_URB_SELECT_CONFIGURATION, Interface);
    if (sc.Hdr.Length < fixed)
        return USBD_STATUS_INVALID_PARAMETER;
    std::vector<Completion> done;
    FailTransfers(nullptr, USBD_STATUS_CANCELED, done);
    while (!m_pipes.empty()) {
        m_retired.push_back(std::move(m_pipes.back()));
        m_pipes.pop_back();
    }
    m_alternates.clear();
    USBD_STATUS status = USBD_STATUS_SUCCESS;
    PUSB_CONFIGURATION_DESCRIPTOR cfg = sc.ConfigurationDescriptor;
    if (cfg == nullptr) {
        m_device->SetConfiguration(0);
        sc.ConfigurationHandle = nullptr;
    } else if (cfg->bLength < sizeof(USB_CONFIGURATION_DESCRIPTOR) ||
               cfg->bDescriptorType != USB_CONFIGURATION_DESCRIPTOR_TYPE || m_configurationValue == 0 ||
               cfg->bConfigurationValue != m_configurationValue || cfg->bNumInterfaces == 0) {
        status = USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
    } else if (!m_device->SetConfiguration(cfg->bConfigurationValue)) {
        status = USBD_STATUS_SET_CONFIG_FAILED;
    } else {
        auto* at = reinterpret_cast<UCHAR*>(&sc.Interface);
        auto* end = reinterpret_cast<UCHAR*>(urb) + sc.Hdr.Length;
        ULONG records = 0;
        while (records < cfg->bNumInterfaces && end - at >= LONG(offsetof(USBD_INTERFACE_INFORMATION, Pipes))) {
            auto* info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(at);
            status = FillInterface(info, ULONG(end - at));
            if (!USBD_SUCCESS(status))
                break;
            at += info->Length;
            ++records;
        }
        if (USBD_SUCCESS(status) && records == 0)
            status = USBD_STATUS_INVALID_PARAMETER;
        sc.ConfigurationHandle = USBD_SUCCESS(status) ? this : nullptr;
    }
    KeReleaseSpinLockFromDpcLevel(&m_bus->m_lock);
    CompleteAll(done);
    KeAcquireSpinLockAtDpcLevel(&m_bus->m_lock);
    return status;
}

USBD_STATUS UsbPortState::SelectInterface(PURB urb)
{
    auto& si = urb->UrbSelectInterface;
    ULONG fixed = offsetof(_URB_SELECT_INTERFACE, Interface);
    if (si.Hdr.Length < fixed + offsetof(USBD_INTERFACE_INFORMATION, Pipes))
        return USBD_STATUS_INVALID_PARAMETER;
    if (si.ConfigurationHandle != this || m_alternates.empty())
        return USBD_STATUS_INVALID_PARAMETER;
    std::vector<Completion> done;
    RetireInterfacePipes(si.Interface.InterfaceNumber, done);
    if (si.Interface.AlternateSetting == 0 && !m_device->SetInterface(si.Interface.InterfaceNumber, 0)) {
        KeReleaseSpinLockFromDpcLevel(&m_bus->m_lock);
        CompleteAll(done);
        KeAcquireSpinLockAtDpcLevel(&m_bus->m_lock);
        return USBD_STATUS_STALL_PID;
    }
    USBD_STATUS status = FillInterface(&si.Interface, si.Hdr.Length - fixed);
    KeReleaseSpinLockFromDpcLevel(&m_bus->m_lock);
    CompleteAll(done);
    KeAcquireSpinLockAtDpcLevel(&m_bus->m_lock);
    return status;
}

bool UsbPortState::Queue(std::unique_ptr<Transfer> t)
{
    PIRP irp = t->irp;
    IoSetCancelRoutine(irp, TransferCancel);
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr)
        return false;
    IoMarkIrpPending(irp);
    if (m_failCountdown != 0 && (m_failEndpoint == 0 || t->pipe->address == m_failEndpoint) &&
        --m_failCountdown == 0)
        t->forced = m_failStatus;
    m_transfers.push_back(std::move(t));
    m_bus->StartFrames();
    return true;
}

USBD_STATUS UsbPortState::QueueIsochronous(PIRP irp, PURB urb)
{
    auto& x = urb->UrbIsochronousTransfer;
    m_bus->StartFrames();  // brings the frame count up to date when the bus was idle
    if (x.Hdr.Length < GET_ISO_URB_SIZE(1))
        return USBD_STATUS_INVALID_PARAMETER;
    Pipe* pipe = FindPipe(x.PipeHandle);
    if (pipe == nullptr)
        return USBD_STATUS_INVALID_PIPE_HANDLE;
    bool high = Speed() == UsbSpeed::High;
    ULONG n = x.NumberOfPackets;
    if (pipe->type != USB_ENDPOINT_TYPE_ISOCHRONOUS || n == 0 ||
        n > (high ? kMaxHighSpeedPackets : kMaxFullSpeedPackets) || x.Hdr.Length < GET_ISO_URB_SIZE(n))
        return USBD_STATUS_INVALID_PARAMETER;
    bool in = USB_ENDPOINT_DIRECTION_IN(pipe->address);
    if (in != ((x.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0))
        return USBD_STATUS_INVALID_PARAMETER;
    if (x.TransferBuffer == nullptr || x.TransferBufferLength == 0)
        return x.TransferBufferMDL != nullptr ? USBD_STATUS_NOT_SUPPORTED : USBD_STATUS_INVALID_PARAMETER;
    ULONG step = 1;
    if (high && pipe->interval >= 1 && pipe->interval <= 4)
        step = 1u << (pipe->interval - 1);
    if (high && n % (8 / step) != 0)
        return USBD_STATUS_INVALID_PARAMETER;  // whole frames of packets at high speed
    for (ULONG i = 0; i < n; ++i) {
        const USBD_ISO_PACKET_DESCRIPTOR& p = x.IsoPacket[i];
        ULONG limit = i + 1 < n ? x.IsoPacket[i + 1].Offset : x.TransferBufferLength;
        if (p.Offset > x.TransferBufferLength || limit < p.Offset || limit > x.TransferBufferLength)
            return USBD_STATUS_INVALID_PARAMETER;
        if (!in && (p.Length > pipe->maxPacket || p.Length > limit - p.Offset))
            return USBD_STATUS_INVALID_PARAMETER;
    }
    ULONG perFrame = SlotsPerFrame();
    ULONGLONG processedFrame = m_bus->m_lastFrame;  // frames up to here have been sent
    ULONGLONG firstFree = (processedFrame + 1) * perFrame;
    ULONGLONG earliest = std::max(firstFree, pipe->nextSlot);
    LONGLONG first;  // may lie before frame 0 for a start frame in the past
    if (x.TransferFlags & USBD_START_ISO_TRANSFER_ASAP) {
        first = LONGLONG(earliest);
    } else {
        LONG diff = LONG(x.StartFrame - ULONG(processedFrame));
        if (diff > kStartFrameWindow || diff < -kStartFrameWindow)
            return USBD_STATUS_BAD_START_FRAME;
        first = (LONGLONG(processedFrame) + diff) * perFrame;
    }
    auto t = std::make_unique<Transfer>();
    t->irp = irp;
    t->urb = urb;
    t->pipe = pipe;
    t->isochronous = true;
    t->slots.resize(n);
    t->late.resize(n);
    for (ULONG i = 0; i < n; ++i) {
        LONGLONG slot = first + LONGLONG(i) * step;
        x.IsoPacket[i].Status = USBD_STATUS_NOT_ACCESSED;
        if (in)
            x.IsoPacket[i].Length = 0;
        if (slot < LONGLONG(earliest)) {
            t->late[i] = true;
            x.IsoPacket[i].Status = USBD_STATUS_ISO_NA_LATE_USBPORT;
            ++m_counters.latePackets;
        }
        t->slots[i] = slot < 0 ? 0 : ULONGLONG(slot);
    }
    pipe->nextSlot = std::max(pipe->nextSlot, t->slots[n - 1] + step);
    x.StartFrame = ULONG(first / LONGLONG(perFrame));
    x.ErrorCount = 0;
    ++m_counters.isochronousUrbs;
    if (!Queue(std::move(t)))
        return USBD_STATUS_CANCELED;
    return USBD_STATUS_PENDING;
}

USBD_STATUS UsbPortState::QueueInterrupt(PIRP irp, PURB urb)
{
    auto& b = urb->UrbBulkOrInterruptTransfer;
    m_bus->StartFrames();
    if (b.Hdr.Length < sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER))
        return USBD_STATUS_INVALID_PARAMETER;
    Pipe* pipe = FindPipe(b.PipeHandle);
    if (pipe == nullptr)
        return USBD_STATUS_INVALID_PIPE_HANDLE;
    if (pipe->type != USB_ENDPOINT_TYPE_INTERRUPT || !USB_ENDPOINT_DIRECTION_IN(pipe->address))
        return USBD_STATUS_NOT_SUPPORTED;
    if ((b.TransferFlags & USBD_TRANSFER_DIRECTION_IN) == 0 || b.TransferBuffer == nullptr ||
        b.TransferBufferLength == 0)
        return USBD_STATUS_INVALID_PARAMETER;
    auto t = std::make_unique<Transfer>();
    t->irp = irp;
    t->urb = urb;
    t->pipe = pipe;
    if (!Queue(std::move(t)))
        return USBD_STATUS_CANCELED;
    return USBD_STATUS_PENDING;
}

// ---------------------------------------------------------------------------
// Frames and completion

void UsbPortState::ProcessFrame(ULONGLONG frame, std::vector<Completion>& done)
{
    if (m_gone)
        return;
    ULONG perFrame = SlotsPerFrame();
    for (ULONG micro = 0; micro < perFrame; ++micro) {
        ULONGLONG slot = frame * perFrame + micro;
        if (!m_suspended)
            m_device->StartOfFrame(ULONG(frame), micro);
        for (auto& t : m_transfers) {
            if (!t->isochronous || t->cancelling)
                continue;
            auto& x = t->urb->UrbIsochronousTransfer;
            while (t->next < t->slots.size() && t->slots[t->next] <= slot) {
                ULONG i = t->next++;
                if (t->late[i])
                    continue;
                USBD_ISO_PACKET_DESCRIPTOR& p = x.IsoPacket[i];
                UCHAR* data = static_cast<UCHAR*>(x.TransferBuffer) + p.Offset;
                if (t->forced != USBD_STATUS_SUCCESS) {
                    p.Status = t->forced;
                } else if (m_suspended) {
                    p.Status = USBD_STATUS_ISO_NOT_ACCESSED_BY_HW;
                } else if (Halted(*t->pipe)) {
                    p.Status = USBD_STATUS_STALL_PID;
                } else if (USB_ENDPOINT_DIRECTION_IN(t->pipe->address)) {
                    ULONG limit = i + 1 < x.NumberOfPackets ? x.IsoPacket[i + 1].Offset : x.TransferBufferLength;
                    ULONG room = std::min<ULONG>(limit - p.Offset, t->pipe->maxPacket);
                    p.Length = room ? m_device->IsochronousIn(t->pipe->address, data, room) : 0;
                    p.Length = std::min(p.Length, room);
                    p.Status = USBD_STATUS_SUCCESS;
                    ++m_counters.packetsSent;
                } else if (m_packetsToLose != 0 && t->pipe->address == m_loseEndpoint) {
                    --m_packetsToLose;  // sent, and never seen by the device
                    p.Status = USBD_STATUS_SUCCESS;
                    ++m_counters.lostPackets;
                } else {
                    m_device->IsochronousOut(t->pipe->address, data, p.Length);
                    p.Status = USBD_STATUS_SUCCESS;
                    ++m_counters.packetsSent;
                }
            }
        }
    }
    // Interrupt endpoints are polled at their interval, the oldest transfer
    // of each pipe first.
    std::vector<Pipe*> polled;
    for (auto& t : m_transfers) {
        if (t->isochronous || t->cancelling || t->next != 0 ||
            std::find(polled.begin(), polled.end(), t->pipe) != polled.end())
            continue;
        ULONG everyFrames = t->pipe->interval == 0 ? 1 : t->pipe->interval;
        if (Speed() == UsbSpeed::High)
            everyFrames = t->pipe->interval > 4 && t->pipe->interval <= 16 ? (1u << (t->pipe->interval - 1)) / 8 : 1;
        if (frame % everyFrames != 0)
            continue;
        polled.push_back(t->pipe);
        auto& b = t->urb->UrbBulkOrInterruptTransfer;
        if (t->forced == USBD_STATUS_SUCCESS && !m_suspended && Halted(*t->pipe))
            t->forced = USBD_STATUS_STALL_PID;
        if (t->forced != USBD_STATUS_SUCCESS) {
            b.TransferBufferLength = 0;
            t->next = 1;
            continue;
        }
        ULONG got = 0;
        if (!m_suspended &&
            m_device->InterruptIn(t->pipe->address, static_cast<UCHAR*>(b.TransferBuffer), b.TransferBufferLength, &got)) {
            b.TransferBufferLength = std::min(got, b.TransferBufferLength);
            t->next = 1;
        }
    }
    CollectFinished(done);
}

void UsbPortState::CollectFinished(std::vector<Completion>& done)
{
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        Transfer& t = **it;
        bool finished = t.isochronous ? t.next == t.slots.size() : t.next != 0;
        if (!finished || t.cancelling) {
            ++it;
            continue;
        }
        if (IoSetCancelRoutine(t.irp, nullptr) == nullptr) {
            t.cancelling = true;  // the cancel routine completes it
            ++it;
            continue;
        }
        if (t.isochronous) {
            FinishIsochronous(t, done);
        } else {
            Finish(t, t.forced, done);
        }
        it = m_transfers.erase(it);
    }
}

void UsbPortState::FinishIsochronous(Transfer& t, std::vector<Completion>& done)
{
    auto& x = t.urb->UrbIsochronousTransfer;
    ULONG errors = 0, bytes = 0;
    for (ULONG i = 0; i < x.NumberOfPackets; ++i) {
        if (!USBD_SUCCESS(x.IsoPacket[i].Status))
            ++errors;
        bytes += x.IsoPacket[i].Length;
    }
    x.ErrorCount = errors;
    if (USB_ENDPOINT_DIRECTION_IN(t.pipe->address))
        x.TransferBufferLength = bytes;
    USBD_STATUS status = t.forced != USBD_STATUS_SUCCESS ? t.forced
                         : errors == x.NumberOfPackets   ? USBD_STATUS_ISOCH_REQUEST_FAILED
                                                         : USBD_STATUS_SUCCESS;
    Finish(t, status, done);
}

void UsbPortState::Finish(Transfer& t, USBD_STATUS status, std::vector<Completion>& done)
{
    t.urb->UrbHeader.Status = status;
    if (!USBD_SUCCESS(status)) {
        if (status == USBD_STATUS_CANCELED)
            ++m_counters.cancelledTransfers;
        else
            ++m_counters.failedTransfers;
    }
    t.irp->IoStatus.Information = 0;
    done.push_back({t.irp, StatusOf(status)});
}

void UsbPortState::FailTransfers(Pipe* pipe, USBD_STATUS status, std::vector<Completion>& done)
{
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        Transfer& t = **it;
        if ((pipe != nullptr && t.pipe != pipe) || t.cancelling) {
            ++it;
            continue;
        }
        if (IoSetCancelRoutine(t.irp, nullptr) == nullptr) {
            t.cancelling = true;
            ++it;
            continue;
        }
        if (t.isochronous) {
            auto& x = t.urb->UrbIsochronousTransfer;
            for (ULONG i = t.next; i < x.NumberOfPackets; ++i)
                if (!t.late[i])
                    x.IsoPacket[i].Status = status;
        }
        Finish(t, status, done);
        it = m_transfers.erase(it);
    }
}

void UsbPortState::CancelTransfer(PIRP irp)
{
    std::vector<Completion> done;
    KIRQL old;
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if ((*it)->irp == irp) {
            Finish(**it, USBD_STATUS_CANCELED, done);
            m_transfers.erase(it);
            break;
        }
    }
    KeReleaseSpinLock(&m_bus->m_lock, old);
    CompleteAll(done);
}

// ---------------------------------------------------------------------------
// PnP and power

NTSTATUS UsbPortState::DispatchPnp(PDEVICE_OBJECT, PIRP irp, bool stale)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = irp->IoStatus.Status;
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        status = STATUS_SUCCESS;
        break;
    case IRP_MN_REMOVE_DEVICE: {
        if (stale) {
            status = STATUS_SUCCESS;
            break;
        }
        std::vector<Completion> done;
        KIRQL old;
        KeAcquireSpinLock(&m_bus->m_lock, &old);
        FailTransfers(nullptr, USBD_STATUS_DEVICE_GONE, done);
        KeReleaseSpinLock(&m_bus->m_lock, old);
        CompleteAll(done);
        status = STATUS_SUCCESS;
        break;
    }
    case IRP_MN_QUERY_CAPABILITIES: {
        PDEVICE_CAPABILITIES caps = stack->Parameters.DeviceCapabilities.Capabilities;
        if (caps == nullptr || caps->Size < sizeof(DEVICE_CAPABILITIES)) {
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        caps->DeviceD1 = 1;
        caps->DeviceD2 = 1;
        caps->Removable = 1;
        caps->SurpriseRemovalOK = 1;
        caps->WakeFromD2 = 1;
        caps->Address = m_index;
        caps->UINumber = m_index;
        caps->DeviceState[PowerSystemWorking] = PowerDeviceD0;
        for (int s = PowerSystemSleeping1; s <= PowerSystemSleeping3; ++s)
            caps->DeviceState[s] = PowerDeviceD2;
        caps->DeviceState[PowerSystemHibernate] = PowerDeviceD3;
        caps->DeviceState[PowerSystemShutdown] = PowerDeviceD3;
        caps->SystemWake = PowerSystemSleeping3;
        caps->DeviceWake = PowerDeviceD2;
        status = STATUS_SUCCESS;
        break;
    }
    case IRP_MN_QUERY_INTERFACE: {
        USB_QUERY_INTERFACE_PARAMETERS* q = UsbQueryInterfaceParameters(stack);
        if (q->InterfaceType == nullptr || *q->InterfaceType != USB_BUS_INTERFACE_USBDI_GUID)
            break;
        constexpr USHORT kV0Size = USHORT(offsetof(USB_BUS_INTERFACE_USBDI_V1, IsDeviceHighSpeed));
        if (q->Interface == nullptr || q->Version > USB_BUSIF_USBDI_VERSION_1 ||
            q->Size < (q->Version == USB_BUSIF_USBDI_VERSION_0 ? kV0Size : sizeof(USB_BUS_INTERFACE_USBDI_V1))) {
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        USB_BUS_INTERFACE_USBDI_V1 bus = {};
        bus.Size = q->Version == USB_BUSIF_USBDI_VERSION_0 ? kV0Size : USHORT(sizeof bus);
        bus.Version = q->Version;
        bus.BusContext = this;
        bus.InterfaceReference = BusReference;
        bus.InterfaceDereference = BusReference;
        bus.GetUSBDIVersion = BusGetVersion;
        bus.QueryBusTime = BusQueryTime;
        bus.SubmitIsoOutUrb = BusSubmitIsoOut;
        bus.QueryBusInformation = BusQueryInformation;
        bus.IsDeviceHighSpeed = BusIsHighSpeed;
        std::memcpy(q->Interface, &bus, bus.Size);
        status = STATUS_SUCCESS;
        break;
    }
    default:
        break;
    }
    return CompleteNow(irp, status, irp->IoStatus.Information);
}

NTSTATUS UsbPortState::DispatchPower(PDEVICE_OBJECT pdo, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = irp->IoStatus.Status;
    if (stack->MinorFunction == IRP_MN_SET_POWER || stack->MinorFunction == IRP_MN_QUERY_POWER) {
        if (stack->MinorFunction == IRP_MN_SET_POWER && stack->Parameters.Power.Type == DevicePowerState) {
            bool suspend = stack->Parameters.Power.State.DeviceState != PowerDeviceD0;
            KIRQL old;
            KeAcquireSpinLock(&m_bus->m_lock, &old);
            if (suspend != m_suspended) {
                m_suspended = suspend;
                m_device->Suspend(suspend);
            }
            KeReleaseSpinLock(&m_bus->m_lock, old);
            PoSetPowerState(pdo, DevicePowerState, stack->Parameters.Power.State);
        }
        status = STATUS_SUCCESS;
    }
    PoStartNextPowerIrp(irp);
    return CompleteNow(irp, status);
}

NTSTATUS UsbPortState::Unplug()
{
    std::vector<Completion> done;
    KIRQL old;
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    m_gone = true;
    FailTransfers(nullptr, USBD_STATUS_DEVICE_GONE, done);
    PIRP idle = m_idleIrp;
    if (idle != nullptr && IoSetCancelRoutine(idle, nullptr) != nullptr) {
        m_idleIrp = nullptr;
        done.push_back({idle, STATUS_DEVICE_NOT_CONNECTED});
    }
    kx::nt::PnpDevice* pnp = m_pnp;
    KeReleaseSpinLock(&m_bus->m_lock, old);
    CompleteAll(done);
    if (pnp == nullptr)
        return STATUS_SUCCESS;
    return kx::nt::PnpSurpriseRemove(pnp);
}

void UsbPortState::Reenumerate()
{
    Unplug();
    KIRQL old;
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    m_device->BusReset();
    m_suspended = false;
    while (!m_pipes.empty()) {
        m_retired.push_back(std::move(m_pipes.back()));
        m_pipes.pop_back();
    }
    m_alternates.clear();
    KeReleaseSpinLock(&m_bus->m_lock, old);
    NTSTATUS status = CreatePdo();
    if (NT_SUCCESS(status)) {
        ReadDescriptors();
        KeAcquireSpinLock(&m_bus->m_lock, &old);
        m_gone = false;
        KeReleaseSpinLock(&m_bus->m_lock, old);
        if (m_functionDriver != nullptr) {
            kx::nt::PnpDevice* pnp = nullptr;
            if (NT_SUCCESS(kx::nt::PnpAddDevice(m_pdo, m_description, m_functionDriver, &pnp)))
                m_pnp = pnp;
        }
    }
    KeAcquireSpinLock(&m_bus->m_lock, &old);
    m_cycleQueued = false;
    ++m_enumerations;
    KeReleaseSpinLock(&m_bus->m_lock, old);
    KeSetEvent(&m_enumerated, IO_NO_INCREMENT, FALSE);
}

// ---------------------------------------------------------------------------
// Port facade

PDEVICE_OBJECT UsbPort::PhysicalDeviceObject() const { return m_state->m_pdo; }
IVirtualDevice* UsbPort::Device() const { return m_state->m_device; }
UsbSpeed UsbPort::Speed() const { return m_state->m_device->Speed(); }
kx::nt::PnpDevice* UsbPort::PnpDevice() const { return m_state->m_pnp; }
NTSTATUS UsbPort::Unplug() { return m_state->Unplug(); }
bool UsbPort::Gone() const { return m_state->m_gone; }
bool UsbPort::Suspended() const { return m_state->m_suspended; }

NTSTATUS UsbPort::Plug(PDRIVER_OBJECT functionDriver, const kx::nt::PnpDeviceDescription& description,
                       kx::nt::PnpDevice** device)
{
    if (functionDriver == nullptr || m_state->m_gone)
        return STATUS_INVALID_PARAMETER;
    m_state->m_functionDriver = functionDriver;
    m_state->m_description = description;
    m_state->m_description.removed = RemovedCallback;
    m_state->m_description.removedContext = m_state;
    kx::nt::PnpDevice* pnp = nullptr;
    NTSTATUS status = kx::nt::PnpAddDevice(m_state->m_pdo, m_state->m_description, functionDriver, &pnp);
    if (NT_SUCCESS(status))
        m_state->m_pnp = pnp;
    if (device != nullptr)
        *device = pnp;
    return status;
}

void UsbPort::FailTransfer(ULONG nth, USBD_STATUS status, UCHAR endpointAddress)
{
    KIRQL old;
    KeAcquireSpinLock(&m_state->m_bus->m_lock, &old);
    m_state->m_failCountdown = nth;
    m_state->m_failEndpoint = endpointAddress;
    m_state->m_failStatus = status;
    KeReleaseSpinLock(&m_state->m_bus->m_lock, old);
}

void UsbPort::LosePackets(UCHAR endpointAddress, ULONG count)
{
    KIRQL old;
    KeAcquireSpinLock(&m_state->m_bus->m_lock, &old);
    m_state->m_loseEndpoint = endpointAddress;
    m_state->m_packetsToLose = count;
    KeReleaseSpinLock(&m_state->m_bus->m_lock, old);
}

void UsbPort::StallPipe(UCHAR endpointAddress)
{
    KIRQL old;
    KeAcquireSpinLock(&m_state->m_bus->m_lock, &old);
    for (auto& p : m_state->m_pipes)
        if (p->address == endpointAddress)
            p->halted = true;
    if (!m_state->m_transfers.empty())
        m_state->m_bus->StartFrames();  // pending transfers see the stall
    KeReleaseSpinLock(&m_state->m_bus->m_lock, old);
}

PortCounters UsbPort::Counters() const
{
    KIRQL old;
    KeAcquireSpinLock(&m_state->m_bus->m_lock, &old);
    PortCounters c = m_state->m_counters;
    KeReleaseSpinLock(&m_state->m_bus->m_lock, old);
    return c;
}

ULONG UsbPort::Enumerations() const { return m_state->m_enumerations; }

NTSTATUS UsbPort::Cycle()
{
    return SendInternalControl(m_state->m_pdo, IOCTL_INTERNAL_USB_CYCLE_PORT, nullptr);
}

VOID UsbPort::WaitForReenumeration(ULONG enumerations)
{
    while (m_state->m_enumerations < enumerations) {
        KeWaitForSingleObject(&m_state->m_enumerated, Executive, KernelMode, FALSE, nullptr);
        KeClearEvent(&m_state->m_enumerated);
    }
}

// ---------------------------------------------------------------------------
// Bus

VirtualUsbBus::VirtualUsbBus() = default;

VirtualUsbBus::~VirtualUsbBus()
{
    if (m_driver == nullptr)
        return;
    KeCancelTimer(&m_timer);
    KeFlushQueuedDpcs();
    for (auto& p : m_ports) {
        KIRQL old;
        KeAcquireSpinLock(&m_lock, &old);
        p->m_gone = true;
        KeReleaseSpinLock(&m_lock, old);
        p->Unplug();
        p->DeleteRemainingPdos();
        p->m_device->Connected(nullptr);
    }
    kx::nt::IoDeleteDriverObject(m_driver);
}

NTSTATUS VirtualUsbBus::Initialize()
{
    if (m_driver != nullptr)
        return STATUS_SUCCESS;
    NTSTATUS status = kx::nt::IoCreateDriverObject(u"KxUsbHub", &m_driver);
    if (!NT_SUCCESS(status))
        return status;
    m_driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = InternalDispatch;
    m_driver->MajorFunction[IRP_MJ_PNP] = PnpDispatch;
    m_driver->MajorFunction[IRP_MJ_POWER] = PowerDispatch;
    KeInitializeSpinLock(&m_lock);
    KeInitializeTimerEx(&m_timer, NotificationTimer);
    KeInitializeDpc(&m_dpc, FrameDpcRoutine, this);
    m_lastFrame = CurrentFrame();
    return STATUS_SUCCESS;
}

NTSTATUS VirtualUsbBus::Connect(IVirtualDevice* device, UsbPort** port)
{
    if (m_driver == nullptr || device == nullptr || port == nullptr)
        return STATUS_INVALID_PARAMETER;
    auto state = std::make_unique<UsbPortState>(this, device, ULONG(m_ports.size() + 1));
    NTSTATUS status = state->CreatePdo();
    if (!NT_SUCCESS(status))
        return status;
    device->BusReset();
    state->ReadDescriptors();
    device->Connected(state.get());
    *port = &state->m_facade;
    KIRQL old;
    KeAcquireSpinLock(&m_lock, &old);
    m_ports.push_back(std::move(state));
    KeReleaseSpinLock(&m_lock, old);
    return STATUS_SUCCESS;
}

ULONG VirtualUsbBus::CurrentFrame() const { return ULONG(KeQueryInterruptTime() / kFrame100ns); }

PDRIVER_OBJECT VirtualUsbBus::DriverObject() const { return m_driver; }

void VirtualUsbBus::StartFrames()
{
    // Called with the lock held.
    if (m_timerRunning)
        return;
    ULONGLONG now = KeQueryInterruptTime();
    m_lastFrame = ULONG(now / kFrame100ns);
    LARGE_INTEGER due;
    due.QuadPart = -LONGLONG((ULONGLONG(m_lastFrame) + 1) * kFrame100ns - now);
    KeSetTimerEx(&m_timer, due, 1, &m_dpc);
    m_timerRunning = true;
}

VOID VirtualUsbBus::FrameDpcRoutine(PKDPC, PVOID context, PVOID, PVOID)
{
    static_cast<VirtualUsbBus*>(context)->FrameDpc();
}

void VirtualUsbBus::FrameDpc()
{
    std::vector<Completion> done;
    KeAcquireSpinLockAtDpcLevel(&m_lock);
    ULONG now = CurrentFrame();
    while (LONG(now - m_lastFrame) > 0) {
        ++m_lastFrame;
        for (auto& p : m_ports)
            p->ProcessFrame(m_lastFrame, done);
    }
    bool pending = false;
    for (auto& p : m_ports)
        pending = pending || p->NeedsFrames();
    if (!pending && m_timerRunning) {
        KeCancelTimer(&m_timer);
        m_timerRunning = false;
    }
    KeReleaseSpinLockFromDpcLevel(&m_lock);
    for (const Completion& c : done) {
        c.irp->IoStatus.Status = c.status;
        IoCompleteRequest(c.irp, IO_NO_INCREMENT);
    }
}

// ---------------------------------------------------------------------------
// Synchronous helpers

NTSTATUS SendInternalControl(PDEVICE_OBJECT target, ULONG code, PVOID argument1)
{
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IO_STATUS_BLOCK iosb = {};
    PIRP irp = IoBuildDeviceIoControlRequest(code, target, nullptr, 0, nullptr, 0, TRUE, &event, &iosb);
    if (irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = argument1;
    NTSTATUS status = IoCallDriver(target, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
        status = iosb.Status;
    }
    return status;
}

NTSTATUS SubmitUrbSynchronously(PDEVICE_OBJECT target, PURB urb)
{
    return SendInternalControl(target, IOCTL_INTERNAL_USB_SUBMIT_URB, urb);
}

}  // namespace kxusb
