#include "app/DefaultWriterTable.h"

#include "app/AppServices.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"

#include <iterator>

namespace {

constexpr DefaultValue Int(const WCHAR* key, LONG value, int type = kValueInteger1)
{
    return {key, type, value, 0.0f, false, 0};
}

constexpr DefaultValue kSetting[] = {
    Int(u"DevChannelNumControl", 2),         Int(u"Enable_SwapSrBk_LFX", 0), Int(u"Enable_SwapLfeCn_LFX", 0),
    Int(u"Enable_Channel_COPY_LFX", 0),
    {u"OutputTerminalTypeControl", kValueInteger, 1, 0.0f, true, 0},
};
constexpr DefaultValue kEq[] = {
    Int(u"Enable_EQ_GFX", 0),
    Int(u"EQ_Slider1", 0, kValueInteger), Int(u"EQ_Slider2", 0, kValueInteger), Int(u"EQ_Slider3", 0, kValueInteger),
    Int(u"EQ_Slider4", 0, kValueInteger), Int(u"EQ_Slider5", 0, kValueInteger), Int(u"EQ_Slider6", 0, kValueInteger),
    Int(u"EQ_Slider7", 0, kValueInteger), Int(u"EQ_Slider8", 0, kValueInteger), Int(u"EQ_Slider9", 0, kValueInteger),
    Int(u"EQ_Slider10", 0, kValueInteger),
};
constexpr DefaultValue kRoom[] = {Int(u"Enable_RFX_GFX", 0), Int(u"RFX_ROOMSIZE", 0), Int(u"RFX_ENVIRONMENT", 1)};
constexpr DefaultValue kSurroundSensation[] = {
    Int(u"Enable_SURRSENS_LFX", 0),      Int(u"Enable_SURRSENS_USEHP", 0),
    Int(u"SURRSENS_CONTENTTYPE", 0),     Int(u"SURRSENS_EXPFACTOR", 0),
    Int(u"ENABLE_SURRSENS_DIALOGCLARITY", 0), Int(u"SURRSENS_DIALOGCLARITY_GAIN", 0),
    Int(u"SURRSENS_MIXLFE", 0),          Int(u"SURRSENS_SPEAKERANGLE", 5),
};
constexpr DefaultValue kNeoPc[] = {Int(u"Enable_NEOPC_LFX", 0), Int(u"NEOPC_MODE", 0),
                                   Int(u"NEOPC_SLIDER_CENTERGAIN", 5), Int(u"NEOPC_SLIDER_DIMENSION", 7)};
constexpr DefaultValue kProLogic[] = {Int(u"Enable_PLIIX_LFX", 0), Int(u"PLIIX_MODE", 0), Int(u"PLIIX_PANORAMA", 0),
                                      Int(u"PLIIX_SLIDER_CENTERWIDTH", 4), Int(u"PLIIX_SLIDER_DIMENSION", 7)};
constexpr DefaultValue kHeadphoneVirtualSpeaker[] = {Int(u"Enable_DHDVS_LFX", 0), Int(u"DH_Mode", 0),
                                                     Int(u"DVS_Mode", 0), Int(u"DHDVS_USEDH", 0)};
constexpr DefaultValue kBeamForming[] = {Int(u"Enable_MICARRAY_LFX", 0)};
constexpr DefaultValue kEchoCancel[] = {Int(u"Enable_AEC_LFX", 0)};
constexpr DefaultValue kNoiseCancel[] = {Int(u"Enable_ENC_LFX", 0)};
constexpr DefaultValue kNoiseReduction[] = {Int(u"Enable_NOISEREDUCTION_LFX", 0)};
constexpr DefaultValue kBassManager[] = {Int(u"Enable_BM_GFX", 0), Int(u"BM_Slider_Frequency", 100),
                                         Int(u"BM_Slider_BassLevel", 12), Int(u"BM_LargeSpeaker", 0)};
constexpr DefaultValue kSmartVolume[] = {Int(u"Enable_ADAPTIVEVOLUME_GFX", 0), Int(u"ADAPTIVEVOLUME_LEVEL", 70),
                                         Int(u"ADAPTIVEVOLUME_MODE", 0)};
constexpr DefaultValue kDynamicBass[] = {Int(u"Enable_VIRTUALBASS_LFX", 0), Int(u"VIRTUALBASS_Level", 5),
                                         Int(u"VIRTUALBASS_CutOffFrequency", 200)};
constexpr DefaultValue kDynamicBassMode[] = {Int(u"VIRTUALBASS_Mode", 1)};
constexpr DefaultValue kAudioBrilliant[] = {Int(u"Enable_AUDIOBRILLIANT_LFX", 0), Int(u"AUDIOBRILLIANT_LEVEL", 7)};
constexpr DefaultValue kVoiceClarity[] = {Int(u"Enable_VOICECLARITY_LFX", 0), Int(u"VOICECLARITY_LEVEL", 7),
                                          Int(u"VOICECLARITY_NOISESUPP_LEVEL", 0)};
constexpr DefaultValue kSurroundHeadphone[] = {Int(u"Enable_TERVIK_HPSPK_LFX", 0), Int(u"TERVIK_HPSPK_USEHP", 1),
                                               Int(u"Enable_Channel_COPY_LFX", 0), Int(u"TERVIK_HPSPK_ROOMSIZE", 1),
                                               Int(u"TERVIK_HPSPK_MODE", 0)};
constexpr DefaultValue kSurroundSpeakers[] = {Int(u"Enable_TERVIK_HPSPK_LFX", 0), Int(u"TERVIK_HPSPK_USEHP", 0),
                                              Int(u"Enable_Channel_COPY_LFX", 0), Int(u"TERVIK_HPSPK_SPKANGLE", 0),
                                              Int(u"TERVIK_HPSPK_MODE", 0)};
constexpr DefaultValue kKaraoke[] = {Int(u"Enable_KEYSHIFT_GFX", 0), Int(u"Enable_VOCALCANCEL_GFX", 0),
                                     Int(u"VOCALCANCEL_LEVEL", 50), Int(u"KEYSHIFT_LEVEL", 0, kValueInteger)};
constexpr DefaultValue kSingingEcho[] = {Int(u"Enable_MICECHO", 0), Int(u"MICECHO_Level", 0)};
constexpr DefaultValue kVoiceChanger[] = {Int(u"Enable_MAGICVOICE", 0), Int(u"MagicVoice_Selection", 0)};

constexpr SpeakerShiftKeys kShiftChannels[] = {
    {u"SS_C_ANGLE", u"SS_C_DIST", 0},       {u"SS_LF_ANGLE", u"SS_LF_DIST", -45}, {u"SS_LB_ANGLE", u"SS_LB_DIST", -135},
    {u"SS_LS_ANGLE", u"SS_LS_DIST", -90},   {u"SS_RF_ANGLE", u"SS_RF_DIST", 45},  {u"SS_RB_ANGLE", u"SS_RB_DIST", 135},
    {u"SS_RS_ANGLE", u"SS_RS_DIST", 90},    {u"SS_LFE_ANGLE", u"SS_LFE_DIST", 15},
};

// A read of an integer key of the first active record of the type, kept in the cache.
bool ReadsByType(IDriverInstance& driver, int type, const WCHAR* key)
{
    LONG value = 0;
    return driver.GetPropertyByType(type, key, &value, kValueInteger1, 0, nullptr, 0, 0, 1, 0) == 0;
}

void Write(IDriverInstance& driver, int type, const DefaultValue& v)
{
    const LONG extra = v.extra;
    if (v.valueType == kValueFloat)
        driver.SetPropertyByType(type, v.key, &v.real, kValueFloat, 0, v.hasExtra ? &extra : nullptr, kValueInteger, 0);
    else
        driver.SetPropertyByType(type, v.key, &v.integer, v.valueType, 0, v.hasExtra ? &extra : nullptr,
                                 kValueInteger, 0);
}

// The boost level: on Vista and later a float with extra 0 (not kept in the
// cache), written 0.0 when it cannot be read; before, an integer written 0
// when it cannot be read or is neither 0 nor 1.
void BoostDefaults(IDriverInstance& driver, int type)
{
    const LONG level = 0;
    if (AppServices().IsVistaOrLater()) {
        LONG extra = 0;
        float value = 0.0f;
        if (driver.GetPropertyByType(type, u"BoostControl", &value, kValueFloat, 0, &extra, kValueInteger, 0, 0, 0) !=
            0) {
            const float zero = 0.0f;
            driver.SetPropertyByType(type, u"BoostControl", &zero, kValueFloat, 0, &level, kValueInteger, 0);
        }
        return;
    }
    LONG value = 0;
    const int result = driver.GetPropertyByType(type, u"BoostControl", &value, kValueInteger1, 0, nullptr, 0, 0, 1, 0);
    if (result != 0 || (value != 0 && value != 1))
        driver.SetPropertyByType(type, u"BoostControl", &level, kValueInteger1, 0, nullptr, 0, 0);
}

// The speaker shifter: off, and every speaker at its default angle and at
// the distance of the default level, asked of the endpoint type's own
// device (the current device may be another one); the distance of -4 dB
// stands in when that query fails.
void SpeakerShiftDefaults(IDriverInstance& driver, int type)
{
    if (ReadsByType(driver, type, u"Enable_SS_LFX"))
        return;
    const LONG off = 0;
    driver.SetPropertyByType(type, u"Enable_SS_LFX", &off, kValueInteger1, 0, nullptr, 0, 0);
    LONG distance = kSpeakerShiftDefaultDistance;
    if (!QuerySpeakerShiftDistance(driver, type, kSpeakerShiftDefaultLevel, &distance))
        distance = kSpeakerShiftDefaultDistance;
    for (const SpeakerShiftKeys& channel : kShiftChannels) {
        driver.SetPropertyByType(type, channel.angleKey, &channel.defaultAngle, kValueInteger, 0, nullptr, 0, 0);
        driver.SetPropertyByType(type, channel.distanceKey, &distance, kValueInteger, 0, nullptr, 0, 0);
    }
}

using K = DefaultWriterKind;
const DefaultWriterRow kRows[] = {
    {u"Virtual", K::Custom, {}, {}, SpeakerShiftDefaults},
    {u"Karaoke", K::MasterKey, kKaraoke, {}, nullptr},
    {u"SingingEcho", K::MasterKey, kSingingEcho, {}, nullptr},
    {u"MagicVoice", K::MasterKey, kVoiceChanger, {}, nullptr},
    {u"Setting", K::MasterKey, kSetting, {}, nullptr},
    {u"EQ", K::MasterKey, kEq, {}, nullptr},
    {u"EM", K::MasterKey, kRoom, {}, nullptr},
    {u"DTSSS", K::MasterKey, kSurroundSensation, {}, nullptr},
    {u"DTSNeoPC", K::MasterKey, kNeoPc, {}, nullptr},
    {u"DolbyPLIIx", K::MasterKey, kProLogic, {}, nullptr},
    {u"DolbyHPVS", K::MasterKey, kHeadphoneVirtualSpeaker, {}, nullptr},
    {u"BeamForming", K::MasterKey, kBeamForming, {}, nullptr},
    {u"AEC", K::MasterKey, kEchoCancel, {}, nullptr},
    {u"ENC", K::MasterKey, kNoiseCancel, {}, nullptr},
    {u"NoiseReduction", K::MasterKey, kNoiseReduction, {}, nullptr},
    {u"Boost", K::Custom, {}, {}, BoostDefaults},
    {u"FlexBass", K::MasterKey, kBassManager, {}, nullptr},
    {u"ZorvelSmartVolume", K::EachKey, kSmartVolume, {}, nullptr},
    {u"ZorvelDynamicBass", K::EachKey, kDynamicBass, kDynamicBassMode, nullptr},
    {u"ZorvelAudioBrilliant", K::EachKey, kAudioBrilliant, {}, nullptr},
    {u"ZorvelVoiceClarity", K::EachKey, kVoiceClarity, {}, nullptr},
    {u"ZorvelSurroundHeadPhone", K::MasterKey, kSurroundHeadphone, {}, nullptr},
    {u"ZorvelSurroundSpeakers", K::MasterKey, kSurroundSpeakers, {}, nullptr},
};

constexpr const WCHAR* kOrder[] = {
    u"Setting",        u"EQ",    u"EM",       u"DTSSS",    u"DTSNeoPC", u"DolbyPLIIx", u"DolbyHPVS",
    u"BeamForming",    u"AEC",   u"ENC",      u"NoiseReduction",        u"Boost",      u"FlexBass",
    u"ZorvelSmartVolume",        u"ZorvelDynamicBass",     u"ZorvelAudioBrilliant",     u"ZorvelVoiceClarity",
    u"ZorvelSurroundHeadPhone",  u"ZorvelSurroundSpeakers",
};

}  // namespace

