// URBs against the virtual bus: malformed ones complete with an error, late
// isochronous packets are lost and counted, class requests reach the
// fixture headsets, and injected faults show as a driver would see them.
#include "support/usb_fixture.h"

#include "usb/usbaudio.h"

#include <cstring>

namespace kxusb::test {
namespace {

using headset::BrokenDescriptor;

constexpr UCHAR kPlayback = 1;
constexpr UCHAR kDataOut = 0x01;
constexpr UCHAR kStatusIn = 0x83;
constexpr UCHAR kHidIn = 0x84;

class UsbUrbs : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Attach(headset::StereoHeadset());
        ASSERT_EQ(SelectConfiguration(), STATUS_SUCCESS);
        ASSERT_EQ(SelectAlternate(kPlayback, 1), STATUS_SUCCESS);
    }

    // Sends an isochronous OUT URB of n 192-byte packets and waits for it.
    NTSTATUS PlayPackets(AsyncUrb& u, ULONG n, bool asap, ULONG startFrame = 0)
    {
        BuildIsochronous(u, Pipe(kDataOut), false, std::vector<ULONG>(n, 192), asap, startFrame);
        NTSTATUS sent = u.Send();
        return sent == STATUS_PENDING ? u.Wait() : sent;
    }
};

TEST_F(UsbUrbs, MalformedUrbsCompleteWithAnError)
{
    struct Case {
        const char* what;
        void (*corrupt)(URB& urb, USBD_PIPE_HANDLE pipe, UCHAR* data);
        NTSTATUS status;
        USBD_STATUS usbd;
    };
    auto iso = [](URB& urb, USBD_PIPE_HANDLE pipe, UCHAR* data, ULONG packets) {
        auto& x = urb.UrbIsochronousTransfer;
        x.Hdr.Length = USHORT(GET_ISO_URB_SIZE(packets));
        x.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
        x.PipeHandle = pipe;
        x.TransferFlags = USBD_START_ISO_TRANSFER_ASAP;
        x.TransferBuffer = data;
        x.TransferBufferLength = 192 * packets;
        x.NumberOfPackets = packets;
        for (ULONG i = 0; i < packets; ++i)
            x.IsoPacket[i] = {192 * i, 192, 0};
    };
    static decltype(iso) s_iso = iso;
    const Case cases[] = {
        {"header length 0", [](URB& u, USBD_PIPE_HANDLE, UCHAR*) { u.UrbHeader.Function = URB_FUNCTION_CLASS_INTERFACE; },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"unknown function",
         [](URB& u, USBD_PIPE_HANDLE, UCHAR*) {
             u.UrbHeader.Length = sizeof(_URB_HEADER);
             u.UrbHeader.Function = 0x7777;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_URB_FUNCTION},
        {"foreign pipe handle",
         [](URB& u, USBD_PIPE_HANDLE, UCHAR* d) { s_iso(u, reinterpret_cast<USBD_PIPE_HANDLE>(0x1234), d, 2); },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PIPE_HANDLE},
        {"no packets",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.NumberOfPackets = 0;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"more packets than the URB holds",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.NumberOfPackets = 200;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"packet past wMaxPacketSize",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.IsoPacket[1].Offset = 0;
             u.UrbIsochronousTransfer.IsoPacket[0].Length = 384;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"packet offset past the buffer",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.IsoPacket[1].Offset = 100000;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"IN flag on an OUT pipe",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.TransferFlags |= USBD_TRANSFER_DIRECTION_IN;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"start frame far ahead",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.TransferFlags = 0;
             u.UrbIsochronousTransfer.StartFrame = 0x7FFFFFFF;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_BAD_START_FRAME},
        {"no buffer",
         [](URB& u, USBD_PIPE_HANDLE p, UCHAR* d) {
             s_iso(u, p, d, 2);
             u.UrbIsochronousTransfer.TransferBuffer = nullptr;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"class request without a buffer",
         [](URB& u, USBD_PIPE_HANDLE, UCHAR*) {
             UsbBuildVendorClassRequest(&u, URB_FUNCTION_CLASS_INTERFACE, USBD_TRANSFER_DIRECTION_IN, nullptr, 2,
                                        uac::GET_CUR, 0x0201, 0x0200);
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"SET_CONFIGURATION as a control transfer",
         [](URB& u, USBD_PIPE_HANDLE, UCHAR*) {
             auto& c = u.UrbControlTransfer;
             c.Hdr.Length = sizeof c;
             c.Hdr.Function = URB_FUNCTION_CONTROL_TRANSFER;
             const UCHAR setup[8] = {0x00, USB_REQUEST_SET_CONFIGURATION, 1, 0, 0, 0, 0, 0};
             std::memcpy(c.SetupPacket, setup, 8);
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
        {"frame number with a short header",
         [](URB& u, USBD_PIPE_HANDLE, UCHAR*) {
             u.UrbHeader.Length = sizeof(_URB_HEADER);
             u.UrbHeader.Function = URB_FUNCTION_GET_CURRENT_FRAME_NUMBER;
         },
         STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER},
    };
    std::vector<UCHAR> data(192 * 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UCHAR> storage(GET_ISO_URB_SIZE(4) + 64);
        URB& urb = *reinterpret_cast<URB*>(storage.data());
        c.corrupt(urb, Pipe(kDataOut), data.data());
        EXPECT_EQ(Submit(&urb), c.status);
        EXPECT_EQ(urb.UrbHeader.Status, c.usbd);
    }
    EXPECT_EQ(Port()->Counters().refusedUrbs, std::size(cases));
    EXPECT_EQ(SendInternalControl(Pdo(), IOCTL_INTERNAL_USB_SUBMIT_URB, nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Device().Sink(kPlayback).packets, 0u);
}

TEST_F(UsbUrbs, MalformedSelectRequestsAreRefused)
{
    // Filled through the request's own record: the buffer is shorter than
    // the whole URB union.
    std::vector<UCHAR> buffer(GET_SELECT_INTERFACE_REQUEST_SIZE(2));
    auto* request = reinterpret_cast<_URB_SELECT_INTERFACE*>(buffer.data());
    auto select = [&](UCHAR itf, UCHAR alt, USHORT infoLength, USBD_CONFIGURATION_HANDLE config) {
        std::fill(buffer.begin(), buffer.end(), 0);
        request->Hdr.Length = USHORT(buffer.size());
        request->Hdr.Function = URB_FUNCTION_SELECT_INTERFACE;
        request->ConfigurationHandle = config;
        request->Interface.Length = infoLength;
        request->Interface.InterfaceNumber = itf;
        request->Interface.AlternateSetting = alt;
        Submit(reinterpret_cast<PURB>(request));
        return request->Hdr.Status;
    };
    USHORT two = USHORT(GET_USBD_INTERFACE_SIZE(2));
    EXPECT_EQ(select(1, 7, two, m_configuration), USBD_STATUS_INTERFACE_NOT_FOUND);
    EXPECT_EQ(select(1, 1, USHORT(GET_USBD_INTERFACE_SIZE(1)), m_configuration), USBD_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(select(1, 1, USHORT(two + 500), m_configuration), USBD_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(select(1, 1, two, reinterpret_cast<USBD_CONFIGURATION_HANDLE>(0x99)), USBD_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(select(1, 1, two, m_configuration), USBD_STATUS_SUCCESS);

    std::vector<UCHAR> config = ReadConfiguration();
    config[5] = 9;  // a configuration value the device does not have
    // The request is only as long as its own record (shorter than a URB):
    // it is filled through that record, never through the whole union.
    std::vector<UCHAR> sc(sizeof(_URB_SELECT_CONFIGURATION));
    auto* scu = reinterpret_cast<_URB_SELECT_CONFIGURATION*>(sc.data());
    scu->Hdr.Length = USHORT(sc.size());
    scu->Hdr.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    scu->ConfigurationDescriptor = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(config.data());
    scu->Interface.Length = USHORT(GET_USBD_INTERFACE_SIZE(1));
    EXPECT_EQ(Submit(reinterpret_cast<PURB>(scu)), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(scu->Hdr.Status, USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR);
}

TEST_F(UsbUrbs, LatePacketsAreLostAndCounted)
{
    ULONG now = FrameNumber();
    AsyncUrb u(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    // Starting one frame back: that frame and the current one are gone.
    EXPECT_EQ(PlayPackets(u, 10, false, now - 1), STATUS_SUCCESS);
    auto& x = u.Urb()->UrbIsochronousTransfer;
    EXPECT_EQ(x.IsoPacket[0].Status, USBD_STATUS_ISO_NA_LATE_USBPORT);
    EXPECT_EQ(x.IsoPacket[1].Status, USBD_STATUS_ISO_NA_LATE_USBPORT);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(x.IsoPacket[i].Status, USBD_STATUS_SUCCESS) << i;
    EXPECT_EQ(x.ErrorCount, 2u);
    EXPECT_EQ(u.CompletionIrql(), DISPATCH_LEVEL);  // from the frame DPC
    EXPECT_EQ(Port()->Counters().latePackets, 2u);
    EXPECT_EQ(Device().Sink(kPlayback).packets, 8u);

    // An explicit start frame ahead is kept to the frame.
    ULONG start = FrameNumber() + 5;
    EXPECT_EQ(PlayPackets(u, 10, false, start), STATUS_SUCCESS);
    EXPECT_EQ(x.StartFrame, start);
    EXPECT_EQ(FrameNumber(), start + 9);  // completed in the frame of its last packet
    EXPECT_EQ(Port()->Counters().latePackets, 2u);
}

TEST_F(UsbUrbs, ClassRequestsReachEachFixture)
{
    Attach(headset::SurroundHeadset());
    Attach(headset::ToneControlDevice());
    struct Case {
        size_t port;
        UCHAR request;
        USHORT value;
        USHORT index;
        std::vector<UCHAR> answer;
    };
    const Case cases[] = {
        {0, uac::GET_MIN, 0x0201, 0x0200, {0x00, 0xD1}},                 // -47 dB
        {0, uac::GET_RES, 0x0200, 0x0500, {0x80, 0x01}},                 // 1.5 dB
        {1, uac::RANGE, 0x0100, 41 << 8, {6, 0, 0x44, 0xAC, 0, 0}},      // first rate 44.1 kHz
        {1, uac::RANGE, 0x0201, 0x0200, {1, 0, 0x00, 0xC0, 0, 0, 0x80, 0}},
        {2, uac::GET_MAX, 0x0300, 0x0500, {48}},                         // bass +12 dB
        {2, uac::GET_MAX, 0x0000, 0x0400, {2}},                          // selector inputs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        std::vector<UCHAR> data(c.answer.size());
        ASSERT_EQ(Request(URB_FUNCTION_CLASS_INTERFACE, true, c.request, c.value, c.index, &data, nullptr, c.port),
                  STATUS_SUCCESS);
        EXPECT_EQ(data, c.answer);
    }
    // A stalled request: the device refuses, the URB says so.
    std::vector<UCHAR> bass = {60};
    USBD_STATUS usbd = 0;
    EXPECT_EQ(Request(URB_FUNCTION_CLASS_INTERFACE, false, uac::SET_CUR, 0x0300, 0x0500, &bass, &usbd, 2),
              STATUS_UNSUCCESSFUL);
    EXPECT_EQ(usbd, USBD_STATUS_STALL_PID);
    // A clamped one: accepted, held at the maximum.
    std::vector<UCHAR> loud = {0x00, 0x20};
    EXPECT_EQ(Request(URB_FUNCTION_CLASS_INTERFACE, false, uac::SET_CUR, 0x0201, 0x0200, &loud), STATUS_SUCCESS);
    LONG value = 1;
    ASSERT_TRUE(Device(0).ControlValue(2, 0x0201, &value));
    EXPECT_EQ(value, 0);
}

TEST_F(UsbUrbs, JackUnplugCompletesThePendingStatusInterrupt)
{
    AsyncUrb u(Pdo(), sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER), 2);
    auto& b = u.Urb()->UrbBulkOrInterruptTransfer;
    b.Hdr.Length = sizeof b;
    b.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    b.PipeHandle = Pipe(kStatusIn);
    b.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
    b.TransferBuffer = u.Data();
    b.TransferBufferLength = 2;
    ASSERT_EQ(u.Send(), STATUS_PENDING);
    ULONG64 dpcs = NtSimDpcCount();
    LARGE_INTEGER wait = RelativeMs(200);
    NtSimAdvance(ULONGLONG(-wait.QuadPart));
    EXPECT_FALSE(u.Done());                  // nothing to report yet,
    EXPECT_LT(NtSimDpcCount() - dpcs, 5u);  // and no frame polling while nothing can come
    ASSERT_TRUE(Device().SetJackPlugged(0, false));
    EXPECT_EQ(u.Wait(), STATUS_SUCCESS);
    EXPECT_EQ(b.TransferBufferLength, 2u);
    EXPECT_EQ(u.Data()[0], 0x80);
    EXPECT_EQ(u.Data()[1], 3);  // the headphone terminal
}

TEST_F(UsbUrbs, AnInjectedTransferErrorFailsTheNthUrb)
{
    Port()->FailTransfer(2, USBD_STATUS_XACT_ERROR);
    AsyncUrb first(Pdo(), GET_ISO_URB_SIZE(10), 1920), second(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    EXPECT_EQ(PlayPackets(first, 10, true), STATUS_SUCCESS);
    EXPECT_EQ(PlayPackets(second, 10, true), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(second.Urb()->UrbHeader.Status, USBD_STATUS_XACT_ERROR);
    EXPECT_EQ(second.Urb()->UrbIsochronousTransfer.IsoPacket[0].Status, USBD_STATUS_XACT_ERROR);
    EXPECT_EQ(PlayPackets(first, 10, true), STATUS_SUCCESS);
    EXPECT_EQ(Port()->Counters().failedTransfers, 1u);
    EXPECT_EQ(Device().Sink(kPlayback).packets, 20u);
}

TEST_F(UsbUrbs, AStalledPipeFailsUntilItIsReset)
{
    AsyncUrb u(Pdo(), sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER), 1);
    auto& b = u.Urb()->UrbBulkOrInterruptTransfer;
    auto poll = [&] {
        std::memset(&b, 0, sizeof b);
        b.Hdr.Length = sizeof b;
        b.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
        b.PipeHandle = Pipe(kHidIn);
        b.TransferFlags = USBD_TRANSFER_DIRECTION_IN;
        b.TransferBuffer = u.Data();
        b.TransferBufferLength = 1;
        EXPECT_EQ(u.Send(), STATUS_PENDING);
        return u.Wait();
    };
    Port()->StallPipe(kHidIn);
    EXPECT_EQ(poll(), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(b.Hdr.Status, USBD_STATUS_STALL_PID);
    URB reset = {};
    reset.UrbPipeRequest.Hdr.Length = sizeof(_URB_PIPE_REQUEST);
    reset.UrbPipeRequest.Hdr.Function = URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL;
    reset.UrbPipeRequest.PipeHandle = Pipe(kHidIn);
    ASSERT_EQ(Submit(&reset), STATUS_SUCCESS);
    Device().PressButton(headset::HidButton::VolumeUp);
    EXPECT_EQ(poll(), STATUS_SUCCESS);
    EXPECT_EQ(u.Data()[0], 0x01);
}

TEST_F(UsbUrbs, AbortPipeCancelsWhatIsQueued)
{
    AsyncUrb a(Pdo(), GET_ISO_URB_SIZE(10), 1920), b(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    BuildIsochronous(a, Pipe(kDataOut), false, std::vector<ULONG>(10, 192), true);
    BuildIsochronous(b, Pipe(kDataOut), false, std::vector<ULONG>(10, 192), true);
    ASSERT_EQ(a.Send(), STATUS_PENDING);
    ASSERT_EQ(b.Send(), STATUS_PENDING);
    URB abort = {};
    abort.UrbPipeRequest.Hdr.Length = sizeof(_URB_PIPE_REQUEST);
    abort.UrbPipeRequest.Hdr.Function = URB_FUNCTION_ABORT_PIPE;
    abort.UrbPipeRequest.PipeHandle = Pipe(kDataOut);
    ASSERT_EQ(Submit(&abort), STATUS_SUCCESS);
    EXPECT_EQ(a.Wait(), STATUS_CANCELLED);
    EXPECT_EQ(b.Wait(), STATUS_CANCELLED);
    EXPECT_EQ(b.Urb()->UrbHeader.Status, USBD_STATUS_CANCELED);
    // IoCancelIrp reaches a queued transfer too.
    BuildIsochronous(a, Pipe(kDataOut), false, std::vector<ULONG>(10, 192), true);
    ASSERT_EQ(a.Send(), STATUS_PENDING);
    EXPECT_TRUE(IoCancelIrp(a.Irp()));
    EXPECT_EQ(a.Wait(), STATUS_CANCELLED);
    EXPECT_EQ(Port()->Counters().cancelledTransfers, 3u);
}

TEST_F(UsbUrbs, AGoneDeviceFailsPendingAndNewTransfers)
{
    AsyncUrb a(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    BuildIsochronous(a, Pipe(kDataOut), false, std::vector<ULONG>(10, 192), true);
    ASSERT_EQ(a.Send(), STATUS_PENDING);
    ASSERT_EQ(Port()->Unplug(), STATUS_SUCCESS);
    EXPECT_EQ(a.Wait(), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(a.Urb()->UrbHeader.Status, USBD_STATUS_DEVICE_GONE);
    EXPECT_EQ(PlayPackets(a, 10, true), STATUS_DEVICE_NOT_CONNECTED);
    std::vector<UCHAR> data(2);
    USBD_STATUS usbd = 0;
    EXPECT_EQ(Request(URB_FUNCTION_CLASS_INTERFACE, true, uac::GET_CUR, 0x0201, 0x0200, &data, &usbd),
              STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(usbd, USBD_STATUS_DEVICE_GONE);
}

TEST_F(UsbUrbs, APortCycleReenumeratesAsANewPdo)
{
    PDEVICE_OBJECT before = Pdo();
    ASSERT_EQ(Port()->Cycle(), STATUS_SUCCESS);
    Port()->WaitForReenumeration(1);
    EXPECT_NE(Pdo(), before);
    EXPECT_EQ(Device().CurrentAlternate(kPlayback), 0);  // the device came back unconfigured
    URB frame = {};
    frame.UrbHeader.Length = sizeof(_URB_GET_CURRENT_FRAME_NUMBER);
    frame.UrbHeader.Function = URB_FUNCTION_GET_CURRENT_FRAME_NUMBER;
    EXPECT_EQ(SubmitUrbSynchronously(before, &frame), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SelectConfiguration(), STATUS_SUCCESS);
    EXPECT_EQ(SelectAlternate(kPlayback, 1), STATUS_SUCCESS);
    AsyncUrb u(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    EXPECT_EQ(PlayPackets(u, 10, true), STATUS_SUCCESS);
}

TEST_F(UsbUrbs, APortResetCancelsTransfersAndKeepsTheConfiguration)
{
    AsyncUrb u(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    BuildIsochronous(u, Pipe(kDataOut), false, std::vector<ULONG>(10, 192), true);
    ASSERT_EQ(u.Send(), STATUS_PENDING);
    ASSERT_EQ(SendInternalControl(Pdo(), IOCTL_INTERNAL_USB_RESET_PORT, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(u.Wait(), STATUS_CANCELLED);
    EXPECT_EQ(Device().CurrentAlternate(kPlayback), 1);  // restored after the reset
    EXPECT_EQ(PlayPackets(u, 10, true), STATUS_SUCCESS);  // the pipe handles stay valid
    ULONG status = 0;
    ASSERT_EQ(SendInternalControl(Pdo(), IOCTL_INTERNAL_USB_GET_PORT_STATUS, &status), STATUS_SUCCESS);
    EXPECT_EQ(status, USBD_PORT_CONNECTED | USBD_PORT_ENABLED);
    EXPECT_EQ(Port()->Counters().resets, 1u);
}

struct IdleState {
    PDEVICE_OBJECT pdo;
    int calls;
};

VOID IdleCallback(PVOID context) { ++static_cast<IdleState*>(context)->calls; }

TEST_F(UsbUrbs, IdleNotificationThenD2SuspendsAndD0Resumes)
{
    IdleState idle = {Pdo(), 0};
    USB_IDLE_CALLBACK_INFO info = {IdleCallback, &idle};
    AsyncUrb request(Pdo(), sizeof(URB), 0);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(request.Irp());
    // Sent by hand: the idle request carries the callback, not a URB.
    IoReuseIrp(request.Irp(), STATUS_NOT_SUPPORTED);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_IDLE_NOTIFICATION;
    next->Parameters.Others.Argument1 = &info;
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoSetCompletionRoutine(
        request.Irp(),
        [](PDEVICE_OBJECT, PIRP, PVOID e) -> NTSTATUS {
            KeSetEvent(static_cast<PKEVENT>(e), IO_NO_INCREMENT, FALSE);
            return STATUS_MORE_PROCESSING_REQUIRED;
        },
        &done, TRUE, TRUE, TRUE);
    ASSERT_EQ(IoCallDriver(Pdo(), request.Irp()), STATUS_PENDING);
    NtSimRunUntilIdle();
    EXPECT_EQ(idle.calls, 1);

    auto power = [&](DEVICE_POWER_STATE state) {
        PIRP irp = IoAllocateIrp(Pdo()->StackSize, FALSE);
        PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
        s->MajorFunction = IRP_MJ_POWER;
        s->MinorFunction = IRP_MN_SET_POWER;
        s->Parameters.Power.Type = DevicePowerState;
        s->Parameters.Power.State.DeviceState = state;
        KEVENT e;
        KeInitializeEvent(&e, NotificationEvent, FALSE);
        IoSetCompletionRoutine(
            irp,
            [](PDEVICE_OBJECT, PIRP, PVOID ev) -> NTSTATUS {
                KeSetEvent(static_cast<PKEVENT>(ev), IO_NO_INCREMENT, FALSE);
                return STATUS_MORE_PROCESSING_REQUIRED;
            },
            &e, TRUE, TRUE, TRUE);
        IoCallDriver(Pdo(), irp);
        KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, nullptr);
        NTSTATUS status = irp->IoStatus.Status;
        IoFreeIrp(irp);
        return status;
    };
    EXPECT_EQ(power(PowerDeviceD2), STATUS_SUCCESS);
    EXPECT_TRUE(Device().Suspended());
    AsyncUrb u(Pdo(), GET_ISO_URB_SIZE(10), 1920);
    EXPECT_EQ(PlayPackets(u, 10, true), STATUS_UNSUCCESSFUL);  // nothing reaches a suspended device
    EXPECT_EQ(power(PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_FALSE(Device().Suspended());
    IoCancelIrp(request.Irp());
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(request.Irp()->IoStatus.Status, STATUS_CANCELLED);
    EXPECT_EQ(PlayPackets(u, 10, true), STATUS_SUCCESS);
}

TEST_F(UsbUrbs, TheBusInterfaceAnswersSpeedAndFrame)
{
    PIRP irp = IoAllocateIrp(Pdo()->StackSize, FALSE);
    PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
    s->MajorFunction = IRP_MJ_PNP;
    s->MinorFunction = IRP_MN_QUERY_INTERFACE;
    USB_BUS_INTERFACE_USBDI_V1 bus = {};
    USB_QUERY_INTERFACE_PARAMETERS* q = UsbQueryInterfaceParameters(s);
    q->InterfaceType = &USB_BUS_INTERFACE_USBDI_GUID;
    q->Size = sizeof bus;
    q->Version = USB_BUSIF_USBDI_VERSION_1;
    q->Interface = &bus;
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, FALSE);
    IoSetCompletionRoutine(
        irp,
        [](PDEVICE_OBJECT, PIRP, PVOID ev) -> NTSTATUS {
            KeSetEvent(static_cast<PKEVENT>(ev), IO_NO_INCREMENT, FALSE);
            return STATUS_MORE_PROCESSING_REQUIRED;
        },
        &e, TRUE, TRUE, TRUE);
    IoCallDriver(Pdo(), irp);
    KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(irp->IoStatus.Status, STATUS_SUCCESS);
    IoFreeIrp(irp);
    ASSERT_NE(bus.IsDeviceHighSpeed, nullptr);
    EXPECT_FALSE(bus.IsDeviceHighSpeed(bus.BusContext));
    ULONG frame = 0;
    EXPECT_EQ(bus.QueryBusTime(bus.BusContext, &frame), STATUS_SUCCESS);
    EXPECT_EQ(frame, FrameNumber());
}

class UsbBrokenDescriptors : public BusTest {};

TEST_F(UsbBrokenDescriptors, EachVariantAttachesAndShowsItsBytes)
{
    for (BrokenDescriptor fault : headset::kAllBrokenDescriptors) {
        headset::Fixture f = headset::BrokenHeadset(fault);
        SCOPED_TRACE(f.name);
        Attach(f);
        size_t i = m_ports.size() - 1;
        // The host reads the configuration exactly as the device holds it.
        EXPECT_EQ(ReadConfiguration(i), f.descriptors.configuration);
    }
}

TEST_F(UsbBrokenDescriptors, AZeroMaxPacketPipeCarriesNothing)
{
    Attach(headset::BrokenHeadset(BrokenDescriptor::ZeroMaxPacket));
    ASSERT_EQ(SelectConfiguration(), STATUS_SUCCESS);
    ASSERT_EQ(SelectAlternate(kPlayback, 1), STATUS_SUCCESS);
    AsyncUrb u(Pdo(), GET_ISO_URB_SIZE(2), 8);
    BuildIsochronous(u, Pipe(kDataOut), false, {4, 4}, true);
    EXPECT_EQ(u.Send(), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(u.Urb()->UrbHeader.Status, USBD_STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace kxusb::test
