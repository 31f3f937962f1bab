// The 32-byte capability record of an endpoint: what the device offers on
// one stream, copied whole through IAudioHal and the private property set
// (endpoint information), so its layout is fixed.
//
//   offset  field
//   0       features      effect and service bits (below)
//   4       direction     0 render, 1 capture
//   8       endpointType  EndpointType index
//   12      channels      channel count of the widest format
//   16      decoders      headphone room and matrix decoder bits (below)
//   20      maxRate       highest sample rate of the stream, Hz
//   24      engine        3D engine bits (below)
//   28      modelCode     DeviceModelCode of the attached device
#pragma once

#include "base/wintypes.h"

#include <cstddef>

struct CapabilityRecord {
    ULONG features;
    ULONG direction;
    ULONG endpointType;
    ULONG channels;
    ULONG decoders;
    ULONG maxRate;
    ULONG engine;
    ULONG modelCode;
};
static_assert(sizeof(CapabilityRecord) == 32);
static_assert(offsetof(CapabilityRecord, decoders) == 16 && offsetof(CapabilityRecord, engine) == 24);

// features (word 0)
inline constexpr ULONG kCapVirtualSpeakers = 1u << 0;
inline constexpr ULONG kCapAsio = 1u << 1;
inline constexpr ULONG kCapEqualizer = 1u << 2;
inline constexpr ULONG kCapBassManagement = 1u << 3;
inline constexpr ULONG kCapSmartVolume = 1u << 4;
inline constexpr ULONG kCapSfxVirtualizer = 1u << 5;
inline constexpr ULONG kCapSfxVirtualizerAlt = 1u << 6;
inline constexpr ULONG kCapMicArray = 1u << 9;        // clear: the array processor duplicates channel 0
inline constexpr ULONG kCapMicArrayAlt = 1u << 10;
inline constexpr ULONG kCapMicArrayAlt2 = 1u << 12;
inline constexpr ULONG kCapKaraokePitch = 1u << 13;
inline constexpr ULONG kCapKaraokeVocalFade = 1u << 14;
inline constexpr ULONG kCapMicEcho = 1u << 15;
inline constexpr ULONG kCapMagicVoice = 1u << 17;
inline constexpr ULONG kCapSoundEnhancementMask = 0xFu << 18;  // bits 18 to 21

// decoders (word 16)
inline constexpr ULONG kCapHeadphoneRoom = 1u << 2;
inline constexpr ULONG kCapPl2xDecoder = 1u << 3;
inline constexpr ULONG kCapNeoDecoder = 1u << 6;

// engine (word 24): both bits together select the 3D engine parameters
inline constexpr ULONG kCap3dEngineMask = (1u << 0) | (1u << 2);
