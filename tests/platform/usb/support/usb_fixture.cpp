#include "support/usb_fixture.h"

#include <cstring>

namespace kxusb::test {

VOID BusTest::RecordViolation(NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context)
{
    auto* self = static_cast<BusTest*>(context);
    std::lock_guard guard(self->m_violationLock);
    self->m_violations.push_back(std::string(NtVerifierViolationName(kind)) + " " + call + ": " + message);
}

void BusTest::SetUp()
{
    NtSimReset();
    kx::nt::PnpReset();
    m_owner = NtPoolCreateOwner(::testing::UnitTest::GetInstance()->current_test_info()->name());
    NtPoolSetDefaultOwner(m_owner);
    NtVerifierSetViolationHandler(&BusTest::RecordViolation, this);
    NtSimRegisterThread("test");
    m_bus = std::make_unique<VirtualUsbBus>();
    ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
}

void BusTest::TearDown()
{
    m_bus.reset();  // before the headsets it talks to
    m_ports.clear();
    m_headsets.clear();
    NtSimRunUntilIdle();
    for (const std::string& v : m_violations)
        ADD_FAILURE() << "verifier violation: " << v;
    char report[4096];
    if (NtVerifierFormatLeaks(m_owner, report, sizeof report) != 0)
        ADD_FAILURE() << report;
    NtVerifierSetViolationHandler(nullptr, nullptr);
    NtPoolReleaseOwner(m_owner);
    kx::nt::PnpReset();
    NtSimReset();
}

UsbPort* BusTest::Attach(const headset::Fixture& fixture)
{
    m_headsets.push_back(std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings));
    UsbPort* port = nullptr;
    EXPECT_EQ(m_bus->Connect(m_headsets.back().get(), &port), STATUS_SUCCESS);
    m_ports.push_back(port);
    return port;
}

std::vector<UCHAR> BusTest::ReadConfiguration(size_t port)
{
    std::vector<UCHAR> config(9);
    URB urb = {};
    UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0,
                                 config.data(), ULONG(config.size()));
    if (!NT_SUCCESS(Submit(&urb, port)) || urb.UrbControlDescriptorRequest.TransferBufferLength < 9)
        return {};
    config.resize(config[2] | config[3] << 8);
    UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0,
                                 config.data(), ULONG(config.size()));
    if (!NT_SUCCESS(Submit(&urb, port)))
        return {};
    config.resize(urb.UrbControlDescriptorRequest.TransferBufferLength);
    return config;
}

NTSTATUS BusTest::SelectConfiguration(size_t port)
{
    static thread_local std::vector<UCHAR> config;
    config = ReadConfiguration(port);
    if (config.size() < 9)
        return STATUS_UNSUCCESSFUL;
    auto* cfg = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(config.data());
    std::vector<USBD_INTERFACE_LIST_ENTRY> list;
    for (PUSB_INTERFACE_DESCRIPTOR itf = USBD_ParseConfigurationDescriptorEx(cfg, cfg, -1, 0, -1, -1, -1); itf;
         itf = USBD_ParseConfigurationDescriptorEx(cfg, reinterpret_cast<UCHAR*>(itf) + itf->bLength, -1, 0, -1, -1, -1))
        list.push_back({itf, nullptr});
    list.push_back({nullptr, nullptr});
    PURB urb = USBD_CreateConfigurationRequestEx(cfg, list.data());
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = Submit(urb, port);
    m_configuration = urb->UrbSelectConfiguration.ConfigurationHandle;
    for (auto& entry : list)
        if (entry.Interface != nullptr)
            for (ULONG i = 0; i < entry.Interface->NumberOfPipes; ++i)
                m_pipes[entry.Interface->Pipes[i].EndpointAddress] = entry.Interface->Pipes[i].PipeHandle;
    ExFreePool(urb);
    return status;
}

