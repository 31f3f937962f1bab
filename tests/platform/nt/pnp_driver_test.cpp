// The PnP and power manager as a tiny function driver over a test bus sees
// it: load, add, start, stop, removal, surprise removal with open files,
// sleep and wake, device-interface notices and the leak check at unload.
#include "support/io_fixture.h"

#include "base/wstring.h"

#include <cstring>
#include <string>
#include <vector>

namespace kx::nt::test {
namespace {

KX_DEFINE_GUID(kTestInterface, 0x2ed7e5ac, 0x9763, 0x455d, 0x95, 0x95, 0xd8, 0xb5, 0x6f, 0x0a, 0xe4, 0x4d);
constexpr ULONG kEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG kPend = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG kLeakTag = KX_POOL_TAG("Leak");

struct World {
    std::vector<std::string> log;
    bool policyOwner = false;  // the driver turns system IRPs into device IRPs itself
    bool leakInEntry = false;
    bool failStart = false;
    PIRP pended = nullptr;
    int pdoDeleted = 0;
};
World* g_world = nullptr;

void Log(const std::string& line)
{
    g_world->log.push_back(line);
}

struct Extension {
    PDEVICE_OBJECT self;
    PDEVICE_OBJECT lower;
    PDEVICE_OBJECT pdo;
    UNICODE_STRING link;
    bool linkHeld;
    bool enabled;
};

const char* PnpName(UCHAR minor)
{
    switch (minor) {
    case IRP_MN_START_DEVICE: return "START";
    case IRP_MN_QUERY_REMOVE_DEVICE: return "QUERY_REMOVE";
    case IRP_MN_REMOVE_DEVICE: return "REMOVE";
    case IRP_MN_CANCEL_REMOVE_DEVICE: return "CANCEL_REMOVE";
    case IRP_MN_STOP_DEVICE: return "STOP";
    case IRP_MN_QUERY_STOP_DEVICE: return "QUERY_STOP";
    case IRP_MN_CANCEL_STOP_DEVICE: return "CANCEL_STOP";
    case IRP_MN_QUERY_CAPABILITIES: return "QUERY_CAPABILITIES";
    case IRP_MN_SURPRISE_REMOVAL: return "SURPRISE_REMOVAL";
    default: return "other";
    }
}

std::string PowerName(PIO_STACK_LOCATION stack)
{
    std::string s = stack->MinorFunction == IRP_MN_SET_POWER ? "SET_POWER " : "QUERY_POWER ";
    if (stack->Parameters.Power.Type == SystemPowerState)
        return s + (stack->Parameters.Power.State.SystemState == PowerSystemWorking ? "S0" : "S3");
    return s + "D" + std::to_string(int(stack->Parameters.Power.State.DeviceState) - 1);
}

// --- the bus: completes what reaches its physical device object ------------

NTSTATUS BusPnp(PDEVICE_OBJECT, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->MinorFunction == IRP_MN_QUERY_CAPABILITIES)
        stack->Parameters.DeviceCapabilities.Capabilities->Removable = 1;
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

NTSTATUS BusPower(PDEVICE_OBJECT, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

VOID PdoRemoved(PDEVICE_OBJECT pdo, PVOID)
{
    g_world->pdoDeleted++;
    IoDeleteDevice(pdo);
}

// --- the function driver ----------------------------------------------------

NTSTATUS Signal(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS ForwardAndWait(Extension* ext, PIRP irp)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, Signal, &done, TRUE, TRUE, TRUE);
    if (IoCallDriver(ext->lower, irp) == STATUS_PENDING)
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return irp->IoStatus.Status;
}

NTSTATUS Complete(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DriverPnp(PDEVICE_OBJECT device, PIRP irp)
{
    auto* ext = static_cast<Extension*>(device->DeviceExtension);
    UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    Log(PnpName(minor));
    switch (minor) {
    case IRP_MN_START_DEVICE: {
        NTSTATUS status = ForwardAndWait(ext, irp);
        if (NT_SUCCESS(status)) {
            HANDLE key = nullptr;
            status = IoOpenDeviceRegistryKey(ext->pdo, PLUGPLAY_REGKEY_DRIVER, KEY_ALL_ACCESS, &key);
            if (NT_SUCCESS(status)) {
                UNICODE_STRING name = Us(u"Started");
                ULONG one = 1;
                status = ZwSetValueKey(key, &name, 0, REG_DWORD, &one, sizeof(one));
                ZwClose(key);
            }
        }
        if (g_world->failStart)
            status = STATUS_DEVICE_CONFIGURATION_ERROR;
        if (NT_SUCCESS(status) && !ext->enabled && NT_SUCCESS(IoSetDeviceInterfaceState(&ext->link, TRUE)))
            ext->enabled = true;
        return Complete(irp, status);
    }
    case IRP_MN_SURPRISE_REMOVAL:
        if (ext->enabled) {
            IoSetDeviceInterfaceState(&ext->link, FALSE);
            ext->enabled = false;
        }
        break;
    case IRP_MN_REMOVE_DEVICE: {
        if (ext->enabled)
            IoSetDeviceInterfaceState(&ext->link, FALSE);
        if (ext->linkHeld)
            RtlFreeUnicodeString(&ext->link);
        IoSkipCurrentIrpStackLocation(irp);
        NTSTATUS status = IoCallDriver(ext->lower, irp);
        IoDetachDevice(ext->lower);
        IoDeleteDevice(device);
        return status;
    }
    default:
        break;
    }
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(ext->lower, irp);
}

VOID DeviceIrpDone(PDEVICE_OBJECT, UCHAR, POWER_STATE state, PVOID, PIO_STATUS_BLOCK status)
{
    Log("device IRP done D" + std::to_string(int(state.DeviceState) - 1));
}

NTSTATUS DriverPower(PDEVICE_OBJECT device, PIRP irp)
{
    auto* ext = static_cast<Extension*>(device->DeviceExtension);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    Log(PowerName(stack));
    if (g_world->policyOwner && stack->MinorFunction == IRP_MN_SET_POWER &&
        stack->Parameters.Power.Type == SystemPowerState) {
        POWER_STATE d;
        d.DeviceState = stack->Parameters.Power.State.SystemState == PowerSystemWorking ? PowerDeviceD0 : PowerDeviceD3;
        PoRequestPowerIrp(ext->pdo, IRP_MN_SET_POWER, d, DeviceIrpDone, nullptr, nullptr);
    }
    if (stack->MinorFunction == IRP_MN_SET_POWER && stack->Parameters.Power.Type == DevicePowerState)
        PoSetPowerState(device, DevicePowerState, stack->Parameters.Power.State);
    PoStartNextPowerIrp(irp);
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(ext->lower, irp);
}

NTSTATUS DriverFile(PDEVICE_OBJECT, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MajorFunction) {
    case IRP_MJ_CREATE:
        Log("create " + WideToUtf8(std::u16string(stack->FileObject->FileName.Buffer,
                                                  stack->FileObject->FileName.Length / 2)));
        break;
    case IRP_MJ_CLEANUP: Log("cleanup"); break;
    case IRP_MJ_CLOSE: Log("close"); break;
    case IRP_MJ_DEVICE_CONTROL: {
        Log("device control");
        if (stack->Parameters.DeviceIoControl.IoControlCode == kPend) {
            IoMarkIrpPending(irp);
            g_world->pended = irp;
            return STATUS_PENDING;
        }
        ULONG n = stack->Parameters.DeviceIoControl.InputBufferLength;
        auto* bytes = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
        for (ULONG i = 0; i < n; ++i)
            bytes[i] = UCHAR(bytes[i] + 1);
        irp->IoStatus.Information = n;
        break;
    }
    }
    return Complete(irp, STATUS_SUCCESS);
}

NTSTATUS DriverAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    Log("add");
    PDEVICE_OBJECT fdo = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(Extension), nullptr, FILE_DEVICE_KS, 0, FALSE, &fdo);
    if (!NT_SUCCESS(status))
        return status;
    auto* ext = static_cast<Extension*>(fdo->DeviceExtension);
    ext->self = fdo;
    ext->pdo = pdo;
    ext->lower = IoAttachDeviceToDeviceStack(fdo, pdo);
    UNICODE_STRING reference = Us(u"TestRef");
    status = IoRegisterDeviceInterface(pdo, &kTestInterface, &reference, &ext->link);
    ext->linkHeld = NT_SUCCESS(status);
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return status;
}

