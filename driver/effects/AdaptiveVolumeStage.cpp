#include "AdaptiveVolumeStage.h"

#include "ChainStages.h"
#include "EngineParameters.h"
#include "NodeFactory.h"

#include <cstring>

namespace {

// The engine-order channel each node-order slot takes, by device channels.
constexpr ULONG kNodeOrder6[6] = {ChFrontLeft, ChFrontRight, ChCentre, ChLfe, ChSideLeft, ChSideRight};
constexpr ULONG kNodeOrder8[8] = {ChFrontLeft, ChFrontRight, ChCentre,   ChLfe,
                                  ChBackLeft,  ChBackRight,  ChSideLeft, ChSideRight};

}  // namespace

VOID CAdaptiveVolumeStage::Create(ULONG outputRate, ULONG channels)
{
    Free();
    m_Channels = channels;
    CreateAdaptiveVolumeNode(outputRate, channels, &m_Node);
}

VOID CAdaptiveVolumeStage::Free()
{
    if (m_Node)
        m_Node->Destroy();
    m_Node = nullptr;
    m_Hold = {};
}

BOOLEAN CAdaptiveVolumeStage::Runs(const CEngineParameters* p) const
{
    return p->m_AdaptiveVolume[0] && m_Node ? TRUE : FALSE;
}

BOOLEAN CAdaptiveVolumeStage::WantsDry(const CEngineParameters* p) const
{
    return p->m_AdaptiveVolumeWarmUp <= kAdaptiveVolumeWarmUpBlocks;
}

VOID CAdaptiveVolumeStage::PushSettings(const CEngineParameters* p)
{
    // The engine keeps enable, level, mode; the level compared whole.
    if (p->m_AdaptiveVolume[1] != static_cast<LONG>(m_Node->GetLevel()))
        m_Node->SetLevel(static_cast<float>(p->m_AdaptiveVolume[1]));
    if (p->m_AdaptiveVolume[2] != m_Node->GetMode())
        m_Node->SetMode(p->m_AdaptiveVolume[2]);
}

VOID CAdaptiveVolumeStage::Run(CEngineParameters* p, float* const* output, float* const* dry, ULONG frames)
{
    PushSettings(p);
    float* channels[8];
    const ULONG* order = m_Channels == 8 ? kNodeOrder8 : m_Channels == 6 ? kNodeOrder6 : nullptr;
    for (ULONG c = 0; c < m_Channels && c < 8; ++c)
        channels[c] = output[order ? order[c] : c];
    m_Node->Process(channels, m_Channels, channels, m_Channels, frames);
    const STAGE_BLOCK block = NextStageBlock(&p->m_AdaptiveVolumeWarmUp, kAdaptiveVolumeWarmUpBlocks);
    BlendStageBlock(block, dry, output, m_Channels, frames);
    m_Hold.Take(output, m_Channels, frames);
}
