#include "DriverEntry.h"

#include "AsioPrivate.h"

#include "support/FakeTopology.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "nt/dbg.h"
#include "nt/devif.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "nt/zw.h"
#include "usb/UsbBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ULONG kTag = KX_POOL_TAG("Test");
NTSTATUS g_functionStart = STATUS_SUCCESS;

// A function object with the device's units and streams still to come.
class CEmptyFunction : public CAudioHal {
public:
    explicit CEmptyFunction(PUNKNOWN outer) : CAudioHal(outer) {}
    STDMETHODIMP StartHardware() override { return g_functionStart; }
};

NTSTATUS CreateEmptyFunction(PUNKNOWN outer, const UsbAudioFunctionIdentity&, PUNKNOWN* function)
{
    auto* object = new (NonPagedPool, kTag) CEmptyFunction(outer);
    if (!object)
        return STATUS_INSUFFICIENT_RESOURCES;
    *function = object->GetNonDelegatingUnknown();
    (*function)->AddRef();
    return STATUS_SUCCESS;
}

const DriverComponents kComponents = {CreateEmptyFunction, kx::test::CreateFakeTopologyMiniport, nullptr};

NTSTATUS TestEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) { return KelvanexDriverEntry(driver, path, &kComponents); }

class DriverStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        kx::nt::PnpReset();
        kx::nt::DeviceInterfaceReset();
        kx::nt::RegistryReset();
        g_functionStart = STATUS_SUCCESS;
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
        auto fixture = headset::StereoHeadset();
        m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
        ASSERT_EQ(m_bus->Connect(m_headset.get(), &m_port), STATUS_SUCCESS);
        ASSERT_EQ(kx::nt::PnpLoadDriver(TestEntry, u"KELVANEX", &m_driver), STATUS_SUCCESS);
    }
    void TearDown() override
    {
        if (m_driver) {
            EXPECT_EQ(kx::nt::PnpUnloadDriver(m_driver), STATUS_SUCCESS);  // fails on any leak
        }
        m_bus.reset();
        m_headset.reset();
        kx::nt::PnpReset();
        kx::nt::RegistryReset();
    }

    NTSTATUS Plug()
    {
        kx::nt::PnpDeviceDescription description;
        description.instanceId = u"USB\\VID_1234&PID_5678\\0001";
        description.hardwareId = u"USB\\VID_1234&PID_5678";
        description.description = u"USB headset";
        return m_port->Plug(m_driver, description, &m_device);
    }

    PDEVICE_OBJECT Functional() const { return IoGetAttachedDevice(m_port->PhysicalDeviceObject()); }

    NTSTATUS OpenOnDevice(const char16_t* name, kx::nt::IoFile* file)
    {
        UNICODE_STRING fileName;
        RtlInitUnicodeString(&fileName, name);
        return kx::nt::IoOpenFileOnDevice(m_port->PhysicalDeviceObject(), &fileName, nullptr, GENERIC_READ, file);
    }

    std::unique_ptr<headset::Headset> m_headset;
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    kxusb::UsbPort* m_port = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
};

