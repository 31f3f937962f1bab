/*
 * Chooses one virtualiser per block and hides the switch between them. For each block the order is
 * Select, PrepareDry, the caller's fold of that copy, then Run, which processes the work channels
 * and blends in the copy while m_WarmUp has not passed m_DryBlocks. Run leaves its last output in
 * m_Hold, from which the next switch fades.
 */
#include "VirtualiserStage.h"

#include "EngineParameters.h"
#include "VirtualSurround.h"

#include <cstring>

CVirtualiserStage::CVirtualiserStage()
    : m_Processor(nullptr), m_Settings(nullptr), m_Selected(VirtualiserNone), m_WarmUp(0), m_DryBlocks(0),
      m_DryReady(FALSE), m_RampInput(FALSE), m_Hold{}, m_Dry{}
{
    // These pointers lead into the object's own m_Dry, so a member-wise copy would point at the
    // wrong object.
    for (ULONG c = 0; c < kChainChannels; ++c)
        m_DryChannels[c] = m_Dry[c];
}

CVirtualiserStage::~CVirtualiserStage()
{
    FreeProcessor();
}

VOID CVirtualiserStage::FreeProcessor()
{
    // The pointer is taken out before the delete, so a second call finds null and deletes nothing.
    delete static_cast<CDolbyHeadphoneV2*>(InterlockedExchangePointer(&m_Processor, nullptr));
}

HRESULT CVirtualiserStage::EnableProcessor(CEngineParameters* settings, ULONG mixRate, ULONG engineChannels)
{
    // Zero channels would wrap around in engineChannels - 1 below.
    if (!settings || engineChannels == 0)
        return E_INVALIDARG;
    if (Processor())
        return S_OK;  // Select restarts it when it switches to it
    CDolbyHeadphoneV2* processor = new CDolbyHeadphoneV2();
    if (!processor)
        return E_OUTOFMEMORY;
    processor->Init();
    processor->Set(mixRate, engineChannels - 1);
    // Published only after Init and Set; the release store pairs with the acquire in Processor(),
    // so whoever sees the pointer also sees a processor that is set up.
    WritePointerRelease(&m_Processor, processor);
    return S_OK;
}

CVirtualSurround* CVirtualiserStage::EngineOf(VIRTUALISER_STEP step) const
{
    if (!m_Settings)
        return nullptr;
    // The record's engines are this library's (CreateSurroundEngine made them).
    if (step == VirtualiserHeadphoneSurround)
        return static_cast<CVirtualSurround*>(m_Settings->m_HpSurroundEngine);
    if (step == VirtualiserSpeakerSurround)
        return static_cast<CVirtualSurround*>(m_Settings->m_SpkSurroundEngine);
    return nullptr;
}

VOID CVirtualiserStage::Restart(VIRTUALISER_STEP step)
{
    // The restarted engine has no past, so a signal already running would hit it as a step; Run
    // ramps the first block instead.
    m_RampInput = TRUE;
    if (step == VirtualiserProcessor) {
        if (CDolbyHeadphoneV2* processor = Processor())
            processor->Restart();
    } else if (CVirtualSurround* engine = EngineOf(step)) {
        engine->Restart();
    }
}

BOOLEAN CVirtualiserStage::Select(CEngineParameters* s, ULONG speakerConfig, ULONG frames)
{
    // Set before Restart below, which finds the surround engine through m_Settings.
    m_Settings = s;
    m_DryReady = FALSE;
    VIRTUALISER_STEP step = VirtualiserNone;
    if (s && speakerConfig == static_cast<ULONG>(kOutputHeadphones)) {
        if (Processor() && s->m_DolbyHeadphoneSwitch)
            step = VirtualiserProcessor;
        else if (s->m_HpSurroundSwitch && s->m_HpSurroundEngine)
            step = VirtualiserHeadphoneSurround;
    } else if (s && speakerConfig == static_cast<ULONG>(kOutputSpeakers)) {
        if (s->m_SpkSurroundSwitch && s->m_SpkSurroundEngine)
            step = VirtualiserSpeakerSurround;
    }
    // Only a change restarts anything. After Yield the selection is none, so picking the same
    // engine again counts as a change.
    if (step != m_Selected) {
        m_Selected = step;
        m_WarmUp = 0;
        if (step != VirtualiserNone) {
            Restart(step);
            // The surround engines' first output comes one lag after the restart.
            const ULONG lag = step == VirtualiserProcessor         ? 0
                              : frames && kVirtualSurroundBlock % frames == 0 ? kVirtualSurroundBlock - frames
                                                                              : kVirtualSurroundBlock;
            // Rounds up to whole blocks: 128 frames lag 384, giving 3 dry blocks; 96 frames lag
            // 512, giving 6. The processor's lag of 0 gives none, so its first block is already
            // the cross-fade.
            m_DryBlocks = frames ? static_cast<LONG>((lag + frames - 1) / frames) : 0;
        }
    }
    return step != VirtualiserNone ? TRUE : FALSE;
}

float* const* CVirtualiserStage::PrepareDry(float* const* work, ULONG frames)
{
    if (m_Selected == VirtualiserNone || m_WarmUp > m_DryBlocks || frames > kVirtualiserStageMaxFrames)
        return nullptr;
    // Copied before Run, which ramps the input and overwrites the front pair; the fold needs the
    // untouched channels.
    for (ULONG c = 0; c < kChainChannels; ++c)
        memcpy(m_Dry[c], work[c], frames * sizeof(float));
    m_DryReady = TRUE;
    return m_DryChannels;
}

VOID CVirtualiserStage::Run(float* const* work, ULONG frames)
{
    if (frames > kVirtualiserStageMaxFrames)
        frames = kVirtualiserStageMaxFrames;
    if (m_RampInput) {
        // With 128 frames the factors run from 0 to 127/128, and the next block continues at full
        // level.
        const float step = frames ? 1.0f / static_cast<float>(frames) : 0.0f;
        for (ULONG c = 0; c < kChainChannels; ++c)
            for (ULONG i = 0; i < frames; ++i)
                work[c][i] *= static_cast<float>(i) * step;
        m_RampInput = FALSE;
    }
    if (m_Selected == VirtualiserProcessor) {
        if (CDolbyHeadphoneV2* processor = Processor())
            processor->UpdateParams(work, work, frames);
    } else if (CVirtualSurround* engine = EngineOf(m_Selected)) {
        engine->Process(work, work, frames);
    }
    if (m_DryReady) {
        // What the previous step held leads into the dry signal.
        m_Hold.FadeOut(m_DryChannels, 2, frames);
        switch (NextStageBlock(&m_WarmUp, m_DryBlocks)) {
        case StageDry:
            // The engine's output is dropped here, but it had to run so that its lag fills during
            // the dry blocks.
            memcpy(work[ChFrontLeft], m_Dry[ChFrontLeft], frames * sizeof(float));
            memcpy(work[ChFrontRight], m_Dry[ChFrontRight], frames * sizeof(float));
            return;  // the fold itself: nothing to fade from after it
        case StageCrossFade:
            CrossFade(m_Dry[ChFrontLeft], work[ChFrontLeft], frames);
            CrossFade(m_Dry[ChFrontRight], work[ChFrontRight], frames);
            break;
        case StageWet:
            break;
        }
    } else {
        // No dry copy was made for this block, so the count moves past the cross-fade and later
        // blocks stay wet.
        m_WarmUp = m_DryBlocks + 1;
    }
    m_Hold.Take(work, 2, frames);
}
