/*
 * Holds the constant table of device settings and the small functions that search it, translate
 * endpoint types to mask bits and back, and switch effects off on the driver. A row's endpoint
 * mask and the caller's mask use the same bit values, so a bitwise AND tells whether a setting
 * applies to an endpoint kind. TurnOffEffectsForMask joins the parts: it walks the rows, picks the
 * master switches, and turns each shared bit back into an endpoint type for the driver call. The
 * table is constant and the functions keep no state, so there is no order of calls to respect.
 */
#include "main/ControlTable.h"

#include "app/DriverInstanceInterface.h"
#include "app/EndpointNames.h"

#include <iterator>

namespace {

// Endpoint masks the rows use.
constexpr int kAllButSpdifInRca = 767;   // every kind but SPDIFInRCA
// The sum is 512 + 4 + 2 + 1; a render kind added later needs its bit here to get the equalizer,
// environment and similar rows.
constexpr int kRenderAll = 519;          // Speaker, HeadPhone, SPDIFOut, SpeakerQuarter
constexpr int kSpeakersHeadPhone = 515;  // Speaker, HeadPhone, SpeakerQuarter
constexpr int kSpeakers = 513;           // Speaker, SpeakerQuarter
constexpr int kSpeakerQuarter = 512;
// The sum 2 + 4 + 8 + 16 + 32 + 64 + 128 leaves out both speaker bits, 1 and 512, and also
// SPDIFInRCA's 256.
constexpr int kAllButSpeakers = 254;     // HeadPhone .. DesktopMic
constexpr int kInputs = 176;             // MicIn, LineIn, DesktopMic
constexpr int kSpdifOut = 4;

// All three flags are set, so such a row is switched off by TurnOffEffectsForMask and is also a
// setting that profiles collect and compare.
constexpr int kMaster = kControlMasterSwitch | kControlDriverProperty | kControlProfileSetting;  // 7
constexpr int kSetting = kControlDriverProperty | kControlProfileSetting;                       // 6
// Without the profile setting flag, volume and mute rows stay out of what profiles collect, though
// they are still named by Name.
constexpr int kDriverOnly = kControlDriverProperty;                                             // 2
// With no flag set, the "__" rows fail the master switch test and are never written to the driver
// from here.
constexpr int kAppLocal = 0;

// Builds one row with endpointMarks at 0. The string views do not own their text, so pass
// literals, which live as long as the program; a view of a temporary string would dangle.
constexpr ControlRow Row(std::u16string_view key, int mask, std::u16string_view page, std::u16string_view enable,
                         int type, int flags)
{
    // The values are matched to ControlRow's fields by position. The last three fields are all
    // int, so reordering them in the struct without changing this line would still compile and
    // silently mix up marks, type and flags.
    return ControlRow{key, mask, page, enable, 0, type, flags};
}

// One-letter names for the value types keep the rows narrow enough to read as columns.
constexpr int I = kControlInteger;
constexpr int F = kControlFloat;
constexpr int S = kControlShortInteger;

}  // namespace