NTSTATUS BusTest::SelectAlternate(UCHAR interfaceNumber, UCHAR alternate, size_t port)
{
    constexpr ULONG kMaxPipes = 4;
    std::vector<UCHAR> buffer(GET_SELECT_INTERFACE_REQUEST_SIZE(kMaxPipes));
    auto* urb = reinterpret_cast<PURB>(buffer.data());
    auto& si = urb->UrbSelectInterface;
    si.Hdr.Length = USHORT(buffer.size());
    si.Hdr.Function = URB_FUNCTION_SELECT_INTERFACE;
    si.ConfigurationHandle = m_configuration;
    si.Interface.Length = USHORT(GET_USBD_INTERFACE_SIZE(kMaxPipes));
    si.Interface.InterfaceNumber = interfaceNumber;
    si.Interface.AlternateSetting = alternate;
    NTSTATUS status = Submit(urb, port);
    if (NT_SUCCESS(status))
        for (ULONG i = 0; i < si.Interface.NumberOfPipes; ++i)
            m_pipes[si.Interface.Pipes[i].EndpointAddress] = si.Interface.Pipes[i].PipeHandle;
    return status;
}

USBD_PIPE_HANDLE BusTest::Pipe(UCHAR endpointAddress) const
{
    auto it = m_pipes.find(endpointAddress);
    return it == m_pipes.end() ? nullptr : it->second;
}

NTSTATUS BusTest::Request(USHORT function, bool in, UCHAR request, USHORT value, USHORT index,
                          std::vector<UCHAR>* data, USBD_STATUS* urbStatus, size_t port)
{
    URB urb = {};
    UsbBuildVendorClassRequest(&urb, function, in ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : 0,
                               data->empty() ? nullptr : data->data(), ULONG(data->size()), request, value, index);
    NTSTATUS status = Submit(&urb, port);
    if (in && NT_SUCCESS(status))
        data->resize(urb.UrbControlVendorClassRequest.TransferBufferLength);
    if (urbStatus != nullptr)
        *urbStatus = urb.UrbHeader.Status;
    return status;
}

ULONG BusTest::FrameNumber(size_t port)
{
    URB urb = {};
    urb.UrbHeader.Length = sizeof(_URB_GET_CURRENT_FRAME_NUMBER);
    urb.UrbHeader.Function = URB_FUNCTION_GET_CURRENT_FRAME_NUMBER;
    EXPECT_EQ(Submit(&urb, port), STATUS_SUCCESS);
    return urb.UrbGetCurrentFrameNumber.FrameNumber;
}

AsyncUrb::AsyncUrb(PDEVICE_OBJECT target, ULONG urbBytes, ULONG dataBytes)
    : m_target(target), m_urb(urbBytes), m_data(dataBytes)
{
    KeInitializeEvent(&m_done, NotificationEvent, FALSE);
    m_irp = IoAllocateIrp(target->StackSize, FALSE);
}

AsyncUrb::~AsyncUrb()
{
    if (m_irp != nullptr)
        IoFreeIrp(m_irp);
}

NTSTATUS AsyncUrb::Completed(PDEVICE_OBJECT, PIRP, PVOID context)
{
    auto* self = static_cast<AsyncUrb*>(context);
    self->m_irql = KeGetCurrentIrql();
    KeSetEvent(&self->m_done, IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS AsyncUrb::Send()
{
    if (m_irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    IoReuseIrp(m_irp, STATUS_NOT_SUPPORTED);
    KeClearEvent(&m_done);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(m_irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = Urb();
    IoSetCompletionRoutine(m_irp, Completed, this, TRUE, TRUE, TRUE);
    return IoCallDriver(m_target, m_irp);
}

NTSTATUS AsyncUrb::Wait()
{
    KeWaitForSingleObject(&m_done, Executive, KernelMode, FALSE, nullptr);
    return m_irp->IoStatus.Status;
}

void BuildIsochronous(AsyncUrb& u, USBD_PIPE_HANDLE pipe, bool in, const std::vector<ULONG>& sizes, bool asap,
                      ULONG startFrame)
{
    auto& x = u.Urb()->UrbIsochronousTransfer;
    std::memset(&x, 0, GET_ISO_URB_SIZE(ULONG(sizes.size())));
    x.Hdr.Length = USHORT(GET_ISO_URB_SIZE(ULONG(sizes.size())));
    x.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
    x.PipeHandle = pipe;
    x.TransferFlags = (in ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : 0) |
                      (asap ? USBD_START_ISO_TRANSFER_ASAP : 0);
    x.StartFrame = startFrame;
    x.TransferBuffer = u.Data();
    x.NumberOfPackets = ULONG(sizes.size());
    ULONG offset = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        x.IsoPacket[i].Offset = offset;
        x.IsoPacket[i].Length = in ? 0 : sizes[i];
        offset += sizes[i];
    }
    x.TransferBufferLength = offset;
}

}  // namespace kxusb::test
