/*
 * Builds a simulated PC around a virtual USB headset and drives the real driver entry point
 * through loading, plugging, playback and teardown. The bus, headset, port, driver and device are
 * members that each start-up step fills for the next one, so the steps depend on their order.
 * Playback goes in through a filter and pin, and comes back as a WAV file recorded at the
 * headset's playback interface. Client threads run the same playback path beside the test and
 * report progress through two events.
 */
#include "support/BootedPc.h"

#include "DeviceExtension.h"
#include "KelvanexDriver.h"
#include "KernelLibWaveCyclic.h"
#include "TempPath.h"
#include "WaveProperty.h"

#include "ks/wave_format.h"
#include "nt/dbg.h"
#include "nt/devif.h"
#include "nt/sim.h"
#include "nt/zw.h"
#include "portcls/pcsim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kx::test {

namespace {

kx::nt::PnpDeviceDescription Identity(const char16_t* instanceId, const char16_t* hardwareId,
                                      const char16_t* description)
{
    kx::nt::PnpDeviceDescription identity;
    identity.instanceId = instanceId;
    identity.hardwareId = hardwareId;
    identity.description = description;
    return identity;
}

}  // namespace

void ResetSimulatedPc()
{
    NtSimReset();
    // Only the presence of KX_ECHO counts, so a value of 0 turns the echo on too.
    DbgLogSetEcho(getenv("KX_ECHO") != nullptr);
    kx::nt::PnpReset();
    kx::nt::DeviceInterfaceReset();
    kx::nt::RegistryReset();
}

void Sleep(ULONG ms)
{
    LARGE_INTEGER interval;
    // A negative interval is relative to now, in units of 100 ns: 200 ms becomes -2,000,000. The
    // cast comes before the minus because negating an unsigned ULONG would wrap.
    interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

kx::nt::PnpDeviceDescription StereoHeadsetIdentity()
{
    return Identity(u"USB\\VID_1234&PID_5678\\0001", u"USB\\VID_1234&PID_5678", u"USB headset");
}

kx::nt::PnpDeviceDescription SurroundHeadsetIdentity()
{
    return Identity(u"USB\\VID_3A11&PID_2001\\0001", u"USB\\VID_3A11&PID_2001", u"USB surround headset");
}

kx::nt::PnpDeviceDescription DigitalOutputIdentity()
{
    return Identity(u"USB\\VID_3A11&PID_4001\\0001", u"USB\\VID_3A11&PID_4001", u"USB digital output");
}

KSDATAFORMAT_WAVEFORMATEX PlainStereoFormat(ULONG rate)
{
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = kDataFormatWaveFormatExSize;
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    // Two 16-bit channels make a 4-byte frame, so 48000 Hz gives 192000 bytes per second.
    format.WaveFormatExt.Format = {WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
    return format;
}

NTSTATUS SetDeviceFormat(const char16_t* filterName, ULONG rate, WORD channels, WORD bits)
{
    kx::ksclient::KsFilter filter;
    NTSTATUS status = filter.Open(filterName);
    if (!NT_SUCCESS(status))
        return status;
    WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(rate, channels, bits, bits).WaveFormatExt;
    // The property value is the bare wave format, without the KSDATAFORMAT header that pin
    // creation takes.
    return filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, KSPROPERTY_TYPE_SET, nullptr,
                           0, &format, sizeof(format));
}

void SetHeadphoneRate(ULONG rate)
{
    ASSERT_EQ(SetDeviceFormat(u"HPOut00Wave", rate, 2, 16), STATUS_SUCCESS);
}

void BootedPc::Boot(const headset::Fixture& fixture, const char* wireName,
                    const kx::nt::PnpDeviceDescription& identity)
{
    ResetSimulatedPc();
    Start(fixture, wireName, identity);
}

// Does not clear simulator state left by earlier work; Boot does that first. A failed ASSERT only
// leaves the step it is in, hence the check for a fatal failure after the steps that can raise
// one.
void BootedPc::Start(const headset::Fixture& fixture, const char* wireName,
                     const kx::nt::PnpDeviceDescription& identity)
{
    MakeHeadset(fixture);
    if (::testing::Test::HasFatalFailure())
        return;
    // A null name means no recording: m_wire is not set here, and ReadWire then has no file from
    // this start to read.
    if (wireName)
        RecordWire(wireName);
    // Runs while the headset exists but is not yet on the bus, so its changes are in place before
    // the driver sees the device.
    PrepareHeadset(*m_headset);
    if (::testing::Test::HasFatalFailure())
        return;
    Connect();
    if (::testing::Test::HasFatalFailure())
        return;
    LoadDriver();
    if (::testing::Test::HasFatalFailure())
        return;
    Plug(identity);
}

void BootedPc::MakeHeadset(const headset::Fixture& fixture)
{
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
}

void BootedPc::RecordWire(const std::string& wireName)
{
    m_wire = ProcessTempPath(wireName).string();
    m_headset->SetRecordPath(kPlaybackInterface, m_wire);
}

void BootedPc::Connect()
{
    // The bus gets a raw pointer; m_headset keeps ownership.
    ASSERT_EQ(m_bus->Connect(m_headset.get(), &m_port), STATUS_SUCCESS);
}

void BootedPc::LoadDriver()
{
    ASSERT_EQ(kx::nt::PnpLoadDriver(DriverEntry, u"KELVANEX", &m_driver), STATUS_SUCCESS);
}

void BootedPc::Plug(const kx::nt::PnpDeviceDescription& identity)
{
    ASSERT_EQ(TryPlug(identity), STATUS_SUCCESS);
}

// Returns the status instead of asserting, so a test can expect a start to fail. Needs the port
// from Connect and the driver from LoadDriver.
NTSTATUS BootedPc::TryPlug(const kx::nt::PnpDeviceDescription& identity)
{
    return m_port->Plug(m_driver, identity, &m_device);
}

void BootedPc::Remove()
{
    // A device that was never plugged in, or is not in the Started state, is left alone.
    if (m_device && kx::nt::PnpGetState(m_device) == kx::nt::PnpState::Started) {
        EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
    }
}

void BootedPc::Unload()
{
    if (m_driver) {
        EXPECT_EQ(kx::nt::PnpUnloadDriver(m_driver), STATUS_SUCCESS);  // fails on any leak
    }
    // Reached even when the unload check fails, because EXPECT records the failure and carries on.
    PowerOff();
}

void BootedPc::PowerOff()
{
    // The bus goes before the headset, since it was connected through a pointer it does not own.
    m_bus.reset();
    m_headset.reset();
    kx::nt::PnpReset();
    kx::nt::RegistryReset();
    if (!m_wire.empty())
        std::filesystem::remove(m_wire);
}

void BootedPc::Shutdown()
{
    Remove();
    Unload();
}

// Returns a borrowed pointer, or null if the device record, adapter, subdevice or interface can't
// be found. The caller must not use it beyond the life of the filter's miniport.
IStreamManager* BootedPc::EngineOf(const char16_t* waveFilter)
{
    DeviceExtensionRecord* record = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()));
    PMINIPORT miniport = nullptr;
    if (!record || !record->adapter ||
        !NT_SUCCESS(PcSimGetSubdeviceMiniport(record->adapter->GetDeviceObject(), waveFilter, &miniport)))
        return nullptr;
    PVOID wave = nullptr;
    const NTSTATUS status = miniport->QueryInterface(IID_IMiniportWaveCyclic, &wave);
    miniport->Release();
    if (!NT_SUCCESS(status))
        return nullptr;
    // The void pointer must first become the interface type it was queried as; casting straight to
    // the class would skip any base offset adjustment. The downcast is unchecked, so the filter's
    // miniport has to be a CKernelLibWaveCyclic.
    auto* object = static_cast<CKernelLibWaveCyclic*>(static_cast<IMiniportWaveCyclic*>(wave));
    IStreamManager* engine = object->StreamManager();
    static_cast<IMiniportWaveCyclic*>(wave)->Release();  // the filter keeps the miniport
    return engine;
}