// The 112 rows given here fill slots 0 to 111, and the other 38 take the defaults of ControlRow:
// empty views, mask 0, flags 0. A row's slot is its position, so inserting one in the middle
// shifts all later slots and the numbers noted at the right. Some keys occur on several pages:
// Enable_Channel_COPY_LFX is in slots 11, 54, 70 and 76, Enable_TERVIK_HPSPK_LFX in 67 and 72. A
// lookup by key alone finds only the first, so reordering such rows changes which page and mask it
// reports.
const ControlRow ControlTable[kControlTableSlots] = {
    Row(u"MuteControl", kAllButSpdifInRca, u"Vol", u"", I, kDriverOnly),                         // 0
    Row(u"AAMuteControl", kInputs, u"Vol", u"", I, kDriverOnly),
    Row(u"VolumeControl", kAllButSpdifInRca, u"Vol", u"", F, kDriverOnly),
    Row(u"AAVolumeControl", kInputs, u"Vol", u"", F, kDriverOnly),
    Row(u"__FrontBalance", kSpeakers, u"Vol", u"", I, kAppLocal),                                // 4
    Row(u"__RearBalance", kSpeakers, u"Vol", u"", I, kAppLocal),
    Row(u"__CWBalance", kSpeakers, u"Vol", u"", I, kAppLocal),
    Row(u"__SideBalance", kSpeakers, u"Vol", u"", I, kAppLocal),
    Row(u"__Balance", kAllButSpeakers, u"Vol", u"", I, kAppLocal),                               // 8
    Row(u"__AABalance", kInputs, u"Vol", u"", I, kAppLocal),
    Row(u"DevChannelNumControl", kSpeakersHeadPhone, u"Setting", u"", S, kSetting),              // 10
    Row(u"Enable_Channel_COPY_LFX", kSpeakers, u"Setting", u"", I, kSetting),
    Row(u"Enable_SwapSrBk_LFX", kSpeakers, u"Setting", u"", I, kSetting),
    Row(u"Enable_SwapLfeCn_LFX", kSpeakers, u"Setting", u"", I, kSetting),
    Row(u"Enable_SMART_VOLUME_GFX", kRenderAll, u"Vol", u"", I, kMaster),                        // 14
    Row(u"DeviceSpecificControl", kSpeakerQuarter, u"Vol", u"", I, kSetting),
    Row(u"EXControl", kSpeakersHeadPhone, u"Vol", u"", I, kMaster),                              // 16
    Row(u"HWEQBassControl", kSpeakersHeadPhone, u"HWEQ", u"", F, kMaster),
    Row(u"HWEQTrebleControl", kSpeakersHeadPhone, u"HWEQ", u"", F, kMaster),
    Row(u"DevSampleRateControl", kAllButSpdifInRca, u"SamplingRate", u"", I, kSetting),          // 19
    Row(u"DevBitDepthControl", kAllButSpdifInRca, u"SamplingRate", u"", S, kSetting),
    Row(u"DTSInteractiveControl", kSpdifOut, u"SamplingRate", u"", I, kSetting),
    Row(u"DolbyDigitalLiveControl", kSpdifOut, u"SamplingRate", u"", I, kSetting),
    Row(u"Enable_EQ_GFX", kRenderAll, u"EQ", u"", I, kMaster),                                   // 23
    Row(u"EQ_Slider1", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider2", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider3", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider4", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider5", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider6", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider7", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider8", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider9", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"EQ_Slider10", kRenderAll, u"EQ", u"Enable_EQ_GFX", I, kSetting),
    Row(u"Enable_RFX_GFX", kRenderAll, u"EM", u"", I, kMaster),                                  // 34
    Row(u"RFX_ENVIRONMENT", kRenderAll, u"EM", u"Enable_RFX_GFX", I, kSetting),
    Row(u"RFX_ROOMSIZE", kRenderAll, u"EM", u"Enable_RFX_GFX", I, kSetting),
    Row(u"Enable_SS_LFX", kRenderAll, u"Virtual", u"", I, kMaster),                              // 37
    Row(u"SS_LF_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_RF_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LB_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_RB_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LS_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_RS_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_C_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LFE_ANGLE", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LF_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_RF_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LB_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_RB_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LS_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_RS_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_C_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"SS_LFE_DIST", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),
    Row(u"Enable_Channel_COPY_LFX", kRenderAll, u"Virtual", u"Enable_SS_LFX", I, kSetting),     // 54
    Row(u"__WiseArround", kRenderAll, u"Virtual", u"", I, kAppLocal),                            // 55
    Row(u"__CounterClockwise", kRenderAll, u"Virtual", u"", I, kAppLocal),
    Row(u"__Clockwise", kRenderAll, u"Virtual", u"", I, kAppLocal),
    Row(u"__Manual", kRenderAll, u"Virtual", u"", I, kAppLocal),
    Row(u"Enable_BM_GFX", kSpeakers, u"FlexBass", u"", I, kMaster),                              // 59
    Row(u"BM_Slider_Frequency", kSpeakers, u"FlexBass", u"Enable_BM_GFX", I, kSetting),
    Row(u"BM_Slider_BassLevel", kSpeakers, u"FlexBass", u"Enable_BM_GFX", I, kSetting),
    Row(u"BM_LargeSpeaker", kSpeakers, u"FlexBass", u"Enable_BM_GFX", I, kSetting),
    Row(u"Enable_KEYSHIFT_GFX", kRenderAll, u"PitchShifter", u"", I, kMaster),                   // 63
    Row(u"KEYSHIFT_LEVEL", kRenderAll, u"PitchShifter", u"Enable_KEYSHIFT_GFX", I, kSetting),
    Row(u"Enable_VOCALCANCEL_GFX", kRenderAll, u"VocalFading", u"", I, kMaster),                 // 65
    Row(u"VOCALCANCEL_LEVEL", kRenderAll, u"VocalFading", u"Enable_VOCALCANCEL_GFX", I, kSetting),
    Row(u"Enable_TERVIK_HPSPK_LFX", kSpeakersHeadPhone, u"ZorvelSurroundHeadPhone", u"", I, kMaster),  // 67
    Row(u"TERVIK_HPSPK_USEHP", kSpeakersHeadPhone, u"ZorvelSurroundHeadPhone", u"Enable_TERVIK_HPSPK_LFX", I, kSetting),
    Row(u"TERVIK_HPSPK_ROOMSIZE", kSpeakersHeadPhone, u"ZorvelSurroundHeadPhone", u"Enable_TERVIK_HPSPK_LFX", I,
        kSetting),
    Row(u"Enable_Channel_COPY_LFX", kRenderAll, u"ZorvelSurroundHeadPhone", u"Enable_TERVIK_HPSPK_LFX", I,
        kSetting),                                                                                // 70
    Row(u"TERVIK_HPSPK_MODE", kSpeakersHeadPhone, u"ZorvelSurroundHeadPhone", u"Enable_TERVIK_HPSPK_LFX", I, kSetting),
    Row(u"Enable_TERVIK_HPSPK_LFX", kSpeakersHeadPhone, u"ZorvelSurroundSpeakers", u"", I, kMaster),   // 72
    Row(u"TERVIK_HPSPK_USEHP", kSpeakersHeadPhone, u"ZorvelSurroundSpeakers", u"Enable_TERVIK_HPSPK_LFX", I, kSetting),
    Row(u"TERVIK_HPSPK_SFX", kSpeakersHeadPhone, u"ZorvelSurroundSpeakers", u"Enable_TERVIK_HPSPK_LFX", I, kSetting),
    Row(u"TERVIK_HPSPK_SPKANGLE", kSpeakersHeadPhone, u"ZorvelSurroundSpeakers", u"Enable_TERVIK_HPSPK_LFX", I,
        kSetting),
    Row(u"Enable_Channel_COPY_LFX", kRenderAll, u"ZorvelSurroundSpeakers", u"Enable_TERVIK_HPSPK_LFX", I,
        kSetting),                                                                                // 76
    Row(u"Enable_SURRSENS_LFX", kSpeakersHeadPhone, u"DTSSS", u"", I, kMaster),                  // 77
    Row(u"Enable_SURRSENS_USEHP", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"SURRSENS_CONTENTTYPE", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"SURRSENS_EXPFACTOR", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"SURRSENS_SPEAKERANGLE", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"SURRSENS_MIXLFE", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"ENABLE_SURRSENS_DIALOGCLARITY", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"SURRSENS_DIALOGCLARITY_GAIN", kSpeakersHeadPhone, u"DTSSS", u"Enable_SURRSENS_LFX", I, kSetting),
    Row(u"Enable_NEOPC_LFX", kSpeakers, u"DTSNeoPC", u"", I, kMaster),                           // 85
    Row(u"NEOPC_MODE", kSpeakers, u"DTSNeoPC", u"Enable_NEOPC_LFX", I, kSetting),
    Row(u"NEOPC_SLIDER_DIMENSION", kSpeakers, u"DTSNeoPC", u"Enable_NEOPC_LFX", I, kSetting),
    Row(u"NEOPC_SLIDER_CENTERGAIN", kSpeakers, u"DTSNeoPC", u"Enable_NEOPC_LFX", I, kSetting),
    Row(u"Enable_DHDVS_LFX", kSpeakersHeadPhone, u"DolbyHPVS", u"", I, kMaster),                 // 89
    Row(u"DHDVS_USEDH", kSpeakersHeadPhone, u"DolbyHPVS", u"Enable_DHDVS_LFX", I, kSetting),
    Row(u"DH_Mode", kSpeakersHeadPhone, u"DolbyHPVS", u"Enable_DHDVS_LFX", I, kSetting),
    Row(u"DVS_Mode", kSpeakersHeadPhone, u"DolbyHPVS", u"Enable_DHDVS_LFX", I, kSetting),
    Row(u"Enable_DHV2_LFX", kSpeakersHeadPhone, u"DolbyHPV2", u"", I, kMaster),                  // 93
    Row(u"Enable_PLIIX_LFX", kSpeakers, u"DolbyPLIIx", u"", I, kMaster),                         // 94
    Row(u"PLIIX_MODE", kSpeakers, u"DolbyPLIIx", u"Enable_PLIIX_LFX", I, kSetting),
    Row(u"PLIIX_SLIDER_DIMENSION", kSpeakers, u"DolbyPLIIx", u"Enable_PLIIX_LFX", I, kSetting),
    Row(u"PLIIX_SLIDER_CENTERWIDTH", kSpeakers, u"DolbyPLIIx", u"Enable_PLIIX_LFX", I, kSetting),
    Row(u"PLIIX_PANORAMA", kSpeakers, u"DolbyPLIIx", u"Enable_PLIIX_LFX", I, kSetting),
    Row(u"Enable_ADAPTIVEVOLUME_GFX", kRenderAll, u"ZorvelSmartVolume", u"", I, kMaster),        // 99
    Row(u"ADAPTIVEVOLUME_LEVEL", kRenderAll, u"ZorvelSmartVolume", u"Enable_ADAPTIVEVOLUME_GFX", I, kSetting),
    Row(u"ADAPTIVEVOLUME_MODE", kRenderAll, u"ZorvelSmartVolume", u"Enable_ADAPTIVEVOLUME_GFX", I, kSetting),
    Row(u"Enable_VIRTUALBASS_LFX", kRenderAll, u"ZorvelDynamicBass", u"", I, kMaster),           // 102
    Row(u"VIRTUALBASS_Mode", kRenderAll, u"ZorvelDynamicBass", u"Enable_VIRTUALBASS_LFX", I, kSetting),
    Row(u"VIRTUALBASS_Level", kRenderAll, u"ZorvelDynamicBass", u"Enable_VIRTUALBASS_LFX", I, kSetting),
    Row(u"VIRTUALBASS_CutOffFrequency", kRenderAll, u"ZorvelDynamicBass", u"Enable_VIRTUALBASS_LFX", I, kSetting),
    Row(u"Enable_AUDIOBRILLIANT_LFX", kRenderAll, u"ZorvelAudioBrilliant", u"", I, kMaster),     // 106
    Row(u"AUDIOBRILLIANT_LEVEL", kRenderAll, u"ZorvelAudioBrilliant", u"Enable_AUDIOBRILLIANT_LFX", I, kSetting),
    Row(u"Enable_VOICECLARITY_LFX", kRenderAll, u"ZorvelVoiceClarity", u"", I, kMaster),         // 108
    Row(u"VOICECLARITY_LEVEL", kRenderAll, u"ZorvelVoiceClarity", u"Enable_VOICECLARITY_LFX", I, kSetting),
    Row(u"VOICECLARITY_NOISESUPP_LEVEL", kRenderAll, u"ZorvelVoiceClarity", u"Enable_VOICECLARITY_LFX", I,
        kSetting),
    Row(u"AGCControl", kAllButSpdifInRca, u"Vol", u"", I, kMaster),                              // 111
    // Slots 112..149 are empty.
};

