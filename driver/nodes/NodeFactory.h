// The node factories' shared frame. A node that the render chain or a mixer
// drives through a slot interface derives from TEffectNodeFace<I>: the
// interface lies right after the CEffectNode part, its Process steps back
// to the node's CEffectNode::Process and its Destroy deletes the node.
// CreateEffectNode makes a node with the factories' arguments (rate, a
// requested block of 256, as many outputs as inputs, full-scale gain
// 32768) and hands out its interface, or null when the node could not be
// allocated; like every factory it returns 1.
#pragma once

#include "EffectNode.h"
#include "ChainNodeInterfaces.h"
#include "NodeStageInterfaces.h"

inline constexpr ULONG kFactoryRequestedBlock = 256;
inline constexpr float kFactoryNodeGain = 32768.0f;

template <class TInterface>
class TEffectNodeFace : public CEffectNode, public TInterface {
public:
    TEffectNodeFace(ULONG rate, ULONG requestedBlock, ULONG inputs, ULONG outputs, float gain)
        : CEffectNode(rate, requestedBlock, inputs, outputs, gain)
    {
    }

    VOID Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                 ULONG frames) override
    {
        CEffectNode::Process(outputs, outputCount, inputs, inputCount, frames);
    }
    VOID Destroy() override { delete this; }
};

// A node whose construction fails sets a flag its IsValid() reports; the
// factory then destroys it and hands out null.
template <class TNode, class TInterface>
ULONG CreateEffectNode(ULONG rate, ULONG channels, TInterface** stage)
{
    if (!stage)
        return 1;
    *stage = nullptr;
    TNode* node = new TNode(rate, kFactoryRequestedBlock, channels, channels, kFactoryNodeGain);
    if (!node)
        return 1;
    if (!node->IsValid()) {
        delete node;
        return 1;
    }
    *stage = static_cast<TInterface*>(node);
    return 1;
}

// The four factories (NodeFactories.cpp). The engine's neighbour-service
// table hands out the first two: the output-side mixers make the voice
// clarity and brilliance nodes with their rate and channel count. The
// effect chain makes the adaptive volume node (output rate, device
// channels) and the virtual bass holder (mix rate, device channels).
ULONG CreateVoiceClarityNode(ULONG rate, ULONG channels, IVoiceClarity** stage);
ULONG CreateAudioBrilliantNode(ULONG rate, ULONG channels, IAudioBrilliant** stage);
ULONG CreateAdaptiveVolumeNode(ULONG rate, ULONG channels, IAdaptiveVolume** stage);
ULONG CreateVirtualBassNode(ULONG rate, ULONG channels, IVirtualBass** stage);
