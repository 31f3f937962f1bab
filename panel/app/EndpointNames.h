// The three mappings between endpoint types and endpoint names that every
// page uses: the name of a type, the type of an exact name, and the type of
// the endpoint word a panel or feature name begins with.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <string_view>

inline constexpr int kEndpointSpeaker = 1;
inline constexpr int kEndpointMicIn = 2;
inline constexpr int kEndpointLineIn = 3;
inline constexpr int kEndpointSpdifOut = 4;
inline constexpr int kEndpointAuxIn = 5;
inline constexpr int kEndpointHeadPhone = 7;
inline constexpr int kEndpointStereoMix = 8;
inline constexpr int kEndpointHdmi = 9;
inline constexpr int kEndpointDesktopMic = 10;
inline constexpr int kEndpointSpdifInRca = 11;
inline constexpr int kEndpointSpeakerQuarter = 12;
inline constexpr int kEndpointSpdifIn = 104;

// "Speaker", "MicIn" ... for the types of the table; "Unknown" for any other.
std::u16string EndpointTypeName(int type);
// The type whose name equals the whole text exactly (case-sensitive); -1 otherwise.
int EndpointTypeFromText(std::u16string_view name);
// The type of the first endpoint name the text begins with, tested longest
// first where one name starts another ("SpeakerQuarterEQ" 12, "SpeakerEQ"
// 1, "SPDIFInRCA" 11); -1 when none.
int EndpointTypeFromName(std::u16string_view text);
// Render types: 1, 4, 7, 9, 12; capture types: 2, 3, 8, 10, 11, 104.
bool IsRenderEndpointType(int type);
bool IsCaptureEndpointType(int type);
