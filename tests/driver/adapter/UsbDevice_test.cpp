#include "UsbDevice.h"

#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "usb/UsbBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class UsbDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        kx::nt::PnpReset();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    }
    void TearDown() override
    {
        m_device.reset();
        m_bus.reset();
        m_headset.reset();
        m_retired.clear();
        kx::nt::PnpReset();
    }

    PDEVICE_OBJECT Attach(headset::Fixture fixture)
    {
        if (m_headset)
            m_retired.push_back(std::move(m_headset));
        m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
        kxusb::UsbPort* port = nullptr;
        EXPECT_EQ(m_bus->Connect(m_headset.get(), &port), STATUS_SUCCESS);
        m_port = port;
        return port ? port->PhysicalDeviceObject() : nullptr;
    }

    struct Deleter {
        void operator()(CUsbDevice* d) const { delete d; }
    };
    CUsbDevice* NewDevice()
    {
        m_device.reset(new (NonPagedPool, KX_POOL_TAG("Test")) CUsbDevice);
        return m_device.get();
    }

    std::unique_ptr<headset::Headset> m_headset;
    std::vector<std::unique_ptr<headset::Headset>> m_retired;  // must outlive the bus that saw them
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    std::unique_ptr<CUsbDevice, Deleter> m_device;
    kxusb::UsbPort* m_port = nullptr;
};

TEST_F(UsbDeviceTest, StartsFullAndHighSpeedHeadsets)
{
    struct Case {
        headset::Fixture fixture;
        BOOLEAN highSpeed;
        UCHAR protocol;
    };
    const Case cases[] = {{headset::StereoHeadset(), FALSE, 0x00}, {headset::SurroundHeadset(), TRUE, 0x20}};
    for (const Case& c : cases) {
        PDEVICE_OBJECT pdo = Attach(c.fixture);
        CUsbDevice* device = NewDevice();
        ASSERT_EQ(device->Start(pdo), STATUS_SUCCESS) << c.fixture.name;
        EXPECT_EQ(device->IsHighSpeed(), c.highSpeed) << c.fixture.name;
        EXPECT_EQ(device->AudioControlProtocol(), c.protocol) << c.fixture.name;
        EXPECT_NE(device->AudioControlInterface(), 0xFF) << c.fixture.name;
        EXPECT_EQ(device->ConfigurationDescriptor()->wTotalLength, c.fixture.descriptors.configuration.size());
        WCHAR product[64];
        ASSERT_EQ(device->GetString(device->DeviceDescriptor()->iProduct, product, 64), STATUS_SUCCESS);
        EXPECT_EQ(std::u16string(product), c.fixture.descriptors.strings.at(device->DeviceDescriptor()->iProduct - 1));
        m_device.reset();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    }
}

TEST_F(UsbDeviceTest, AlternateSettingGivesItsPipesAndTheFrameNumberAdvances)
{
    PDEVICE_OBJECT pdo = Attach(headset::StereoHeadset());
    CUsbDevice* device = NewDevice();
    ASSERT_EQ(device->Start(pdo), STATUS_SUCCESS);
    // The first streaming interface follows the AudioControl interface.
    UCHAR streaming = static_cast<UCHAR>(device->AudioControlInterface() + 1);
    PUSBD_INTERFACE_INFORMATION info = nullptr;
    ASSERT_EQ(device->SelectAlternateSetting(streaming, 1, &info), STATUS_SUCCESS);
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->NumberOfPipes, 1u);
    EXPECT_EQ(info->Pipes[0].PipeType, UsbdPipeTypeIsochronous);
    EXPECT_NE(info->Pipes[0].PipeHandle, nullptr);
    EXPECT_EQ(m_headset->CurrentAlternate(streaming), 1);
    EXPECT_EQ(device->SelectAlternateSetting(streaming, 9, &info), STATUS_INVALID_PARAMETER);

    ULONG before = 0, after = 0;
    ASSERT_EQ(device->GetCurrentFrameNumber(&before), STATUS_SUCCESS);
    NtSimAdvance(50 * 10000);  // 50 ms
    ASSERT_EQ(device->GetCurrentFrameNumber(&after), STATUS_SUCCESS);
    EXPECT_EQ(after - before, 50u);
}

TEST_F(UsbDeviceTest, ConfigurationRunningPastItsTotalLengthIsRefused)
{
    PDEVICE_OBJECT pdo = Attach(headset::BrokenHeadset(headset::BrokenDescriptor::LengthPastTotal));
    CUsbDevice* device = NewDevice();
    EXPECT_EQ(device->Start(pdo), STATUS_DEVICE_CONFIGURATION_ERROR);
    EXPECT_EQ(device->ConfigurationDescriptor(), nullptr);
    PDEVICE_OBJECT zero = Attach(headset::BrokenHeadset(headset::BrokenDescriptor::ZeroLength));
    EXPECT_EQ(NewDevice()->Start(zero), STATUS_DEVICE_CONFIGURATION_ERROR);
}

