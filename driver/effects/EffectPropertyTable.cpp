#include "EffectPropertyTable.h"

#include "BassManagementProperty.h"
#include "DolbyHeadphoneProperty.h"
#include "EqProperty.h"
#include "GxProperty.h"
#include "HeadphoneProcessorProperty.h"
#include "KaraokeProperty.h"
#include "MatrixDecoderProperty.h"
#include "MicArrayProperty.h"
#include "MicEffectProperty.h"
#include "SettingsInterfaces.h"
#include "SfxEffectProperty.h"
#include "SfxParamProperty.h"
#include "SmartVolumeProperty.h"
#include "SurroundProperty.h"
#include "VirtualSpeakerProperty.h"

#include <cstring>

namespace {

// Registry defaults.
constexpr ULONG kZero = 0;
constexpr UCHAR kZeroByte = 0;
constexpr ULONG kOne = 1;
constexpr ULONG kHundred = 100;
constexpr ULONG kFive = 5;
constexpr ULONG kFifteen = 15;
constexpr ULONG kFifty = 50;
struct SfxExDefault {
    ULONG Words[8];
    float Gain;
};
constexpr SfxExDefault kSfxExDefault = {{0, 0, 1, 1, 0, 0, 0, 0}, 6.0f};
constexpr ULONG kPl2xDefault[5] = {0, 2, 7, 3, 0};
struct NeoDefault {
    ULONG Enable, Mode;
    float CentreGain;
    ULONG Level;
};
constexpr NeoDefault kNeoDefault = {0, 1, 0.5f, 7};
struct GxDefault {
    float First;
    ULONG Words[5];
};
constexpr GxDefault kGxDefault = {1.0f, {0, 0, 2000, 60, 0}};
constexpr ULONG kVoiceClarityDefault[3] = {0, 7, 0};
constexpr ULONG kVirtualBassDefault[4] = {0, 1, 5, 200};
constexpr ULONG kAdaptiveVolumeDefault[3] = {0, 0, 70};
constexpr ULONG kAudioBrilliantDefault[2] = {0, 7};

// Values whose defaults the object's class computes carry a null default here.
constexpr EFFECT_VALUE kEqValues[] = {{u"EqEnable", 1, &kZeroByte}, {u"EqGain", 320, nullptr}};
constexpr EFFECT_VALUE kVirtualSpeakerValues[] = {
    {u"VSpeakerPos", 128, nullptr}, {u"HeadPos", 16, nullptr}, {u"EnableZorvel3D", 4, &kZero},
    {u"ZorvelDist0dB", 4, nullptr}};
constexpr EFFECT_VALUE kBassValues[] = {
    {u"BassManagement", 4, &kZero}, {u"BassCornerFrequency", 4, &kHundred}, {u"BassGain", 4, &kZero},
    {u"SpeakerSize", 4, &kZero},    {u"SpeakerCompensation", 4, &kZero},    {u"CenterDelay", 4, &kFive},
    {u"LsRsDelay", 4, &kFifteen},   {u"LbRbDelay", 4, &kFifteen}};
constexpr EFFECT_VALUE kSmartVolumeValues[] = {{u"SmartVolumeParams", 4, &kZero}};
constexpr EFFECT_VALUE kMicEffectValues[] = {
    {u"MicEffectMode", 4, nullptr},  {u"MagicVoiceMode", 4, &kOne},   {u"MicEchoGain", 4, &kZero},
    {u"EnableMagicVoice", 1, &kZeroByte}, {u"EnableMicEcho", 1, &kZeroByte}, {u"EnableMicEffect", 1, &kZeroByte}};
// Both SFX objects keep one record, written whole (36 bytes).
constexpr EFFECT_VALUE kSfxValues[] = {{u"SfxEffect", 36, &kSfxExDefault}};
constexpr EFFECT_VALUE kMicArrayValues[] = {
    {u"ENCPROP", 4, &kZero}, {u"BEAMFORMINGPROP", 4, &kZero}, {u"NOISEREDUCTIONPROP", 4, &kZero}};
constexpr EFFECT_VALUE kDolbyHeadphoneValues[] = {
    {u"DHEnable", 4, &kZero}, {u"DHRoom", 4, &kOne}, {u"DolbyHeadphoneParam", 8, nullptr}};
constexpr EFFECT_VALUE kPl2xValues[] = {{u"Pl2xParam", 20, kPl2xDefault}};
constexpr EFFECT_VALUE kNeoValues[] = {{u"NeoParam", 16, &kNeoDefault}};
constexpr EFFECT_VALUE kKaraokeValues[] = {
    {u"EnableKaraoke", 4, &kZero}, {u"PithcShifitLevel", 4, &kZero}, {u"EnablePithcShifit", 4, &kZero},
    {u"VocalFadingLevel", 4, &kFifty}, {u"EnableVocalFading", 4, &kZero}};
constexpr EFFECT_VALUE kHeadphoneProcessorValues[] = {{u"DHV2Enable", 4, &kZero}};
constexpr SURROUND_RECORD kSurroundDefault = {};
constexpr EFFECT_VALUE kHeadphoneSurroundValues[] = {{u"HpSurroundParam", kHeadphoneSurroundRecordBytes, &kSurroundDefault}};
constexpr EFFECT_VALUE kSpeakerSurroundValues[] = {{u"SpkSurroundParam", kSpeakerSurroundRecordBytes, &kSurroundDefault}};
constexpr EFFECT_VALUE kGxValues[] = {{u"GXParam", 24, &kGxDefault}};
constexpr EFFECT_VALUE kSoundEnhancementValues[] = {
    {u"VoiceClarityParam", 12, kVoiceClarityDefault}, {u"VirtualBassParam", 16, kVirtualBassDefault},
    {u"AdaptiveVolumeParam", 12, kAdaptiveVolumeDefault}, {u"AudioBrilliantParam", 8, kAudioBrilliantDefault}};

static_assert(sizeof(SfxExDefault) == 36 && sizeof(NeoDefault) == 16 && sizeof(GxDefault) == 24);

template <ULONG N>
constexpr ULONG Count(const EFFECT_VALUE (&)[N])
{
    return N;
}

constexpr ULONG kWord0 = 0, kWord16 = 16, kWord24 = 24;

}  // namespace

