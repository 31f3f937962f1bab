// The constant vocabulary of the information dialog, the device list and
// the app-local device settings, one copy for every panel page: which
// driver query fills which information line, which logo stands for which
// feature, the element names of each endpoint row of the device list, the
// app-local boolean settings of the volume and virtual-speaker pages with
// their start values, and the inputs whose listen-to-device is restored.
#pragma once

#include "base/wintypes.h"

#include <iterator>
#include <string_view>

// ---- Information dialog ---------------------------------------------------------
// The item name is also the Name of the text element showing the value;
// an empty query is the panel's own version.
struct InformationKey {
    const WCHAR* item;
    const WCHAR* query;
};
inline constexpr InformationKey InformationKeyTable[] = {
    {u"AudioCodec", u"GetAudioCodecName"},
    {u"DriverVer", u"GetDriverVer"},
    {u"FirmwareVer", u"GetFirmwareVer"},
    {u"DirectXVer", u"GetDirectXVer"},
    {u"CPLVer", u""},
};
inline constexpr const WCHAR* kPanelVersionText = u"1.0.2";

// A logo of the information dialog: shown when the feature word, after the
// render endpoint's name (or "MicIn" for a capture row), is supported. An
// empty word marks a group logo that stands for the rows after it when all
// of them are shown; "ASIO" is asked of IsAsioSupported.
struct EffectLogo {
    const WCHAR* element;
    const WCHAR* feature;
    int capture;
};
inline constexpr EffectLogo EffectLogoTable[] = {
    {u"LogoAmbient", u"", 0},
    {u"LogoAmbientEM", u"EM", 0},
    {u"LogoAmbientEQ", u"EQ", 0},
    {u"LogoAmbientFBII", u"FlexBass", 0},
    {u"LogoAmbientSVN", u"SVN", 0},
    {u"LogoAmbientVSS", u"Virtual", 0},
    {u"LogoCarolix", u"Karaoke", 0},
    {u"LogoPitchShifting", u"PitchShifter", 0},
    {u"LogoVocalFading", u"VocalFading", 0},
    {u"LogoSingingEcho", u"SingingEcho", 1},
    {u"LogoTonal", u"", 0},
    {u"LogoAudioBrilliant", u"ZorvelAudioBrilliant", 0},
    {u"LogoDynamicBass", u"ZorvelDynamicBass", 0},
    {u"LogoSmartVolume", u"ZorvelSmartVolume", 0},
    {u"LogoVoiceClarity", u"ZorvelVoiceClarity", 0},
    {u"LogoPurlane", u"", 1},
    {u"LogoPurlaneNR", u"NoiseReduction", 1},
    {u"LogoPurlaneAEC", u"AEC", 1},
    {u"LogoPurlaneBF", u"BeamForming", 1},
    {u"LogoPurlaneENC", u"ENC", 1},
    {u"LogoSurround", u"", 0},
    {u"LogoSurroundHeadphone", u"ZorvelSurroundHeadPhone", 0},
    {u"LogoSurroundSpeaker", u"ZorvelSurroundSpeakers", 0},
    {u"LogoZevudedeDav", u"ZevudedeDav", 0},
    {u"LogoSpatialEX", u"EX", 0},
    {u"LogoStudio", u"ASIO", 0},
    {u"LogoMagicVoice", u"MagicVoice", 1},
};
static_assert(std::size(EffectLogoTable) == 27);

// A group logo (row `logo`) replaces rows first..last when all of them are
// shown. Row 16 ("LogoPurlaneNR") stays its own logo beside its group.
struct EffectLogoGroup {
    int logo;
    int first;
    int last;
};
inline constexpr EffectLogoGroup EffectLogoGroups[] = {{0, 1, 5}, {6, 7, 9}, {10, 11, 14}, {15, 17, 19}, {20, 21, 23}};

// ---- Device list ----------------------------------------------------------------------
// One row per endpoint of the device list: its endpoint name and the
// names of its entry panel, its jack menu selector and its default mark.
// Rows 0 to 4 are the render endpoints, rows 5 to 10 the capture ones. The
// names are exactly these ("MenuSpeakers" plural, "PanelSpeaker" not;
// "PanelStereoMixer" for "StereoMix").
struct EndpointElementNames {
    const WCHAR* endpoint;
    const WCHAR* panel;
    const WCHAR* menu;
    const WCHAR* defaultMark;
};
inline constexpr EndpointElementNames EndpointElementNameLists[] = {
    {u"Speaker", u"PanelSpeaker", u"MenuSpeakers", u"DefaultSpeakers"},
    {u"SpeakerQuarter", u"PanelSpeakerQuarter", u"MenuSpeakersQuarter", u"DefaultSpeakersQuarter"},
    {u"HeadPhone", u"PanelHeadPhone", u"MenuHeadPhone", u"DefaultHeadPhone"},
    {u"HDMI", u"PanelHDMI", u"MenuHDMI", u"DefaultHDMI"},
    {u"SPDIFOut", u"PanelSPDIFOut", u"MenuSPDIFOut", u"DefaultSPDIFOut"},
    {u"MicIn", u"PanelMicIn", u"MenuMicIn", u"DefaultMicIn"},
    {u"DesktopMic", u"PanelDesktopMic", u"MenuDesktopMic", u"DefaultDesktopMic"},
    {u"LineIn", u"PanelLineIn", u"MenuLineIn", u"DefaultLineIn"},
    {u"SPDIFIn", u"PanelSPDIFIn", u"MenuSPDIFIn", u"DefaultSPDIFIn"},
    {u"SPDIFInRCA", u"PanelSPDIFInRCA", u"MenuSPDIFInRCA", u"DefaultSPDIFInRCA"},
    {u"StereoMix", u"PanelStereoMixer", u"MenuStereoMixer", u"DefaultStereoMixer"},
};
static_assert(std::size(EndpointElementNameLists) == 11);
inline constexpr int kFirstCaptureElementRow = 5;

