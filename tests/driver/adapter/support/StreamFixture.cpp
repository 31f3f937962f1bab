#include "support/StreamFixture.h"

#include "TempPath.h"

#include "nt/sim.h"

#include <unistd.h>

namespace kx::test {

CStreamTestAdapter::~CStreamTestAdapter()
{
    if (m_Io) {
        m_Io->Stop();
        m_Io->GetNonDelegatingUnknown()->Release();
    }
}

NTSTATUS CStreamTestAdapter::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualIID(iid, IID_IUSBDeviceIo) && m_Io)
        return m_Io->GetNonDelegatingUnknown()->QueryInterface(iid, object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CStreamTestAdapter::Start(PDEVICE_OBJECT pdo)
{
    m_Io = new (NonPagedPool, KX_POOL_TAG("Test")) CUsbDeviceIo(GetNonDelegatingUnknown());
    if (!m_Io)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_Io->GetNonDelegatingUnknown()->AddRef();
    return m_Io->Start(pdo);
}

StreamBench::StreamBench(headset::Fixture fixture)
{
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    if (m_bus->Initialize() != STATUS_SUCCESS)
        return;
    m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
    if (m_bus->Connect(m_headset.get(), &m_port) != STATUS_SUCCESS)
        return;
    m_adapter = new (NonPagedPool, KX_POOL_TAG("Test")) CStreamTestAdapter;
    m_adapter->Unknown()->AddRef();
    m_started = m_adapter->Start(m_port->PhysicalDeviceObject()) == STATUS_SUCCESS;
}

StreamBench::~StreamBench()
{
    if (m_adapter)
        m_adapter->Unknown()->Release();
    m_bus.reset();
    m_headset.reset();
}

WAVEFORMATEXTENSIBLE PcmFormat(ULONG rate, WORD channels, WORD bits)
{
    return ks::MakeWaveFormat(rate, channels, bits, bits).WaveFormatExt;
}

bool PatchEndpoint(headset::Fixture& fixture, UCHAR interfaceNumber, UCHAR alternate, UCHAR address,
                   UCHAR interval, USHORT maxPacket)
{
    auto& c = fixture.descriptors.configuration;
    bool inSetting = false;
    for (size_t o = 0; o + 2 <= c.size() && c[o] >= 2; o += c[o]) {
        if (c[o + 1] == 4 && o + 4 <= c.size())
            inSetting = c[o + 2] == interfaceNumber && c[o + 3] == alternate;
        else if (inSetting && c[o + 1] == 5 && o + 7 <= c.size() && c[o + 2] == address) {
            c[o + 4] = UCHAR(maxPacket), c[o + 5] = UCHAR(maxPacket >> 8), c[o + 6] = interval;
            return true;
        }
    }
    return false;
}

void AdvanceMs(ULONGLONG ms) { NtSimAdvance(ms * 10000); }

std::string TempPath(const std::string& name) { return ProcessTempPath("stream-" + name).string(); }

}  // namespace kx::test
