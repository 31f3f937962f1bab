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
inline constexpr ULONG kCapVoiceClarity = 1u << 18;
inline constexpr ULONG kCapVirtualBass = 1u << 19;
inline constexpr ULONG kCapAdaptiveVolume = 1u << 20;
inline constexpr ULONG kCapAudioBrilliant = 1u << 21;
// The four sound-enhancement nodes, bits 18 to 21.
inline constexpr ULONG kCapSoundEnhancementMask =
    kCapVoiceClarity | kCapVirtualBass | kCapAdaptiveVolume | kCapAudioBrilliant;

// decoders (word 16)
inline constexpr ULONG kCapHeadphoneProcessor = 1u << 0;   // the multi-tap headphone processor
inline constexpr ULONG kCapHeadphoneSurround = 1u << 1;    // the headphone virtual surround engine
inline constexpr ULONG kCapHeadphoneRoom = 1u << 2;
inline constexpr ULONG kCapPl2xDecoder = 1u << 3;
inline constexpr ULONG kCapSpeakerSurround = 1u << 4;      // the speaker virtual surround engine
inline constexpr ULONG kCapNeoDecoder = 1u << 6;

// engine (word 24): both bits together select the 3D engine parameters
inline constexpr ULONG kCap3dEngineMask = (1u << 0) | (1u << 2);

// The three words of the record that offer effects.
struct CAPABILITY_WORDS {
    ULONG features;  // word 0
    ULONG decoders;  // word 16
    ULONG engine;    // word 24
};

// Every effect bit the record can carry, render and capture side.
inline constexpr ULONG kCapRenderEffectFeatures = kCapVirtualSpeakers | kCapEqualizer | kCapBassManagement |
                                                  kCapSmartVolume | kCapSfxVirtualizer | kCapSfxVirtualizerAlt |
                                                  kCapKaraokePitch | kCapKaraokeVocalFade | kCapSoundEnhancementMask;
inline constexpr ULONG kCapCaptureEffectFeatures =
    kCapMicArray | kCapMicArrayAlt | kCapMicArrayAlt2 | kCapMicEcho | kCapMagicVoice;
inline constexpr CAPABILITY_WORDS kCapAllEffects = {kCapRenderEffectFeatures | kCapCaptureEffectFeatures,
                                                    kCapHeadphoneProcessor | kCapHeadphoneSurround |
                                                        kCapHeadphoneRoom | kCapPl2xDecoder | kCapSpeakerSurround |
                                                        kCapNeoDecoder,
                                                    kCap3dEngineMask};

// The effect modules of this driver that process audio. A device model
// offers an effect (DEVICE_MODEL_ROW) but the record carries its bit only
// when the bit is here too, so no property object, panel page or setter is
// ever offered for a module that does not run. The change that makes a
// module run adds its bits here, one line each.
inline constexpr CAPABILITY_WORDS kRunningEffectModules = {
    // word 0
    kCapKaraokeVocalFade |                         // vocal fading in the effect chain
        kCapKaraokePitch |                         // the chain's karaoke pitch shifter
        kCapMicEcho | kCapMagicVoice |             // the capture endpoint's voice changer
        kCapEqualizer |                            // the chain's ten-band equaliser
        kCapSmartVolume |                          // the chain's smart volume
        kCapBassManagement |                       // the chain's bass manager
        kCapVirtualSpeakers |                      // the chain's speaker-angle panner
        kCapSfxVirtualizer | kCapSfxVirtualizerAlt |  // the effect-node library's SFX virtualiser
        kCapVoiceClarity |                         // the output mixers' voice clarity node
        kCapAudioBrilliant |                       // the output mixers' audio brilliant node
        kCapVirtualBass |                          // the chain's virtual bass nodes
        kCapAdaptiveVolume |                       // the chain's adaptive volume node
        kCapMicArray | kCapMicArrayAlt | kCapMicArrayAlt2 |  // the capture endpoint's voice engine
        0,
    // word 16
    kCapHeadphoneRoom |    // the chain's room convolver
        kCapPl2xDecoder |  // the output stage's steered matrix decoder
        kCapNeoDecoder |   // the output stage's frequency-steered decoder
    kCapHeadphoneProcessor |     // the chain's multi-tap headphone processor
        kCapHeadphoneSurround |  // the context's headphone virtual surround engine
        kCapSpeakerSurround |    // the context's speaker virtual surround engine
        0,
    // word 24
    kCap3dEngineMask |  // the 3D listener's focus zone
        0,
};

// Model code of the attached device (the record's last word): the row of
// the device model table that selected the capability words. The class
// version is the high byte, so a device without a row of its own is the
// generic model of its class.
enum DeviceModelCode : ULONG {
    DeviceModelGeneric10 = 0x0100,     // class 1.0 device without a row of its own
    DeviceModelStereoHeadset = 0x0101,  // class 1.0 stereo headset, mono microphone
    DeviceModelToneControl = 0x0102,    // class 1.0 device with hardware bass and treble
    DeviceModelSpdifOutput = 0x0103,    // class 1.0 digital output
    DeviceModelA = 0x0111,
    DeviceModelB = 0x0112,
    DeviceModelC = 0x0113,
    DeviceModelGeneric20 = 0x0200,      // class 2.0 device without a row of its own
    DeviceModelSurroundHeadset = 0x0201,  // class 2.0 7.1 headset, two-microphone array
};
