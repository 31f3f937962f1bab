/*
 * Sends one block of eight channels through a virtualiser that folds it into the front pair, and
 * hides its start behind a plain downmix. Run first brings the virtualiser's settings up to date,
 * keeps the downmix while warming up, processes in place, applies the output gain, and then lets
 * the warm-up counter choose dry, cross-faded or processed sound. That counter lives in the
 * settings record, while the dry copy, cached gain and held samples belong to the stage.
 */
#include "SfxStage.h"

#include "EngineParameters.h"
#include "SfxVirtualizer.h"

#include <cmath>

namespace {

constexpr float kDryCentreWeight = 0.70795f;
constexpr float kToUnitScale = 1.0f / 32768.0f;
constexpr float kFromUnitScale = 32768.0f;

}  // namespace

CSfxVirtualizer* CSfxStage::Running(CEngineParameters* settings)
{
    if (!settings || !settings->m_SfxSwitch || !settings->m_SfxObject)
        return nullptr;
    // The record's virtualiser is the effect-node library's, which made it.
    return static_cast<CSfxVirtualizer*>(settings->m_SfxObject);
}

VOID CSfxStage::MatchRate(CEngineParameters* settings, ULONG mixRate)
{
    if (!settings || !settings->m_SfxObject)
        return;
    auto* sfx = static_cast<CSfxVirtualizer*>(settings->m_SfxObject);
    // An equal rate returns early, so the format is set again only when it really changes.
    if (!sfx->Engine() || sfx->Engine()->ExternalRate() == mixRate)
        return;
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.nChannels = 8;
    format.Format.nSamplesPerSec = mixRate;
    sfx->SetFormat(&format);
}

// Each value is compared with what the virtualiser reports before it is set, so unchanged settings
// cause no setter calls from block to block.
VOID CSfxStage::PushSettings(CEngineParameters* p, CSfxVirtualizer* sfx)
{
    const LONG* v = p->m_Sfx;
    if (v[kSfxModeSlot] == 0) {
        if (!sfx->GetSpeakerMode()) {
            sfx->SetSpeakerMode(1);
            // Set without a comparison: the new branch may already report this room number, and
            // the test below would then skip it.
            sfx->SetSpeakerRoom(v[kSfxSpeakerRoomSlot]);
        }
        if (sfx->GetSpeakerRoom() != v[kSfxSpeakerRoomSlot])
            sfx->SetSpeakerRoom(v[kSfxSpeakerRoomSlot]);
        if (sfx->GetSpeakerVariant() != v[kSfxSpeakerVariantSlot])
            sfx->SetSpeakerVariant(v[kSfxSpeakerVariantSlot]);
        // The getter reports a span while the record and the setter use an index, so the index is
        // converted for the comparison.
        if (sfx->GetSpeakerSpan() != CSfxVirtualizer::SpanOfIndex(v[kSfxSpanSlot]))
            sfx->SetSpeakerSpan(v[kSfxSpanSlot]);
        if (sfx->GetSpeakerAngle() != v[kSfxAngleSlot])
            sfx->SetSpeakerAngle(v[kSfxAngleSlot]);
    } else {
        if (sfx->GetSpeakerMode()) {
            sfx->SetSpeakerMode(0);
            sfx->SetHeadphoneRoom(v[kSfxHeadphoneRoomSlot]);
        }
        if (sfx->GetHeadphoneRoom() != v[kSfxHeadphoneRoomSlot])
            sfx->SetHeadphoneRoom(v[kSfxHeadphoneRoomSlot]);
        if (sfx->GetHeadphoneVariant() != v[kSfxHeadphoneVariantSlot])
            sfx->SetHeadphoneVariant(v[kSfxHeadphoneVariantSlot]);
    }
}

float CSfxStage::OutputGain(float gainDb)
{
    if (gainDb != m_GainDb) {
        m_GainDb = gainDb;
        // The factor also undoes kToUnitScale: 0 dB gives 32768 and -20 dB gives 3276.8.
        m_Gain = std::pow(10.0f, gainDb / 20.0f) * kFromUnitScale;
    }
    return m_Gain;
}

VOID CSfxStage::Run(CEngineParameters* p, CSfxVirtualizer* sfx, float* const* work, ULONG frames)
{
    if (frames > kSfxStageMaxFrames)
        frames = kSfxStageMaxFrames;
    PushSettings(p, sfx);
    LONG* counter = &p->m_Sfx[kSfxWarmUpSlot];
    // The <= covers one block more than kSfxWarmUpBlocks, because the cross-faded block needs the
    // dry fold too. The fold must be taken before the scaling and Process overwrite the channels;
    // it stays at 16-bit scale and gets no output gain.
    const BOOLEAN warming = *counter <= kSfxWarmUpBlocks;
    if (warming)
        for (ULONG i = 0; i < frames; ++i) {
            const float c = (work[ChCentre][i] + work[ChLfe][i]) * kDryCentreWeight;
            m_Dry[0][i] = c + work[ChFrontLeft][i] + work[ChSideLeft][i] + work[ChBackLeft][i];
            m_Dry[1][i] = c + work[ChFrontRight][i] + work[ChSideRight][i] + work[ChBackRight][i];
        }
    for (ULONG c = 0; c < kChainChannels; ++c)
        for (ULONG i = 0; i < frames; ++i)
            work[c][i] *= kToUnitScale;
    // Only pointers are reordered, so the virtualiser works directly on the chain's buffers.
    float* const nodeOrder[kChainChannels] = {work[ChFrontLeft], work[ChFrontRight], work[ChCentre],
                                              work[ChLfe],       work[ChBackLeft],   work[ChBackRight],
                                              work[ChSideLeft],  work[ChSideRight]};
    sfx->Process(nodeOrder, frames);
    const float gain = OutputGain(p->m_SfxOutputGain);
    for (ULONG c = 0; c < 2; ++c)
        for (ULONG i = 0; i < frames; ++i)
            work[c][i] *= gain;
    // The virtualiser has already run by now, even for blocks whose result is replaced by the dry
    // fold; that is what warms it up.
    switch (NextStageBlock(counter, kSfxWarmUpBlocks)) {
    case StageDry:
        for (ULONG c = 0; c < 2; ++c)
            for (ULONG i = 0; i < frames; ++i)
                work[c][i] = m_Dry[c][i];
        break;
    case StageCrossFade:
        CrossFade(m_Dry[0], work[ChFrontLeft], frames);
        CrossFade(m_Dry[1], work[ChFrontRight], frames);
        break;
    case StageWet:
        break;
    }
    // Taken last, so the held values continue what was really sent out, dry or wet.
    m_Hold.Take(work, 2, frames);
}
