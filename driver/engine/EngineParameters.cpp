#include "EngineParameters.h"

#include <cstring>

namespace {

const float kDefaultAzimuth[kSpeakers] = {-45.0f, 45.0f, -135.0f, 135.0f, 0.0f, -165.0f, 165.0f, 90.0f};
const LONG kDefaultKaraoke[10] = {1, 0, 0, 1, 2, 0, 0x7FFF, 0x8000, 0, 0};

void CopyText(char* field, SIZE_T capacity, const char* text)
{
    SIZE_T length = strlen(text);
    if (length >= capacity)
        length = capacity - 1;
    memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

CEngineParameters::CEngineParameters(CWdmDriverContext* context)
{
    // The record comes from EngineAlloc unfilled: clear it, then set defaults.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    m_FocusRolloffScale = 1.0f;
    m_FocusLevel = 2000;
    m_FocusWidth = 60;
    m_HpSurroundWord = 1;
    m_SfxParams[0] = 3;
    m_SfxParams[1] = 3;
    m_VoiceClarityLevel = 5;
    m_ClarityWords[2] = 5;
    m_ClarityWords[6] = 100;
    m_Context = context;
    m_OutputType = kOutputSpeakers;
    m_SpeakerSizes[0] = 1;
    m_SpeakerSizes[1] = 1;
    m_BassCornerFrequency = 100;
    m_BassDirty = 0x6F;
    m_Pl2xDirty = kAllDirty;
    m_NeoDirty = kAllDirty;
    m_DecoderSelectionDirty = kAllDirty;
    m_NeoExtraWord = 1;
    m_Pl2x[1] = 2;
    m_Pl2x[2] = 7;
    m_Pl2x[3] = 3;
    m_DecoderSelection[0] = 1;
    m_DecoderSelection[1] = 7;
    m_DecoderSelection[2] = 3;
    m_Neo.Mode = 1;
    m_Neo.CenterGain = 0.5f;
    m_HpRoomIndex = 1;
    m_SpkRoomIndex = 4;
    for (LONG& level : m_LevelMeters)
        level = kLevelFloorDb;
    m_FourOutputWord = 1;
    m_ReferenceDistance = 1.0f;
    for (ULONG i = 0; i < kSpeakers; ++i) {
        m_SpeakerAzimuth[i] = kDefaultAzimuth[i];
        m_SpeakerDistance[i] = 1.0f;
        m_SpeakerGain[i] = 1.0f;
    }
    m_SpeakerLayoutMask = kAllDirty;
    m_KaraokeMask = 31;
    memcpy(m_KaraokeValues, kDefaultKaraoke, sizeof(m_KaraokeValues));
    for (float& gain : m_KaraokeGains)
        gain = 1.0f;
    m_VirtualizerMask = kAllDirty;
    m_DeviceRateClass = 4;
    m_LatencyMs = 30;
    CopyText(m_Version.Version, sizeof(m_Version.Version), "1083.2.0.0");
    CopyText(m_Version.Line, sizeof(m_Version.Line), "KELVANEX software audio engine");
    CopyText(m_Version.Platform, sizeof(m_Version.Platform), "x86 32-bit");
    CopyText(m_Version.Components[0], sizeof(m_Version.Components[0]), "1.1.3");
    CopyText(m_Version.Components[1], sizeof(m_Version.Components[1]), "1.1.3");
    CopyText(m_Version.Components[2], sizeof(m_Version.Components[2]), "1.1.4");
    CopyText(m_Version.Components[3], sizeof(m_Version.Components[3]), "1.0.1");
    m_SourceGain = 0.0f;  // dB: the 3D voices at their own gain
    m_MicEchoGain = 0x4000;
    m_EnhancementDirty = kAllDirty;
    m_SfxDirty = kAllDirty;
    m_OptionWord = 1;
    m_TargetLevel = 32768;
    for (float& gain : m_SmartVolumeGain)
        gain = 1.0f;
}

ULONG CEngineParameters::GetDecoderSelection(CEngineParameters* record, LONG* three, ULONG bits)
{
    if (!record)
        return 0;
    memcpy(three, record->m_DecoderSelection, sizeof(record->m_DecoderSelection));
    record->m_DecoderSelectionDirty &= ~bits;
    return 1;
}

VOID CEngineParameters::SetDecoderSelection(const LONG* three)
{
    memcpy(m_DecoderSelection, three, sizeof(m_DecoderSelection));
    m_DecoderSelectionDirty = kAllDirty;
}

ULONG CEngineParameters::GetPl2xParams(CEngineParameters* record, PL2X_PARAMS* params, ULONG bits)
{
    if (!record)
        return 0;
    memcpy(params->Words, record->m_Pl2x, sizeof(record->m_Pl2x));
    record->m_Pl2xDirty &= ~bits;
    return 1;
}

VOID CEngineParameters::SetPl2xParams(PL2X_PARAMS* params)
{
    constexpr ULONG kSign = 0x80000000u;
    for (ULONG i = 0; i < 5; ++i)
        m_Pl2x[i] = static_cast<LONG>(static_cast<ULONG>(params->Words[i]) & ~kSign);
    m_Pl2xDirty = kAllDirty;
    // The caller's record carries the mode in the sign bits of words 0, 3, 4.
    LONG mode = m_Pl2x[1];
    for (ULONG i : {0u, 3u, 4u}) {
        ULONG word = static_cast<ULONG>(params->Words[i]);
        if (mode == 3)
            word |= kSign;
        else if (mode == 2)
            word &= ~kSign;
        params->Words[i] = static_cast<LONG>(word);
    }
}

ULONG CEngineParameters::GetNeoParams(CEngineParameters* record, NEO_PARAMS* params, ULONG bits)
{
    if (!record)
        return 0;
    *params = record->m_Neo;
    record->m_NeoDirty &= ~bits;
    return 1;
}

VOID CEngineParameters::SetNeoParams(const NEO_PARAMS* params)
{
    m_Neo = *params;
    m_NeoDirty = kAllDirty;
}

VOID CEngineParameters::CopyEqGains(const LONG* ten)
{
    memcpy(m_EqGains[0], ten, sizeof(m_EqGains[0]));
}

VOID CEngineParameters::StoreEqBandLevels(const LONG* ten)
{
    memcpy(m_LevelMeters, ten, sizeof(m_LevelMeters));
}

// Bass getters clear one fixed bit each: the bass mask has one bit per group.
VOID CEngineParameters::GetBassMode(LONG* three, ULONG)
{
    memcpy(three, m_BassMode, sizeof(m_BassMode));
    m_BassDirty &= ~kBassModeBit;
}

ULONG CEngineParameters::GetBassCornerFrequency(ULONG)
{
    m_BassDirty &= ~kBassCornerBit;
    return m_BassCornerFrequency;
}

float CEngineParameters::GetBassGain(ULONG)
{
    m_BassDirty &= ~kBassGainBit;
    return m_BassGain;
}

VOID CEngineParameters::GetSpeakerSizes(LONG* eight, ULONG)
{
    memcpy(eight, m_SpeakerSizes, sizeof(m_SpeakerSizes));
    m_BassDirty &= ~kSpeakerSizesBit;
}

LONG CEngineParameters::GetSpeakerCompensation(ULONG)
{
    m_BassDirty &= ~kSpeakerCompensationBit;
    return m_SpeakerCompensation;
}

LONG CEngineParameters::GetBassOption(ULONG)
{
    m_BassDirty &= ~kBassOptionBit;
    return m_BassOption;
}

VOID CEngineParameters::GetSpeakerDelays(LONG* centre, LONG* side, LONG* back, ULONG)
{
    *centre = m_CentreDelay;
    *side = m_SideDelay;
    *back = m_BackDelay;
    m_BassDirty &= ~kSpeakerDelaysBit;
}

VOID CEngineParameters::SetSpeakerLayout(LONG layout)
{
    m_SpeakerLayout = layout;
    m_SpeakerLayoutMask = kAllDirty;
}

LONG CEngineParameters::GetSpeakerLayout(ULONG bits)
{
    m_SpeakerLayoutMask &= ~bits;
    return m_SpeakerLayout;
}

ULONG CEngineParameters::GetVirtualizerConfig(const LONG** block, ULONG bits)
{
    *block = m_VirtualizerConfig;
    if (m_VirtualizerMask == 0)
        return 0;
    m_VirtualizerMask &= ~bits;
    return 1;
}

VOID CEngineParameters::SetVirtualizerConfig(const LONG* eight)
{
    memcpy(m_VirtualizerConfig, eight, sizeof(m_VirtualizerConfig));
    m_VirtualizerMask = kAllDirty;
}

BOOLEAN CEngineParameters::IsHpRoomActive() const
{
    return (m_OutputType == kOutputHeadphones && m_HpRoomSwitch) ? TRUE : FALSE;
}

BOOLEAN CEngineParameters::IsDolbyHeadphoneActive() const
{
    return (m_OutputType == kOutputHeadphones && m_DolbyHeadphoneSwitch) ? TRUE : FALSE;
}

BOOLEAN CEngineParameters::IsSpkRoomActive() const
{
    return ((m_OutputType == kOutputSpeakers || m_OutputType == kOutputSpeakersWide) && m_SpkRoomSwitch) ? TRUE
                                                                                                          : FALSE;
}

BOOLEAN CEngineParameters::IsVirtualizerActive() const
{
    if (m_OutputType == kOutputHeadphones) {
        if (m_HpRoomSwitch || m_DolbyHeadphoneSwitch)
            return TRUE;
        return (m_HpSurroundSwitch || m_SfxSwitch) ? TRUE : FALSE;
    }
    if (m_OutputType == kOutputSpeakers || m_OutputType == kOutputSpeakersWide) {
        if (m_SpkRoomSwitch)
            return TRUE;
        return (m_SpkSurroundSwitch || m_SfxSwitch) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOLEAN CEngineParameters::IsDecoderNeeded() const
{
    if (m_ModeWord != 1)
        return FALSE;
    LONG t = m_OutputType;
    return (t == 3 || t == 5 || t == 6 || (t == kOutputSpeakers && m_SpkRoomSwitch) ||
            (t == kOutputHeadphones && m_HpRoomSwitch))
               ? TRUE
               : FALSE;
}

BOOLEAN CEngineParameters::IsDecoderDirect() const
{
    if (m_ModeWord != 1)
        return FALSE;
    LONG t = m_OutputType;
    return ((t == kOutputSpeakers && !m_SpkRoomSwitch) || (t == kOutputHeadphones && !m_HpRoomSwitch)) ? TRUE
                                                                                                        : FALSE;
}

namespace {

BOOLEAN VirtualPathOn(const CEngineParameters& p)
{
    if (p.m_OutputType == kOutputHeadphones)
        return (p.m_HpRoomSwitch || p.m_DolbyHeadphoneSwitch || p.m_HpSurroundSwitch || p.m_SfxSwitch) ? TRUE
                                                                                                       : FALSE;
    if (p.m_OutputType == kOutputSpeakers)
        return (p.m_SpkRoomSwitch || p.m_SpkSurroundSwitch || p.m_SfxSwitch) ? TRUE : FALSE;
    return TRUE;
}

}  // namespace

BOOLEAN CEngineParameters::IsVirtualizerSelected() const
{
    return (m_DecoderSelection[1] != 0 && VirtualPathOn(*this)) ? TRUE : FALSE;
}

BOOLEAN CEngineParameters::IsMatrixSelected() const
{
    return (m_Pl2x[0] != 0 && VirtualPathOn(*this)) ? TRUE : FALSE;
}

BOOLEAN CEngineParameters::IsNeoSelected() const
{
    return (m_Neo.Enable != 0 && VirtualPathOn(*this)) ? TRUE : FALSE;
}
