#include "UnitGraphFixture.h"

#include "DescriptorDeviceIo.h"
#include "nt/verifier.h"

#include <cstring>

namespace kx::test {

CTestAdapter::CTestAdapter() : CUnknown(nullptr) {}

CTestAdapter::~CTestAdapter()
{
    if (m_UsbIo) {
        m_UsbIo->Stop();
        m_UsbIo->GetNonDelegatingUnknown()->Release();
    }
    if (m_Foreign)
        m_Foreign->Release();
}

NTSTATUS CTestAdapter::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUSBDeviceIo) && m_Backend) {
        *object = static_cast<IUSBDeviceIo*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CTestAdapter::StartOnBus(PDEVICE_OBJECT physicalDevice)
{
    m_UsbIo = new (NonPagedPool, KX_POOL_TAG("TAda")) CUsbDeviceIo(GetOuterUnknown());
    if (!m_UsbIo)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_UsbIo->GetNonDelegatingUnknown()->AddRef();
    m_Backend = m_UsbIo;
    return m_UsbIo->Start(physicalDevice);
}

VOID CTestAdapter::UseDevice(IUSBDeviceIo* device)
{
    device->AddRef();
    m_Foreign = device;
    m_Backend = device;
}

NTSTATUS CTestAdapter::SubmitUrbSynchronously(PURB urb)
{
    USHORT function = urb->UrbHeader.Function;
    if (function != URB_FUNCTION_CLASS_INTERFACE && function != URB_FUNCTION_VENDOR_INTERFACE)
        return m_Backend->SubmitUrbSynchronously(urb);
    auto& r = urb->UrbControlVendorClassRequest;
    RecordedRequest record{function, BOOLEAN((r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) ? TRUE : FALSE), r.Request,
                           r.Value, r.Index, {}, STATUS_SUCCESS};
    auto* buffer = static_cast<const UCHAR*>(r.TransferBuffer);
    if (!record.in) {
        record.bytes.assign(buffer, buffer + r.TransferBufferLength);
        if (failWrites) {
            --failWrites;
            record.status = failStatus;
            requests.push_back(record);
            return failStatus;
        }
    }
    record.status = m_Backend->SubmitUrbSynchronously(urb);
    if (record.in && NT_SUCCESS(record.status))
        record.bytes.assign(buffer, buffer + r.TransferBufferLength);
    requests.push_back(record);
    return record.status;
}

void UnitGraphTest::SetUp()
{
    PortClassDeviceTest::SetUp();
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
}

void UnitGraphTest::TearDown()
{
    StopFunction();
    // Every block of the unit graph goes with the function.
    const char* const tags[] = {"AUAT", "UA10", "UA20", "UAC1", "UAC2", "Topo", "MTag", "VTag",
                                "Term", "Jack", "cloc", "UAFL", "UAMA", "UAMB", "UAMC"};
    for (const char* tag : tags) {
        ULONG value = ULONG(UCHAR(tag[0])) | ULONG(UCHAR(tag[1])) << 8 | ULONG(UCHAR(tag[2])) << 16 |
                      ULONG(UCHAR(tag[3])) << 24;
        EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, value), 0u) << tag;
    }
    m_bus.reset();
    m_headset.reset();
    EXPECT_EQ(NtVerifierViolationCount(), 0u);
    PortClassDeviceTest::TearDown();
}

VOID UnitGraphTest::StopFunction()
{
    if (m_function)
        m_function->NonDelegatingRelease();
    m_function = nullptr;
    if (m_adapter)
        m_adapter->NonDelegatingRelease();
    m_adapter = nullptr;
}

NTSTATUS UnitGraphTest::Start(const headset::Fixture& fixture)
{
    m_fixture = fixture;
    m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
    NTSTATUS status = m_bus->Connect(m_headset.get(), &m_port);
    if (!NT_SUCCESS(status))
        return status;
    PDEVICE_OBJECT pdo = m_port->PhysicalDeviceObject();
    m_adapter = new (NonPagedPool, KX_POOL_TAG("TAda")) CTestAdapter;
    if (!m_adapter)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_adapter->NonDelegatingAddRef();
    status = m_adapter->StartOnBus(pdo);
    if (!NT_SUCCESS(status))
        return status;
    CUsbDevice& device = m_adapter->UsbIo()->Device();
    status = CreateUsbAudioFunction(m_adapter->GetOuterUnknown(), device.AudioControlProtocol(),
                                    device.DeviceDescriptor()->idVendor, device.DeviceDescriptor()->idProduct,
                                    &m_function);
    if (!NT_SUCCESS(status))
        return status;
    return m_function->Init(nullptr, FunctionalDevice(), pdo, pdo);
}

NTSTATUS UnitGraphTest::StartRaw(CDescriptorDeviceIo* device, UCHAR protocol)
{
    m_adapter = new (NonPagedPool, KX_POOL_TAG("TAda")) CTestAdapter;
    if (!m_adapter)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_adapter->NonDelegatingAddRef();
    m_adapter->UseDevice(device);
    PUSB_DEVICE_DESCRIPTOR descriptor = nullptr;
    device->GetDeviceDescriptor(&descriptor);
    NTSTATUS status = CreateUsbAudioFunction(m_adapter->GetOuterUnknown(), protocol, descriptor->idVendor,
                                             descriptor->idProduct, &m_function);
    if (!NT_SUCCESS(status))
        return status;
    return m_function->Init(nullptr, FunctionalDevice(), nullptr, nullptr);
}

NTSTATUS UnitGraphTest::Restart() { return StartNext(m_fixture); }

NTSTATUS UnitGraphTest::StartNext(const headset::Fixture& fixture)
{
    StopFunction();
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    if (!NT_SUCCESS(m_bus->Initialize()))
        return STATUS_UNSUCCESSFUL;
    m_headset.reset();
    Replug();
    return Start(fixture);
}

std::string UnitGraphTest::Graph() const
{
    std::string text;
    IAudioHal* hal = m_function->GetAudioHal();
    for (ULONG i = 0; i < hal->GetUnitCount(); ++i) {
        IUACNode* node = nullptr;
        hal->GetUnit(i, &node);
        ULONG ids[16];
        ULONG count = 16;
        node->GetSources(&count, ids);
        if (!text.empty())
            text += ' ';
        text += std::to_string(node->GetId()) + ":k" + std::to_string(node->GetType()) + "[";
        for (ULONG s = 0; s < count; ++s)
            text += (s ? "," : "") + std::to_string(ids[s]);
        text += "]";
    }
    return text;
}

IUACNode* UnitGraphTest::Node(ULONG kind, ULONG n) const
{
    IAudioHal* hal = m_function->GetAudioHal();
    for (ULONG i = 0; i < hal->GetUnitCount(); ++i) {
        IUACNode* node = nullptr;
        hal->GetUnit(i, &node);
        if (node->GetType() == kind && n-- == 0)
            return node;
    }
    return nullptr;
}

std::vector<RecordedRequest> UnitGraphTest::RequestsFor(USHORT value, BOOLEAN in) const
{
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : m_adapter->requests)
        if (r.value == value && r.in == in)
            out.push_back(r);
    return out;
}

}  // namespace kx::test
