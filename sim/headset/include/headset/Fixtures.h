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

// Devices shaped after common USB audio devices (DeviceClassFixtures.cpp):
// Full-speed class 1.0 office headset: mono playback and microphone at one
// rate (16 kHz, or `rate` for the variants named with it), call buttons.
Fixture TelephonyHeadset(ULONG rate = 16000);
// The same shape with one rate per alternate setting: 8 kHz (1), 16 kHz (2).
Fixture NarrowbandHeadset();
// Class 1.0 speakerphone: mono both ways, continuous rate ranges
// (6400..96000 Hz playback, 4990..55010 Hz capture).
Fixture Speakerphone();
// Class 1.0 two-in, two-out line interface whose asynchronous playback
// endpoint names a class 1.0 synch endpoint (bSynchAddress); 44.1/48 kHz.
Fixture FeedbackInterface();
// High-speed webcam: a video function, then a class 1.0 mono microphone
// with one rate per alternate setting (48, 16 kHz).
Fixture WebcamMicrophone();
// High-speed: a MIDI-only class 1.0 function, then a class 2.0 stereo
// line interface (24-bit, 44.1/48/96 kHz, explicit feedback).
Fixture MidiAndAudioInterface();
// High-speed class 2.0 headset whose microphone feature unit declares an
// input gain pad the device never answers.
Fixture GainPadHeadset();
// High-speed class 2.0 headset whose microphone feature unit has an input
// gain of 0 to +30 dB in 10 dB steps (the microphone boost).
Fixture MicBoostHeadset();
// Class 1.0 headset with a side-tone mixer and a record selector; `ids`
// numbers its eight entities (streaming IT, microphone IT, mixer, FU, OT,
// microphone FU, selector, streaming OT).
Fixture SideToneHeadset(const UCHAR ids[8]);
// Class 1.0 speaker interface whose capture records the playback stream
// (its only input terminal is the USB-streaming one); `ids` numbers its
// five entities (streaming IT, FU, speaker OT, FU, streaming OT).
Fixture LoopbackInterface(const UCHAR ids[5]);
// Class 2.0 DAC with two clock sources behind a clock selector (refused).
Fixture ClockSelectorInterface();
// Class 1.0 speaker with an up/down-mix processing unit (refused).
Fixture ProcessingUnitSpeaker();
// The fixtures above, each once (the side-tone headset numbered 1 to 8,
// the loopback interface 1 to 5).
std::vector<Fixture> DeviceClassFixtures();

// The fixtures above; the broken variants come before the S/PDIF output,
// the device-class fixtures after it.
std::vector<Fixture> AllFixtures();

enum class BrokenDescriptor {
    ZeroLength,          // a unit descriptor with bLength 0
    LengthPastTotal,     // the last descriptor runs past wTotalLength
    SelfSource,          // a feature unit naming itself as its source
    UnitCycle,           // two units feeding each other
    ZeroControlSize,     // a feature unit with bControlSize 0
    ZeroMaxPacket,       // the playback endpoint with wMaxPacketSize 0
    RepeatedInterface,   // the HID interface listed twice at alternate setting 0
};
inline constexpr BrokenDescriptor kAllBrokenDescriptors[] = {
    BrokenDescriptor::ZeroLength,  BrokenDescriptor::LengthPastTotal, BrokenDescriptor::SelfSource,
    BrokenDescriptor::UnitCycle,   BrokenDescriptor::ZeroControlSize, BrokenDescriptor::ZeroMaxPacket,
    BrokenDescriptor::RepeatedInterface,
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
