#include "AudioBrilliantNode.h"
#include "NodeFactory.h"
#include "VoiceClarityNode.h"

ULONG CreateVoiceClarityNode(ULONG rate, ULONG channels, IVoiceClarity** stage)
{
    return CreateEffectNode<CVoiceClarityNode, IVoiceClarity>(rate, channels, stage);
}

ULONG CreateAudioBrilliantNode(ULONG rate, ULONG channels, IAudioBrilliant** stage)
{
    return CreateEffectNode<CAudioBrilliantNode, IAudioBrilliant>(rate, channels, stage);
}