VOID DriverUnload(PDRIVER_OBJECT)
{
    Log("unload");
}

NTSTATUS TestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    Log("entry " + WideToUtf8(std::u16string(registryPath->Buffer, registryPath->Length / 2)));
    driver->DriverExtension->AddDevice = DriverAddDevice;
    driver->DriverUnload = DriverUnload;
    driver->MajorFunction[IRP_MJ_PNP] = DriverPnp;
    driver->MajorFunction[IRP_MJ_POWER] = DriverPower;
    driver->MajorFunction[IRP_MJ_CREATE] = DriverFile;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DriverFile;
    driver->MajorFunction[IRP_MJ_CLOSE] = DriverFile;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DriverFile;
    if (g_world->leakInEntry)
        ExAllocatePoolWithTag(NonPagedPoolNx, 24, kLeakTag);
    return STATUS_SUCCESS;
}

// --- fixture ---------------------------------------------------------------

class PnpDriverTest : public IoTest {
protected:
    void SetUp() override
    {
        IoTest::SetUp();
        g_world = &m_world;
        ASSERT_EQ(IoCreateDriverObject(u"TestUsbHub", &m_bus), STATUS_SUCCESS);
        m_bus->MajorFunction[IRP_MJ_PNP] = BusPnp;
        m_bus->MajorFunction[IRP_MJ_POWER] = BusPower;
    }

