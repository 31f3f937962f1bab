// Class-specific AudioControl descriptors as the parsers may trust them.
//
// One table lists, per class version and subtype, the shortest descriptor
// of that subtype and a check of the lengths its own counts imply (input
// pins, control size times channels). The walk of the AudioControl block
// runs every descriptor through it once; a descriptor that fails is
// dropped with one log line, and the unit parsers read fields without
// re-checking.
#pragma once

#include "base/wintypes.h"

inline constexpr UCHAR kCsInterface = 0x24;
inline constexpr USHORT kAudioClass10 = 0x0100;
inline constexpr USHORT kAudioClass20 = 0x0200;

// Offsets the parsers share.
inline constexpr ULONG kAcLength = 0;
inline constexpr ULONG kAcType = 1;
inline constexpr ULONG kAcSubtype = 2;
inline constexpr ULONG kAcEntityId = 3;

// Number of channel entries (master included) of a feature unit that
// passed validation: class 1.0 (bLength - 7) / bControlSize, class 2.0
// (bLength - 6) / 4.
ULONG FeatureUnitControlCount(USHORT classVersion, const UCHAR* descriptor);
// Width in bytes of one bmaControls entry (1.0: bControlSize; 2.0: 4).
ULONG FeatureUnitControlWidth(USHORT classVersion, const UCHAR* descriptor);
// bmaControls(channel) of a validated feature unit, little-endian.
ULONG FeatureUnitControls(USHORT classVersion, const UCHAR* descriptor, ULONG channel);
// Source pin count and the offset of the first source id of a validated
// mixer, selector or extension unit; 0 sources for other subtypes.
ULONG UnitSourceCount(USHORT classVersion, const UCHAR* descriptor, ULONG* firstSourceOffset);

enum AudioControlCheck : ULONG {
    AudioControlValid = 0,
    AudioControlUnknownSubtype,  // not in the table of this class version
    AudioControlTooShort,        // below the subtype's minimum length
    AudioControlCountOverrun,    // its counts need more bytes than bLength
};

// The name of an AudioControl subtype in a class version, for the log
// ("processing unit", "clock selector"); "unknown entity" when it has none.
PCSTR AudioControlSubtypeName(USHORT classVersion, UCHAR subtype);

// Checks one class-specific AudioControl descriptor of `available` bytes
// (bLength must already be at least 3 and not beyond `available`).
AudioControlCheck CheckAudioControlDescriptor(USHORT classVersion, const UCHAR* descriptor, ULONG available);
