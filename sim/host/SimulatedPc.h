// The simulated PC: a state folder (registry hive, system root), the
// virtual USB bus with one headset on it and the driver loaded on it.
#pragma once

#include "HeadsetMaker.h"
#include "headset/Headset.h"
#include "UsbStream.h"
#include "ks/ksmedia.h"
#include "nt/pnp.h"
#include "usb/UsbBus.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace kx::sim {

// Resets the stand-ins and attaches the state folder (created when
// missing): "hive" holds the registry, "root" is \SystemRoot\. Empty: no state.
bool BootSimulatedState(const std::string& stateFolder, std::string* error);

// Orderly removal of a started device (nothing for another state), and the
// driver's unload; false with a reason (a failed removal, a leak).
bool RemoveStartedDevice(kx::nt::PnpDevice* device, std::string* error);
bool UnloadDriver(PDRIVER_OBJECT driver, std::string* error);

class SimulatedPc {
public:
    SimulatedPc() = default;
    ~SimulatedPc();
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    // Attaches the state folder (created when missing): "hive" holds the
    // registry, "root" is \SystemRoot\ (KELVANEX.INI), with the room
    // filter data installed into System32. Empty: no state.
    bool Boot(const std::string& stateFolder, std::string* error);
    // A shipped headset by name, or a descriptor blob file with its
    // settings file beside it (MakeHeadset); the overrides replace the bus
    // speed and clock offset of its settings.
    bool Attach(const std::string& headset, std::string* error, const HeadsetOverrides& overrides);
    bool Attach(const std::string& headset, std::string* error, const double* ppm = nullptr);
    // Records what the headset receives on every playback interface into
    // `path` (before Start).
    bool RecordWire(const std::string& path, std::string* error);
    headset::Headset* Headset() const { return m_headset.get(); }
    // The rate the driver sizes its playback packets for (the feedback
    // endpoint's measure), 0 without a render stream.
    double RenderRateHz() const;
    // Counters of the driver's first stream of a direction (StreamRender,
    // StreamCapture; zero without one).
    UsbStreamCounters StreamCounters(ULONG direction) const;
    // The first playback interface of the headset (0xFF when none).
    UCHAR PlaybackInterface() const;
    // The first capture (microphone) interface of the headset (0xFF when none).
    UCHAR CaptureInterface() const;
    // Feeds the headset's microphone from a WAV file, repeated (instead of
    // its default tone); its rate should be the one recorded at.
    bool SetMicrophone(const std::string& wavPath, std::string* error);
    // Loads the driver and plugs the headset.
    bool Start(std::string* error);
    // Removes the device and unloads the driver; false on a leak.
    bool Shutdown(std::string* error);

private:
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    std::unique_ptr<headset::Headset> m_headset;

    kxusb::UsbPort* m_port = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
};

// Every published filter with its pins, data ranges and nodes.
bool ListDevices(std::ostream& out, std::string* error);

// Named properties of a filter (case-insensitive filter name):
//   volume          the first volume node, dB (channel 0 read, every channel set)
//   current-format  the device format of a wave filter, RATE/CHANNELS/BITS
//   endpoint-info   the stream's capability record (read only), hex words, then decoded
//   global-reverb   a render filter's global environment: off, N or N/small|medium|large
//   output-level, swap-centre-lfe, swap-side-back
//                   the render stream's software controls (topology filter)
//   an effect value by the name the driver stores it under (EffectValues.h)
bool GetFilterProperty(const std::string& filter, const std::string& property, std::string* value,
                       std::string* error);
bool SetFilterProperty(const std::string& filter, const std::string& property, const std::string& value,
                       std::string* error);

// Streams a WAV file into a render pin of `filter` (a subdevice name or a
// symbolic link) as the audio stack does (intersection, pin in the file's
// format, RUN, paced writes), lets the engine's latency reach the wire,
// calls beforeClose (when given) and closes the pin. seconds > 0 plays at
// most that much of the file. *frames: the frames streamed.
bool RenderWavFile(const std::string& filter, const std::string& wavPath, double seconds, ULONGLONG* frames,
                   std::string* error, bool progress = false, const std::function<void()>& beforeClose = nullptr);

struct PlayResult {
    ULONGLONG packets = 0;
    ULONG underruns = 0;
    ULONG overruns = 0;
    ULONG discontinuities = 0;
    ULONG malformed = 0;
    double feedbackRateHz = 0;  // the rate the driver sized packets for at the end
    ULONG droppedPackets = 0;   // packets left empty for a device running slow without feedback
    ULONGLONG framesSent = 0;
};

// RenderWavFile, then the wire's counters. progress: a line on stderr,
// updated in place, with the played time.
bool PlayWav(SimulatedPc& pc, const std::string& filter, const std::string& wavPath, double seconds,
             PlayResult* result, std::string* error, bool progress = false);

struct RecordResult {
    WAVEFORMATEXTENSIBLE format = {};  // the capture pin's, and the file's
    ULONGLONG frames = 0;              // written to the file
    ULONGLONG sourcePackets = 0;       // the microphone's packets to the host
    ULONGLONG sourceFramesLost = 0;    // produced and never asked for (before the first transfer too)
    ULONG emptyPackets = 0;            // capture packets the device left empty (silence in their place)
    ULONG transferErrors = 0;          // capture transfers that failed
};

// Records from the headset's microphone, fed from `micPath`, through a
// capture pin of `filter` as the audio stack does (intersection at the
// source's rate in the device's channels and width, RUN, paced reads) into
// `outPath` in the pin's format. seconds > 0 records that long, else as
// long as the source lasts.
bool RecordWav(SimulatedPc& pc, const std::string& filter, const std::string& micPath, const std::string& outPath,
               double seconds, RecordResult* result, std::string* error, bool progress = false);

}  // namespace kx::sim
