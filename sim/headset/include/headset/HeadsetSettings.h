// The behaviour settings of a virtual headset that its descriptors do not
// carry: bus speed, clock offset, FIFO depth, control ranges, jacks and
// output types, parameter memory. Stored beside a descriptor blob as a small
// text file, one setting a line ('#' starts a comment):
//   speed full|high
//   ppm <offset of the device clock from nominal, may be fractional>
//   fifo_ms <sink FIFO depth in milliseconds>
//   out_of_range clamp|stall
//   range <entity> <selector> <min> <max> <res> <default>
//   rates <entity> <rate> ...                (clock source or endpoint rates)
//   jack <terminal> <output type or 0> <channel mask> <configuration word> plugged|unplugged
//   output_types <terminal> <terminal type> ...
//   mem <entity> <hex bytes>
//   absent <entity> <selector>               (declared, but the device stalls every request)
// Numbers are decimal or 0x-prefixed hex.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

namespace headset {

struct ControlRange {
    UCHAR entity = 0;
    UCHAR selector = 0;
    LONG min = 0;
    LONG max = 0;
    LONG res = 1;
    LONG def = 0;
};

struct RateList {
    UCHAR entity = 0;  // clock source id (2.0) or endpoint address (1.0)
    std::vector<ULONG> rates;
};

struct JackSetting {
    UCHAR terminal = 0;
    USHORT outputType = 0;  // 0: whatever type is selected
    ULONG channelMapping = 0;
    ULONG configuration = 0;  // colour, connection, location bits; bits 8-11 clear = presence detection
    bool plugged = true;
};

struct OutputTypes {
    UCHAR terminal = 0;
    std::vector<USHORT> types;
};

struct ParameterMemory {
    UCHAR entity = 0;
    std::vector<UCHAR> bytes;
};

// A control the descriptors declare and the device does not implement.
struct AbsentControl {
    UCHAR entity = 0;
    UCHAR selector = 0;
};

struct HeadsetSettings {
    bool highSpeed = false;
    double ppm = 250.0;
    ULONG fifoMs = 8;
    bool clampOutOfRange = true;
    std::vector<ControlRange> ranges;
    std::vector<RateList> rates;
    std::vector<JackSetting> jacks;
    std::vector<OutputTypes> outputTypes;
    std::vector<ParameterMemory> memory;
    std::vector<AbsentControl> absent;

    std::string ToText() const;
};

bool ParseSettings(const std::string& text, HeadsetSettings* out, std::string* error);
bool LoadSettingsFile(const std::string& path, HeadsetSettings* out, std::string* error);
bool SaveSettingsFile(const std::string& path, const HeadsetSettings& settings);

}  // namespace headset