// ---- Listen-to-device ---------------------------------------------------------------
// RestoreListenToDevice walks these in order ("AuxIn" names no endpoint,
// so the auxiliary input is not restored by it).
inline constexpr const WCHAR* InputEndpointNames[] = {u"MicIn", u"LineIn", u"AuxIn"};

// ---- App-local settings of the volume and virtual-speaker pages -------------------------
// One app-local boolean setting, with the six texts of a profile Property
// element: Name (empty), Value (the start value), UIName (the setting's
// name, beginning with "__"), ValueType ("System.Boolean"), Args, ArgsType.
struct BoolPropertyDescriptor {
    const WCHAR* Name;
    const WCHAR* Value;
    const WCHAR* UIName;
    const WCHAR* ValueType;
    const WCHAR* Args;
    const WCHAR* ArgsType;
};

namespace panel_tables_detail {
constexpr BoolPropertyDescriptor Bool(const WCHAR* uiName, const WCHAR* startValue)
{
    return {u"", startValue, uiName, u"System.Boolean", u"", u""};
}
}  // namespace panel_tables_detail

inline constexpr BoolPropertyDescriptor kBalanceLinkDescriptors[] = {
    panel_tables_detail::Bool(u"__FrontBalance", u"1"), panel_tables_detail::Bool(u"__CWBalance", u"1"),
    panel_tables_detail::Bool(u"__RearBalance", u"1"), panel_tables_detail::Bool(u"__SideBalance", u"1")};
inline constexpr BoolPropertyDescriptor kRoomRotationDescriptors[] = {
    panel_tables_detail::Bool(u"__WiseArround", u"0"), panel_tables_detail::Bool(u"__CounterClockwise", u"0"),
    panel_tables_detail::Bool(u"__Clockwise", u"0"), panel_tables_detail::Bool(u"__Manual", u"0")};
inline constexpr BoolPropertyDescriptor kBalanceDescriptors[] = {panel_tables_detail::Bool(u"__Balance", u"1")};
inline constexpr BoolPropertyDescriptor kInputBalanceDescriptors[] = {
    panel_tables_detail::Bool(u"__Balance", u"1"), panel_tables_detail::Bool(u"__AABalance", u"1")};

// A group of app-local settings of one endpoint type and page. `list`
// numbers the value list the group's descriptors keep their values in:
// every row has its own except the SpeakerQuarter rows, which share the
// Speaker rows' lists, so both endpoints see one set of values.
struct VolumePanelRow {
    LONG endpointType;
    const WCHAR* panel;
    const BoolPropertyDescriptor* descriptors;
    LONG count;
    int list;
};
inline constexpr VolumePanelRow VolumePanelTable[] = {
    {1, u"SpeakerVolume", kBalanceLinkDescriptors, 4, 0},
    {1, u"VirtualSpeaker", kRoomRotationDescriptors, 4, 1},
    {4, u"SPDIFOutVolume", kBalanceDescriptors, 1, 2},
    {4, u"SPDIFOutVirtual", kRoomRotationDescriptors, 4, 3},
    {2, u"MicInVolume", kInputBalanceDescriptors, 2, 4},
    {3, u"LineInVolume", kInputBalanceDescriptors, 2, 5},
    {104, u"SPDIFInVolume", kBalanceDescriptors, 1, 6},
    {7, u"HeadphoneVolume", kBalanceDescriptors, 1, 7},
    {7, u"HeadphoneVirtual", kRoomRotationDescriptors, 4, 8},
    {8, u"StereoMixVolume", kBalanceDescriptors, 1, 9},
    {9, u"HDMIVolume", kBalanceDescriptors, 1, 10},
    {10, u"DesktopMicVolume", kInputBalanceDescriptors, 2, 11},
    {11, u"SPDIFInRCAVolume", kBalanceDescriptors, 1, 12},
    {12, u"SpeakerQuarterVolume", kBalanceLinkDescriptors, 4, 0},
    {12, u"VirtualSpeakerQuarter", kRoomRotationDescriptors, 4, 1},
};
static_assert(std::size(VolumePanelTable) == 15);
inline constexpr int kVolumePanelListCount = 13;