    void TearDown() override
    {
        IoDeleteDriverObject(m_bus);
        g_world = nullptr;
        IoTest::TearDown();
    }

    PnpDevice* Plug(PDRIVER_OBJECT driver, const char16_t* instance = u"USB\\VID_1234&PID_5678\\0001")
    {
        PDEVICE_OBJECT pdo = nullptr;
        EXPECT_EQ(IoCreateDevice(m_bus, 0, nullptr, FILE_DEVICE_USB, FILE_AUTOGENERATED_DEVICE_NAME, FALSE, &pdo),
                  STATUS_SUCCESS);
        PnpDeviceDescription description;
        description.instanceId = instance;
        description.hardwareId = u"USB\\VID_1234&PID_5678";
        description.description = u"Test headset";
        description.removed = PdoRemoved;
        PnpDevice* device = nullptr;
        EXPECT_EQ(PnpAddDevice(pdo, description, driver, &device), STATUS_SUCCESS);
        return device;
    }

    PDRIVER_OBJECT Load()
    {
        PDRIVER_OBJECT driver = nullptr;
        EXPECT_EQ(PnpLoadDriver(TestDriverEntry, u"KXTEST", &driver), STATUS_SUCCESS);
        return driver;
    }

    World m_world;
    PDRIVER_OBJECT m_bus = nullptr;
};

using Log_t = std::vector<std::string>;

TEST_F(PnpDriverTest, StartStopAndRemoveArriveInWindowsOrder)
{
    PDRIVER_OBJECT driver = Load();
    PnpDevice* device = Plug(driver);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(PnpGetState(device), PnpState::Started);
    EXPECT_EQ(PnpRebalance(device, false), STATUS_SUCCESS);
    EXPECT_EQ(PnpRebalance(device, true), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(PnpQueryRemove(device, true), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(PnpQueryRemove(device, false), STATUS_SUCCESS);
    EXPECT_EQ(m_world.pdoDeleted, 1);
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);

    EXPECT_EQ(m_world.log,
              (Log_t{"entry \\Registry\\Machine\\System\\CurrentControlSet\\Services\\KXTEST", "add", "START",
                     "QUERY_CAPABILITIES", "QUERY_STOP", "STOP", "START", "QUERY_CAPABILITIES", "QUERY_STOP",
                     "CANCEL_STOP", "QUERY_REMOVE", "CANCEL_REMOVE", "QUERY_REMOVE", "REMOVE", "unload"}));
}

TEST_F(PnpDriverTest, DriverKeyIsTheDevicesSoftwareKeyAndSurvivesReplug)
{
    PDRIVER_OBJECT driver = Load();
    PnpDevice* first = Plug(driver);
    const std::u16string expected =
        u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class\\{4d36e96c-e325-11ce-bfc1-08002be10318}\\0000";
    EXPECT_EQ(PnpDriverKeyPath(first), expected);
    EXPECT_EQ(PnpSurpriseRemove(first), STATUS_SUCCESS);

    PnpDevice* again = Plug(driver);
    PnpDevice* other = Plug(driver, u"USB\\VID_1234&PID_5678\\0002");
    EXPECT_EQ(PnpDriverKeyPath(again), expected);
    EXPECT_NE(PnpDriverKeyPath(other), expected);

    UNICODE_STRING path;
    RtlInitUnicodeString(&path, expected.c_str());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE key = nullptr;
    ASSERT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_SUCCESS);
    UNICODE_STRING name = Us(u"Started");
    alignas(8) UCHAR buffer[32];
    ULONG result = 0;
    EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof(buffer), &result),
              STATUS_SUCCESS)
        << "written by the driver at start";
    ZwClose(key);

    PnpQueryRemove(again, false);
    PnpQueryRemove(other, false);
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);
}

