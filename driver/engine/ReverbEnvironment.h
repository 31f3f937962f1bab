// The 48-byte I3DL2 listener record (published I3DL2 field order) that the
// engine keeps as its global reverb environment.
#pragma once

#include "base/wintypes.h"

struct I3DL2_LISTENER_RECORD {
    LONG lRoom;
    LONG lRoomHF;
    float flRoomRolloffFactor;
    float flDecayTime;
    float flDecayHFRatio;
    LONG lReflections;
    float flReflectionsDelay;
    LONG lReverb;
    float flReverbDelay;
    float flDiffusion;
    float flDensity;
    float flHFReference;
};
static_assert(sizeof(I3DL2_LISTENER_RECORD) == 48);

// The published I3DL2 default.
inline constexpr I3DL2_LISTENER_RECORD kI3DL2DefaultEnvironment = {
    -10000, 0, 0.0f, 1.0f, 0.5f, -10000, 0.02f, -10000, 0.04f, 100.0f, 100.0f, 5000.0f};