namespace {

// Ties one endpoint type to its single mask bit; both conversion functions read the same pairs, so
// they cannot drift apart.
struct MaskBit {
    int endpointType;
    int bit;
};
// The entries stand in ascending bit order, and TurnOffEffectsForMask writes in that order. Each
// type and each bit occurs once, so the first match in a scan is the only one.
constexpr MaskBit kMaskBits[] = {
    {kEndpointSpeaker, 1},   {kEndpointHeadPhone, 2}, {kEndpointSpdifOut, 4},      {kEndpointSpdifIn, 8},
    {kEndpointMicIn, 16},    {kEndpointLineIn, 32},   {kEndpointStereoMix, 64},    {kEndpointDesktopMic, 128},
    {kEndpointSpdifInRca, 256}, {kEndpointSpeakerQuarter, 512},
};
// SPDIFInRCA's bit is in no row: it converts back to Speaker.
constexpr int kUnusedBit = 256;

}  // namespace

// Scans the pairs for the type and returns its bit: kEndpointDesktopMic gives 128, for example.
// SPDIFInRCA gives 256 here, but EndpointTypeFromMask turns 256 into Speaker, so that one type
// does not survive a round trip.
int EndpointMaskFromType(int endpointType)
{
    for (const MaskBit& entry : kMaskBits) {
        if (entry.endpointType == endpointType)
            return entry.bit;
    }
    // A type without a pair, such as HDMI, takes Speaker's bit and is from then on treated as
    // Speaker wherever the mask is used.
    return 1;
}