void BootedPc::ReadWire(kx::ksclient::WavData* wav)
{
    // Flushing first lets the file be read while the headset is still alive.
    m_headset->FlushRecordings();
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, wav), STATUS_SUCCESS);
}

void BootedPc::PlayAndReadWire(const char16_t* filterName, const KSDATAFORMAT_WAVEFORMATEX& format,
                               const std::vector<SHORT>& pcm, kx::ksclient::WavData* wav)
{
    {
        // The inner scope destroys the pin, then the filter, before the recording is read.
        kx::ksclient::KsFilter filter;
        ASSERT_EQ(filter.Open(filterName), STATUS_SUCCESS);
        kx::ksclient::KsPin pin;
        KSDATAFORMAT_WAVEFORMATEX copy = format;
        ASSERT_EQ(filter.CreatePin(0, &copy.DataFormat, &pin), STATUS_SUCCESS);
        // Render takes bytes, not samples: 480 stereo frames are 960 SHORTs, or 1920 bytes.
        ASSERT_EQ(pin.Render(reinterpret_cast<const BYTE*>(pcm.data()), pcm.size() * sizeof(SHORT)), STATUS_SUCCESS);
        Sleep(200);  // the engine's latency reaches the wire
    }
    ASSERT_NO_FATAL_FAILURE(ReadWire(wav));
}

// The thread works directly on this object, so the filter name, pin, format and samples must be
// set beforehand, and the object must outlive the thread. Both events are initialized first
// because Run signals them; as notification events they stay set, so a late wait returns at once.
void ClientThread::Start()
{
    KeInitializeEvent(&opened, NotificationEvent, FALSE);
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    ASSERT_TRUE(NtSimStartThread("client", Run, this));
}

void ClientThread::WaitOpened()
{
    // Waits without a timeout. Waking means the attempt to open has finished, not that it
    // succeeded; open holds the result.
    KeWaitForSingleObject(&opened, Executive, KernelMode, FALSE, nullptr);
}

void ClientThread::Wait()
{
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
}

VOID ClientThread::Run(PVOID context)
{
    auto* self = static_cast<ClientThread*>(context);
    {
        kx::ksclient::KsFilter filter;
        self->open = filter.Open(self->filterName);
        kx::ksclient::KsPin pin;
        if (NT_SUCCESS(self->open))
            self->open = filter.CreatePin(self->pinId, &self->format.DataFormat, &pin);
        // Signalled on failure too, otherwise WaitOpened would hang. After a failed open, rendered
        // is left untouched.
        KeSetEvent(&self->opened, 0, FALSE);
        if (NT_SUCCESS(self->open))
            self->rendered =
                pin.Render(reinterpret_cast<const BYTE*>(self->samples.data()), self->samples.size() * sizeof(SHORT));
    }
    // Set after the scope ends, so the pin and filter are already destroyed when Wait returns.
    KeSetEvent(&self->done, 0, FALSE);
}

}  // namespace kx::test
