// Every setter of the driver context's settings interfaces, called on the
// booted driver's engine (the stereo headset's headphone filter, a client
// playing): each either has its effect, the state the module that reads
// it acts on (and, for the chain's groups, the chain's dirty bit), or is
// refused with E_NOTIMPL and leaves its switch off because that module
// does not run; a few are stored only, as their Part asks (plain words,
// parameters kept for a module that does not run yet, a no-op slot).
// success and effect go together in every row.
#include "DriverContext.h"
#include "EffectChain.h"
#include "EngineParameters.h"
#include "SettingsInterfaces.h"

#include "support/OpenEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr ULONG kChainBit = 8;

template <class I>
I* Query(IStreamManager* engine, REFIID iid)
{
    void* object = nullptr;
    if (!NT_SUCCESS(engine->QueryInterface(iid, &object)) || !object)
        return nullptr;
    static_cast<I*>(object)->Release();  // the context keeps it
    return static_cast<I*>(object);
}

enum class Kind {
    Effect,  // S_OK, and a running module acts on it
    Stored,  // S_OK, kept as its Part asks; nothing acts on it now
    Refused, // E_NOTIMPL: the module does not run; its switch stays off
    Either,  // depends on what the simulated PC holds (room data): success exactly with the effect
};

struct SetterRow {
    const char* name;
    Kind kind;
    HRESULT (*set)(IStreamManager*);
    // The state the row's reader acts on (for refusals: the switch is on).
    bool (*effect)(CWdmDriverContext*, const CEngineParameters&);
};

PL2X_PARAMS g_Pl2x;
NEO_PARAMS g_Neo;
const I3DL2_LISTENER_RECORD kHall = {-1000, -100, 0.0f, 1.49f, 0.83f, -1479, 0.02f, 200, 0.03f, 100, 100, 5000};

#define KX_CALL(I, call) [](IStreamManager* e) { return Query<I>(e, IID_##I)->call; }
#define KX_STATE(expression) [](CWdmDriverContext* c, const CEngineParameters& p) -> bool { return expression; }

