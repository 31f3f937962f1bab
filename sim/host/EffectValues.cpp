#include "EffectValues.h"

#include "BassManagementProperty.h"
#include "DolbyHeadphoneProperty.h"
#include "EqProperty.h"
#include "GxProperty.h"
#include "HeadphoneProcessorProperty.h"
#include "KaraokeProperty.h"
#include "MatrixDecoderProperty.h"
#include "MicArrayProperty.h"
#include "MicEffectProperty.h"
#include "SfxEffectProperty.h"
#include "SfxParamProperty.h"
#include "SmartVolumeProperty.h"
#include "SurroundProperty.h"
#include "VirtualSpeakerProperty.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace kx::sim {

namespace {

constexpr double kEqLimitDb = kEqGainLimit / 65536.0;
constexpr ULONG kBassBlock = 8;  // the bass-management record's channel of the bass block
constexpr ULONG kEq = kEqPropertyId, kSmart = kSmartVolumePropertyId, kBass = kBassManagementPropertyId,
                kRoom = kHeadphoneRoomPropertyId, kGx = kGxPropertyId;
constexpr ULONG kKaraoke = kKaraokePropertyId, kMicEffect = kMicEffectPropertyId;
constexpr ULONG kPl2x = kPl2xPropertyId, kNeo = kNeoPropertyId, kPl2xWords = 5, kNeoWords = 4;
constexpr ULONG kEqWords = 2, kBassWords = 5, kRoomWords = 2, kGxWords = 6;
// The full SFX object carries the whole SfxEffect record.
constexpr ULONG kSfx = 17, kSfxWords = kSfxFullBytes / sizeof(ULONG);
constexpr ULONG kClarity = kSfxParamFirstId, kBass3d = kSfxParamFirstId + 1, kAdaptive = kSfxParamFirstId + 2,
                kBrilliant = kSfxParamFirstId + 3;
// The virtual-speaker object: {speaker, item} selects, the value starts at word 2.
constexpr ULONG kSpeakers3d = 6, kSpeakerWords = kVirtualSpeakerValueBytes / sizeof(ULONG);
constexpr ULONG kProcessor = kHeadphoneProcessorPropertyId, kHpSurround = kHeadphoneSurroundPropertyId,
                kSpkSurround = kSpeakerSurroundPropertyId;
constexpr ULONG kHpSurroundWords = kHeadphoneSurroundRecordBytes / 4, kSpkSurroundWords = kSpeakerSurroundRecordBytes / 4;
constexpr double kLevelMaximum = kSurroundLevelMaximum, kSpreadMaximum = kSurroundSpreadMaximum;

#define KX_EQ_BAND(b, hz)                                                                                    \
    {"EqGain." #b, kEq, kEqWords, 1, {b, 0}, 1, ValueKind::Decibel1616, -kEqLimitDb, kEqLimitDb,             \
     "equaliser band " #b " (" hz "), dB, every channel"}
// Elements x, y, z and flag of speaker s of VSpeakerPos (4s to 4s + 3).
#define KX_VSPEAKER(s, x, y, z, flag, name)                                                                  \
    {"VSpeakerPos." #x, kSpeakers3d, kSpeakerWords, 2, {s, 0}, 2, ValueKind::Float, -100, 100, name " x (right)"}, \
        {"VSpeakerPos." #y, kSpeakers3d, kSpeakerWords, 2, {s, 0}, 3, ValueKind::Float, -100, 100, name " y (up)"},  \
        {"VSpeakerPos." #z, kSpeakers3d, kSpeakerWords, 2, {s, 0}, 4, ValueKind::Float, -100, 100,                 \
         name " z (front)"},                                                                                     \
        {"VSpeakerPos." #flag, kSpeakers3d, kSpeakerWords, 2, {s, 1}, 2, ValueKind::Switch, 0, 1, name " flag"}
#define KX_SPEAKER_SIZE(c, speaker)                                                                          \
    {"SpeakerSize." #c, kBass, kBassWords, 2, {c, 0}, 2, ValueKind::Switch, 0, 1,                             \
     speaker " large (1) or small (0)"}

}  // namespace

const EffectValueRow g_EffectValueRows[] = {
    {"EqEnable", kEq, kEqWords, 1, {kEqEnableBand, 0}, 1, ValueKind::Switch, 0, 1, "equaliser on"},
    KX_EQ_BAND(0, "31 Hz"),
    KX_EQ_BAND(1, "62 Hz"),
    KX_EQ_BAND(2, "125 Hz"),
    KX_EQ_BAND(3, "250 Hz"),
    KX_EQ_BAND(4, "500 Hz"),
    KX_EQ_BAND(5, "1 kHz"),
    KX_EQ_BAND(6, "2 kHz"),
    KX_EQ_BAND(7, "4 kHz"),
    KX_EQ_BAND(8, "8 kHz"),
    KX_EQ_BAND(9, "16 kHz"),
    {"SmartVolumeParams", kSmart, 1, 0, {0, 0}, 0, ValueKind::Integer, 0, 1,
     "smart volume mode: 0 peak limiter, 1 leveller"},
    {"BassManagement", kBass, kBassWords, 2, {kBassBlock, 0}, 2, ValueKind::Switch, 0, 1, "bass management on"},
    {"BassCornerFrequency", kBass, kBassWords, 2, {kBassBlock, 0}, 3, ValueKind::Integer, kBassMinimumCornerHz,
     kBassMaximumCornerHz, "crossover frequency, Hz"},
    {"BassGain", kBass, kBassWords, 2, {kBassBlock, 0}, 4, ValueKind::Float, kBassMinimumGainDb, kBassMaximumGainDb,
     "bass level, dB"},
    KX_SPEAKER_SIZE(0, "front left"),
    KX_SPEAKER_SIZE(1, "front right"),
    KX_SPEAKER_SIZE(2, "centre"),
    KX_SPEAKER_SIZE(4, "side left"),
    KX_SPEAKER_SIZE(5, "side right"),
    KX_SPEAKER_SIZE(6, "back left"),
    KX_SPEAKER_SIZE(7, "back right"),
    {"SpeakerCompensation", kBass, kBassWords, 2, {kBassBlock, 1}, 2, ValueKind::Switch, 0, 1,
     "speaker delays on"},
    {"CenterDelay", kBass, kBassWords, 2, {2, 1}, 2, ValueKind::Integer, 0, kBassMaximumDelayMs, "centre delay, ms"},
    {"LsRsDelay", kBass, kBassWords, 2, {4, 1}, 2, ValueKind::Integer, 0, kBassMaximumDelayMs, "side delay, ms"},
    {"LbRbDelay", kBass, kBassWords, 2, {6, 1}, 2, ValueKind::Integer, 0, kBassMaximumDelayMs, "back delay, ms"},
    {"DHEnable", kRoom, kRoomWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "headphone room on"},
    {"DHRoom", kRoom, kRoomWords, 0, {0, 0}, 1, ValueKind::Integer, 0, 255, "headphone room"},
    {"Pl2xParam.0", kPl2x, kPl2xWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "matrix decoder on"},
    {"Pl2xParam.1", kPl2x, kPl2xWords, 0, {0, 0}, 1, ValueKind::Integer, 0, 10,
     "matrix decoder mode, 0..10 (the panel sets 2 or 3)"},
    {"Pl2xParam.2", kPl2x, kPl2xWords, 0, {0, 0}, 2, ValueKind::Integer, 0, 14, "matrix decoder dimension (mode 2)"},
    {"Pl2xParam.3", kPl2x, kPl2xWords, 0, {0, 0}, 3, ValueKind::MarkedInteger, 0, 7,
     "matrix decoder centre width (mode 2)"},
    {"Pl2xParam.4", kPl2x, kPl2xWords, 0, {0, 0}, 4, ValueKind::MarkedInteger, 0, 1,
     "matrix decoder panorama (mode 2)"},
    {"NeoParam.0", kNeo, kNeoWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "frequency-steered decoder on"},
    {"NeoParam.1", kNeo, kNeoWords, 0, {0, 0}, 1, ValueKind::Integer, 0, 3,
     "frequency-steered decoder mode, 0..3 (the panel sets 1 or 2)"},
    {"NeoParam.2", kNeo, kNeoWords, 0, {0, 0}, 2, ValueKind::Float, 0, 1, "frequency-steered decoder centre gain"},
    {"NeoParam.3", kNeo, kNeoWords, 0, {0, 0}, 3, ValueKind::Integer, 0, 14,
     "frequency-steered decoder level: 0 surround .. 7 neutral .. 14 front"},
    {"DHV2Enable", kProcessor, 1, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "multi-tap headphone processor on"},
    {"HpSurroundParam.0", kHpSurround, kHpSurroundWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1,
     "headphone virtual surround on"},
    {"HpSurroundParam.1", kHpSurround, kHpSurroundWords, 0, {0, 0}, 1, ValueKind::Switch, 0, 1,
     "headphone surround: centre extractor on"},
    {"HpSurroundParam.2", kHpSurround, kHpSurroundWords, 0, {0, 0}, 2, ValueKind::Float, 0, kLevelMaximum,
     "headphone surround: centre extractor level"},
    {"HpSurroundParam.3", kHpSurround, kHpSurroundWords, 0, {0, 0}, 3, ValueKind::Switch, 0, 1,
     "headphone surround: bass harmonizer on"},
    {"HpSurroundParam.4", kHpSurround, kHpSurroundWords, 0, {0, 0}, 4, ValueKind::Float, 0, kLevelMaximum,
     "headphone surround: bass harmonizer level"},
    {"SpkSurroundParam.0", kSpkSurround, kSpkSurroundWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1,
     "speaker virtual surround on"},
    {"SpkSurroundParam.1", kSpkSurround, kSpkSurroundWords, 0, {0, 0}, 1, ValueKind::Switch, 0, 1,
     "speaker surround: centre extractor on"},
    {"SpkSurroundParam.2", kSpkSurround, kSpkSurroundWords, 0, {0, 0}, 2, ValueKind::Float, 0, kLevelMaximum,
     "speaker surround: centre extractor level"},
    {"SpkSurroundParam.3", kSpkSurround, kSpkSurroundWords, 0, {0, 0}, 3, ValueKind::Switch, 0, 1,
     "speaker surround: bass harmonizer on"},
    {"SpkSurroundParam.4", kSpkSurround, kSpkSurroundWords, 0, {0, 0}, 4, ValueKind::Float, 0, kLevelMaximum,
     "speaker surround: bass harmonizer level"},
    {"SpkSurroundParam.5", kSpkSurround, kSpkSurroundWords, 0, {0, 0}, 5, ValueKind::Float, 0, kSpreadMaximum,
     "speaker surround: front-to-surround spread"},
    {"GXParam.0", kGx, kGxWords, 0, {0, 0}, 0, ValueKind::Float, 0, 100, "3D rolloff scale"},
    {"GXParam.1", kGx, kGxWords, 0, {0, 0}, 1, ValueKind::Switch, 0, 1, "3D focus zone on"},
    {"GXParam.2", kGx, kGxWords, 0, {0, 0}, 2, ValueKind::Switch, 0, 1, "3D focus zone mirrored"},
    {"GXParam.3", kGx, kGxWords, 0, {0, 0}, 3, ValueKind::Integer, -10000, 10000, "3D focus level, mB"},
    {"GXParam.4", kGx, kGxWords, 0, {0, 0}, 4, ValueKind::Integer, 0, 360, "3D focus width, degrees"},
    {"GXParam.5", kGx, kGxWords, 0, {0, 0}, 5, ValueKind::Integer, -360, 360, "3D focus rotation, degrees"},
    {"SfxEffect.0", kSfx, kSfxWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "SFX virtualiser on"},
    {"SfxEffect.1", kSfx, kSfxWords, 0, {0, 0}, 1, ValueKind::Integer, 0, 1, "SFX branch: 0 speakers, 1 headphones"},
    {"SfxEffect.2", kSfx, kSfxWords, 0, {0, 0}, 2, ValueKind::Integer, 0, 3, "SFX speaker room: 0 large .. 2 small"},
    {"SfxEffect.3", kSfx, kSfxWords, 0, {0, 0}, 3, ValueKind::Integer, 0, 2,
     "SFX headphone room: 0 large .. 2 small"},
    {"SfxEffect.4", kSfx, kSfxWords, 0, {0, 0}, 4, ValueKind::Integer, 0, 4,
     "SFX speaker span: 5, 10, 15, 20, 30 degrees"},
    {"SfxEffect.5", kSfx, kSfxWords, 0, {0, 0}, 5, ValueKind::Integer, 0, 3,
     "SFX speaker angle: 25, 30, 35, 40 degrees"},
    {"SfxEffect.6", kSfx, kSfxWords, 0, {0, 0}, 6, ValueKind::Integer, 0, 1, "SFX speaker room variant"},
    {"SfxEffect.7", kSfx, kSfxWords, 0, {0, 0}, 7, ValueKind::Integer, 0, 1, "SFX headphone room variant"},
    {"SfxEffect.8", kSfx, kSfxWords, 0, {0, 0}, 8, ValueKind::Float, 0, 6.02, "SFX output gain, dB"},
    {"VoiceClarityParam.0", kClarity, 3, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "voice clarity on"},
    {"VoiceClarityParam.1", kClarity, 3, 0, {0, 0}, 1, ValueKind::Integer, 0, 10, "voice clarity level"},
    {"VoiceClarityParam.2", kClarity, 3, 0, {0, 0}, 2, ValueKind::Integer, 0, 20, "noise suppression, dB"},
    {"VirtualBassParam.0", kBass3d, 4, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "virtual bass on"},
    {"VirtualBassParam.1", kBass3d, 4, 0, {0, 0}, 1, ValueKind::Integer, 0, 1,
     "virtual bass: 0 filter bank, 1 spectral"},
    {"VirtualBassParam.2", kBass3d, 4, 0, {0, 0}, 2, ValueKind::Integer, 0, 10, "virtual bass level"},
    {"VirtualBassParam.3", kBass3d, 4, 0, {0, 0}, 3, ValueKind::Integer, 100, 400,
     "virtual bass cut-off: 100, 150, 200, 300 or 400 Hz"},
    {"AdaptiveVolumeParam.0", kAdaptive, 3, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "adaptive volume on"},
    {"AdaptiveVolumeParam.1", kAdaptive, 3, 0, {0, 0}, 1, ValueKind::Integer, 0, 1,
     "adaptive volume: 0 gentle, 1 strong"},
    {"AdaptiveVolumeParam.2", kAdaptive, 3, 0, {0, 0}, 2, ValueKind::Integer, 0, 100, "adaptive volume level"},
    {"AudioBrilliantParam.0", kBrilliant, 2, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "audio brilliance on"},
    {"AudioBrilliantParam.1", kBrilliant, 2, 0, {0, 0}, 1, ValueKind::Integer, 0, 10, "audio brilliance level"},
    {"EnableZorvel3D", kSpeakers3d, kSpeakerWords, 2, {8, 3}, 2, ValueKind::Switch, 0, 1, "3D virtual speakers on"},
    {"ZorvelDist0dB", kSpeakers3d, kSpeakerWords, 2, {8, 4}, 2, ValueKind::Float, 0.001, 100,
     "distance of a speaker at 0 dB"},
    {"HeadPos.0", kSpeakers3d, kSpeakerWords, 2, {9, 0}, 2, ValueKind::Float, -100, 100, "head x (right)"},
    {"HeadPos.1", kSpeakers3d, kSpeakerWords, 2, {9, 0}, 3, ValueKind::Float, -100, 100, "head y (up)"},
    {"HeadPos.2", kSpeakers3d, kSpeakerWords, 2, {9, 0}, 4, ValueKind::Float, -100, 100, "head z (front)"},
    KX_VSPEAKER(0, 0, 1, 2, 3, "speaker 0 (front left)"),
    KX_VSPEAKER(1, 4, 5, 6, 7, "speaker 1 (front right)"),
    KX_VSPEAKER(2, 8, 9, 10, 11, "speaker 2 (centre)"),
    KX_VSPEAKER(3, 12, 13, 14, 15, "speaker 3 (low frequency)"),
    KX_VSPEAKER(4, 16, 17, 18, 19, "speaker 4 (side left)"),
    KX_VSPEAKER(5, 20, 21, 22, 23, "speaker 5 (side right)"),
    KX_VSPEAKER(6, 24, 25, 26, 27, "speaker 6 (back left)"),
    KX_VSPEAKER(7, 28, 29, 30, 31, "speaker 7 (back right)"),
    {"ENCPROP", kMicArrayNoiseCancellationId, 1, 0, {0, 0}, 0, ValueKind::Switch, 0, 1,
     "microphone array: noise cancellation on (beam forming off)"},
    {"BEAMFORMINGPROP", kMicArrayBeamFormingId, 1, 0, {0, 0}, 0, ValueKind::Switch, 0, 1,
     "microphone array: beam forming on (noise cancellation off)"},
    {"NOISEREDUCTIONPROP", kMicArrayNoiseReductionId, 1, 0, {0, 0}, 0, ValueKind::Switch, 0, 1,
     "microphone array: noise reduction on"},
    // Karaoke on a render filter; {item, value} named by the item.
    {"EnableKaraoke", kKaraoke, 2, 1, {KaraokeSwitchItem, 0}, 1, ValueKind::Switch, 0, 1, "karaoke on"},
    {"EnablePithcShifit", kKaraoke, 2, 1, {PitchShiftSwitchItem, 0}, 1, ValueKind::Switch, 0, 1,
     "karaoke key shift on"},
    {"PithcShifitLevel", kKaraoke, 2, 1, {PitchShiftLevelItem, 0}, 1, ValueKind::Integer, -12, 12,
     "key shift, semitones"},
    {"EnableVocalFading", kKaraoke, 2, 1, {VocalFadingSwitchItem, 0}, 1, ValueKind::Switch, 0, 1,
     "vocal fading on"},
    {"VocalFadingLevel", kKaraoke, 2, 1, {VocalFadingLevelItem, 0}, 1, ValueKind::Integer, 0, 100,
     "vocal fading, percent"},
    // The microphone effect on a capture filter.
    {"EnableMicEcho", kMicEffect, 2, 1, {MicEchoSwitchItem, 0}, 1, ValueKind::Switch, 0, 1, "microphone echo on"},
    {"MicEchoGain", kMicEffect, 2, 1, {MicEchoGainItem, 0}, 1, ValueKind::Decibel1616, -96, 12,
     "microphone echo gain, dB"},
    {"EnableMagicVoice", kMicEffect, 2, 1, {MagicVoiceSwitchItem, 0}, 1, ValueKind::Switch, 0, 1, "magic voice on"},
    {"MagicVoiceMode", kMicEffect, 2, 1, {MagicVoicePresetItem, 0}, 1, ValueKind::Integer, 0, 4,
     "magic voice preset: 0 none, 1 -6, 2 +10, 3 -3, 4 +5 semitones"},
    {"MicEffectMode", kMicEffect, 2, 1, {MicEffectModeItem, 0}, 1, ValueKind::Integer, 0, 1,
     "microphone effect: 0 echo, 1 magic voice"},
    {"EnableMicEffect", kMicEffect, 2, 1, {MicEffectSwitchItem, 0}, 1, ValueKind::Switch, 0, 1,
     "microphone effect on (after its echo or magic voice switch)"},
};
const size_t g_EffectValueRowCount = sizeof(g_EffectValueRows) / sizeof(g_EffectValueRows[0]);

#undef KX_EQ_BAND
#undef KX_SPEAKER_SIZE
#undef KX_VSPEAKER

const EffectValueRow* FindEffectValue(const std::string& name)
{
    for (size_t r = 0; r < g_EffectValueRowCount; ++r)
        if (strcasecmp(g_EffectValueRows[r].name, name.c_str()) == 0)
            return &g_EffectValueRows[r];
    return nullptr;
}

std::string EffectValueNames()
{
    // NAME.N rows of one value join as NAME.first..last (or NAME.{a,b,...}).
    std::string names;
    for (size_t r = 0; r < g_EffectValueRowCount;) {
        const std::string name = g_EffectValueRows[r].name;
        const size_t dot = name.find('.');
        std::string entry = name;
        size_t next = r + 1;
        if (dot != std::string::npos) {
            const std::string stem = name.substr(0, dot + 1);
            std::string list = name.substr(dot + 1);
            bool contiguous = true;
            int last = std::atoi(list.c_str());
            for (; next < g_EffectValueRowCount && std::string(g_EffectValueRows[next].name).rfind(stem, 0) == 0;
                 ++next) {
                const std::string index = std::string(g_EffectValueRows[next].name).substr(dot + 1);
                contiguous = contiguous && std::atoi(index.c_str()) == last + 1;
                last = std::atoi(index.c_str());
                list += "," + index;
            }
            entry = next == r + 1 ? name
                    : contiguous  ? stem + name.substr(dot + 1) + ".." + std::to_string(last)
                                  : stem + "{" + list + "}";
        }
        names += (names.empty() ? "" : ", ") + entry;
        r = next;
    }
    return names;
}

namespace {

constexpr ULONG kMaximumRecordWords = 9;  // the SfxEffect record

std::string StatusText(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

bool Refused(const EffectValueRow& row, const char* what, NTSTATUS status, std::string* error)
{
    *error = std::string(what) + " " + row.name + " failed (" + StatusText(status) + ")";
    if (status == STATUS_INVALID_PARAMETER)
        *error += ": the filter has no such effect, or refused the value";
    return false;
}

// The property's record as it stands, through the read selector when it has one.
NTSTATUS ReadRecord(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, ULONG* record)
{
    const ULONG bytes = row.recordWords * sizeof(ULONG);
    memset(record, 0, bytes);
    if (row.selectorWords) {
        ULONG selector[kMaximumRecordWords] = {};
        memcpy(selector, row.selector, row.selectorWords * sizeof(ULONG));
        selector[0] |= kReadSelectorBit;
        const NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, row.propertyId, KSPROPERTY_TYPE_SET,
                                                nullptr, 0, selector, bytes);
        if (!NT_SUCCESS(status))
            return status;
    }
    return filter.Property(KSPROPSETID_EffectControl, row.propertyId, KSPROPERTY_TYPE_GET, nullptr, 0, record, bytes);
}

}  // namespace

bool GetEffectValue(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, std::string* text,
                    std::string* error)
{
    ULONG record[kMaximumRecordWords];
    const NTSTATUS status = ReadRecord(filter, row, record);
    if (!NT_SUCCESS(status))
        return Refused(row, "reading", status, error);
    *text = FormatValueWord(record[row.valueWord], row.kind);
    return true;
}

bool SetEffectValue(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, const std::string& text,
                    std::string* error)
{
    ULONG word = 0;
    std::string why;
    if (!ParseValueWord(text, row.kind, row.low, row.high, &word, &why)) {
        *error = std::string(row.name) + ": " + why;
        return false;
    }
    ULONG record[kMaximumRecordWords] = {};
    // A record with further values keeps them: read it first.
    if (row.recordWords > row.selectorWords + 1) {
        const NTSTATUS status = ReadRecord(filter, row, record);
        if (!NT_SUCCESS(status))
            return Refused(row, "reading", status, error);
    }
    memcpy(record, row.selector, row.selectorWords * sizeof(ULONG));
    record[row.valueWord] = word;
    const NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, row.propertyId, KSPROPERTY_TYPE_SET, nullptr,
                                            0, record, row.recordWords * sizeof(ULONG));
    if (!NT_SUCCESS(status))
        return Refused(row, "setting", status, error);
    return true;
}

}  // namespace kx::sim
