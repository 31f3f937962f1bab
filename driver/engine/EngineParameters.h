// CEngineParameters: the settings record shared by the engine, the effect
// chain and the microphone objects. Setters mark a group's dirty mask for
// every reader; a reader's getter copies the group and clears the bits it
// names, so each reader reloads only what changed (the effect chain's bit
// is kEffectChainBit).
#pragma once

#include "EngineAlloc.h"
#include "NodeStageInterfaces.h"
#include "SettingsInterfaces.h"

class CWdmDriverContext;

inline constexpr ULONG kEffectChainBit = 8;
inline constexpr ULONG kAllDirty = 0xFFFFFFFFu;
inline constexpr LONG kLevelFloorDb = static_cast<LONG>(0xFFA00000u);  // -96 dB in 16.16

// Bass-management dirty bits.
inline constexpr ULONG kBassModeBit = 0x1;
inline constexpr ULONG kBassCornerBit = 0x2;
inline constexpr ULONG kBassGainBit = 0x4;
inline constexpr ULONG kSpeakerSizesBit = 0x8;
inline constexpr ULONG kSpeakerCompensationBit = 0x10;
inline constexpr ULONG kBassOptionBit = 0x20;
inline constexpr ULONG kSpeakerDelaysBit = 0x40;

// Slots of the SFX virtualiser's settings (m_Sfx).
inline constexpr ULONG kSfxModeSlot = 0;  // 0 speaker branch, 1 headphone branch
inline constexpr ULONG kSfxSpeakerRoomSlot = 1;
inline constexpr ULONG kSfxHeadphoneRoomSlot = 2;
inline constexpr ULONG kSfxSpanSlot = 3;
inline constexpr ULONG kSfxAngleSlot = 4;
inline constexpr ULONG kSfxSpeakerVariantSlot = 5;
inline constexpr ULONG kSfxHeadphoneVariantSlot = 6;
inline constexpr ULONG kSfxWarmUpSlot = 7;  // counted by the effect chain

// Output types (low byte of the active speaker configuration).
inline constexpr LONG kOutputHeadphones = 1;
inline constexpr LONG kOutputSpeakers = 4;
inline constexpr LONG kOutputSpeakersWide = 20;

// The karaoke block (m_KaraokeValues) holds each value at the position of
// its bit in m_KaraokeMask: 0x1 karaoke switch, 0x2 pitch-shift switch,
// 0x4 vocal-fading switch, 0x8 pitch-shift level, 0x10 vocal-fading level.
// The record's defaults (1, 0, 0, 1, 2) so leave both effects off.
inline constexpr ULONG kKaraokeSwitchSlot = 0;
inline constexpr ULONG kPitchShiftSwitchSlot = 1;
inline constexpr ULONG kVocalFadingSwitchSlot = 2;
inline constexpr ULONG kPitchShiftLevelSlot = 3;
inline constexpr ULONG kVocalFadingLevelSlot = 4;

struct ENGINE_VERSION_RECORD {
    char Version[16];
    char Line[33];
    char Platform[15];
    char Components[4][16];
};
static_assert(sizeof(ENGINE_VERSION_RECORD) == 128);

class CEngineParameters {
public:
    explicit CEngineParameters(CWdmDriverContext* context);