// Expects exactly one bit. The value is compared for equality and not tested bit by bit, so a
// combined mask such as 3 (Speaker and HeadPhone) matches no pair and gives Speaker, as 0 does.
// Split a mask into its bits before calling, as TurnOffEffectsForMask does.
int EndpointTypeFromMask(int bit)
{
    for (const MaskBit& entry : kMaskBits) {
        // The second condition rejects 256 even though it has a pair, so the loop runs out and the
        // Speaker fallback answers.
        if (entry.bit == bit && bit != kUnusedBit)
            return entry.endpointType;
    }
    return kEndpointSpeaker;
}

// A linear scan in slot order, comparing whole keys with case. For a key listed on several pages
// the lowest slot wins: Enable_Channel_COPY_LFX gives 11, the Setting row with mask 513, and not
// 54, the Virtual row with mask 519. Check for -1 before using the result as an index.
int FindControlRow(std::u16string_view name)
{
    for (int slot = 0; slot < kControlTableSlots; ++slot) {
        if (ControlTable[slot].key == name)
            return slot;
    }
    return -1;
}

// A write happens for each bit found in both the caller's mask and the row's. With mask 513,
// Enable_EQ_GFX (519) is written twice, for Speaker and then SpeakerQuarter. With mask 2,
// Enable_NEOPC_LFX (513) shares no bit and is skipped. A mask of 0 writes nothing.
// Enable_TERVIK_HPSPK_LFX is a master switch in slots 67 and 72 with the same mask, so each
// matching endpoint receives its 0 twice.
void TurnOffEffectsForMask(IDriverInstance& driver, int mask)
{
    // One int serves all the switches. The two float masters, HWEQBassControl and
    // HWEQTrebleControl, get the same four zero bytes, which read as 0.0f, so the row's value type
    // need not be looked at.
    const int off = 0;
    for (const ControlRow& row : ControlTable) {
        // This also drops the empty slots, whose flags are 0, so the loop can run over the whole
        // array without knowing how many rows are filled.
        if (!(row.flags & kControlMasterSwitch))
            continue;
        // Going through the pairs splits the combined mask into single bits, the only form
        // EndpointTypeFromMask converts properly. Bit 256 never gets past the test below, because
        // no row contains it.
        for (const MaskBit& entry : kMaskBits) {
            if ((mask & entry.bit) && (row.endpointMask & entry.bit))
                driver.SetPropertyByType(EndpointTypeFromMask(entry.bit), std::u16string(row.key), &off, 0,
                                         sizeof(off), nullptr, 0, 0);
        }
    }
}