TEST_F(PnpDriverTest, InterfaceNoticesAndOpenFilesHoldBackTheRemove)
{
    DeviceInterfaceWatch watch(kTestInterface);
    PDRIVER_OBJECT driver = Load();
    PnpDevice* device = Plug(driver);

    DeviceInterfaceNotice notice;
    LARGE_INTEGER noWait;
    noWait.QuadPart = -1;
    ASSERT_EQ(watch.Wait(&notice, &noWait), STATUS_SUCCESS);
    EXPECT_TRUE(notice.arrival);
    EXPECT_EQ(notice.symbolicLink,
              u"\\??\\USB#VID_1234&PID_5678#0001#{2ed7e5ac-9763-455d-9595-d8b56f0ae44d}\\TestRef");
    EXPECT_EQ(DeviceInterfaceList(kTestInterface), std::vector<std::u16string>{notice.symbolicLink});

    IoFile file;
    ASSERT_EQ(DeviceInterfaceOpen(notice.symbolicLink, GENERIC_READ | GENERIC_WRITE, &file), STATUS_SUCCESS);
    UCHAR data[3] = {1, 2, 3};
    UCHAR out[8] = {};
    ULONG_PTR returned = 0;
    EXPECT_EQ(IoDeviceControlFile(file, kEcho, data, sizeof(data), out, sizeof(out), &returned), STATUS_SUCCESS);
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(out[2], 4);

    m_world.log.clear();
    EXPECT_EQ(PnpSurpriseRemove(device), STATUS_SUCCESS);
    ASSERT_EQ(watch.Wait(&notice, &noWait), STATUS_SUCCESS);
    EXPECT_FALSE(notice.arrival);
    EXPECT_TRUE(DeviceInterfaceList(kTestInterface).empty());
    EXPECT_EQ(watch.Wait(&notice, &noWait), STATUS_TIMEOUT) << "one removal notice only";
    EXPECT_EQ(PnpGetState(device), PnpState::SurpriseRemoved);
    EXPECT_EQ(m_world.log, Log_t{"SURPRISE_REMOVAL"}) << "no remove while a file is open";

    EXPECT_EQ(IoCloseFile(&file), STATUS_SUCCESS);
    EXPECT_EQ(m_world.log, (Log_t{"SURPRISE_REMOVAL", "cleanup", "close", "REMOVE"}));
    EXPECT_EQ(PnpGetState(device), PnpState::Removed);
    EXPECT_EQ(m_world.pdoDeleted, 1);
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);
}

TEST_F(PnpDriverTest, PendingDeviceControlFinishesLater)
{
    PDRIVER_OBJECT driver = Load();
    PnpDevice* device = Plug(driver);
    IoFile file;
    ASSERT_EQ(DeviceInterfaceOpen(DeviceInterfaceList(kTestInterface).at(0), GENERIC_READ, &file), STATUS_SUCCESS);

    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK result = {};
    UCHAR out[4] = {};
    EXPECT_EQ(IoDeviceControlFileAsync(file, kPend, nullptr, 0, out, sizeof(out), &done, &result), STATUS_PENDING);
    ASSERT_NE(m_world.pended, nullptr);
    EXPECT_EQ(KeReadStateEvent(&done), 0);

    PIRP irp = m_world.pended;
    std::memcpy(irp->AssociatedIrp.SystemBuffer, "abc", 3);
    irp->IoStatus.Information = 3;
    Complete(irp, STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateEvent(&done), 1);
    EXPECT_EQ(result.Status, STATUS_SUCCESS);
    EXPECT_EQ(result.Information, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");

    m_world.log.clear();
    EXPECT_EQ(PnpQueryRemove(device, false), STATUS_DEVICE_BUSY) << "an open file vetoes an orderly removal";
    EXPECT_TRUE(m_world.log.empty());
    EXPECT_EQ(IoCloseFile(&file), STATUS_SUCCESS);
    EXPECT_EQ(PnpQueryRemove(device, false), STATUS_SUCCESS);
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);
}

TEST_F(PnpDriverTest, OpeningSendsTheReferenceStringAsFileName)
{
    PDRIVER_OBJECT driver = Load();
    PnpDevice* device = Plug(driver);
    std::vector<std::u16string> links = DeviceInterfaceList(kTestInterface);
    ASSERT_EQ(links.size(), 1u);
    m_world.log.clear();
    IoFile file;
    // Links compare without regard to case, as the object manager does.
    std::u16string upper = links[0];
    for (char16_t& c : upper)
        c = WideToUpper(c);
    ASSERT_EQ(DeviceInterfaceOpen(upper, GENERIC_READ, &file), STATUS_SUCCESS);
    EXPECT_EQ(IoCloseFile(&file), STATUS_SUCCESS);
    EXPECT_EQ(m_world.log, (Log_t{"create \\TestRef", "cleanup", "close"}));
    EXPECT_EQ(DeviceInterfaceOpen(u"\\??\\nothing", GENERIC_READ, &file), STATUS_OBJECT_NAME_NOT_FOUND);
    PnpQueryRemove(device, false);
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);
}