const std::span<const WCHAR* const> kReapplyFeatureOrder(kOrder);
const std::span<const SpeakerShiftKeys> kSpeakerShiftChannels(kShiftChannels);

bool QuerySpeakerShiftDistance(IDriverInstance& driver, int endpointType, LONG level, LONG* distance)
{
    // The query record: {28, the level}.
    LONG query[2] = {28, level};
    LONG answer = 0;
    const int result =
        endpointType == 0
            ? driver.GetProperty(u"GetSpeakerShiftDistanceByDB", &answer, kValueInteger, 0, query, kValueRecord,
                                 sizeof(query), 1, 0)
            : driver.GetPropertyByType(endpointType, u"GetSpeakerShiftDistanceByDB", &answer, kValueInteger, 0, query,
                                       kValueRecord, sizeof(query), 1, 0);
    if (result != 0)
        return false;
    *distance = answer;
    return true;
}

const DefaultWriterRow* FindDefaultWriter(std::u16string_view feature)
{
    for (const DefaultWriterRow& row : kRows) {
        if (feature == row.feature)
            return &row;
    }
    return nullptr;
}

bool RunDefaultWriter(IDriverInstance& driver, std::u16string_view feature, int endpointType)
{
    const DefaultWriterRow* row = FindDefaultWriter(feature);
    if (row == nullptr)
        return false;
    switch (row->kind) {
    case K::Custom:
        row->custom(driver, endpointType);
        break;
    case K::MasterKey:
        if (!row->values.empty() && !ReadsByType(driver, endpointType, row->values.front().key)) {
            for (const DefaultValue& v : row->values)
                Write(driver, endpointType, v);
        }
        break;
    case K::EachKey:
        for (const DefaultValue& v : row->values) {
            if (!ReadsByType(driver, endpointType, v.key))
                Write(driver, endpointType, v);
        }
        break;
    }
    for (const DefaultValue& v : row->always)
        Write(driver, endpointType, v);
    return true;
}

void RunMicKaraokeDefaults(IDriverInstance& driver, int endpointType, int echoOffered, int voiceOffered)
{
    if (echoOffered)
        RunDefaultWriter(driver, u"SingingEcho", endpointType);
    if (voiceOffered)
        RunDefaultWriter(driver, u"MagicVoice", endpointType);
}