    static void* operator new(SIZE_T bytes) noexcept { return EngineAllocTagged(bytes, KX_POOL_TAG("PARA")); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    // Decoder selection (enable, mode, option).
    BOOLEAN IsDecoderSelectionDirty(ULONG bits) const { return (m_DecoderSelectionDirty & bits) ? TRUE : FALSE; }
    static ULONG GetDecoderSelection(CEngineParameters* record, LONG* three, ULONG bits);
    VOID SetDecoderSelection(const LONG* three);
    // Matrix decoder (five words).
    BOOLEAN IsPl2xDirty(ULONG bits) const { return (m_Pl2xDirty & bits) ? TRUE : FALSE; }
    static ULONG GetPl2xParams(CEngineParameters* record, PL2X_PARAMS* params, ULONG bits);
    VOID SetPl2xParams(PL2X_PARAMS* params);
    // Second decoder (four words).
    BOOLEAN IsNeoDirty(ULONG bits) const { return (m_NeoDirty & bits) ? TRUE : FALSE; }
    static ULONG GetNeoParams(CEngineParameters* record, NEO_PARAMS* params, ULONG bits);
    VOID SetNeoParams(const NEO_PARAMS* params);

    ULONG SetHpRoomEnable(LONG value) { return StoreIfChanged(&m_HpRoomSwitch, value); }
    ULONG SetDolbyHeadphoneEnable(LONG value) { return StoreIfChanged(&m_DolbyHeadphoneSwitch, value); }
    ULONG SetSpkRoomEnable(LONG value) { return StoreIfChanged(&m_SpkRoomSwitch, value); }
    ULONG SetHpRoom(LONG value) { return StoreIfChanged(&m_HpRoomIndex, value); }
    ULONG SetSpkRoom(LONG value) { return StoreIfChanged(&m_SpkRoomIndex, value); }
    // Ten 16.16 dB band gains into the first equaliser row.
    VOID CopyEqGains(const LONG* ten);
    // The equaliser's ten band levels (16.16 dB) for the level display.
    VOID StoreEqBandLevels(const LONG* ten);

    // Bass management; each getter clears its bit in `bits`' reader mask.
    VOID GetBassMode(LONG* three, ULONG bits);
    ULONG GetBassCornerFrequency(ULONG bits);
    float GetBassGain(ULONG bits);
    VOID GetSpeakerSizes(LONG* eight, ULONG bits);
    // The speaker-distance compensation switch (nonzero: the speaker delays apply).
    LONG GetSpeakerCompensation(ULONG bits);
    LONG GetBassOption(ULONG bits);
    VOID GetSpeakerDelays(LONG* centre, LONG* side, LONG* back, ULONG bits);
    VOID MarkBassDirty(ULONG bit) { m_BassDirty |= bit; }
    BOOLEAN IsBassDirty(ULONG bits) const { return (m_BassDirty & bits) ? TRUE : FALSE; }

    VOID SetSpeakerLayout(LONG layout);
    LONG GetSpeakerLayout(ULONG bits);
    // Points at the eight-word block; 0 when nothing changed, else clears bits and 1.
    ULONG GetVirtualizerConfig(const LONG** block, ULONG bits);
    VOID SetVirtualizerConfig(const LONG* eight);

    // Predicates over the output type.
    BOOLEAN IsHpRoomActive() const;
    BOOLEAN IsDolbyHeadphoneActive() const;
    BOOLEAN IsSpkRoomActive() const;
    BOOLEAN IsVirtualizerActive() const;
    BOOLEAN IsDecoderNeeded() const;
    BOOLEAN IsDecoderDirect() const;
    BOOLEAN IsVirtualizerSelected() const;
    BOOLEAN IsMatrixSelected() const;
    // The second matrix decoder's own enable under the same virtual-path test.
    BOOLEAN IsNeoSelected() const;

    // --- fields, in record order -------------------------------------------
    LONG m_ReverbFrontLevel;
    LONG m_ReverbRearLevel;
    LONG m_ReverbLevelsChanged;
    float m_FocusRolloffScale;
    LONG m_FocusSwitch;
    LONG m_FocusMirror;
    LONG m_FocusLevel;  // mB
    LONG m_FocusWidth;
    LONG m_FocusRotation;
    LONG m_HpSurroundSwitch;
    LONG m_HpSurroundWord;
    LONG m_SfxSwitch;
    LONG m_SfxParams[5];
    ISfxVirtualizerStage* m_SfxObject;  // made by the first enable, freed with the context
    LONG m_VoiceClarityEnable;
    LONG m_VoiceClarityLevel;
    LONG m_NoiseSuppressionLevel;
    LONG m_ClarityWords[7];
    LONG m_BrillianceEnable;
    LONG m_BrillianceLevel;
    CWdmDriverContext* m_Context;
    LONG m_OutputType;
    LONG m_BassMode[3];
    LONG m_BassOption;
    LONG m_SpeakerSizes[kSpeakers];
    ULONG m_BassCornerFrequency;
    ULONG m_BassDirty;
    float m_BassGain;
    LONG m_SpeakerCompensation;
    LONG m_CentreDelay;
    LONG m_SideDelay;
    LONG m_BackDelay;
    ULONG m_Pl2xDirty;
    ULONG m_NeoDirty;
    ULONG m_DecoderSelectionDirty;
    LONG m_NeoExtraWord;
    LONG m_Pl2x[5];
    LONG m_DecoderSelection[3];
    NEO_PARAMS m_Neo;
    LONG m_MiscWord;
    LONG m_LevelCompensation;
    LONG m_HpRoomSwitch;
    LONG m_DolbyHeadphoneSwitch;
    LONG m_HpRoomIndex;
    LONG m_SpkRoomSwitch;
    LONG m_SpkRoomIndex;
    LONG m_SampleFormat;
    LONG m_EqEnable;
    LONG m_EqGains[kEqChannels][kEqBands];
    LONG m_EqNormalised[kEqChannels][kEqBands];
    LONG m_LevelMeters[10];
    ULONG m_EqChangedMask;
    LONG m_FourOutputWord;
    LONG m_SpeakerLayout;
    float m_ReferenceDistance;
    float m_SpeakerAzimuth[kSpeakers];
    float m_SpeakerElevation[kSpeakers];
    float m_SpeakerDistance[kSpeakers];
    float m_SpeakerGain[kSpeakers];
    LONG m_SpeakerLevel[kSpeakers];  // 16.16 dB
    ULONG m_SpeakerLayoutMask;
    ULONG m_KaraokeMask;
    LONG m_KaraokeValues[10];
    float m_KaraokeGains[10];
    ULONG m_VirtualizerMask;
    LONG m_ModeWord;
    LONG m_HighRateTapEnable;
    LONG m_VirtualizerConfig[8];
    LONG m_DeviceRateClass;
    LONG m_LatencyMs;
    ENGINE_VERSION_RECORD m_Version;
    // Further settings of the stream manager and the settings interfaces.
    LONG m_LevelMeterEnable;
    LONG m_MasterGain;
    float m_SourceGain;  // dB, scales every 3D voice (IStreamManager::SetSourceGain)
    LONG m_EngineWords[7];  // A..G of the stream manager (G: the high-rate tap enable)
    LONG m_SmartVolumeMode;
    LONG m_LfeMute;
    LONG m_Dither;
    LONG m_HighRateOutput;
    LONG m_MicEchoGain;
    LONG m_LayoutFlags;
    LONG m_MatrixDownmix;
    LONG m_VirtualBass[4];       // enable, mode, level, cut-off
    LONG m_AdaptiveVolume[3];    // enable, level, mode
    // Warm-up counters of the chain's virtual bass and adaptive volume
    // stages: reset when the stage is switched on, counted by the chain.
    LONG m_VirtualBassWarmUp;
    LONG m_AdaptiveVolumeWarmUp;
    ULONG m_EnhancementDirty;
    LONG m_HpSurround[3];        // enable, centre extractor, harmonizer
    float m_HpSurroundLevels[2]; // centre, harmonizer
    LONG m_SpkSurround[3];
    float m_SpkSurroundLevels[3];  // centre, harmonizer, spread
    LONG m_SpkSurroundSwitch;
    // The virtual surround engines: made by their first enable, freed with
    // the context. The switches above are their enable words (the first
    // words of m_HpSurround and m_SpkSurround follow them).
    ISurroundEngine* m_HpSurroundEngine;
    ISurroundEngine* m_SpkSurroundEngine;
    LONG m_Sfx[8];               // mode, speaker room, headphone room, span, angle, speaker/headphone variant, warm-up
    float m_SfxOutputGain;
    ULONG m_SfxDirty;
    ULONG m_OptionWord;
    LONG m_DecoderBoost;  // nonzero: the matrix decoder's output 3 dB louder
    // Smart volume: the level it steers to (16-bit sample scale), and what
    // it publishes per device channel: the current gain (linear, read by the
    // equaliser's level display) and the output peak (read by the chain's
    // GetChannelValues).
    LONG m_TargetLevel;
    float m_SmartVolumeGain[kEqChannels];
    SHORT m_OutputPeaks[kEqChannels];

private:
    static ULONG StoreIfChanged(LONG* field, LONG value)
    {
        if (*field != value)
            *field = value;
        return 1;
    }
};
