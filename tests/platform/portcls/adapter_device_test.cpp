// The adapter device's framework services: power fan-out, unregistration,
// registry keys, version, service groups, DMA channels, time and removal.
#include "support/pc_fixture.h"

#include "ks/wave_format.h"
#include "portcls/pcsim.h"

#include <cstring>

namespace kx::pc::test {
namespace {

using namespace kx::ksclient;

TEST_F(PortClsTest, SleepAndWakeReachAdapterAndMiniportsInOrder)
{
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemSleeping3), STATUS_SUCCESS);
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemWorking), STATUS_SUCCESS);
    // Down: the miniports first, then the adapter; up: the other way round.
    EXPECT_EQ(m_world->power, (std::vector<std::string>{"topology D3", "wave D3", "adapter D3", "adapter D0",
                                                        "topology D0", "wave D0"}));
    EXPECT_EQ(kx::nt::PnpDevicePowerState(m_device), PowerDeviceD0);
}

TEST_F(PortClsTest, UnregisteringTakesTheConnectionAndThenTheFilterAway)
{
    PVOID connectionFace = nullptr, subdeviceFace = nullptr;
    ASSERT_EQ(m_world->wavePort->QueryInterface(IID_IUnregisterPhysicalConnection, &connectionFace), STATUS_SUCCESS);
    ASSERT_EQ(m_world->wavePort->QueryInterface(IID_IUnregisterSubdevice, &subdeviceFace), STATUS_SUCCESS);
    auto* connection = static_cast<PUNREGISTERPHYSICALCONNECTION>(connectionFace);
    auto* subdevice = static_cast<PUNREGISTERSUBDEVICE>(subdeviceFace);
    PDEVICE_OBJECT device = m_world->device;

    EXPECT_EQ(connection->UnregisterPhysicalConnection(device, m_world->wavePort, 1, m_world->topologyPort, 0),
              STATUS_SUCCESS);
    EXPECT_EQ(connection->UnregisterPhysicalConnection(device, m_world->wavePort, 1, m_world->topologyPort, 0),
              STATUS_NOT_FOUND);
    {
        KsFilter topo;
        OpenFilter(u"Topo", &topo);
        PinInfo bridge;
        ASSERT_EQ(topo.GetPin(0, &bridge), STATUS_SUCCESS);
        EXPECT_FALSE(bridge.hasPhysicalConnection);
    }

    EXPECT_EQ(subdevice->UnregisterSubdevice(device, m_world->wavePort), STATUS_SUCCESS);
    EXPECT_EQ(subdevice->UnregisterSubdevice(device, m_world->wavePort), STATUS_NOT_FOUND);
    std::vector<FilterEntry> filters = ListFilters();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].name, u"Topo");
    EXPECT_EQ(m_world->miniportsAlive, 1);  // the wave miniport went with its subdevice
    KsFilter wave;
    EXPECT_NE(wave.Open(u"Wave"), STATUS_SUCCESS);
    connection->Release();
    subdevice->Release();
}

