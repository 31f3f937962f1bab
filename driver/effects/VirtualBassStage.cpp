/*
 * Runs the virtual bass node in place on each block. While m_VirtualBass[0] is on, changed
 * settings go to the node first, then the block is processed and blended with its dry copy;
 * otherwise the hold left by the last processed block fades out.
 */
#include "VirtualBassStage.h"

#include "EngineParameters.h"
#include "NodeFactory.h"

#include <cstring>

VOID CVirtualBassStage::Create(ULONG mixRate, ULONG channels)
{
    Free();
    m_Channels = channels;
    CreateVirtualBassNode(mixRate, channels, &m_Node);
}

VOID CVirtualBassStage::Free()
{
    if (m_Node)
        m_Node->Destroy();
    m_Node = nullptr;
    m_Hold = {};
}

VOID CVirtualBassStage::PushSettings(const CEngineParameters* p)
{
    if (p->m_VirtualBass[1] != m_Node->GetMode())
        m_Node->SetMode(p->m_VirtualBass[1]);
    if (p->m_VirtualBass[2] != m_Node->GetLevel())
        m_Node->SetLevel(p->m_VirtualBass[2]);
    if (p->m_VirtualBass[3] != m_Node->GetCutOffFrequency())
        m_Node->SetCutOffFrequency(p->m_VirtualBass[3]);
}

VOID CVirtualBassStage::Run(CEngineParameters* p, float* const* work, float* const* dry, ULONG frames)
{
    if (!p->m_VirtualBass[0] || !m_Node) {
        m_Hold.FadeOut(work, m_Channels, frames);
        return;
    }
    PushSettings(p);
    LONG* counter = &p->m_VirtualBassWarmUp;
    // With a limit of 4, counts 0 to 4 need the copy: four dry blocks and the cross-faded one. It
    // precedes Process, which overwrites work.
    const BOOLEAN warming = *counter <= kVirtualBassWarmUpBlocks;
    if (warming)
        for (ULONG c = 0; c < m_Channels; ++c)
            memcpy(dry[c], work[c], frames * sizeof(float));
    m_Node->Process(work, m_Channels, work, m_Channels, frames);
    BlendStageBlock(NextStageBlock(counter, kVirtualBassWarmUpBlocks), dry, work, m_Channels, frames);
    m_Hold.Take(work, m_Channels, frames);
}