#define KX_VALUES(v) v, Count(v)

const EFFECT_PROPERTY_ROW g_EffectPropertyRows[] = {
    {6, 6, 6, "CVirtualSpeakerProperty", EffectRenderSide, kWord0, kCapVirtualSpeakers, FALSE, &IID_ISpeakerPosition,
     FALSE, 20, KX_VALUES(kVirtualSpeakerValues), CVirtualSpeakerProperty::Create},
    {5, 5, 5, "CEqProperty", EffectRenderSide, kWord0, kCapEqualizer, FALSE, &IID_IGraphicEq, FALSE, 8,
     KX_VALUES(kEqValues), CEqProperty::Create},
    {7, 7, 7, "CBassManagementProperty", EffectRenderSide, kWord0, kCapBassManagement, FALSE, &IID_IBassManagement,
     FALSE, 20, KX_VALUES(kBassValues), CBassManagementProperty::Create},
    {8, 8, 8, "CSmartVolumeProperty", EffectRenderSide, kWord0, kCapSmartVolume, FALSE, &IID_ISmartVolume, FALSE, 4,
     KX_VALUES(kSmartVolumeValues), CSmartVolumeProperty::Create},
    {10, 10, 10, "CSfxEffectProperty", EffectRenderSide, kWord0, kCapSfxVirtualizer | kCapSfxVirtualizerAlt, FALSE,
     &IID_ISfxVirtualizer, FALSE, 16, KX_VALUES(kSfxValues), CSfxEffectProperty::Create},
    {17, 17, 17, "CSfxEffectExProperty", EffectRenderSide, kWord0, kCapSfxVirtualizer | kCapSfxVirtualizerAlt, FALSE,
     &IID_ISfxVirtualizer, FALSE, 36, KX_VALUES(kSfxValues), CSfxEffectExProperty::Create},
    {13, 13, 13, "CDolbyHeadphoneProperty", EffectRenderSide, kWord16, kCapHeadphoneRoom, FALSE, &IID_IHeadphoneRoom,
     FALSE, 8, KX_VALUES(kDolbyHeadphoneValues), CDolbyHeadphoneProperty::Create},
    {14, 14, 14, "CPl2xProperty", EffectRenderSide, kWord16, kCapPl2xDecoder, FALSE, &IID_IPl2xDecoder, FALSE, 20,
     KX_VALUES(kPl2xValues), CPl2xProperty::Create},
    {15, 15, 15, "CNeoProperty", EffectRenderSide, kWord16, kCapNeoDecoder, FALSE, &IID_INeoDecoder, FALSE, 16,
     KX_VALUES(kNeoValues), CNeoProperty::Create},
    {3000, 3000, 3000, "CGxProperty", EffectRenderSide, kWord24, kCap3dEngineMask, TRUE, &IID_IGxParams, FALSE, 24,
     KX_VALUES(kGxValues), CGxProperty::Create},
    {3001, 3004, 35769, "CSfxParamProperty", EffectRenderSide, kWord0, kCapSoundEnhancementMask, FALSE,
     &IID_ISoundEnhancement, TRUE, 16, KX_VALUES(kSoundEnhancementValues), CSfxParamProperty::Create},
    {16, 16, 16, "CKaraokeProperty", EffectRenderSide, kWord0, kCapKaraokePitch | kCapKaraokeVocalFade, FALSE,
     &IID_IKaraoke, FALSE, 8, KX_VALUES(kKaraokeValues), CKaraokeProperty::Create},
    {20, 20, 20, "CHeadphoneProcessorProperty", EffectRenderSide, kWord16, kCapHeadphoneProcessor, FALSE,
     &IID_IDolbyHeadphone, FALSE, 4, KX_VALUES(kHeadphoneProcessorValues), CHeadphoneProcessorProperty::Create},
    {21, 21, 21, "CSurroundProperty", EffectRenderSide, kWord16, kCapHeadphoneSurround, FALSE, &IID_IHeadphoneSurround,
     FALSE, 20, KX_VALUES(kHeadphoneSurroundValues), CSurroundProperty::CreateHeadphone},
    {22, 22, 22, "CSurroundProperty", EffectRenderSide, kWord16, kCapSpeakerSurround, FALSE, &IID_ISpeakerSurround,
     FALSE, 24, KX_VALUES(kSpeakerSurroundValues), CSurroundProperty::CreateSpeaker},
    {9, 9, 9, "CMicEffectProperty", EffectCaptureSide, kWord0, kCapMicEcho | kCapMagicVoice, FALSE, nullptr, FALSE, 8,
     KX_VALUES(kMicEffectValues), CMicEffectProperty::Create},
    {12, 12, 32780, "CMicArrayProperty", EffectCaptureSide, kWord0, kCapMicArray | kCapMicArrayAlt | kCapMicArrayAlt2,
     FALSE, nullptr, TRUE, 4, KX_VALUES(kMicArrayValues), CMicArrayProperty::CreateForStream},
    {18, 19, 32780, "CMicArrayProperty", EffectCaptureSide, kWord0, kCapMicArray | kCapMicArrayAlt | kCapMicArrayAlt2,
     FALSE, nullptr, TRUE, 4, KX_VALUES(kMicArrayValues), CMicArrayProperty::CreateForStream},
};
const ULONG g_EffectPropertyRowCount = sizeof(g_EffectPropertyRows) / sizeof(g_EffectPropertyRows[0]);