TEST_F(PortClsTest, RegistryKeysOfTheDeviceReadBackWhatWasSet)
{
    PREGISTRYKEY driverKey = nullptr;
    ASSERT_EQ(PcNewRegistryKey(&driverKey, nullptr, DriverRegistryKey, KEY_ALL_ACCESS, m_world->device, nullptr,
                               nullptr, 0, nullptr),
              STATUS_SUCCESS);
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"Answer");
    ULONG answer = 42;
    ASSERT_EQ(driverKey->SetValueKey(&name, REG_DWORD, &answer, sizeof(answer)), STATUS_SUCCESS);

    PREGISTRYKEY settings = nullptr;
    UNICODE_STRING sub;
    RtlInitUnicodeString(&sub, u"Settings");
    ULONG disposition = 0;
    // Asked for query access only, as the driver's settings store does; a
    // kernel key is writable all the same.
    ASSERT_EQ(driverKey->NewSubKey(&settings, nullptr, KEY_QUERY_VALUE, &sub, REG_OPTION_NON_VOLATILE, &disposition),
              STATUS_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    BYTE blob[3] = {1, 2, 3};
    RtlInitUnicodeString(&name, u"Environment");
    ASSERT_EQ(settings->SetValueKey(&name, REG_BINARY, blob, sizeof(blob)), STATUS_SUCCESS);
    settings->Release();

    // The same key through the port, read back.
    PREGISTRYKEY again = nullptr;
    ASSERT_EQ(m_world->wavePort->NewRegistryKey(&again, nullptr, DriverRegistryKey, KEY_ALL_ACCESS, nullptr, 0,
                                                nullptr),
              STATUS_SUCCESS);
    BYTE buffer[64] = {};
    ULONG length = 0;
    RtlInitUnicodeString(&name, u"Answer");
    ASSERT_EQ(again->QueryValueKey(&name, KeyValuePartialInformation, buffer, sizeof(buffer), &length),
              STATUS_SUCCESS);
    auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
    ASSERT_EQ(info->DataLength, 4u);
    ULONG read = 0;
    std::memcpy(&read, info->Data, 4);
    EXPECT_EQ(read, 42u);
    ASSERT_EQ(again->EnumerateKey(0, KeyBasicInformation, buffer, sizeof(buffer), &length), STATUS_SUCCESS);
    auto* key = reinterpret_cast<PKEY_BASIC_INFORMATION>(buffer);
    EXPECT_EQ(std::u16string(key->Name, key->NameLength / 2), u"Settings");
    again->Release();
    driverKey->Release();

    PREGISTRYKEY none = nullptr;
    EXPECT_EQ(PcNewRegistryKey(&none, nullptr, 9, KEY_READ, m_world->device, nullptr, nullptr, 0, nullptr),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(PcNewRegistryKey(&none, nullptr, GeneralRegistryKey, KEY_READ, nullptr, nullptr, nullptr, 0, nullptr),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PortClsTest, DevicePropertiesComeFromThePnpRecord)
{
    WCHAR text[256] = {};
    ULONG length = 0;
    ASSERT_EQ(m_world->wavePort->GetDeviceProperty(PcDevicePropertyInstanceId, sizeof(text), text, &length),
              STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"USB\\VID_1234&PID_5678\\0001");
    EXPECT_EQ(m_world->wavePort->GetDeviceProperty(PcDevicePropertyInstanceId, 4, text, &length),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, (std::u16string(u"USB\\VID_1234&PID_5678\\0001").size() + 1) * 2);
}

TEST_F(PortClsTest, PortsReportTheConfiguredVersion)
{
    PPORT port = nullptr;
    ASSERT_EQ(PcNewPort(&port, CLSID_PortWaveCyclic), STATUS_SUCCESS);
    PVOID face = nullptr;
    ASSERT_EQ(port->QueryInterface(IID_IPortClsVersion, &face), STATUS_SUCCESS);
    auto* version = static_cast<PPORTCLSVERSION>(face);
    EXPECT_EQ(version->GetVersion(), kVersionWindowsVista);
    PcSimSetVersion(kVersionWinXP);
    EXPECT_EQ(version->GetVersion(), kVersionWinXP);
    PcSimSetVersion(kVersionWindowsVista);
    version->Release();
    EXPECT_EQ(port->QueryInterface(IID_IMiniport, &face), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(face, nullptr);
    port->Release();
    PPORT none = nullptr;
    EXPECT_EQ(PcNewPort(&none, IID_IMiniport), STATUS_NOT_SUPPORTED);
}

class CountingSink final : public IServiceSink {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return STATUS_INVALID_PARAMETER; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(void) RequestService() override
    {
        calls++;
        irql = KeGetCurrentIrql();
    }
    ULONG refs = 1;
    ULONG calls = 0;
    KIRQL irql = PASSIVE_LEVEL;
};

TEST_F(PortClsTest, ServiceGroupCallsItsMembersAtDispatchLevelNowOrLater)
{
    PSERVICEGROUP group = nullptr;
    ASSERT_EQ(PcNewServiceGroup(&group, nullptr), STATUS_SUCCESS);
    CountingSink sink;
    ASSERT_EQ(group->AddMember(&sink), STATUS_SUCCESS);
    EXPECT_EQ(sink.refs, 2u);
    group->RequestService();
    NtSimRunUntilIdle();
    EXPECT_EQ(sink.calls, 1u);
    EXPECT_EQ(sink.irql, DISPATCH_LEVEL);

    group->SupportDelayedService();
    group->RequestDelayedService(static_cast<ULONGLONG>(-20 * 10000LL));
    NtSimAdvance(10 * 10000);
    EXPECT_EQ(sink.calls, 1u);
    NtSimAdvance(15 * 10000);
    EXPECT_EQ(sink.calls, 2u);
    group->RequestDelayedService(static_cast<ULONGLONG>(-20 * 10000LL));
    group->CancelDelayedService();
    NtSimAdvance(30 * 10000);
    EXPECT_EQ(sink.calls, 2u);

    group->RemoveMember(&sink);
    EXPECT_EQ(sink.refs, 1u);
    group->RequestService();
    NtSimRunUntilIdle();
    EXPECT_EQ(sink.calls, 2u);
    group->Release();
}

TEST_F(PortClsTest, SystemDmaChannelKeepsCopiesInsideItsBuffer)
{
    PVOID face = nullptr;
    ASSERT_EQ(m_world->wavePort->QueryInterface(IID_IPortWaveCyclic, &face), STATUS_SUCCESS);
    auto* port = static_cast<PPORTWAVECYCLIC>(face);
    PDMACHANNEL dma = nullptr;
    ASSERT_EQ(port->NewMasterDmaChannel(&dma, nullptr, nullptr, 4096, TRUE, FALSE, 0, 0), STATUS_SUCCESS);
    port->Release();
    EXPECT_EQ(dma->AllocateBuffer(8192, nullptr), STATUS_INVALID_PARAMETER);
    ASSERT_EQ(dma->AllocateBuffer(1000, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(dma->AllocatedBufferSize(), 1000u);
    EXPECT_EQ(dma->MaximumBufferSize(), 4096u);
    dma->SetBufferSize(2000);  // larger than allocated: ignored
    EXPECT_EQ(dma->BufferSize(), 1000u);
    dma->SetBufferSize(500);
    EXPECT_EQ(dma->BufferSize(), 500u);

    auto* buffer = static_cast<BYTE*>(dma->SystemAddress());
    BYTE source[16];
    std::memset(source, 0xAB, sizeof(source));
    const struct {
        ULONG offset;
        ULONG bytes;
        bool copies;
    } cases[] = {{0, 16, true}, {484, 16, true}, {485, 16, false}, {500, 0, true}, {600, 1, false}};
    for (const auto& c : cases) {
        std::memset(buffer, 0, 1000);
        dma->CopyTo(buffer + c.offset, source, c.bytes);
        bool copied = c.bytes == 0 || buffer[c.offset] == 0xAB;
        EXPECT_EQ(copied, c.copies) << c.offset << "+" << c.bytes;
    }
    dma->Release();
}

TEST_F(PortClsTest, TimeIntervalFollowsTheSimulatedClock)
{
    LARGE_INTEGER start;
    KeQuerySystemTime(&start);
    NtSimAdvance(5 * 10000);
    EXPECT_EQ(PcGetTimeInterval(static_cast<ULONGLONG>(start.QuadPart)), 5u * 10000u);
    EXPECT_EQ(PcGetTimeInterval(~0ull), 0u);
}

TEST_F(PortClsTest, SurpriseRemovalWithOpenFilesRemovesOnceTheyClose)
{
    auto* filter = new KsFilter();
    auto* pin = new KsPin();
    OpenFilter(u"Wave", filter);
    KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(48000, 2, 16, 16);
    ASSERT_EQ(filter->CreatePin(0, &format.DataFormat, pin), STATUS_SUCCESS);
    ASSERT_EQ(pin->MoveTo(KSSTATE_RUN), STATUS_SUCCESS);
    ASSERT_EQ(kx::nt::PnpSurpriseRemove(m_device), STATUS_SUCCESS);
    EXPECT_TRUE(ListFilters().empty());
    KsFilter late;
    EXPECT_NE(late.Open(u"Topo"), STATUS_SUCCESS);
    NtSimAdvance(50 * 10000);  // the open pin keeps running meanwhile
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::SurpriseRemoved);
    delete pin;
    delete filter;
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
}

}  // namespace
}  // namespace kx::pc::test
