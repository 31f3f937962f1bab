// USB Audio Class 1.0 and 2.0 codes: descriptor types and subtypes, request
// codes, control selectors and terminal types.
#pragma once

#include "base/wintypes.h"

namespace uac {

inline constexpr UCHAR SUBCLASS_AUDIOCONTROL = 0x01;
inline constexpr UCHAR SUBCLASS_AUDIOSTREAMING = 0x02;
inline constexpr UCHAR PROTOCOL_VERSION_1 = 0x00;
inline constexpr UCHAR PROTOCOL_VERSION_2 = 0x20;

inline constexpr UCHAR CS_INTERFACE = 0x24;
inline constexpr UCHAR CS_ENDPOINT = 0x25;

// AudioControl descriptor subtypes (1.0 and 2.0 share 1 to 6).
inline constexpr UCHAR AC_HEADER = 0x01;
inline constexpr UCHAR AC_INPUT_TERMINAL = 0x02;
inline constexpr UCHAR AC_OUTPUT_TERMINAL = 0x03;
inline constexpr UCHAR AC_MIXER_UNIT = 0x04;
inline constexpr UCHAR AC_SELECTOR_UNIT = 0x05;
inline constexpr UCHAR AC_FEATURE_UNIT = 0x06;
inline constexpr UCHAR AC1_PROCESSING_UNIT = 0x07;
inline constexpr UCHAR AC1_EXTENSION_UNIT = 0x08;
inline constexpr UCHAR AC2_EFFECT_UNIT = 0x07;
inline constexpr UCHAR AC2_PROCESSING_UNIT = 0x08;
inline constexpr UCHAR AC2_EXTENSION_UNIT = 0x09;
inline constexpr UCHAR AC2_CLOCK_SOURCE = 0x0A;
inline constexpr UCHAR AC2_CLOCK_SELECTOR = 0x0B;
inline constexpr UCHAR AC2_CLOCK_MULTIPLIER = 0x0C;
inline constexpr UCHAR AC2_SAMPLE_RATE_CONVERTER = 0x0D;

// AudioStreaming descriptor subtypes.
inline constexpr UCHAR AS_GENERAL = 0x01;
inline constexpr UCHAR AS_FORMAT_TYPE = 0x02;
inline constexpr UCHAR EP_GENERAL = 0x01;
inline constexpr UCHAR FORMAT_TYPE_I = 0x01;
inline constexpr USHORT FORMAT_PCM = 0x0001;

// Class 1.0 requests.
inline constexpr UCHAR SET_CUR = 0x01;
inline constexpr UCHAR GET_CUR = 0x81;
inline constexpr UCHAR SET_MIN = 0x02;
inline constexpr UCHAR GET_MIN = 0x82;
inline constexpr UCHAR SET_MAX = 0x03;
inline constexpr UCHAR GET_MAX = 0x83;
inline constexpr UCHAR SET_RES = 0x04;
inline constexpr UCHAR GET_RES = 0x84;
inline constexpr UCHAR GET_MEM = 0x85;

// Class 2.0 requests.
inline constexpr UCHAR CUR = 0x01;
inline constexpr UCHAR RANGE = 0x02;
inline constexpr UCHAR MEM = 0x03;

// Feature unit control selectors.
inline constexpr UCHAR FU_MUTE = 0x01;
inline constexpr UCHAR FU_VOLUME = 0x02;
inline constexpr UCHAR FU_BASS = 0x03;
inline constexpr UCHAR FU_MID = 0x04;
inline constexpr UCHAR FU_TREBLE = 0x05;
inline constexpr UCHAR FU_GRAPHIC_EQUALIZER = 0x06;
inline constexpr UCHAR FU_AUTOMATIC_GAIN = 0x07;
inline constexpr UCHAR FU_DELAY = 0x08;
inline constexpr UCHAR FU_BASS_BOOST = 0x09;
inline constexpr UCHAR FU_LOUDNESS = 0x0A;
inline constexpr UCHAR FU_INPUT_GAIN = 0x0B;      // 2.0

// Other control selectors.
inline constexpr UCHAR SU_SELECTOR = 0x01;          // 2.0; 1.0 uses wValue 0
inline constexpr UCHAR MU_MIXER = 0x01;             // 2.0
inline constexpr UCHAR CS_SAM_FREQ = 0x01;          // 2.0 clock source
inline constexpr UCHAR CS_CLOCK_VALID = 0x02;
inline constexpr UCHAR TE_CONNECTOR = 0x02;         // 2.0 terminal
inline constexpr UCHAR EP_SAMPLING_FREQ = 0x01;     // 1.0 endpoint
inline constexpr UCHAR EP_PITCH = 0x02;

// Terminal types.
inline constexpr USHORT TT_USB_STREAMING = 0x0101;
inline constexpr USHORT TT_MICROPHONE = 0x0201;
inline constexpr USHORT TT_MICROPHONE_ARRAY = 0x0205;
inline constexpr USHORT TT_SPEAKER = 0x0301;
inline constexpr USHORT TT_HEADPHONES = 0x0302;
inline constexpr USHORT TT_HEADSET = 0x0402;
inline constexpr USHORT TT_LINE_CONNECTOR = 0x0603;
inline constexpr USHORT TT_SPDIF = 0x0605;

// Status interrupt: class 1.0 two-byte message, bit 7 of bStatusType marks a
// pending interrupt, bits 0-3 its originator.
inline constexpr UCHAR STATUS_INTERRUPT_PENDING = 0x80;
inline constexpr UCHAR STATUS_ORIGINATOR_AC = 0x00;

}  // namespace uac

