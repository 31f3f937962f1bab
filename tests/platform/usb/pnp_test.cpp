// A headset attached to the PnP manager as a physical device object: a
// small function driver is added and started on it, reads the device
// descriptor through its lower device, and sees the surprise removal and
// the remove when the headset is unplugged while streaming.
#include "support/usb_fixture.h"

#include <string>
#include <vector>

namespace kxusb::test {
namespace {

struct FunctionExtension {
    PDEVICE_OBJECT lower;
};

struct World {
    std::vector<std::string> log;
    USHORT productId = 0;
    PDEVICE_OBJECT fdo = nullptr;
};
World* g_world = nullptr;

NTSTATUS Signal(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS FunctionPnp(PDEVICE_OBJECT device, PIRP irp)
{
    auto* ext = static_cast<FunctionExtension*>(device->DeviceExtension);
    UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    if (minor == IRP_MN_START_DEVICE) {
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        IoCopyCurrentIrpStackLocationToNext(irp);
        IoSetCompletionRoutine(irp, Signal, &done, TRUE, TRUE, TRUE);
        if (IoCallDriver(ext->lower, irp) == STATUS_PENDING)
            KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        NTSTATUS status = irp->IoStatus.Status;
        if (NT_SUCCESS(status)) {
            USB_DEVICE_DESCRIPTOR dd = {};
            URB urb = {};
            UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0,
                                         0, &dd, sizeof dd);
            status = SubmitUrbSynchronously(ext->lower, &urb);
            g_world->productId = dd.idProduct;
        }
        g_world->log.push_back("START");
        irp->IoStatus.Status = status;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return status;
    }
    if (minor == IRP_MN_SURPRISE_REMOVAL)
        g_world->log.push_back("SURPRISE_REMOVAL");
    if (minor == IRP_MN_REMOVE_DEVICE) {
        g_world->log.push_back("REMOVE");
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoSkipCurrentIrpStackLocation(irp);
        NTSTATUS status = IoCallDriver(ext->lower, irp);
        IoDetachDevice(ext->lower);
        IoDeleteDevice(device);
        g_world->fdo = nullptr;
        return status;
    }
    if (minor == IRP_MN_SURPRISE_REMOVAL || minor == IRP_MN_QUERY_REMOVE_DEVICE)
        irp->IoStatus.Status = STATUS_SUCCESS;
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(ext->lower, irp);
}

NTSTATUS FunctionPower(PDEVICE_OBJECT device, PIRP irp)
{
    auto* ext = static_cast<FunctionExtension*>(device->DeviceExtension);
    PoStartNextPowerIrp(irp);
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(ext->lower, irp);
}

NTSTATUS FunctionInternal(PDEVICE_OBJECT device, PIRP irp)
{
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(static_cast<FunctionExtension*>(device->DeviceExtension)->lower, irp);
}

NTSTATUS FunctionAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    PDEVICE_OBJECT fdo = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(FunctionExtension), nullptr, FILE_DEVICE_SOUND, 0, FALSE, &fdo);
    if (!NT_SUCCESS(status))
        return status;
    auto* ext = static_cast<FunctionExtension*>(fdo->DeviceExtension);
    ext->lower = IoAttachDeviceToDeviceStack(fdo, pdo);
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    g_world->fdo = fdo;
    return STATUS_SUCCESS;
}

VOID FunctionUnload(PDRIVER_OBJECT) {}

NTSTATUS FunctionEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->MajorFunction[IRP_MJ_PNP] = FunctionPnp;
    driver->MajorFunction[IRP_MJ_POWER] = FunctionPower;
    driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = FunctionInternal;
    driver->DriverExtension->AddDevice = FunctionAddDevice;
    driver->DriverUnload = FunctionUnload;
    return STATUS_SUCCESS;
}

class UsbPnp : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        g_world = &m_world;
    }
    void TearDown() override
    {
        BusTest::TearDown();
        g_world = nullptr;
    }
    World m_world;
};

TEST_F(UsbPnp, UnplugWhileStreamingSurpriseRemovesTheStack)
{
    UsbPort* port = Attach(headset::StereoHeadset());
    PDRIVER_OBJECT driver = nullptr;
    ASSERT_EQ(kx::nt::PnpLoadDriver(FunctionEntry, u"KxTestUsbFunction", &driver), STATUS_SUCCESS);
    kx::nt::PnpDeviceDescription description;
    description.instanceId = u"USB\\VID_3A11&PID_1001\\KX0001";
    description.hardwareId = u"USB\\VID_3A11&PID_1001";
    description.description = u"KX Stereo Headset";
    kx::nt::PnpDevice* device = nullptr;
    ASSERT_EQ(port->Plug(driver, description, &device), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpGetState(device), kx::nt::PnpState::Started);
    EXPECT_EQ(m_world.productId, 0x1001);

    // Stream through the top of the stack, as the driver's own IRPs go.
    PDEVICE_OBJECT top = m_world.fdo;
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(SelectConfiguration(), STATUS_SUCCESS);
    ASSERT_EQ(SelectAlternate(1, 1), STATUS_SUCCESS);
    {
        // The IRP is charged to the loaded driver: free it before the unload check.
        AsyncUrb u(top, GET_ISO_URB_SIZE(10), 1920);
        BuildIsochronous(u, Pipe(0x01), false, std::vector<ULONG>(10, 192), true);
        ASSERT_EQ(u.Send(), STATUS_PENDING);
        ASSERT_EQ(port->Unplug(), STATUS_SUCCESS);
        EXPECT_EQ(u.Wait(), STATUS_DEVICE_NOT_CONNECTED);
    }
    EXPECT_EQ(m_world.log, (std::vector<std::string>{"START", "SURPRISE_REMOVAL", "REMOVE"}));
    EXPECT_EQ(m_world.fdo, nullptr);
    EXPECT_EQ(port->PnpDevice(), nullptr);  // the bus deleted its PDO after the remove
    EXPECT_EQ(kx::nt::PnpUnloadDriver(driver), STATUS_SUCCESS);
}

TEST_F(UsbPnp, APortCycleRemovesAndAddsTheStackAgain)
{
    UsbPort* port = Attach(headset::StereoHeadset());
    PDRIVER_OBJECT driver = nullptr;
    ASSERT_EQ(kx::nt::PnpLoadDriver(FunctionEntry, u"KxTestUsbFunction", &driver), STATUS_SUCCESS);
    kx::nt::PnpDeviceDescription description;
    description.instanceId = u"USB\\VID_3A11&PID_1001\\KX0001";
    description.hardwareId = u"USB\\VID_3A11&PID_1001";
    ASSERT_EQ(port->Plug(driver, description, nullptr), STATUS_SUCCESS);
    PDEVICE_OBJECT before = Pdo();
    ASSERT_EQ(port->Cycle(), STATUS_SUCCESS);
    port->WaitForReenumeration(1);
    EXPECT_EQ(m_world.log, (std::vector<std::string>{"START", "SURPRISE_REMOVAL", "REMOVE", "START"}));
    EXPECT_NE(Pdo(), before);
    ASSERT_NE(port->PnpDevice(), nullptr);
    EXPECT_EQ(kx::nt::PnpGetState(port->PnpDevice()), kx::nt::PnpState::Started);
    ASSERT_EQ(port->Unplug(), STATUS_SUCCESS);
    EXPECT_EQ(m_world.fdo, nullptr);
    EXPECT_EQ(kx::nt::PnpUnloadDriver(driver), STATUS_SUCCESS);
}

}  // namespace
}  // namespace kxusb::test
