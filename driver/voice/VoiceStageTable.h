// The stage creators the voice engine builds its modes from, one row per
// stage kind. A null row is a stage this driver does not carry yet: the
// engine then runs that mode with the resampling only, as it does when a
// stage fails to build.
#pragma once

#include "VoiceStage.h"

struct VOICE_STAGE_CREATORS {
    VOICE_STAGE_CREATOR Create[VoiceStageKinds];
};

extern const VOICE_STAGE_CREATORS kVoiceStageCreators;