// Class-specific descriptor layouts. Variable parts (source lists, control
// bitmaps, rate tables) follow the fixed fields; their lengths come from
// the counts in the fixed part and must be checked against bLength.
namespace uac {

#pragma pack(push, 1)

struct AC1_HEADER {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    USHORT bcdADC;
    USHORT wTotalLength;
    UCHAR bInCollection;
    // UCHAR baInterfaceNr[bInCollection];
};

struct AC1_INPUT_TERMINAL {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bTerminalID;
    USHORT wTerminalType;
    UCHAR bAssocTerminal;
    UCHAR bNrChannels;
    USHORT wChannelConfig;
    UCHAR iChannelNames;
    UCHAR iTerminal;
};

struct AC1_OUTPUT_TERMINAL {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bTerminalID;
    USHORT wTerminalType;
    UCHAR bAssocTerminal;
    UCHAR bSourceID;
    UCHAR iTerminal;
};

struct AC1_FEATURE_UNIT {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bUnitID;
    UCHAR bSourceID;
    UCHAR bControlSize;
    // UCHAR bmaControls[channels + 1][bControlSize]; UCHAR iFeature;
};

struct AC_MIXER_OR_SELECTOR_UNIT {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bUnitID;
    UCHAR bNrInPins;
    // UCHAR baSourceID[bNrInPins]; then the unit's own fields
};

struct AS1_GENERAL {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bTerminalLink;
    UCHAR bDelay;
    USHORT wFormatTag;
};

struct AS1_FORMAT_TYPE_I {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bFormatType;
    UCHAR bNrChannels;
    UCHAR bSubframeSize;
    UCHAR bBitResolution;
    UCHAR bSamFreqType;  // 0: continuous (two rates follow), else that many
    // UCHAR tSamFreq[][3];
};

struct AS1_ISO_ENDPOINT {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bmAttributes;
    UCHAR bLockDelayUnits;
    USHORT wLockDelay;
};

struct AC2_HEADER {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    USHORT bcdADC;
    UCHAR bCategory;
    USHORT wTotalLength;
    UCHAR bmControls;
};

struct AC2_CLOCK_SOURCE_DESCRIPTOR {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bClockID;
    UCHAR bmAttributes;
    UCHAR bmControls;
    UCHAR bAssocTerminal;
    UCHAR iClockSource;
};

struct AC2_INPUT_TERMINAL {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bTerminalID;
    USHORT wTerminalType;
    UCHAR bAssocTerminal;
    UCHAR bCSourceID;
    UCHAR bNrChannels;
    ULONG bmChannelConfig;
    UCHAR iChannelNames;
    USHORT bmControls;
    UCHAR iTerminal;
};

struct AC2_OUTPUT_TERMINAL {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bTerminalID;
    USHORT wTerminalType;
    UCHAR bAssocTerminal;
    UCHAR bSourceID;
    UCHAR bCSourceID;
    USHORT bmControls;
    UCHAR iTerminal;
};

struct AC2_FEATURE_UNIT {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bUnitID;
    UCHAR bSourceID;
    // ULONG bmaControls[channels + 1]; UCHAR iFeature;
};

struct AS2_GENERAL {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bTerminalLink;
    UCHAR bmControls;
    UCHAR bFormatType;
    ULONG bmFormats;
    UCHAR bNrChannels;
    ULONG bmChannelConfig;
    UCHAR iChannelNames;
};

struct AS2_FORMAT_TYPE_I {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bFormatType;
    UCHAR bSubslotSize;
    UCHAR bBitResolution;
};

struct AS2_ISO_ENDPOINT {
    UCHAR bLength, bDescriptorType, bDescriptorSubtype;
    UCHAR bmAttributes;
    UCHAR bmControls;
    UCHAR bLockDelayUnits;
    USHORT wLockDelay;
};

#pragma pack(pop)

static_assert(sizeof(AC1_HEADER) == 8);
static_assert(sizeof(AC1_INPUT_TERMINAL) == 12);
static_assert(sizeof(AC1_OUTPUT_TERMINAL) == 9);
static_assert(sizeof(AC1_FEATURE_UNIT) == 6);
static_assert(sizeof(AS1_GENERAL) == 7);
static_assert(sizeof(AS1_FORMAT_TYPE_I) == 8);
static_assert(sizeof(AS1_ISO_ENDPOINT) == 7);
static_assert(sizeof(AC2_HEADER) == 9);
static_assert(sizeof(AC2_CLOCK_SOURCE_DESCRIPTOR) == 8);
static_assert(sizeof(AC2_INPUT_TERMINAL) == 17);
static_assert(sizeof(AC2_OUTPUT_TERMINAL) == 12);
static_assert(sizeof(AC2_FEATURE_UNIT) == 5);
static_assert(sizeof(AS2_GENERAL) == 16);
static_assert(sizeof(AS2_FORMAT_TYPE_I) == 6);
static_assert(sizeof(AS2_ISO_ENDPOINT) == 8);

}  // namespace uac
