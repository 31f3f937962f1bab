// The audio function of a configuration that may hold several functions
// (a MIDI function beside the audio one, a camera's video function).
//
// Each AudioControl interface is one function; its class version is its
// own interface protocol (0x20: class 2.0), and its interfaces are those
// of its interface association, else those its class 1.0 header lists in
// baInterfaceNr, else every audio interface up to the next AudioControl
// interface. The audio function is the first whose interfaces include an
// AudioStreaming interface; a configuration without one keeps its first
// AudioControl interface (a device with controls only).
//
//   [IAD 0..1: MIDI] AC 0 (1.0, collection {1}) | MIDIStreaming 1
//   [IAD 2..4: audio] AC 2 (2.0)                | AS 3 | AS 4    <- the audio function
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kMaxFunctionInterfaces = 16;

struct AUDIO_FUNCTION_LAYOUT {
    UCHAR ControlInterface;  // 0xFF: the configuration has no AudioControl interface
    UCHAR Protocol;          // the AudioControl interface's bInterfaceProtocol
    ULONG InterfaceCount;
    UCHAR Interfaces[kMaxFunctionInterfaces];  // the function's other interfaces
};

// Finds the audio function among the `length` bytes of a configuration
// descriptor (its descriptors must already chain inside the length).
VOID FindAudioFunction(const UCHAR* configuration, ULONG length, AUDIO_FUNCTION_LAYOUT* layout);

// TRUE when `interfaceNumber` is the function's AudioControl interface or
// one of its interfaces.
BOOLEAN AudioFunctionClaims(const AUDIO_FUNCTION_LAYOUT& layout, UCHAR interfaceNumber);
