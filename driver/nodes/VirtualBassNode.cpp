/*
 * Builds two bass nodes and keeps both configured and set alike, while at most one of them
 * processes a given block. The setters hand their value to whichever nodes exist, so a mode change
 * needs no further calls before the next Process. Each node has its own signal history, which
 * stands still while the other one runs.
 */
#include "VirtualBassNode.h"

#include "NodeFactory.h"

namespace {

constexpr LONG kHolderMode = 0;
constexpr LONG kHolderLevel = 5;
constexpr LONG kHolderCutOff = 150;

template <class TNode>
TNode* MakeNode(ULONG rate, ULONG channels)
{
    TNode* node = new TNode(rate, kFactoryRequestedBlock, channels, channels, kFactoryNodeGain);
    // A node that is not ready is dropped for good: Configure reaches only nodes that exist, so
    // its mode then processes nothing.
    if (node && !node->IsValid()) {
        delete node;
        node = nullptr;
    }
    return node;
}

}  // namespace

CVirtualBassNode::CVirtualBassNode(ULONG rate, ULONG channels)
    : m_Mode(kHolderMode), m_Level(kHolderLevel), m_CutOff(kHolderCutOff), m_LevelFine(0.0f),
      m_FilterBank(MakeNode<CVirtualBassFilterBank>(rate, channels)), m_Block(MakeNode<CVirtualBassBlock>(rate, channels))
{
    // The holder's values are the nodes' from the start.
    Each([this](CVirtualBassFrame* node) {
        node->SetLevel(static_cast<float>(m_Level));
        node->SetCutOff(m_CutOff);
    });
}

CVirtualBassNode::~CVirtualBassNode()
{
    delete m_FilterBank;
    delete m_Block;
}

LONG CVirtualBassNode::Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block)
{
    Each([&](CVirtualBassFrame* node) { node->Configure(rate, inputs, outputs, block); });
    return 1;
}

VOID CVirtualBassNode::SetLevel(LONG level)
{
    m_Level = level;
    Each([level](CVirtualBassFrame* node) { node->SetLevel(static_cast<float>(level)); });
}

VOID CVirtualBassNode::SetCutOffFrequency(LONG hz)
{
    m_CutOff = hz;
    Each([hz](CVirtualBassFrame* node) { node->SetCutOff(hz); });
}

// A fine level takes the same path into the nodes as a whole one, so whichever was set last is in
// force. The stored m_Level and m_LevelFine do not follow each other.
VOID CVirtualBassNode::SetLevelFine(float level)
{
    m_LevelFine = level;
    Each([level](CVirtualBassFrame* node) { node->SetLevel(level); });
}

VOID CVirtualBassNode::SetGain(float gain)
{
    // A gain of 0 stands for unity, so it cannot mute the bass mix.
    const float mix = gain == 0.0f ? 1.0f : gain;
    Each([mix](CVirtualBassFrame* node) { node->SetMixGain(mix); });
}

LONG CVirtualBassNode::Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                               ULONG frames)
{
    // A mode without a node (or whose node could not be built) leaves the
    // outputs as they are.
    CEffectNode* node = m_Mode == 0 ? static_cast<CEffectNode*>(m_FilterBank)
                        : m_Mode == 1 ? static_cast<CEffectNode*>(m_Block)
                                      : nullptr;
    if (!node)
        return m_Mode;
    // The node takes outputs before inputs, the reverse of this method's order.
    return static_cast<LONG>(node->Process(outputs, outputCount, inputs, inputCount, frames));
}
