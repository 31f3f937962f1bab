#include "VoiceStageTable.h"

#include "BroadsideBeamFormer.h"
#include "EchoCanceller.h"
#include "EchoCanceller2Mic.h"
#include "EndfireBeamFormer.h"
#include "NoiseCanceller.h"
#include "NoiseReducer.h"

// Rows in VOICE_STAGE_KIND order.
const VOICE_STAGE_CREATORS kVoiceStageCreators = {{
    CEchoCanceller2Mic::Create,     // VoiceStageEchoCanceller2Mic
    CEchoCanceller::Create,         // VoiceStageEchoCanceller
    CEndfireBeamFormer::Create,     // VoiceStageEndfireBeamFormer
    CBroadsideBeamFormer::Create,   // VoiceStageBroadsideBeamFormer
    CNoiseReducer::Create,          // VoiceStageNoiseReducer
    CNoiseCanceller::Create,        // VoiceStageNoiseCanceller
}};
