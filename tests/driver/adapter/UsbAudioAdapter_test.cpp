#include "UsbAudioAdapter.h"

#include "PortClassDevice.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "nt/dbg.h"
#include "usb/UsbBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ULONG kTag = KX_POOL_TAG("Test");

struct FactoryLog {
    int created = 0;
    UsbAudioFunctionIdentity identity = {};
    std::u16string product;
    bool sawDeviceIo = false;
    NTSTATUS startStatus = STATUS_SUCCESS;
} g_log;

// A function object that checks it reaches the device through its outer
// object and reports one unit.
class CFakeFunction : public CAudioHal {
public:
    explicit CFakeFunction(PUNKNOWN outer) : CAudioHal(outer) {}
    STDMETHODIMP StartHardware() override
    {
        IUSBDeviceIo* io = nullptr;
        if (NT_SUCCESS(QueryInterface(IID_IUSBDeviceIo, reinterpret_cast<void**>(&io)))) {
            PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
            g_log.sawDeviceIo = NT_SUCCESS(io->GetConfigurationDescriptor(&configuration)) && configuration;
            io->Release();
        }
        m_Capabilities.features = kCapEqualizer;
        return g_log.startStatus;
    }
};

NTSTATUS FakeFactory(PUNKNOWN outer, const UsbAudioFunctionIdentity& identity, PUNKNOWN* function)
{
    ++g_log.created;
    g_log.identity = identity;
    g_log.product = identity.productName;
    auto* object = new (NonPagedPool, kTag) CFakeFunction(outer);
    if (!object)
        return STATUS_INSUFFICIENT_RESOURCES;
    *function = object->GetNonDelegatingUnknown();
    (*function)->AddRef();
    return STATUS_SUCCESS;
}

class UsbAudioAdapterTest : public kx::test::PortClassDeviceTest {
protected:
    void SetUp() override
    {
        PortClassDeviceTest::SetUp();
        g_log = FactoryLog{};
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    }
    void TearDown() override
    {
        m_bus.reset();
        m_headset.reset();
        m_retired.clear();
        PortClassDeviceTest::TearDown();
    }

    PDEVICE_OBJECT Attach(headset::Fixture fixture)
    {
        if (m_headset)
            m_retired.push_back(std::move(m_headset));
        m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
        kxusb::UsbPort* port = nullptr;
        EXPECT_EQ(m_bus->Connect(m_headset.get(), &port), STATUS_SUCCESS);
        return port->PhysicalDeviceObject();
    }

    CUSBAudioAdapter* NewAdapter()
    {
        auto* adapter = new (NonPagedPool, kTag) CUSBAudioAdapter(FakeFactory);
        adapter->AddRef();
        return adapter;
    }

    std::unique_ptr<headset::Headset> m_headset;
    std::vector<std::unique_ptr<headset::Headset>> m_retired;  // must outlive the bus that saw them
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
};

TEST_F(UsbAudioAdapterTest, CreatesTheFunctionForTheDeviceAndStandsForIt)
{
    struct Case {
        headset::Fixture fixture;
        UCHAR protocol;
    };
    const Case cases[] = {{headset::StereoHeadset(), 0x00}, {headset::SurroundHeadset(), 0x20}};
    for (const Case& c : cases) {
        g_log = FactoryLog{};
        PDEVICE_OBJECT pdo = Attach(c.fixture);
        CUSBAudioAdapter* adapter = NewAdapter();
        ASSERT_EQ(adapter->Init(nullptr, FunctionalDevice(), pdo, pdo), STATUS_SUCCESS) << c.fixture.name;
        EXPECT_EQ(g_log.created, 1);
        EXPECT_EQ(g_log.identity.interfaceProtocol, c.protocol) << c.fixture.name;
        EXPECT_EQ(g_log.product, std::u16string(adapter->ProductName()));
        EXPECT_FALSE(g_log.product.empty());
        EXPECT_TRUE(g_log.sawDeviceIo);
        CapabilityRecord record = {};
        ASSERT_EQ(adapter->GetStreamCapabilities(0, &record), STATUS_SUCCESS);
        EXPECT_EQ(record.features, kCapEqualizer);  // the function's record, not the adapter's own
        EXPECT_EQ(adapter->Release(), 0u);
    }
}

TEST_F(UsbAudioAdapterTest, AFailingFunctionStartFailsInitAndReleasesEverything)
{
    PDEVICE_OBJECT pdo = Attach(headset::StereoHeadset());
    g_log.startStatus = STATUS_DEVICE_CONFIGURATION_ERROR;
    CUSBAudioAdapter* adapter = NewAdapter();
    EXPECT_EQ(adapter->Init(nullptr, FunctionalDevice(), pdo, pdo), STATUS_DEVICE_CONFIGURATION_ERROR);
    EXPECT_EQ(adapter->GetStreamCount(), 0u);
    EXPECT_EQ(adapter->Release(), 0u);
}

TEST_F(UsbAudioAdapterTest, EveryAllocationOfInitFailedInTurnLeaksNothing)
{
    // Optional steps (the INI seed) may absorb a failure; every other one
    // must fail Init, and nothing may stay allocated either way.
    PDEVICE_OBJECT pdo = Attach(headset::StereoHeadset());
    ULONG before = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    ULONG refused = 0;
    for (ULONG n = 1; n < 300; ++n) {
        CUSBAudioAdapter* adapter = NewAdapter();
        NtVerifierFailNthAllocation(n);
        NTSTATUS status = adapter->Init(nullptr, FunctionalDevice(), pdo, pdo);
        bool injected = NtVerifierInjectedFailureCount() > 0;
        NtVerifierClearFaultInjection();
        EXPECT_EQ(adapter->Release(), 0u) << n;
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), before) << n;
        if (status == STATUS_INSUFFICIENT_RESOURCES)
            ++refused;
        if (!injected) {
            EXPECT_EQ(status, STATUS_SUCCESS);
            EXPECT_GT(refused, 5u);
            return;
        }
    }
    FAIL() << "Init did not finish within 300 allocations";
}

}  // namespace
