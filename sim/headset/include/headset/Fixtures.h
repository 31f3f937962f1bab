// The shipped virtual headsets: descriptor sets built here, written to
// tests/fixtures/usb/ as blob files beside their settings files, and the
// deliberately broken variants the driver's parsers are tested against.
#pragma once

#include "headset/DescriptorSet.h"
#include "headset/HeadsetSettings.h"

#include <string>
#include <vector>

namespace headset {

struct Fixture {
    std::string name;  // file stem under tests/fixtures/usb/
    DescriptorSet descriptors;
    HeadsetSettings settings;
};

// Full-speed class 1.0: stereo playback, mono microphone, HID buttons, a
// feature unit with mute and volume; 48 and 44.1 kHz, 16-bit.
Fixture StereoHeadset();
// High-speed class 2.0: 7.1 playback with 16/24/32-bit alternate settings,
// a two-microphone array, a clock source from 44.1 to 192 kHz, speaker and
// headphone output types with jack detection.
Fixture SurroundHeadset();
// Full-speed class 1.0: a mixer unit, a selector and a feature unit with
// bass and treble (two-byte control bitmaps), adaptive playback.
Fixture ToneControlDevice();
// Full-speed class 1.0: an S/PDIF output fed by one streaming interface
// whose alternate settings carry 16-bit stereo PCM and IEC 61937 AC-3
// bursts (format type III), both at 48 kHz; no capture, no buttons.
Fixture SpdifOutputDevice();

// The stereo headset with a synchronous playback endpoint and no feedback
// endpoint: its clock runs free at the settings' ppm and only its
// microphone's packets tell the host how fast it goes. Not a shipped file.
Fixture SynchronousStereoHeadset();

// The fixtures above; the broken variants come before the S/PDIF output.
std::vector<Fixture> AllFixtures();

enum class BrokenDescriptor {
    ZeroLength,          // a unit descriptor with bLength 0
    LengthPastTotal,     // the last descriptor runs past wTotalLength
    SelfSource,          // a feature unit naming itself as its source
    UnitCycle,           // two units feeding each other
    ZeroControlSize,     // a feature unit with bControlSize 0
    ZeroMaxPacket,       // the playback endpoint with wMaxPacketSize 0
};
inline constexpr BrokenDescriptor kAllBrokenDescriptors[] = {
    BrokenDescriptor::ZeroLength,  BrokenDescriptor::LengthPastTotal, BrokenDescriptor::SelfSource,
    BrokenDescriptor::UnitCycle,   BrokenDescriptor::ZeroControlSize, BrokenDescriptor::ZeroMaxPacket,
};
// The stereo headset with one fault.
Fixture BrokenHeadset(BrokenDescriptor fault);
const char* BrokenDescriptorName(BrokenDescriptor fault);

// The HID report descriptor of the headset buttons, one input byte:
// bit 0 volume up, 1 volume down, 2 mute, 3 and 4 vendor buttons.
std::vector<UCHAR> ButtonReportDescriptor();

// Writes every fixture (and broken variant) as <dir>/<name>.bin and
// <dir>/<name>.model. Returns false on the first file that fails.
bool WriteFixtureFiles(const std::string& directory);

}  // namespace headset