TEST_F(PnpDriverTest, SleepAndWakeSendSystemThenDeviceIrps)
{
    for (bool policyOwner : {false, true}) {
        SCOPED_TRACE(policyOwner ? "driver requests its device IRPs" : "power manager sends them");
        m_world.policyOwner = policyOwner;
        PDRIVER_OBJECT driver = Load();
        PnpDevice* device = Plug(driver);
        m_world.log.clear();
        EXPECT_EQ(PnpSetSystemPower(PowerSystemSleeping3), STATUS_SUCCESS);
        EXPECT_EQ(PnpDevicePowerState(device), PowerDeviceD3);
        EXPECT_EQ(PnpSetSystemPower(PowerSystemWorking), STATUS_SUCCESS);
        EXPECT_EQ(PnpDevicePowerState(device), PowerDeviceD0);
        if (policyOwner)
            EXPECT_EQ(m_world.log,
                      (Log_t{"QUERY_POWER S3", "SET_POWER S3", "SET_POWER D3", "device IRP done D3", "SET_POWER S0",
                             "SET_POWER D0", "device IRP done D0"}));
        else
            EXPECT_EQ(m_world.log,
                      (Log_t{"QUERY_POWER S3", "SET_POWER S3", "SET_POWER D3", "SET_POWER S0", "SET_POWER D0"}));
        PnpQueryRemove(device, false);
        EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);
    }
}

TEST_F(PnpDriverTest, FailedStartIsFollowedByRemove)
{
    m_world.failStart = true;
    PDRIVER_OBJECT driver = Load();
    PDEVICE_OBJECT pdo = nullptr;
    ASSERT_EQ(IoCreateDevice(m_bus, 0, nullptr, FILE_DEVICE_USB, 0, FALSE, &pdo), STATUS_SUCCESS);
    PnpDeviceDescription description;
    description.instanceId = u"USB\\VID_1234&PID_5678\\0009";
    description.removed = PdoRemoved;
    PnpDevice* device = nullptr;
    EXPECT_EQ(PnpAddDevice(pdo, description, driver, &device), STATUS_DEVICE_CONFIGURATION_ERROR);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(PnpGetState(device), PnpState::Removed);
    EXPECT_EQ(m_world.pdoDeleted, 1);
    EXPECT_TRUE(DeviceInterfaceList(kTestInterface).empty());
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_SUCCESS);
    EXPECT_EQ(m_world.log, (Log_t{"entry \\Registry\\Machine\\System\\CurrentControlSet\\Services\\KXTEST", "add",
                                  "START", "REMOVE", "unload"}));
}

TEST_F(PnpDriverTest, LeakAtUnloadIsReportedWithItsTag)
{
    CaptureViolations();
    m_world.leakInEntry = true;
    PDRIVER_OBJECT driver = Load();
    NT_POOL_OWNER owner = PnpDriverPoolOwner(driver);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(owner, kLeakTag), 1u);
    EXPECT_EQ(PnpUnloadDriver(driver), STATUS_UNSUCCESSFUL);
    ASSERT_EQ(Violations().size(), 1u);
    EXPECT_EQ(Violations()[0].kind, NtViolationPoolLeak);
    EXPECT_EQ(Violations()[0].call, "DriverUnload");
    char report[512];
    EXPECT_EQ(NtVerifierFormatLeaks(owner, report, sizeof(report)), 1u);
    EXPECT_NE(std::string(report).find("Leak"), std::string::npos);
}

TEST_F(PnpDriverTest, InterfacesNeedAPhysicalDeviceTheManagerKnows)
{
    PDEVICE_OBJECT loose = nullptr;
    ASSERT_EQ(IoCreateDevice(m_bus, 0, nullptr, FILE_DEVICE_USB, 0, FALSE, &loose), STATUS_SUCCESS);
    UNICODE_STRING link = {};
    EXPECT_EQ(IoRegisterDeviceInterface(loose, &kTestInterface, nullptr, &link), STATUS_INVALID_DEVICE_REQUEST);
    HANDLE key = nullptr;
    EXPECT_EQ(IoOpenDeviceRegistryKey(loose, PLUGPLAY_REGKEY_DRIVER, KEY_READ, &key), STATUS_INVALID_DEVICE_REQUEST);
    IoDeleteDevice(loose);
}

}  // namespace
}  // namespace kx::nt::test
