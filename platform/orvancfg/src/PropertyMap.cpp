// The property map's rows (documented in PropertyMap.h) and the checks
// every call passes before its handler runs.
#include "PropertyHandlers.h"

#include "ks/ksmedia.h"

#include <cmath>
#include <cstring>

namespace kx::orvancfg {

namespace {

using simlink::NodePath;
using simlink::NodeRole;
using V = ValueType;

// Maps property names to typed rows and runs the handler a row names. RunProperty is the way in
// for a GET or SET: it finds the row by name, applies the checks shared by all properties, then
// passes the caller's buffers and the row to the handler. The small query functions answer from
// the same table, so what they report about a name agrees with what RunProperty enforces. The
// table is constant and no state is kept between calls; a new property needs a row here and a
// handler that understands its arguments.
constexpr int32_t R(NodeRole role) { return static_cast<int32_t>(role); }
// Rows hold plain int32_t arguments, so roles and paths are stored as numbers; NodeLevel and
// NodeSwitch cast them back to the enums.
constexpr int32_t P(NodePath path) { return static_cast<int32_t>(path); }
constexpr int32_t kMain = P(NodePath::Main);
constexpr int32_t kMonitor = P(NodePath::Monitor);

// Any pair with low above high would do; InRange and PropertyRangeOf test only that order, never
// these particular values.
constexpr double kAny = 1, kNone = 0;  // low > high: no range checked before the handler
// Each of the two macros fills the last two members of a row, low and high, and so must stand at
// its end. They are undefined again after the table.
#define KX_NO_RANGE kAny, kNone
// Both bounds are inclusive, so a SET of 0 or 1 passes and a SET of 2 or -1 is refused before the
// handler runs.
#define KX_SWITCH 0, 1

// Record sizes of the effect objects whose fields are written whole.
constexpr int32_t kPl2xBytes = 20, kNeoBytes = 16, kSfxExBytes = 36;
// Each size leaves four bytes for every field its rows name: 16 for the fields 0 to 3 of id 3002,
// and 8 for the fields 0 and 1 of id 3004. A row for a further field needs a size that covers it.
constexpr int32_t kVoiceClarityBytes = 12, kVirtualBassBytes = 16, kAdaptiveVolumeBytes = 12,
                  kAudioBrilliantBytes = 8;
// Passed as the scale of SelectorItem rows whose value is in whole dB. At this scale an equalizer
// slider of 30 corresponds to 1966080 driver units, well within 32 bits. Rows whose values are not
// in dB use a scale of 1.
constexpr int32_t kDbUnits = 65536;  // the driver's 1/65536 dB

// Members are filled by position: name, type, flags, handler, a to d, low, high. The handler alone
// gives a to d their meaning, so the same column differs between groups. EQ_Slider3, for example,
// means id 5, item 2, scale 65536, the value word, and a SET between -30 and 30. Level rows have
// no range here because their bounds come from the driver; NodeLevel checks those itself. The
// search takes the first match, so a second row with the same name would never be reached.
const PropertyRow kRows[] = {
    // Topology nodes.
    {u"VolumeControl", V::Float, 0, NodeLevel, R(NodeRole::Volume), kMain, kLevelDb, 0, KX_NO_RANGE},
    {u"VolumeScalarControl", V::Float, 0, NodeLevel, R(NodeRole::Volume), kMain, kLevelScalar, 0, KX_NO_RANGE},
    {u"GetMaxVol", V::Float, kReadOnly, NodeLevel, R(NodeRole::Volume), kMain, kLevelMaximum, 0, KX_NO_RANGE},
    {u"GetMinVol", V::Float, kReadOnly, NodeLevel, R(NodeRole::Volume), kMain, kLevelMinimum, 0, KX_NO_RANGE},
    {u"MuteControl", V::Integer, 0, NodeSwitch, R(NodeRole::Mute), kMain, KSPROPERTY_AUDIO_MUTE, 0, KX_SWITCH},
    {u"AAVolumeControl", V::Float, 0, NodeLevel, R(NodeRole::Volume), kMonitor, kLevelDb, 0, KX_NO_RANGE},
    {u"AAVolumeScalarControl", V::Float, 0, NodeLevel, R(NodeRole::Volume), kMonitor, kLevelScalar, 0, KX_NO_RANGE},
    {u"GetAAMaxVol", V::Float, kReadOnly, NodeLevel, R(NodeRole::Volume), kMonitor, kLevelMaximum, 0, KX_NO_RANGE},
    {u"GetAAMinVol", V::Float, kReadOnly, NodeLevel, R(NodeRole::Volume), kMonitor, kLevelMinimum, 0, KX_NO_RANGE},
    {u"AAMuteControl", V::Integer, 0, NodeSwitch, R(NodeRole::Mute), kMonitor, KSPROPERTY_AUDIO_MUTE, 0, KX_SWITCH},
    {u"AGCControl", V::Integer, 0, NodeSwitch, R(NodeRole::Agc), kMain, KSPROPERTY_AUDIO_AGC, 0, KX_SWITCH},
    {u"HWEQBassControl", V::Float, 0, NodeLevel, R(NodeRole::Bass), kMain, kLevelMaster, 0, KX_NO_RANGE},
    {u"HWEQTrebleControl", V::Float, 0, NodeLevel, R(NodeRole::Treble), kMain, kLevelMaster, 0, KX_NO_RANGE},
    {u"BoostControl", V::Float, 0, NodeLevel, R(NodeRole::MicBoost), kMain, kLevelByExtra, 0, KX_NO_RANGE},
    {u"HPAmplifierControl", V::Integer, 0, NodeLevel, R(NodeRole::DeviceLevel), kMain, kLevelByExtra, 0, KX_NO_RANGE},
    {u"DeviceSpecificControl", V::Integer, 0, NodeDeviceSwitch, 0, 0, 0, 0, KX_SWITCH},
    {u"OutputTerminalTypeControl", V::Integer, 0, NodeOutputType, 0, 0, 0, 0, 1, 3},

    // The wave miniport's own ids.
    {u"GetSupportFeature", V::Text, kReadOnly | kAnyState, EndpointCapabilities, 0, 0, 0, 0, KX_NO_RANGE},
    {u"DevSampleRateControl", V::Integer, 0, FormatField, 0, 0, 0, 0, KX_NO_RANGE},
    {u"DevBitDepthControl", V::Integer, 0, FormatField, 1, 0, 0, 0, KX_NO_RANGE},
    {u"DevChannelNumControl", V::Integer, 0, FormatField, 2, 0, 0, 0, KX_NO_RANGE},
    {u"DevFormatControl", V::Record, 0, FormatRecord, 0, 0, 0, 0, KX_NO_RANGE},
    {u"IsSupportFormat", V::Integer, kReadOnly, FormatProbe, 0, 0, 0, 0, KX_NO_RANGE},
    {u"Enable_Channel_COPY_LFX", V::Integer, 0, EnvironmentByte, 0, 0, 0, 0, KX_SWITCH},
    {u"Enable_SwapLfeCn_LFX", V::Integer, 0, EnvironmentByte, 1, 0, 0, 0, KX_SWITCH},
    {u"Enable_SwapSrBk_LFX", V::Integer, 0, EnvironmentByte, 2, 0, 0, 0, KX_SWITCH},
    {u"Enable_RFX_GFX", V::Integer, 0, ReverbField, 0, 0, 0, 0, KX_SWITCH},
    {u"RFX_ENVIRONMENT", V::Integer, 0, ReverbField, 1, 0, 0, 0, 1, 27},
    {u"RFX_ROOMSIZE", V::Integer, 0, ReverbField, 2, 0, 0, 0, 0, 2},

    // Effect property objects.
    {u"Enable_EQ_GFX", V::Integer, 0, SelectorItem, 5, 10, 1, kItemByte, KX_SWITCH},
    {u"EQ_Slider1", V::Integer, 0, SelectorItem, 5, 0, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider2", V::Integer, 0, SelectorItem, 5, 1, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider3", V::Integer, 0, SelectorItem, 5, 2, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider4", V::Integer, 0, SelectorItem, 5, 3, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider5", V::Integer, 0, SelectorItem, 5, 4, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider6", V::Integer, 0, SelectorItem, 5, 5, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider7", V::Integer, 0, SelectorItem, 5, 6, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider8", V::Integer, 0, SelectorItem, 5, 7, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider9", V::Integer, 0, SelectorItem, 5, 8, kDbUnits, kItemWord, -30, 30},
    {u"EQ_Slider10", V::Integer, 0, SelectorItem, 5, 9, kDbUnits, kItemWord, -30, 30},
    {u"Enable_SMART_VOLUME_GFX", V::Integer, 0, EffectWord, 8, 0, 0, 0, KX_SWITCH},
    {u"Enable_BM_GFX", V::Integer, 0, BassField, 0, 0, 0, 0, KX_SWITCH},
    {u"BM_Slider_Frequency", V::Integer, 0, BassField, 1, 0, 0, 0, 20, 500},
    {u"BM_Slider_BassLevel", V::Integer, 0, BassField, 2, 0, 0, 0, 0, 24},
    {u"BM_LargeSpeaker", V::Integer, 0, BassField, 3, 0, 0, 0, 0, 0x637},
    {u"Enable_SS_LFX", V::Integer, 0, SpeakerSwitch, 0, 0, 0, 0, KX_SWITCH},
    {u"SS_C_ANGLE", V::Integer, 0, SpeakerPlace, 2, 0, 0, 0, -180, 179},
    {u"SS_LF_ANGLE", V::Integer, 0, SpeakerPlace, 0, 0, 0, 0, -180, 179},
    {u"SS_RF_ANGLE", V::Integer, 0, SpeakerPlace, 1, 0, 0, 0, -180, 179},
    {u"SS_LB_ANGLE", V::Integer, 0, SpeakerPlace, 6, 0, 0, 0, -180, 179},
    {u"SS_RB_ANGLE", V::Integer, 0, SpeakerPlace, 7, 0, 0, 0, -180, 179},
    {u"SS_LS_ANGLE", V::Integer, 0, SpeakerPlace, 4, 0, 0, 0, -180, 179},
    {u"SS_RS_ANGLE", V::Integer, 0, SpeakerPlace, 5, 0, 0, 0, -180, 179},
    {u"SS_LFE_ANGLE", V::Integer, 0, SpeakerPlace, 3, 0, 0, 0, -180, 179},
    {u"SS_C_DIST", V::Integer, 0, SpeakerPlace, 2, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_LF_DIST", V::Integer, 0, SpeakerPlace, 0, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_RF_DIST", V::Integer, 0, SpeakerPlace, 1, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_LB_DIST", V::Integer, 0, SpeakerPlace, 6, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_RB_DIST", V::Integer, 0, SpeakerPlace, 7, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_LS_DIST", V::Integer, 0, SpeakerPlace, 4, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_RS_DIST", V::Integer, 0, SpeakerPlace, 5, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"SS_LFE_DIST", V::Integer, 0, SpeakerPlace, 3, 1, 0, 0, kShiftNearest, kShiftFarthest},
    {u"Enable_DHDVS_LFX", V::Integer, 0, HeadphoneRoom, 0, 0, 0, 0, KX_SWITCH},
    {u"DHDVS_USEDH", V::Integer, 0, HeadphoneRoom, 1, 0, 0, 0, KX_SWITCH},
    {u"DH_Mode", V::Integer, 0, HeadphoneRoom, 2, 0, 0, 0, 0, 2},
    {u"DVS_Mode", V::Integer, 0, HeadphoneRoom, 3, 0, 0, 0, 0, 1},
    {u"Enable_PLIIX_LFX", V::Integer, 0, RecordField, 14, kPl2xBytes, 0, kFieldPlain, KX_SWITCH},
    {u"PLIIX_MODE", V::Integer, 0, RecordField, 14, kPl2xBytes, 1, kFieldPl2xMode, KX_SWITCH},
    {u"PLIIX_SLIDER_DIMENSION", V::Integer, 0, RecordField, 14, kPl2xBytes, 2, kFieldPlain, 0, 14},
    {u"PLIIX_SLIDER_CENTERWIDTH", V::Integer, 0, RecordField, 14, kPl2xBytes, 3, kFieldPlain, 0, 7},
    {u"PLIIX_PANORAMA", V::Integer, 0, RecordField, 14, kPl2xBytes, 4, kFieldPlain, KX_SWITCH},
    {u"Enable_NEOPC_LFX", V::Integer, 0, RecordField, 15, kNeoBytes, 0, kFieldPlain, KX_SWITCH},
    {u"NEOPC_MODE", V::Integer, 0, RecordField, 15, kNeoBytes, 1, kFieldNeoMode, KX_SWITCH},
    {u"NEOPC_SLIDER_CENTERGAIN", V::Integer, 0, RecordField, 15, kNeoBytes, 2, kFieldTenths, 0, 10},
    {u"NEOPC_SLIDER_DIMENSION", V::Integer, 0, RecordField, 15, kNeoBytes, 3, kFieldPlain, 0, 14},
    {u"Enable_TERVIK_HPSPK_LFX", V::Integer, 0, RecordField, 17, kSfxExBytes, 0, kFieldPlain, KX_SWITCH},
    {u"TERVIK_HPSPK_USEHP", V::Integer, 0, RecordField, 17, kSfxExBytes, 1, kFieldPlain, KX_SWITCH},
    {u"TERVIK_HPSPK_ROOMSIZE", V::Integer, 0, RecordField, 17, kSfxExBytes, 3, kFieldPlain, 0, 2},
    {u"TERVIK_HPSPK_SPKANGLE", V::Integer, 0, RecordField, 17, kSfxExBytes, 4, kFieldPlain, 0, 4},
    {u"TERVIK_HPSPK_SFX", V::Integer, 0, RecordField, 17, kSfxExBytes, 5, kFieldPlain, 0, 3},
    {u"TERVIK_HPSPK_MODE", V::Integer, 0, RecordField, 17, kSfxExBytes, 6, kFieldTwoFields, KX_SWITCH},
    {u"Enable_KEYSHIFT_GFX", V::Integer, 0, SelectorItem, 16, 1, 1, kItemKaraoke, KX_SWITCH},
    {u"KEYSHIFT_LEVEL", V::Integer, 0, SelectorItem, 16, 2, 1, kItemWord, -12, 12},
    {u"Enable_VOCALCANCEL_GFX", V::Integer, 0, SelectorItem, 16, 3, 1, kItemKaraoke, KX_SWITCH},
    {u"VOCALCANCEL_LEVEL", V::Integer, 0, SelectorItem, 16, 4, 1, kItemWord, 0, 100},
    {u"Enable_MICECHO", V::Integer, 0, SelectorItem, 9, 2, 1, kItemMicSwitch, KX_SWITCH},
    {u"MICECHO_Level", V::Integer, 0, SelectorItem, 9, 3, kDbUnits, kItemWord, -60, 20},
    {u"Enable_MAGICVOICE", V::Integer, 0, SelectorItem, 9, 5, 1, kItemMicSwitch, KX_SWITCH},
    {u"MagicVoice_Selection", V::Integer, 0, SelectorItem, 9, 4, 1, kItemWord, 0, 3},
    {u"Enable_ENC_LFX", V::Integer, 0, EffectWord, 12, 0, 0, 0, KX_SWITCH},
    {u"Enable_MICARRAY_LFX", V::Integer, 0, EffectWord, 18, 0, 0, 0, KX_SWITCH},
    {u"Enable_NOISEREDUCTION_LFX", V::Integer, 0, EffectWord, 19, 0, 0, 0, KX_SWITCH},
    {u"Enable_VOICECLARITY_LFX", V::Integer, 0, RecordField, 3001, kVoiceClarityBytes, 0, kFieldPlain, KX_SWITCH},
    {u"VOICECLARITY_LEVEL", V::Integer, 0, RecordField, 3001, kVoiceClarityBytes, 1, kFieldPlain, 0, 100},
    {u"VOICECLARITY_NOISESUPP_LEVEL", V::Integer, 0, RecordField, 3001, kVoiceClarityBytes, 2, kFieldPlain, 0, 100},
    {u"Enable_VIRTUALBASS_LFX", V::Integer, 0, RecordField, 3002, kVirtualBassBytes, 0, kFieldPlain, KX_SWITCH},
    {u"VIRTUALBASS_Mode", V::Integer, 0, RecordField, 3002, kVirtualBassBytes, 1, kFieldPlain, 0, 2},
    {u"VIRTUALBASS_Level", V::Integer, 0, RecordField, 3002, kVirtualBassBytes, 2, kFieldPlain, 0, 100},
    {u"VIRTUALBASS_CutOffFrequency", V::Integer, 0, RecordField, 3002, kVirtualBassBytes, 3, kFieldPlain, 20, 1000},
    {u"Enable_ADAPTIVEVOLUME_GFX", V::Integer, 0, RecordField, 3003, kAdaptiveVolumeBytes, 0, kFieldPlain, KX_SWITCH},
    {u"ADAPTIVEVOLUME_MODE", V::Integer, 0, RecordField, 3003, kAdaptiveVolumeBytes, 1, kFieldPlain, 0, 2},
    {u"ADAPTIVEVOLUME_LEVEL", V::Integer, 0, RecordField, 3003, kAdaptiveVolumeBytes, 2, kFieldPlain, 0, 100},
    {u"Enable_AUDIOBRILLIANT_LFX", V::Integer, 0, RecordField, 3004, kAudioBrilliantBytes, 0, kFieldPlain, KX_SWITCH},
    {u"AUDIOBRILLIANT_LEVEL", V::Integer, 0, RecordField, 3004, kAudioBrilliantBytes, 1, kFieldPlain, 0, 100},
    {u"Enable_DHV2_LFX", V::Integer, 0, EffectWord, 20, 0, 0, 0, KX_SWITCH},

    // The service's endpoint store.
    {u"Enable_SURRSENS_LFX", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"Enable_SURRSENS_USEHP", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"SURRSENS_CONTENTTYPE", V::Integer, 0, StoreValue, 0, 0, 0, 0, 0, 255},
    {u"SURRSENS_EXPFACTOR", V::Integer, 0, StoreValue, 0, 0, 0, 0, 0, 255},
    {u"SURRSENS_SPEAKERANGLE", V::Integer, 0, StoreValue, 0, 0, 0, 0, 0, 255},
    {u"SURRSENS_MIXLFE", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"ENABLE_SURRSENS_DIALOGCLARITY", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"SURRSENS_DIALOGCLARITY_GAIN", V::Integer, 0, StoreValue, 0, 0, 0, 0, 0, 255},
    {u"Enable_AEC_LFX", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"GFSControl", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"EXControl", V::Integer, 0, StoreValue, 0, 0, 0, 0, KX_SWITCH},
    {u"DolbyDigitalLiveControl", V::Integer, 0, StoreValue, 1, 0, 0, 0, KX_SWITCH},
    {u"DTSInteractiveControl", V::Integer, 0, StoreValue, 1, 0, 0, 0, KX_SWITCH},

    // Computed.
    {u"DefaultDeviceControl", V::Integer, 0, DefaultDevice, 0, 0, 0, 0, KX_SWITCH},
    {u"GetSpeakerShiftVolumeLevel", V::Integer, kReadOnly, ShiftLevel, 0, 0, 0, 0, KX_NO_RANGE},
    {u"GetSpeakerShiftDistanceByDB", V::Integer, kReadOnly, ShiftDistance, 0, 0, 0, 0, KX_NO_RANGE},
    {u"IsSupportDolbyDigitalLive", V::Integer, kReadOnly, ConstantInteger, 0, 0, 0, 0, KX_NO_RANGE},
    {u"IsSupportDTSInteractive", V::Integer, kReadOnly, ConstantInteger, 0, 0, 0, 0, KX_NO_RANGE},
    {u"IsSupportZorvelSurround71", V::Integer, kReadOnly, CapabilityBits, 0, 0x60, 0, 0, KX_NO_RANGE},
    {u"GetDeviceID", V::Text, kReadOnly | kAnyState, Identity, kDeviceId, 0, 0, 0, KX_NO_RANGE},
    {u"GetAudioCodecName", V::Text, kReadOnly, Identity, kCodecName, 0, 0, 0, KX_NO_RANGE},
    {u"GetFirmwareVer", V::Text, kReadOnly, Identity, kFirmwareVersion, 0, 0, 0, KX_NO_RANGE},
    {u"GetDriverVer", V::Text, kReadOnly, Identity, kDriverVersion, 0, 0, 0, KX_NO_RANGE},
    {u"GetDirectXVer", V::Text, kReadOnly | kAnyState | kNoEndpoint, Identity, kDirectXVersion, 0, 0, 0, KX_NO_RANGE},
    {u"GetDeviceFriendlyName", V::Text, kReadOnly | kAnyState, Identity, kFriendlyName, 0, 0, 0, KX_NO_RANGE},
};

#undef KX_NO_RANGE
#undef KX_SWITCH

// Returns a pointer into the constant table, which stays valid for the life of the library, or
// null for a null, overlong or unknown name. The match is exact, including upper and lower case.
const PropertyRow* FindRow(const char16_t* name)
{
    if (!name)
        return nullptr;
    size_t units = 0;
    // Counts at most one unit past the limit, so a name without a terminator is not read without
    // end. Were the limit 4, a name of 4 units would stop at its terminator and be accepted, while
    // one of 5 would reach a count of 5 and be refused below.
    while (units <= kMaxNameUnits && name[units])
        ++units;
    if (units > kMaxNameUnits)
        return nullptr;
    // Copied into a string so that the comparison goes by content; comparing the two pointers
    // would tell nothing about the text.
    const std::u16string wanted(name, units);
    // A linear search in table order, done afresh by each function that takes a name.
    for (const PropertyRow& row : kRows)
        if (wanted == row.name)
            return &row;
    return nullptr;
}

// Checks the value of a SET against its row. It reads four bytes, so value must not be null;
// RunProperty makes sure of that first.
bool InRange(const PropertyRow& row, const uint8_t* value)
{
    // Passes before the value is looked at, so a handler behind such a row has to reject bad
    // numbers itself. The Float rows of the table are all of this kind, which is why the level
    // handlers test for finite values.
    if (row.low > row.high)
        return true;
    double v = 0;
    if (row.type == ValueType::Integer) {
        int32_t i = 0;
        // The caller's buffer is plain bytes with no promised alignment, so the number is copied
        // out and not read through a cast pointer.
        std::memcpy(&i, value, 4);
        // A double holds every 32-bit integer exactly, so one comparison serves both number types
        // without rounding at the bounds.
        v = i;
    } else if (row.type == ValueType::Float) {
        float f = 0;
        std::memcpy(&f, value, 4);
        v = f;
        if (!std::isfinite(v))
            return false;
    } else {
        // Text and record values have no single number to compare; their handlers must judge the
        // content.
        return true;
    }
    return v >= row.low && v <= row.high;
}

}  // namespace

// False for a null or overlong name as well as an unknown one, since FindRow answers null for all
// three.
bool IsPropertyName(const char16_t* name) { return FindRow(name) != nullptr; }

bool PropertyTypeOf(const char16_t* name, ValueType* type)
{
    // On false *type is not written, so the caller must look at the return value first.
    const PropertyRow* row = FindRow(name);
    if (row)
        *type = row->type;
    return row != nullptr;
}

bool PropertyRangeOf(const char16_t* name, double* low, double* high)
{
    const PropertyRow* row = FindRow(name);
    // False covers three cases: an unknown name, a row without a range, and a type that is not a
    // number. The outputs are then untouched. False therefore does not mean that any value is
    // accepted: VolumeControl has no range here, yet NodeLevel refuses levels outside the driver's
    // bounds. DH_Mode, by contrast, gives 0 and 2.
    if (!row || row->low > row->high || (row->type != ValueType::Integer && row->type != ValueType::Float))
        return false;
    *low = row->low;
    *high = row->high;
    return true;
}

bool NeedsNoEndpoint(const char16_t* name)
{
    const PropertyRow* row = FindRow(name);
    // An unknown name answers false, the same as a property that needs an endpoint. In the table
    // only GetDirectXVer carries the flag.
    return row && (row->flags & kNoEndpoint);
}

// The checks run from the cheapest to the one that needs the endpoint, and the first failure
// decides the answer. A SET of MuteControl to 2 on an inactive endpoint is thus a bad argument,
// not an inactive endpoint. Whatever reaches the handler has a known row, a value buffer and, for
// a SET, a writable property with a value inside the row's range.
uint32_t RunProperty(EndpointLink& link, const char16_t* name, uint8_t* value, const uint8_t* extra, bool set)
{
    const PropertyRow* row = FindRow(name);
    // value is required for a GET too, as the answer is written there. extra may be null; handlers
    // that need it find out through ExtraWord.
    if (!row || !value || (set && (row->flags & kReadOnly)))
        return simlink::kResultInvalidArgument;
    // Only for a SET: on a GET the buffer is there for the answer, and what it holds beforehand
    // must not matter.
    if (set && !InRange(*row, value))
        return simlink::kResultInvalidArgument;
    // Rows with kAnyState skip the test and so do not touch the endpoint at this point. A row
    // marked kNoEndpoint needs kAnyState as well, as GetDirectXVer has, because only that flag is
    // looked at here.
    if (!(row->flags & kAnyState) && link.Endpoint().key.state != static_cast<int32_t>(simlink::kStateActive))
        return simlink::kResultNotActive;
    // Holds a reference to the link and the caller's own pointers, without copies, so it is good
    // only for the length of this call. The handler writes its answer straight into the caller's
    // buffer.
    PropertyCall call{link, value, extra, set};
    return row->handler(call, *row);
}

}  // namespace kx::orvancfg
