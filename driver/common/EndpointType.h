// Endpoint types: the kind of connector or stream an endpoint stands for.
// The index is what terminals, streams, capability records and subdevice
// names ("%sOut%02d", "%sIn%02d") use.
#pragma once

#include "base/wintypes.h"

enum EndpointType : ULONG {
    EndpointStream = 0,
    EndpointSpeaker = 1,
    EndpointHeadphones = 2,
    EndpointSpdif = 3,
    EndpointHdmi = 4,
    EndpointDisplayPort = 5,
    EndpointLine = 6,
    EndpointMic = 7,
    EndpointAux = 8,
    EndpointCd = 9,
    EndpointVideo = 10,
    EndpointDesktopMic = 11,
    EndpointTelephone = 12,
    EndpointHandset = 13,
    EndpointHeadset = 14,
    EndpointSpeakerphone = 15,
    EndpointStereoMix = 16,
    EndpointFrontHeadphones = 17,
    EndpointRecording = 18,  // a capture stream fed by two or more terminals
    EndpointTypeCount = 19,
};

// The short name of a type ("SPK", "HP", ...); null for an index past the table.
const WCHAR* EndpointTypeName(ULONG type);