TEST_F(UsbDeviceTest, AGoneDeviceFailsAtOnceAndStopsCleanly)
{
    PDEVICE_OBJECT pdo = Attach(headset::StereoHeadset());
    CUsbDevice* device = NewDevice();
    ASSERT_EQ(device->Start(pdo), STATUS_SUCCESS);
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    ULONG frame = 0;
    EXPECT_FALSE(NT_SUCCESS(device->GetCurrentFrameNumber(&frame)));
    EXPECT_TRUE(device->IsGone());
    EXPECT_EQ(device->CyclePort(), STATUS_DEVICE_NOT_CONNECTED);
    device->Stop();
}

// A configuration that lists one interface number twice at setting 0 (the
// HID interface, here) starts with the first listing selected, and each
// failed allocation of its start, as of a plain headset's, fails cleanly:
// no copy of an interface is left behind.
TEST_F(UsbDeviceTest, EachFailedAllocationOfStartFailsCleanly)
{
    for (const headset::Fixture& fixture :
         {headset::StereoHeadset(), headset::BrokenHeadset(headset::BrokenDescriptor::RepeatedInterface)}) {
        SCOPED_TRACE(fixture.name);
        PDEVICE_OBJECT pdo = Attach(fixture);
        for (ULONG n = 1;; ++n) {
            CUsbDevice* device = NewDevice();
            NtVerifierFailAllocationsWithTag(KX_POOL_TAG("USBA"), FALSE);
            NtVerifierFailNthAllocation(n);
            NTSTATUS status = device->Start(pdo);
            bool injected = NtVerifierInjectedFailureCount() > 0;
            NtVerifierClearFaultInjection();
            if (!injected) {
                EXPECT_EQ(status, STATUS_SUCCESS);
                PUSBD_INTERFACE_INFORMATION hid = nullptr;
                EXPECT_EQ(device->SelectAlternateSetting(3, 0, &hid), STATUS_SUCCESS);
                ASSERT_NE(hid, nullptr);
                EXPECT_EQ(hid->NumberOfPipes, 1u);
            }
            m_device.reset();
            EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, KX_POOL_TAG("USBA")), 0u) << n;
            if (!injected)
                break;
            EXPECT_FALSE(NT_SUCCESS(status)) << n;
            ASSERT_LT(n, 200u);
        }
    }
}

// The class version and the AudioControl interface are those of the audio
// function, whatever function comes first.
TEST_F(UsbDeviceTest, TheAudioFunctionGivesTheControlInterfaceAndProtocol)
{
    struct Case {
        headset::Fixture fixture;
        UCHAR controlInterface;
        UCHAR protocol;
    };
    const Case cases[] = {{headset::MidiAndAudioInterface(), 2, 0x20},
                          {headset::WebcamMicrophone(), 2, 0x00},
                          {headset::SurroundHeadset(), 0, 0x20}};
    for (const Case& c : cases) {
        CUsbDevice* device = NewDevice();
        ASSERT_EQ(device->Start(Attach(c.fixture)), STATUS_SUCCESS) << c.fixture.name;
        EXPECT_EQ(device->AudioControlInterface(), c.controlInterface) << c.fixture.name;
        EXPECT_EQ(device->AudioControlProtocol(), c.protocol) << c.fixture.name;
        m_device.reset();
    }
}

}  // namespace

#include "UsbDeviceIo.h"

namespace {

TEST_F(UsbDeviceTest, DeviceIoAnswersThroughItsOuterObject)
{
    PDEVICE_OBJECT pdo = Attach(headset::StereoHeadset());
    auto* io = new (NonPagedPool, KX_POOL_TAG("Test")) CUsbDeviceIo(nullptr);
    io->GetNonDelegatingUnknown()->AddRef();
    ASSERT_EQ(io->Start(pdo), STATUS_SUCCESS);
    IUSBDeviceIo* found = nullptr;
    ASSERT_EQ(io->GetNonDelegatingUnknown()->QueryInterface(IID_IUSBDeviceIo, reinterpret_cast<void**>(&found)),
              STATUS_SUCCESS);
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    EXPECT_EQ(found->GetConfigurationDescriptor(&configuration), STATUS_SUCCESS);
    EXPECT_NE(configuration, nullptr);
    EXPECT_FALSE(found->IsDeviceGone());
    found->Release();
    io->GetNonDelegatingUnknown()->Release();
}

}  // namespace