#undef KX_VALUES

const EFFECT_PROPERTY_ROW* FindEffectPropertyRow(ULONG propertyId)
{
    for (ULONG r = 0; r < g_EffectPropertyRowCount; ++r)
        if (g_EffectPropertyRows[r].FirstId <= propertyId && propertyId <= g_EffectPropertyRows[r].LastId)
            return &g_EffectPropertyRows[r];
    return nullptr;
}

const EFFECT_VALUE& EffectValueOf(ULONG propertyId, ULONG index)
{
    return FindEffectPropertyRow(propertyId)->Values[index];
}

BOOLEAN CapabilitySelects(const EFFECT_PROPERTY_ROW& row, const CapabilityRecord& record)
{
    ULONG word;
    memcpy(&word, reinterpret_cast<const UCHAR*>(&record) + row.CapabilityOffset, sizeof(word));
    return row.AllBits ? (word & row.CapabilityMask) == row.CapabilityMask : (word & row.CapabilityMask) != 0;
}

NTSTATUS QueryCapabilityRecord(IAudioHal* hal, ULONG streamIndex, CapabilityRecord* record)
{
    memset(record, 0, sizeof(*record));
    const NTSTATUS status = hal->GetStreamCapabilities(streamIndex, record);
    return NT_SUCCESS(status) ? STATUS_SUCCESS : status;
}

NTSTATUS CreateEffectProperties(IEffectPropertyList* list, IAudioHal* hal, IStreamEngine* stream, ULONG streamIndex,
                                IStreamManager* engine, IUnknown** globalReverb)
{
    if (globalReverb)
        *globalReverb = nullptr;
    if (!list || !hal)
        return STATUS_INVALID_PARAMETER;
    const PDEVICE_OBJECT settings = hal->GetDeviceObject();
    CapabilityRecord record;
    const NTSTATUS remembered = QueryCapabilityRecord(hal, streamIndex, &record);
    if (!NT_SUCCESS(remembered) && remembered != STATUS_DEVICE_POWER_FAILURE)
        return remembered;
    if (stream && stream->GetDirection() != StreamRender)
        return remembered;
    if (!engine) {
        list->FreeEffectProperties();
        return STATUS_UNSUCCESSFUL;
    }
    PVOID reverb = nullptr;
    const NTSTATUS reverbStatus = engine->QueryInterface(IID_IGlobalReverb, &reverb);
    if (!NT_SUCCESS(reverbStatus) || !reverb) {
        list->FreeEffectProperties();
        return NT_SUCCESS(reverbStatus) ? STATUS_UNSUCCESSFUL : reverbStatus;
    }
    if (globalReverb)
        *globalReverb = static_cast<IUnknown*>(reverb);
    else
        static_cast<IUnknown*>(reverb)->Release();
    const EFFECT_PROPERTY_CONTEXT context = {settings, stream, streamIndex, engine, &record, list};
    for (ULONG r = 0; r < g_EffectPropertyRowCount; ++r) {
        const EFFECT_PROPERTY_ROW& row = g_EffectPropertyRows[r];
        if (row.Side != EffectRenderSide || !row.Create || !CapabilitySelects(row, record))
            continue;
        IEffectProperty* object = nullptr;
        NTSTATUS status = row.Create(context, &object);
        if (!NT_SUCCESS(status) || !object) {
            list->FreeEffectProperties();
            return NT_SUCCESS(status) ? STATUS_INSUFFICIENT_RESOURCES : status;
        }
        const EFFECT_PROPERTY_ENTRY entry = {row.ListId, object};
        status = list->AddEffectProperty(&entry);
        if (!NT_SUCCESS(status)) {
            object->Release();
            list->FreeEffectProperties();
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    return remembered;
}
