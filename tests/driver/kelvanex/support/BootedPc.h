// The simulated PC of a whole-driver test: a fresh kernel, PnP manager,
// device interface list and registry, the virtual USB bus with one headset
// on it, and the driver loaded and started on that headset.
//
// A fixture takes it in beside ::testing::Test; Boot does every step, or a
// test that sets the headset up in between calls the steps itself. Each
// step ASSERTs, so a failure ends the step and the steps after it; a
// fixture's SetUp that fails this way skips the test body.
#pragma once

#include "StreamManagerInterface.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "ksclient/audio_client.h"
#include "nt/pnp.h"
#include "usb/UsbBus.h"

#include <memory>
#include <string>
#include <vector>

namespace kx::test {

// The headset's playback interface: what the wire recording holds.
inline constexpr UCHAR kPlaybackInterface = 1;

// A fresh simulated clock and kernel, PnP manager, device interface list
// and registry; KX_ECHO in the environment echoes the debug log.
void ResetSimulatedPc();

// Waits `ms` of simulated time.
void Sleep(ULONG ms);

// The PnP identities the shipped fixtures are plugged in under.
kx::nt::PnpDeviceDescription StereoHeadsetIdentity();
kx::nt::PnpDeviceDescription SurroundHeadsetIdentity();
kx::nt::PnpDeviceDescription DigitalOutputIdentity();

// 16-bit stereo PCM at `rate` in a plain 18-byte WAVEFORMATEX.
KSDATAFORMAT_WAVEFORMATEX PlainStereoFormat(ULONG rate);

// Makes rate/channels/bits the device format of wave filter `filterName`.
NTSTATUS SetDeviceFormat(const char16_t* filterName, ULONG rate, WORD channels, WORD bits);
// The headphone filter's device format at `rate`, 16-bit stereo.
void SetHeadphoneRate(ULONG rate);

class BootedPc {
public:
    virtual ~BootedPc() = default;

protected:
    // ResetSimulatedPc, then Start.
    void Boot(const headset::Fixture& fixture, const char* wireName,
              const kx::nt::PnpDeviceDescription& identity = StereoHeadsetIdentity());
    // The headset of `fixture` recording its playback interface into the
    // temporary file `wireName` (none when null) and set up by
    // PrepareHeadset, on the bus; the driver loaded and the headset plugged
    // in as `identity`.
    void Start(const headset::Fixture& fixture, const char* wireName,
               const kx::nt::PnpDeviceDescription& identity = StereoHeadsetIdentity());
    // What a fixture does to the headset before it goes on the bus.
    virtual void PrepareHeadset(headset::Headset& headset) {}

    // The steps of Start, in its order.
    void MakeHeadset(const headset::Fixture& fixture);
    void RecordWire(const std::string& wireName);
    void Connect();
    void LoadDriver();
    void Plug(const kx::nt::PnpDeviceDescription& identity = StereoHeadsetIdentity());
    // The plug's status, for a test that expects it to fail.
    NTSTATUS TryPlug(const kx::nt::PnpDeviceDescription& identity = StereoHeadsetIdentity());

    // The device query-removed, if it is still started.
    void Remove();
    // The driver unloaded, which fails on any pool block left; then PowerOff.
    void Unload();
    // The bus and headset gone, PnP manager and registry reset, the wire
    // recording deleted.
    void PowerOff();
    // Remove and Unload.
    void Shutdown();

    // The wire recording once the headset has written all it holds.
    void ReadWire(kx::ksclient::WavData* wav);

    // The software engine behind the wave filter `waveFilter` (the
    // miniport's stream manager; no reference held), null when none.
    IStreamManager* EngineOf(const char16_t* waveFilter);
    // Plays 16-bit `pcm` in `format` through a new pin of wave filter
    // `filterName` (closed once rendered and the engine's latency has
    // reached the wire), then reads the wire recording.
    void PlayAndReadWire(const char16_t* filterName, const KSDATAFORMAT_WAVEFORMATEX& format,
                         const std::vector<SHORT>& pcm, kx::ksclient::WavData* wav);

    std::unique_ptr<headset::Headset> m_headset;
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    kxusb::UsbPort* m_port = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
    std::string m_wire;
};

// A client streaming on a thread of its own: opens pin `pinId` of
// `filterName` in `format` and renders `samples`. The pin and the filter
// are closed before the client reports the end.
struct ClientThread {
    std::u16string filterName = u"HPOut00Wave";
    ULONG pinId = 0;
    KSDATAFORMAT_WAVEFORMATEX format = {};
    std::vector<SHORT> samples;
    NTSTATUS open = STATUS_UNSUCCESSFUL;
    NTSTATUS rendered = STATUS_UNSUCCESSFUL;
    KEVENT opened;  // the pin is open, or failed to open
    KEVENT done;

    // Starts the thread (ASSERTs that it started).
    void Start();
    void WaitOpened();
    void Wait();

private:
    static VOID Run(PVOID context);
};

}  // namespace kx::test
