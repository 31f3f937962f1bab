// A virtual USB audio headset: presents its descriptor set on the bus and
// behaves as its descriptors and settings say. Tests plug and unplug its
// jacks, press its buttons, point its sinks at WAV files and read counters.
#pragma once

#include "headset/ControlModel.h"
#include "headset/DescriptorSet.h"
#include "headset/DeviceModel.h"
#include "headset/HeadsetSettings.h"
#include "headset/StreamLevel.h"
#include "headset/Streaming.h"
#include "usb/VirtualDevice.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace headset {

enum class HidButton : UCHAR { VolumeUp = 0x01, VolumeDown = 0x02, Mute = 0x04, Vendor1 = 0x08, Vendor2 = 0x10 };

// Vendor requests on the AudioControl interface (wIndex = terminal << 8 | interface).
inline constexpr UCHAR kVendorGet = 0x81;           // jack block, jack presence, current output type
inline constexpr UCHAR kVendorGetOutputTypes = 0x86;
inline constexpr USHORT kJackBlock = 0x02FF;
inline constexpr USHORT kJackPresence = 0x0200;
inline constexpr USHORT kOutputType = 0x0800;

class Headset final : public kxusb::IVirtualDevice {
public:
    Headset(DescriptorSet descriptors, HeadsetSettings settings);
    ~Headset();

    // A headset from a blob file and, when modelPath is not empty, its settings.
    static std::unique_ptr<Headset> FromFiles(const std::string& blobPath, const std::string& modelPath,
                                              std::string* error);

    const DeviceModel& Model() const { return m_model; }
    const DescriptorSet& Descriptors() const { return m_descriptors; }
    const HeadsetSettings& Settings() const { return m_settings; }

    // Streaming (interface numbers of AudioStreaming interfaces).
    void SetRecordPath(UCHAR interfaceNumber, const std::string& wavPath);
    // Records what arrives from now on (IsochronousSink::RecordFromNow).
    void RecordFromNow(UCHAR interfaceNumber, const std::string& wavPath);
    void SetCaptureTone(UCHAR interfaceNumber, double frequency);
    bool SetCaptureWav(UCHAR interfaceNumber, const std::string& wavPath, std::string* error);
    SinkCounters Sink(UCHAR interfaceNumber) const;
    SourceCounters Source(UCHAR interfaceNumber) const;
    void FlushRecordings();
    // The rate the interface streams at now: the clock source (2.0) or the
    // data endpoint's sampling-frequency control (1.0).
    ULONG StreamRate(UCHAR interfaceNumber) const;
    UCHAR CurrentAlternate(UCHAR interfaceNumber) const;

    // Controls as the device holds them.
    bool ControlValue(UCHAR entity, USHORT wValue, LONG* value) const;
    // The level the feature units of the interface's path give `channels`
    // stream channels now; a capture stream's samples carry it on the wire.
    StreamLevel Level(UCHAR interfaceNumber, ULONG channels) const;
    // A stalled pipe, until the host clears it.
    void StallEndpoint(UCHAR address);

    // Jacks (index into the settings' jack list). A change raises a status
    // interrupt when the device has a status endpoint.
    bool SetJackPlugged(size_t jackIndex, bool plugged);
    // The device switches its output type itself (as on a headphone insert).
    bool SwitchOutputType(UCHAR terminal, USHORT terminalType);
    USHORT CurrentOutputType(UCHAR terminal) const;
    ULONG StatusMessagesSent() const;

    void PressButton(HidButton button);
    // The next queued report of the HID interface, as the host's HID stack
    // reads it; false when none is queued.
    bool TakeButtonReport(UCHAR* report);
    bool Suspended() const;

    // IVirtualDevice
    void Connected(kxusb::IUsbHostPort* host) override;
    bool InterruptDataReady(UCHAR endpoint) const override;
    kxusb::UsbSpeed Speed() const override;
    bool ControlTransfer(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred) override;
    bool SetConfiguration(UCHAR configurationValue) override;
    bool SetInterface(UCHAR interfaceNumber, UCHAR alternateSetting) override;
    void StartOfFrame(ULONG frame, ULONG microframe) override;
    void IsochronousOut(UCHAR endpoint, const UCHAR* data, ULONG length) override;
    ULONG IsochronousIn(UCHAR endpoint, UCHAR* data, ULONG capacity) override;
    bool InterruptIn(UCHAR endpoint, UCHAR* data, ULONG capacity, ULONG* length) override;
    bool EndpointHalted(UCHAR endpoint) const override;
    void ClearHalt(UCHAR endpoint) override;
    void BusReset() override;
    void Suspend(bool suspended) override;

private:
    struct Stream {
        UCHAR interfaceNumber = 0;
        UCHAR alternate = 0;
        bool playback = true;
        IsochronousSink sink;
        IsochronousSource source;
        UCHAR dataEndpoint = 0;
        UCHAR feedbackEndpoint = 0;
    };

    bool StandardRequest(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred);
    bool VendorRequest(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred);
    bool HidRequest(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred);
    void StartStream(Stream& s);
    void RestartRunningStreams();
    void ApplyCaptureLevels();
    ULONG RateOf(const Stream& s) const;
    Stream* StreamOfEndpoint(UCHAR address);
    Stream* StreamOfInterface(UCHAR number);
    const Stream* StreamOfInterface(UCHAR number) const;
    void RaiseStatus(UCHAR entity, UCHAR selector);
    void RingHost();
    ULONG TicksPerSecond() const;
    ULONG JackMask(UCHAR terminal) const;
    std::vector<const JackSetting*> JacksOf(UCHAR terminal) const;

    mutable std::mutex m_lock;
    std::atomic<kxusb::IUsbHostPort*> m_host{nullptr};
    DescriptorSet m_descriptors;
    HeadsetSettings m_settings;
    DeviceModel m_model;
    ControlModel m_controls;
    ULONG m_controlGeneration = 0;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::map<UCHAR, UCHAR> m_alternates;  // every interface's current alternate setting
    std::map<UCHAR, USHORT> m_outputType;
    std::vector<UCHAR> m_halted;
    std::deque<std::vector<UCHAR>> m_status;
    std::deque<UCHAR> m_reports;
    UCHAR m_lastReport = 0;
    ULONG m_statusSent = 0;
    UCHAR m_configuration = 0;
    bool m_suspended = false;
    ULONGLONG m_tick = 0;
};

}  // namespace headset
