// The status panel's constant tables, read by row index: display names of
// the endpoints, the channel-count labels and their separators, the
// sample-rate unit labels, the effect indicators and their wrap groups.
#pragma once

#include <iterator>
#include <string_view>

struct EndpointDisplayName {
    std::u16string_view endpoint;
    std::u16string_view text;
};
inline constexpr EndpointDisplayName EndpointDisplayNames[] = {
    {u"Speaker", u"Speakers Out"}, {u"SpeakerQuarter", u"Speakers Out"}, {u"HeadPhone", u"HeadPhone"},
    {u"SPDIFOut", u"SPDIF Out"},   {u"HDMI", u"HDMI"},                   {u"MicIn", u"Mic In"},
    {u"SPDIFIn", u"SPDIF In"},     {u"SPDIFInRCA", u"SPDIF In"},         {u"LineIn", u"Line in"},
    {u"StereoMix", u"Stereo Mix"}, {u"DesktopMic", u"Desktop Mic"},
};
static_assert(std::size(EndpointDisplayNames) == 11);

// {channel count as text, its label, the separator element in front of it}.
struct ChannelCountLabel {
    std::u16string_view count;
    std::u16string_view label;
    std::u16string_view separator;
};
inline constexpr ChannelCountLabel ChannelCountLabels[] = {
    {u"2", u"2", u""}, {u"4", u"4", u"2/"}, {u"6", u"5.1", u"4/"}, {u"8", u"7.1", u"5.1/"}};

inline constexpr std::u16string_view kSampleRateKey = u"DevSampleRateControl";
inline constexpr std::u16string_view kSampleRateValueElement = u"KHzVaule";

// {sample rate / 100 as text, its unit label}; several rates share a label.
struct SampleRateUnitLabel {
    std::u16string_view rate;
    std::u16string_view label;
};
inline constexpr SampleRateUnitLabel SampleRateUnitLabels[] = {{u"441", u"KHz2"},  {u"480", u"KHz3"},
                                                               {u"882", u"KHz2"},  {u"960", u"KHz3"},
                                                               {u"1764", u"KHz"}, {u"1920", u"KHz2"}};

// Rows 0..10 {endpoint name, method element, ""} in the order of
// EndpointDisplayNames; rows 11..16 the capture indicators and 17..36 the
// render indicators {enable key, indicator element, feature word}.
struct EndpointEffectRow {
    std::u16string_view key;
    std::u16string_view element;
    std::u16string_view feature;
};
inline constexpr int kFirstCaptureIndicator = 11;
inline constexpr int kFirstRenderIndicator = 17;
inline constexpr int kEndpointEffectRows = 37;
inline constexpr EndpointEffectRow EndpointEffectTable[kEndpointEffectRows] = {
    {u"Speaker", u"Render_Method", u""},
    {u"SpeakerQuarter", u"Render_Method", u""},
    {u"HeadPhone", u"Render_Method", u""},
    {u"SPDIFOut", u"Render_Method", u""},
    {u"HDMI", u"Render_Method", u""},
    {u"MicIn", u"Capture_Method", u""},
    {u"SPDIFIn", u"Capture_Method", u""},
    {u"SPDIFInRCA", u"Capture_Method", u""},
    {u"LineIn", u"Capture_Method", u""},
    {u"StereoMix", u"Capture_Method", u""},
    {u"DesktopMic", u"Capture_Method", u""},
    {u"Enable_MICECHO", u"SF", u"Karaoke"},  // 11
    {u"Enable_MAGICVOICE", u"MV", u"ZorvelMagicVoice"},
    {u"Enable_MICARRAY_LFX", u"BF", u"BeamForming"},
    {u"Enable_ENC_LFX", u"ENC", u"ENC"},
    {u"Enable_AEC_LFX", u"AEC", u"AEC"},
    {u"Enable_NOISEREDUCTION_LFX", u"NR", u"NoiseReduction"},
    {u"Enable_EQ_GFX", u"EQ", u"EQ"},  // 17
    {u"Enable_RFX_GFX", u"EM", u"EM"},
    {u"Enable_SS_LFX", u"VSS", u"Virtual"},
    {u"Enable_KEYSHIFT_GFX", u"KS", u"Karaoke"},
    {u"Enable_VOCALCANCEL_GFX", u"VF", u"Karaoke"},
    {u"Enable_BM_GFX", u"FB", u"FlexBass"},
    {u"Enable_TERVIK_HPSPK_LFX", u"XSS", u"ZorvelSurroundSpeakers"},  // 23
    {u"Enable_TERVIK_HPSPK_LFX", u"XSH", u"ZorvelSurroundHeadPhone"},
    {u"Enable_Channel_COPY_LFX", u"SMX", u"ZevudedeDav"},
    {u"Enable_AUDIOBRILLIANT_LFX", u"AB", u"ZorvelAudioBrilliant"},
    {u"Enable_VIRTUALBASS_LFX", u"DB", u"ZorvelDynamicBass"},
    {u"Enable_ADAPTIVEVOLUME_GFX", u"SVN", u"ZorvelSmartVolume"},
    {u"Enable_VOICECLARITY_LFX", u"VC", u"ZorvelVoiceClarity"},
    {u"Enable_DHDVS_LFX", u"DS", u"DolbyHPVS"},  // 30
    {u"Enable_DHV2_LFX", u"DS", u"DolbyHPV2"},
    {u"Enable_PLIIX_LFX", u"PLIIX", u"DolbyPLIIx"},
    {u"DolbyDigitalLiveControl", u"DL", u"IsSupportDolbyDigitalLive"},  // 33
    {u"Enable_SURRSENS_LFX", u"SS", u"DTSSS"},
    {u"Enable_NEOPC_LFX", u"Neo:PC", u"DTSNeoPC"},
    {u"DTSInteractiveControl", u"Interactive", u"IsSupportDTSInteractive"},
};

// {group element, indicators separated by "|", wrap panel element}.
struct PanelWrapGroup {
    std::u16string_view group;
    std::u16string_view indicators;
    std::u16string_view wrapPanel;
};
inline constexpr PanelWrapGroup PanelWrapGroups[] = {
    {u"Out", u"EQ|EM|VSS|FB|KS|VF|XSS|XSH|AB|DB|SVN|VC|SMX", u"OutWrapPanel"},
    {u"In", u"SF|ENC|AEC|BF|NR", u"InWrapPanel"},
    {u"Dolby", u"DS|PLIIX|DL", u"DolbyWrapPanel"},
    {u"dts", u"SS|Neo:PC|Interactive", u"DTSWrapPanel"},
};
