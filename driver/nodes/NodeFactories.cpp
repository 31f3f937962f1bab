#include "AdaptiveVolumeNode.h"
#include "AudioBrilliantNode.h"
#include "NodeFactory.h"
#include "VirtualBassNode.h"
#include "VoiceClarityNode.h"

ULONG CreateVoiceClarityNode(ULONG rate, ULONG channels, IVoiceClarity** stage)
{
    return CreateEffectNode<CVoiceClarityNode, IVoiceClarity>(rate, channels, stage);
}

ULONG CreateAudioBrilliantNode(ULONG rate, ULONG channels, IAudioBrilliant** stage)
{
    return CreateEffectNode<CAudioBrilliantNode, IAudioBrilliant>(rate, channels, stage);
}

ULONG CreateAdaptiveVolumeNode(ULONG rate, ULONG channels, IAdaptiveVolume** stage)
{
    return CreateEffectNode<CAdaptiveVolumeNode, IAdaptiveVolume>(rate, channels, stage);
}

// The holder is its own interface: null only when it cannot be allocated
// (a node it could not build is absent from it).
ULONG CreateVirtualBassNode(ULONG rate, ULONG channels, IVirtualBass** stage)
{
    if (stage)
        *stage = new CVirtualBassNode(rate, channels);
    return 1;
}
