#include "AudioControlDescriptors.h"

namespace {

using CountCheck = bool (*)(const UCHAR* d, ULONG length);

struct DescriptorRule {
    USHORT classVersion;
    UCHAR subtype;
    UCHAR minimumLength;
    CountCheck counts;  // null: the minimum is all
};

ULONG Byte(const UCHAR* d, ULONG at) { return d[at]; }

// 1.0 header: bInCollection interface numbers from byte 8.
bool Header10(const UCHAR* d, ULONG length) { return 8 + Byte(d, 7) <= length; }
// 1.0 mixer: bNrInPins sources, then channels, config, names, controls, string.
bool Mixer10(const UCHAR* d, ULONG length) { return 10 + Byte(d, 4) <= length; }
// Selector: bNrInPins sources and the string (2.0 adds bmControls).
bool Selector10(const UCHAR* d, ULONG length) { return 6 + Byte(d, 4) <= length; }
bool Selector20(const UCHAR* d, ULONG length) { return 7 + Byte(d, 4) <= length; }
// 1.0 feature unit: bControlSize bytes per channel, the master at least.
bool Feature10(const UCHAR* d, ULONG length) { return Byte(d, 5) != 0 && 7 + Byte(d, 5) <= length; }
bool Mixer20(const UCHAR* d, ULONG length) { return 13 + Byte(d, 4) <= length; }
bool Extension20(const UCHAR* d, ULONG length) { return 15 + Byte(d, 6) <= length; }

constexpr DescriptorRule kRules[] = {
    {kAudioClass10, 0x01, 8, Header10},     // HEADER
    {kAudioClass10, 0x02, 12, nullptr},     // INPUT_TERMINAL
    {kAudioClass10, 0x03, 9, nullptr},      // OUTPUT_TERMINAL
    {kAudioClass10, 0x04, 10, Mixer10},     // MIXER_UNIT
    {kAudioClass10, 0x05, 6, Selector10},   // SELECTOR_UNIT
    {kAudioClass10, 0x06, 7, Feature10},    // FEATURE_UNIT
    {kAudioClass20, 0x01, 9, nullptr},      // HEADER
    {kAudioClass20, 0x02, 17, nullptr},     // INPUT_TERMINAL
    {kAudioClass20, 0x03, 12, nullptr},     // OUTPUT_TERMINAL
    {kAudioClass20, 0x04, 13, Mixer20},     // MIXER_UNIT
    {kAudioClass20, 0x05, 7, Selector20},   // SELECTOR_UNIT
    {kAudioClass20, 0x06, 10, nullptr},     // FEATURE_UNIT: the master word at least
    {kAudioClass20, 0x09, 15, Extension20}, // EXTENSION_UNIT
    {kAudioClass20, 0x0A, 8, nullptr},      // CLOCK_SOURCE
};

struct SubtypeName {
    USHORT classVersion;
    UCHAR subtype;
    PCSTR name;
};

// The subtypes of both class versions' AudioControl interfaces.
constexpr SubtypeName kSubtypeNames[] = {
    {kAudioClass10, 0x01, "header"},          {kAudioClass10, 0x02, "input terminal"},
    {kAudioClass10, 0x03, "output terminal"}, {kAudioClass10, 0x04, "mixer unit"},
    {kAudioClass10, 0x05, "selector unit"},   {kAudioClass10, 0x06, "feature unit"},
    {kAudioClass10, 0x07, "processing unit"}, {kAudioClass10, 0x08, "extension unit"},
    {kAudioClass20, 0x01, "header"},          {kAudioClass20, 0x02, "input terminal"},
    {kAudioClass20, 0x03, "output terminal"}, {kAudioClass20, 0x04, "mixer unit"},
    {kAudioClass20, 0x05, "selector unit"},   {kAudioClass20, 0x06, "feature unit"},
    {kAudioClass20, 0x07, "effect unit"},     {kAudioClass20, 0x08, "processing unit"},
    {kAudioClass20, 0x09, "extension unit"},  {kAudioClass20, 0x0A, "clock source"},
    {kAudioClass20, 0x0B, "clock selector"},  {kAudioClass20, 0x0C, "clock multiplier"},
    {kAudioClass20, 0x0D, "sample rate converter"},
};

}  // namespace

PCSTR AudioControlSubtypeName(USHORT classVersion, UCHAR subtype)
{
    for (const SubtypeName& entry : kSubtypeNames)
        if (entry.classVersion == classVersion && entry.subtype == subtype)
            return entry.name;
    return "unknown entity";
}

AudioControlCheck CheckAudioControlDescriptor(USHORT classVersion, const UCHAR* descriptor, ULONG available)
{
    if (!descriptor || available < 3)
        return AudioControlTooShort;
    ULONG length = descriptor[kAcLength];
    if (length < 3 || length > available)
        return AudioControlTooShort;
    for (const DescriptorRule& rule : kRules) {
        if (rule.classVersion != classVersion || rule.subtype != descriptor[kAcSubtype])
            continue;
        if (length < rule.minimumLength)
            return AudioControlTooShort;
        if (rule.counts && !rule.counts(descriptor, length))
            return AudioControlCountOverrun;
        return AudioControlValid;
    }
    return AudioControlUnknownSubtype;
}

ULONG FeatureUnitControlWidth(USHORT classVersion, const UCHAR* descriptor)
{
    return classVersion == kAudioClass20 ? 4 : descriptor[5];
}

ULONG FeatureUnitControlCount(USHORT classVersion, const UCHAR* descriptor)
{
    ULONG length = descriptor[kAcLength];
    if (classVersion == kAudioClass20)
        return (length - 6) / 4;
    return (length - 7) / descriptor[5];
}

ULONG FeatureUnitControls(USHORT classVersion, const UCHAR* descriptor, ULONG channel)
{
    if (channel >= FeatureUnitControlCount(classVersion, descriptor))
        return 0;
    ULONG width = FeatureUnitControlWidth(classVersion, descriptor);
    ULONG first = classVersion == kAudioClass20 ? 5 : 6;
    const UCHAR* p = descriptor + first + channel * width;
    // Controls past bit 31 have no meaning here; wider bitmaps are cut.
    ULONG bytes = width < 4 ? width : 4;
    ULONG value = 0;
    for (ULONG i = 0; i < bytes; ++i)
        value |= ULONG(p[i]) << (8 * i);
    return value;
}

ULONG UnitSourceCount(USHORT classVersion, const UCHAR* descriptor, ULONG* firstSourceOffset)
{
    ULONG pinsAt = 0;
    switch (descriptor[kAcSubtype]) {
    case 0x04:
    case 0x05:
        pinsAt = 4;
        break;
    case 0x09:
        pinsAt = classVersion == kAudioClass20 ? 6 : 0;
        break;
    default:
        break;
    }
    if (firstSourceOffset)
        *firstSourceOffset = pinsAt + 1;
    return pinsAt ? descriptor[pinsAt] : 0;
}
