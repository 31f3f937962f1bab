#include "VoiceStageTable.h"

// Rows in VOICE_STAGE_KIND order; each stage fills its row when it joins.
const VOICE_STAGE_CREATORS kVoiceStageCreators = {{
    nullptr,  // VoiceStageEchoCanceller2Mic
    nullptr,  // VoiceStageEchoCanceller
    nullptr,  // VoiceStageEndfireBeamFormer
    nullptr,  // VoiceStageBroadsideBeamFormer
    nullptr,  // VoiceStageNoiseReducer
    nullptr,  // VoiceStageNoiseCanceller
}};
