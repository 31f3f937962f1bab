#include "ControlTableRows.h"

#include <initializer_list>

namespace mornvale::resources {
namespace {

struct RowGroup {
    std::initializer_list<const char16_t*> keys;
    int mask;
    const char16_t* page;
};

const RowGroup kRows[] = {
    {{u"MuteControl", u"VolumeControl"}, 767, u"Vol"},
    {{u"AAMuteControl", u"AAVolumeControl", u"__AABalance"}, 176, u"Vol"},
    {{u"__FrontBalance", u"__RearBalance", u"__CWBalance", u"__SideBalance"}, 513, u"Vol"},
    {{u"__Balance"}, 254, u"Vol"},
    {{u"DevChannelNumControl"}, 515, u"Setting"},
    {{u"Enable_Channel_COPY_LFX", u"Enable_SwapSrBk_LFX", u"Enable_SwapLfeCn_LFX"}, 513, u"Setting"},
    {{u"Enable_SMART_VOLUME_GFX"}, 519, u"Vol"},
    {{u"DeviceSpecificControl"}, 512, u"Vol"},
    {{u"EXControl"}, 515, u"Vol"},
    {{u"HWEQBassControl", u"HWEQTrebleControl"}, 515, u"HWEQ"},
    {{u"DevSampleRateControl", u"DevBitDepthControl"}, 767, u"SamplingRate"},
    {{u"DTSInteractiveControl", u"DolbyDigitalLiveControl"}, 4, u"SamplingRate"},
    {{u"Enable_EQ_GFX", u"EQ_Slider1", u"EQ_Slider2", u"EQ_Slider3", u"EQ_Slider4", u"EQ_Slider5", u"EQ_Slider6",
      u"EQ_Slider7", u"EQ_Slider8", u"EQ_Slider9", u"EQ_Slider10"},
     519, u"EQ"},
    {{u"Enable_RFX_GFX", u"RFX_ENVIRONMENT", u"RFX_ROOMSIZE"}, 519, u"EM"},
    {{u"Enable_SS_LFX", u"SS_LF_ANGLE", u"SS_RF_ANGLE", u"SS_LB_ANGLE", u"SS_RB_ANGLE", u"SS_LS_ANGLE", u"SS_RS_ANGLE",
      u"SS_C_ANGLE", u"SS_LFE_ANGLE", u"SS_LF_DIST", u"SS_RF_DIST", u"SS_LB_DIST", u"SS_RB_DIST", u"SS_LS_DIST",
      u"SS_RS_DIST", u"SS_C_DIST", u"SS_LFE_DIST", u"Enable_Channel_COPY_LFX", u"__WiseArround", u"__CounterClockwise",
      u"__Clockwise", u"__Manual"},
     519, u"Virtual"},
    {{u"Enable_BM_GFX", u"BM_Slider_Frequency", u"BM_Slider_BassLevel", u"BM_LargeSpeaker"}, 513, u"FlexBass"},
    {{u"Enable_KEYSHIFT_GFX", u"KEYSHIFT_LEVEL"}, 519, u"PitchShifter"},
    {{u"Enable_VOCALCANCEL_GFX", u"VOCALCANCEL_LEVEL"}, 519, u"VocalFading"},
    {{u"Enable_TERVIK_HPSPK_LFX", u"TERVIK_HPSPK_USEHP", u"TERVIK_HPSPK_ROOMSIZE", u"TERVIK_HPSPK_MODE"}, 515,
     u"ZorvelSurroundHeadPhone"},
    {{u"Enable_Channel_COPY_LFX"}, 519, u"ZorvelSurroundHeadPhone"},
    {{u"Enable_TERVIK_HPSPK_LFX", u"TERVIK_HPSPK_USEHP", u"TERVIK_HPSPK_SFX", u"TERVIK_HPSPK_SPKANGLE"}, 515,
     u"ZorvelSurroundSpeakers"},
    {{u"Enable_Channel_COPY_LFX"}, 519, u"ZorvelSurroundSpeakers"},
    {{u"Enable_SURRSENS_LFX", u"Enable_SURRSENS_USEHP", u"SURRSENS_CONTENTTYPE", u"SURRSENS_EXPFACTOR",
      u"SURRSENS_SPEAKERANGLE", u"SURRSENS_MIXLFE", u"ENABLE_SURRSENS_DIALOGCLARITY", u"SURRSENS_DIALOGCLARITY_GAIN"},
     515, u"DTSSS"},
    {{u"Enable_NEOPC_LFX", u"NEOPC_MODE", u"NEOPC_SLIDER_DIMENSION", u"NEOPC_SLIDER_CENTERGAIN"}, 513, u"DTSNeoPC"},
    {{u"Enable_DHDVS_LFX", u"DHDVS_USEDH", u"DH_Mode", u"DVS_Mode"}, 515, u"DolbyHPVS"},
    {{u"Enable_DHV2_LFX"}, 515, u"DolbyHPV2"},
    {{u"Enable_PLIIX_LFX", u"PLIIX_MODE", u"PLIIX_SLIDER_DIMENSION", u"PLIIX_SLIDER_CENTERWIDTH", u"PLIIX_PANORAMA"},
     513, u"DolbyPLIIx"},
    {{u"Enable_ADAPTIVEVOLUME_GFX", u"ADAPTIVEVOLUME_LEVEL", u"ADAPTIVEVOLUME_MODE"}, 519, u"ZorvelSmartVolume"},
    {{u"Enable_VIRTUALBASS_LFX", u"VIRTUALBASS_Mode", u"VIRTUALBASS_Level", u"VIRTUALBASS_CutOffFrequency"}, 519,
     u"ZorvelDynamicBass"},
    {{u"Enable_AUDIOBRILLIANT_LFX", u"AUDIOBRILLIANT_LEVEL"}, 519, u"ZorvelAudioBrilliant"},
    {{u"Enable_VOICECLARITY_LFX", u"VOICECLARITY_LEVEL", u"VOICECLARITY_NOISESUPP_LEVEL"}, 519, u"ZorvelVoiceClarity"},
    {{u"AGCControl"}, 767, u"Vol"},
};

struct MaskBit {
    const char16_t* endpoint;
    int bit;
};
constexpr MaskBit kBits[] = {{u"Speaker", 1},   {u"HeadPhone", 2},   {u"SPDIFOut", 4},     {u"SPDIFIn", 8},
                             {u"MicIn", 16},    {u"LineIn", 32},     {u"StereoMix", 64},   {u"DesktopMic", 128},
                             {u"SPDIFInRCA", 256}, {u"SpeakerQuarter", 512}};

}  // namespace

int EndpointMaskBit(const std::u16string& endpointName)
{
    for (const MaskBit& b : kBits) {
        if (endpointName == b.endpoint)
            return b.bit;
    }
    return 0;
}

bool ProfileMayName(const std::u16string& key, const std::u16string& pageWord, int bit)
{
    for (const RowGroup& group : kRows) {
        if (pageWord != group.page || !(group.mask & bit))
            continue;
        for (const char16_t* k : group.keys) {
            if (key == k)
                return true;
        }
    }
    return false;
}

}  // namespace mornvale::resources