std::vector<std::string> StartLines()
{
    std::vector<std::string> lines;
    char line[256];
    for (ULONG i = 0; i < DbgLogLineCount(); ++i)
        if (DbgLogGetLine(i, line, sizeof(line)) && std::string(line).rfind("StartAdapterDevice", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST_F(DriverStartTest, StartsInOrderAndEnablesOnlyTheEnumerationInterface)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    EXPECT_EQ(StartLines(), (std::vector<std::string>{"StartAdapterDevice adapter initialised ntStatus = 0",
                                                      "StartAdapterDevice installed Topo",
                                                      "StartAdapterDevice done ntStatus = 0"}));
    EXPECT_EQ(kx::nt::DeviceInterfaceList(GUID_TDEnumPrivateInterface).size(), 1u);
    EXPECT_TRUE(kx::nt::DeviceInterfaceList(GUID_TDASIOPrivateInterface).empty());  // no stream serves ASIO
    EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
    EXPECT_TRUE(kx::nt::DeviceInterfaceList(GUID_TDEnumPrivateInterface).empty());
}

TEST_F(DriverStartTest, TheAsioFileInAnyLetterCaseReachesTheAsioPath)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    kx::nt::IoFile asio;
    ASSERT_EQ(OpenOnDevice(u"\\tdASIOprivateINTERFACE", &asio), STATUS_SUCCESS);
    ULONG version = 0;
    ULONG_PTR returned = 0;
    ASSERT_EQ(kx::nt::IoDeviceControlFile(asio, IOCTL_KX_ASIO_GET_VERSION, nullptr, 0, &version, sizeof(version),
                                          &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(version, kAsioInterfaceVersion);
    EXPECT_EQ(returned, sizeof(version));
    // A short output buffer is refused and nothing is reported written.
    UCHAR small[2] = {};
    EXPECT_EQ(kx::nt::IoDeviceControlFile(asio, IOCTL_KX_ASIO_GET_VERSION, nullptr, 0, small, sizeof(small),
                                          &returned),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(kx::nt::IoCloseFile(&asio), STATUS_SUCCESS);
    // Any other name is the framework's: the topology filter opens.
    kx::nt::IoFile topology;
    ASSERT_EQ(OpenOnDevice(u"\\Topo", &topology), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::IoCloseFile(&topology), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
}

TEST_F(DriverStartTest, AnIdleDeviceIsSuspendedAndTheNextRequestWakesIt)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    NtSimAdvance(4 * 10000000ull);
    EXPECT_FALSE(m_port->Suspended());  // the first check comes after 5 s
    NtSimAdvance(2 * 10000000ull);
    EXPECT_TRUE(m_port->Suspended());
    kx::nt::IoFile topology;
    ASSERT_EQ(OpenOnDevice(u"\\Topo", &topology), STATUS_SUCCESS);
    EXPECT_FALSE(m_port->Suspended());
    EXPECT_EQ(kx::nt::PnpDevicePowerState(m_device), PowerDeviceD0);
    // An open file keeps it awake.
    NtSimAdvance(12 * 10000000ull);
    EXPECT_FALSE(m_port->Suspended());
    EXPECT_EQ(kx::nt::IoCloseFile(&topology), STATUS_SUCCESS);
    NtSimAdvance(6 * 10000000ull);
    EXPECT_TRUE(m_port->Suspended());
    EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
}

TEST_F(DriverStartTest, RequestsWhileTheSystemSleepsLeaveTheDeviceDown)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemSleeping3), STATUS_SUCCESS);
    ASSERT_TRUE(m_port->Suspended());
    const DEVICE_POWER_STATE asleep = kx::nt::PnpDevicePowerState(m_device);
    EXPECT_NE(asleep, PowerDeviceD0);
    // A request proceeds without waking what the system put to sleep.
    kx::nt::IoFile topology;
    ASSERT_EQ(OpenOnDevice(u"\\Topo", &topology), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::IoCloseFile(&topology), STATUS_SUCCESS);
    NtSimAdvance(12 * 10000000ull);
    EXPECT_TRUE(m_port->Suspended());
    EXPECT_EQ(kx::nt::PnpDevicePowerState(m_device), asleep);
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemWorking), STATUS_SUCCESS);
    EXPECT_FALSE(m_port->Suspended());
    EXPECT_EQ(kx::nt::PnpDevicePowerState(m_device), PowerDeviceD0);
    // Idle again after the wake, it suspends itself and a request wakes it.
    NtSimAdvance(11 * 10000000ull);
    EXPECT_TRUE(m_port->Suspended());
    ASSERT_EQ(OpenOnDevice(u"\\Topo", &topology), STATUS_SUCCESS);
    EXPECT_FALSE(m_port->Suspended());
    EXPECT_EQ(kx::nt::IoCloseFile(&topology), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
}

TEST_F(DriverStartTest, SurpriseRemovalOfASuspendedDeviceIsClean)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    NtSimAdvance(6 * 10000000ull);
    ASSERT_TRUE(m_port->Suspended());
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
}

TEST_F(DriverStartTest, StopAndRestartReleasesTheFirstAdapter)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpRebalance(m_device, false), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Started);
    EXPECT_EQ(kx::nt::DeviceInterfaceList(GUID_TDEnumPrivateInterface).size(), 1u);
    kx::nt::IoFile topology;
    ASSERT_EQ(OpenOnDevice(u"\\Topo", &topology), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::IoCloseFile(&topology), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
}

TEST_F(DriverStartTest, SurpriseRemovalThenRemoveReleasesEverything)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    EXPECT_TRUE(kx::nt::DeviceInterfaceList(GUID_TDEnumPrivateInterface).empty());
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
}

TEST_F(DriverStartTest, AFailedStartReleasesWhatItTook)
{
    g_functionStart = STATUS_DEVICE_CONFIGURATION_ERROR;
    EXPECT_EQ(Plug(), STATUS_DEVICE_CONFIGURATION_ERROR);
    EXPECT_TRUE(kx::nt::DeviceInterfaceList(GUID_TDEnumPrivateInterface).empty());
}

TEST_F(DriverStartTest, EveryAllocationOfTheStartFailedInTurnFailsCleanly)
{
    ULONG refused = 0;
    for (ULONG n = 1; n < 400; ++n) {
        NtVerifierFailNthAllocation(n);
        NTSTATUS status = Plug();
        bool injected = NtVerifierInjectedFailureCount() > 0;
        NtVerifierClearFaultInjection();
        if (status == STATUS_INSUFFICIENT_RESOURCES)
            ++refused;
        if (m_device && kx::nt::PnpGetState(m_device) == kx::nt::PnpState::Started) {
            EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS) << n;
        }
        m_device = nullptr;
        // Replug on a fresh port: the previous PDO belongs to the removed device.
        ASSERT_EQ(kx::nt::PnpUnloadDriver(m_driver), STATUS_SUCCESS) << "leak after allocation " << n;
        m_driver = nullptr;
        ASSERT_EQ(kx::nt::PnpLoadDriver(TestEntry, u"KELVANEX", &m_driver), STATUS_SUCCESS);
        ASSERT_EQ(m_bus->Connect(m_headset.get(), &m_port), STATUS_SUCCESS);
        if (!injected) {
            EXPECT_EQ(status, STATUS_SUCCESS);
            EXPECT_GT(refused, 5u);
            return;
        }
    }
    FAIL() << "start did not finish within 400 allocations";
}

}  // namespace