const SetterRow kSetters[] = {
    // IEngineFlags: plain words (the Part keeps them as values).
    {"flags A", Kind::Stored, KX_CALL(IEngineFlags, SetWordA(7)), KX_STATE(c->m_FlagWords[0] == 7)},
    {"flags B", Kind::Stored, KX_CALL(IEngineFlags, SetWordB(8)), KX_STATE(c->m_FlagWords[1] == 8)},
    {"flags C", Kind::Stored, KX_CALL(IEngineFlags, SetWordC(9)), KX_STATE(c->m_FlagWords[2] == 9)},
    // IGlobalReverb: the reverb branch and its render node.
    {"global reverb", Kind::Effect, KX_CALL(IGlobalReverb, SetGlobalReverb(&kHall, 2)),
     KX_STATE(c->m_GlobalReverbActive && c->m_ReverbMixer != nullptr)},
    {"reverb level", Kind::Effect, KX_CALL(IGlobalReverb, SetReverbLevel(-600, -1200)),
     KX_STATE(p.m_ReverbFrontLevel == -600 && p.m_ReverbRearLevel == -1200 && p.m_ReverbLevelsChanged)},
    // ISpeakerPosition: the chain's panner and channel gains.
    {"3D virtual speakers", Kind::Effect, KX_CALL(ISpeakerPosition, SetSpeakerLayout(1)),
     KX_STATE(p.m_SpeakerLayout == 1 && (p.m_SpeakerLayoutMask & kChainBit))},
    {"speaker position", Kind::Effect, KX_CALL(ISpeakerPosition, SetSpeakerPosition(0, 0, 0, 0.2f)),
     KX_STATE(std::fabs(p.m_SpeakerGain[0] - 2.37f) < 1e-6f)},
    {"reference distance", Kind::Effect, KX_CALL(ISpeakerPosition, SetReferenceDistance(0.1f)),
     KX_STATE(p.m_ReferenceDistance == 0.1f && std::fabs(p.m_SpeakerGain[0] - 0.25f) < 1e-6f)},
    {"speaker flag (a slot that does nothing)", Kind::Stored, KX_CALL(ISpeakerPosition, SetSpeakerFlag(0, 1)),
     KX_STATE(true)},
    // IGraphicEq: the chain's equaliser.
    {"equaliser", Kind::Effect, KX_CALL(IGraphicEq, Enable(TRUE)), KX_STATE(p.m_EqEnable == 1)},
    {"equaliser band, every channel", Kind::Effect, KX_CALL(IGraphicEq, SetBandGainAllChannels(3, 6 << 16)),
     KX_STATE(p.m_EqGains[0][3] == (6 << 16) && p.m_EqGains[7][3] == (6 << 16) && (p.m_EqChangedMask & 1))},
    {"equaliser band, one channel", Kind::Effect, KX_CALL(IGraphicEq, SetBandGain(1, 4, -3 << 16)),
     KX_STATE(p.m_EqGains[1][4] == (-3 << 16) && (p.m_EqChangedMask & 2))},
    // IKaraoke: the chain's vocal fading and key shift (the switch makes the chain's pitch shifter).
    {"karaoke", Kind::Effect, KX_CALL(IKaraoke, EnableKaraoke(1)),
     KX_STATE(p.m_KaraokeValues[0] == 1 && (p.m_KaraokeMask & 0x1))},
    {"vocal fading", Kind::Effect, KX_CALL(IKaraoke, EnableVocalFading(1)),
     KX_STATE(p.m_KaraokeValues[2] == 1 && (p.m_KaraokeMask & 0x4))},
    {"vocal fading level", Kind::Effect, KX_CALL(IKaraoke, SetVocalFadingLevel(40)),
     KX_STATE(p.m_KaraokeValues[4] == 40 && (p.m_KaraokeMask & 0x10))},
    {"pitch shift", Kind::Effect, KX_CALL(IKaraoke, EnablePitchShift(1)),
     KX_STATE(p.m_KaraokeValues[1] == 1 && static_cast<CEffectChain*>(c->m_EffectChain)->PitchShifter() != nullptr)},
    {"pitch shift level", Kind::Effect, KX_CALL(IKaraoke, SetPitchShiftLevel(3)),
     KX_STATE(p.m_KaraokeValues[3] == 3 && (p.m_KaraokeMask & 0x8))},
    // Matrix decoders of the output stage.
    {"matrix decoder on", Kind::Effect,
     [](IStreamManager* e) {
         g_Pl2x = {{1, 2, 7, 3, 0}};
         return Query<IPl2xDecoder>(e, IID_IPl2xDecoder)->SetParams(&g_Pl2x);
     },
     KX_STATE(p.m_Pl2x[0] == 1 && p.IsPl2xDirty(~0u))},
    {"matrix decoder parameters, off", Kind::Effect,
     [](IStreamManager* e) {
         g_Pl2x = {{0, 3, 5, 2, 1}};
         return Query<IPl2xDecoder>(e, IID_IPl2xDecoder)->SetParams(&g_Pl2x);
     },
     KX_STATE(p.m_Pl2x[1] == 3 && p.m_Pl2x[2] == 5)},
    {"second decoder on", Kind::Effect,
     [](IStreamManager* e) {
         g_Neo = {1, 1, 0.5f, 7};
         return Query<INeoDecoder>(e, IID_INeoDecoder)->SetParams(&g_Neo);
     },
     KX_STATE(p.m_Neo.Enable == 1 && p.IsNeoDirty(~0u))},
    {"second decoder parameters, off", Kind::Effect,
     [](IStreamManager* e) {
         g_Neo = {0, 2, 0.25f, 3};
         return Query<INeoDecoder>(e, IID_INeoDecoder)->SetParams(&g_Neo);
     },
     KX_STATE(p.m_Neo.Mode == 2 && p.m_Neo.Level == 3)},
    // A word of the record that no reader takes.
    {"second decoder word", Kind::Stored, KX_CALL(INeoDecoder, SetExtraWord(3)), KX_STATE(p.m_NeoExtraWord == 3)},
    // Rooms: the chain's room convolver, with filter data only.
    {"headphone room", Kind::Either, KX_CALL(IHeadphoneRoom, Enable(TRUE)), KX_STATE(p.m_HpRoomSwitch == 1)},
    {"headphone room index", Kind::Effect, KX_CALL(IHeadphoneRoom, SetRoom(2)), KX_STATE(p.m_HpRoomIndex == 2)},
    {"speaker room", Kind::Either, KX_CALL(ISpeakerRoom, Enable(TRUE)), KX_STATE(p.m_SpkRoomSwitch == 1)},
    {"speaker room index", Kind::Effect, KX_CALL(ISpeakerRoom, SetRoom(3)), KX_STATE(p.m_SpkRoomIndex == 3)},
    {"headphone processor", Kind::Effect, KX_CALL(IDolbyHeadphone, Enable(TRUE)),
     KX_STATE(p.m_DolbyHeadphoneSwitch == 1)},
    // IBassManagement: the chain's bass manager.
    {"bass mode", Kind::Effect, KX_CALL(IBassManagement, SetBassMode(1, 1)),
     KX_STATE(p.m_BassMode[0] == 1 && p.m_BassMode[1] == 1 && p.IsBassDirty(0x1))},
    {"bass corner", Kind::Effect, KX_CALL(IBassManagement, SetBassCornerFrequency(120)),
     KX_STATE(p.m_BassCornerFrequency == 120 && p.IsBassDirty(0x2))},
    {"bass gain", Kind::Effect, KX_CALL(IBassManagement, SetBassGain(3.0f)),
     KX_STATE(p.m_BassGain == 3.0f && p.IsBassDirty(0x4))},
    {"speaker size", Kind::Effect, KX_CALL(IBassManagement, SetSpeakerSize(2, 1)),
     KX_STATE(p.m_SpeakerSizes[2] == 1 && p.IsBassDirty(0x8))},
    {"speaker compensation", Kind::Effect, KX_CALL(IBassManagement, SetSpeakerCompensation(1)),
     KX_STATE(p.m_SpeakerCompensation == 1 && p.IsBassDirty(0x10))},
    {"bass option", Kind::Effect, KX_CALL(IBassManagement, SetBassOption(1)),
     KX_STATE(p.m_BassOption == 1 && p.IsBassDirty(0x20))},
    {"speaker delays", Kind::Effect, KX_CALL(IBassManagement, SetSpeakerDelays(5, 10, 15)),
     KX_STATE(p.m_CentreDelay == 5 && p.m_SideDelay == 10 && p.m_BackDelay == 15 && p.IsBassDirty(0x40))},
    // ISmartVolume: the chain's smart volume.
    {"smart volume", Kind::Effect, KX_CALL(ISmartVolume, SetMode(2)), KX_STATE(p.m_SmartVolumeMode == 2)},
    // IGxParams: the 3D listener's focus zone.
    {"focus rolloff", Kind::Effect, KX_CALL(IGxParams, SetRolloffScale(1.5f)), KX_STATE(p.m_FocusRolloffScale == 1.5f)},
    {"focus", Kind::Effect, KX_CALL(IGxParams, EnableFocus(1)), KX_STATE(p.m_FocusSwitch == 1)},
    {"focus mirror", Kind::Effect, KX_CALL(IGxParams, SetFocusMirror(1)), KX_STATE(p.m_FocusMirror == 1)},
    {"focus width", Kind::Effect, KX_CALL(IGxParams, SetFocusWidth(90)), KX_STATE(p.m_FocusWidth == 90)},
    {"focus level", Kind::Effect, KX_CALL(IGxParams, SetFocusLevel(600)), KX_STATE(p.m_FocusLevel == 600)},
    {"focus rotation", Kind::Effect, KX_CALL(IGxParams, SetFocusRotation(30)), KX_STATE(p.m_FocusRotation == 30)},
    // ISoundEnhancement: speech clarity and brilliance run in the output
    // mixers; virtual bass and adaptive volume do not run yet, their values wait.
    {"speech clarity", Kind::Effect, KX_CALL(ISoundEnhancement, EnableVoiceClarity(1)),
     KX_STATE(p.m_VoiceClarityEnable == 1)},
    {"speech clarity level", Kind::Effect, KX_CALL(ISoundEnhancement, SetVoiceClarityLevel(4)),
     KX_STATE(p.m_VoiceClarityLevel == 4)},
    {"noise suppression level", Kind::Effect, KX_CALL(ISoundEnhancement, SetNoiseSuppressionLevel(6)),
     KX_STATE(p.m_NoiseSuppressionLevel == 6)},
    {"virtual bass", Kind::Effect, KX_CALL(ISoundEnhancement, EnableVirtualBass(1)),
     KX_STATE(p.m_VirtualBass[0] != 0)},
    {"virtual bass mode", Kind::Effect, KX_CALL(ISoundEnhancement, SetVirtualBassMode(2)),
     KX_STATE(p.m_VirtualBass[1] == 2)},
    {"virtual bass level", Kind::Effect, KX_CALL(ISoundEnhancement, SetVirtualBassLevel(3)),
     KX_STATE(p.m_VirtualBass[2] == 3)},
    {"virtual bass cut-off", Kind::Effect, KX_CALL(ISoundEnhancement, SetVirtualBassCutoff(150)),
     KX_STATE(p.m_VirtualBass[3] == 150)},
    {"brilliance", Kind::Effect, KX_CALL(ISoundEnhancement, EnableBrilliance(1)),
     KX_STATE(p.m_BrillianceEnable == 1)},
    {"brilliance level", Kind::Effect, KX_CALL(ISoundEnhancement, SetBrillianceLevel(5)),
     KX_STATE(p.m_BrillianceLevel == 5)},
    {"adaptive volume", Kind::Effect, KX_CALL(ISoundEnhancement, EnableAdaptiveVolume(1)),
     KX_STATE(p.m_AdaptiveVolume[0] != 0)},
    {"adaptive volume level", Kind::Effect, KX_CALL(ISoundEnhancement, SetAdaptiveVolumeLevel(60)),
     KX_STATE(p.m_AdaptiveVolume[1] == 60)},
    {"adaptive volume mode", Kind::Effect, KX_CALL(ISoundEnhancement, SetAdaptiveVolumeMode(1)),
     KX_STATE(p.m_AdaptiveVolume[2] == 1)},
    // Virtual surround engines of the chain.
    {"headphone surround", Kind::Effect, KX_CALL(IHeadphoneSurround, Enable(TRUE)),
     KX_STATE(p.m_HpSurroundSwitch == 1 && p.m_HpSurroundEngine != nullptr)},
    {"headphone surround centre", Kind::Effect, KX_CALL(IHeadphoneSurround, EnableCenterExtractor(1)),
     KX_STATE(p.m_HpSurround[1] == 1)},
    {"headphone surround centre level", Kind::Effect, KX_CALL(IHeadphoneSurround, SetCenterLevel(0.5f)),
     KX_STATE(p.m_HpSurroundLevels[0] == 0.5f)},
    {"headphone surround harmonizer", Kind::Effect, KX_CALL(IHeadphoneSurround, EnableHarmonizer(1)),
     KX_STATE(p.m_HpSurround[2] == 1)},
    {"headphone surround harmonizer level", Kind::Effect, KX_CALL(IHeadphoneSurround, SetHarmonizerLevel(0.25f)),
     KX_STATE(p.m_HpSurroundLevels[1] == 0.25f)},
    {"speaker surround", Kind::Effect, KX_CALL(ISpeakerSurround, Enable(TRUE)),
     KX_STATE(p.m_SpkSurroundSwitch == 1 && p.m_SpkSurroundEngine != nullptr)},
    {"speaker surround spread", Kind::Effect, KX_CALL(ISpeakerSurround, SetSpread(5.0f)),
     KX_STATE(p.m_SpkSurroundLevels[2] == 5.0f)},
    // IEngineOption: the chain's option word, which nothing reads (as the Part has it).
    {"option word", Kind::Stored, KX_CALL(IEngineOption, SetOptionWord(3)), KX_STATE(p.m_OptionWord == 3)},
    // ISfxVirtualizer: the chain's SFX stage.
    {"SFX", Kind::Effect, KX_CALL(ISfxVirtualizer, Enable(TRUE)),
     KX_STATE(p.m_SfxSwitch == 1 && p.m_SfxObject != nullptr)},
    {"SFX branch", Kind::Effect, KX_CALL(ISfxVirtualizer, SetSFXMode(1)), KX_STATE(p.m_Sfx[0] == 1)},
    {"SFX speaker room (3 stored as 2)", Kind::Effect, KX_CALL(ISfxVirtualizer, SetSFXSpkRoom(3)),
     KX_STATE(p.m_Sfx[1] == 2)},
    {"SFX headphone room", Kind::Effect, KX_CALL(ISfxVirtualizer, SetSFXHpRoom(1)), KX_STATE(p.m_Sfx[2] == 1)},
    {"SFX span", Kind::Effect, KX_CALL(ISfxVirtualizer, SetSpanIndex(4)), KX_STATE(p.m_Sfx[3] == 4)},
    {"SFX speaker angle", Kind::Effect, KX_CALL(ISfxVirtualizer, SetSpeakerAngle(3)), KX_STATE(p.m_Sfx[4] == 3)},
    {"SFX speaker variant", Kind::Effect, KX_CALL(ISfxVirtualizer, SetSpeakerVariant(1)), KX_STATE(p.m_Sfx[5] == 1)},
    {"SFX headphone variant", Kind::Effect, KX_CALL(ISfxVirtualizer, SetHeadphoneVariant(1)),
     KX_STATE(p.m_Sfx[6] == 1)},
    {"SFX output gain", Kind::Effect, KX_CALL(ISfxVirtualizer, SetOutputGain(3.0f)),
     KX_STATE(p.m_SfxOutputGain == 3.0f)},
};

#undef KX_CALL
#undef KX_STATE

class SettingsTableTest : public kx::test::OpenEngineTest {};

TEST_F(SettingsTableTest, NoSetterSucceedsWithoutItsEffect)
{
    auto* context = static_cast<CWdmDriverContext*>(m_engine);
    const CEngineParameters& p = *context->Parameters();
    for (const SetterRow& row : kSetters) {
        SCOPED_TRACE(row.name);
        // The chain's dirty bits are read afresh for every row.
        context->Parameters()->m_SpeakerLayoutMask &= ~kChainBit;
        const HRESULT result = row.set(m_engine);
        const bool effect = row.effect(context, p);
        switch (row.kind) {
        case Kind::Effect:
        case Kind::Stored:
            EXPECT_EQ(result, S_OK);
            EXPECT_TRUE(effect);
            break;
        case Kind::Refused:
            EXPECT_EQ(result, E_NOTIMPL);
            EXPECT_FALSE(effect);
            break;
        case Kind::Either:
            EXPECT_EQ(SUCCEEDED(result), effect) << std::hex << result;
            break;
        }
    }
}

}  // namespace
