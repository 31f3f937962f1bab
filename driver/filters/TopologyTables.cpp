#include "TopologyTables.h"

#include "KernelLibTopology.h"

namespace {

// {2ED7E5AC-9763-455D-9595-D8B56F0AE44D}: the driver's enumeration interface class.
KX_DEFINE_GUID(kEnumInterfaceCategory, 0x2ED7E5AC, 0x9763, 0x455D, 0x95, 0x95, 0xD8, 0xB5, 0x6F, 0x0A, 0xE4, 0x4D);

constexpr ULONG kGetSetSupport = PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT;
constexpr ULONG kSetSupport = PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT;
constexpr ULONG kGetSet = PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET;
constexpr ULONG kGetSupport = PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT;

using Topo = CKernelLibTopology;

const PCEVENT_ITEM kControlChangeEvents[] = {
    {&KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE,
     PCEVENT_ITEM_FLAG_ENABLE | PCEVENT_ITEM_FLAG_BASICSUPPORT, Topo::EventHandler_ControlChange},
};

const PCPROPERTY_ITEM kVolumeProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kGetSetSupport, Topo::PropertyHandler_Level},
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, PCPROPERTY_ITEM_FLAG_SET,
     Topo::PropertyHandler_Level},
};
const PCPROPERTY_ITEM kToneProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_BASS, kGetSetSupport, Topo::PropertyHandler_Level},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MID, kGetSetSupport, Topo::PropertyHandler_Level},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_TREBLE, kGetSetSupport, Topo::PropertyHandler_Level},
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, PCPROPERTY_ITEM_FLAG_SET,
     Topo::PropertyHandler_Level},
};
const PCPROPERTY_ITEM kMuteProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, kGetSetSupport, Topo::PropertyHandler_Switch},
};
const PCPROPERTY_ITEM kAgcProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_AGC, kGetSetSupport, Topo::PropertyHandler_Switch},
};
const PCPROPERTY_ITEM kLoudnessProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_LOUDNESS, kGetSetSupport, Topo::PropertyHandler_Switch},
};
const PCPROPERTY_ITEM kMuxProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, kGetSet, Topo::PropertyHandler_MuxSource},
};
const PCPROPERTY_ITEM kPassThroughProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, kSetSupport, Topo::PropertyHandler_DevSpecific},
};
const PCPROPERTY_ITEM kDevSpecificProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, kGetSetSupport, Topo::PropertyHandler_DevSpecific},
    {&KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, PCPROPERTY_ITEM_FLAG_GET, Topo::PropertyHandler_NodeKind},
};
const PCPROPERTY_ITEM kOutputTypeProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, kSetSupport, Topo::PropertyHandler_DevSpecific},
    {&KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, PCPROPERTY_ITEM_FLAG_GET, Topo::PropertyHandler_NodeKind},
    {&KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_ALLOWED, PCPROPERTY_ITEM_FLAG_GET,
     Topo::PropertyHandler_DevSpecific},
    {&KSPROPSETID_EndpointTypeSelect, KSPROPERTY_ENDPOINTTYPE_CURRENT, PCPROPERTY_ITEM_FLAG_GET,
     Topo::PropertyHandler_DevSpecific},
};
const PCPROPERTY_ITEM kFilterProperties[] = {
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_VERSION, PCPROPERTY_ITEM_FLAG_GET, Topo::PropertyHandler_Version},
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, kGetSupport,
     Topo::PropertyHandler_JackDescription},
    {&KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, kGetSupport, Topo::PropertyHandler_PinInfo},
};

template <ULONG N>
constexpr PCAUTOMATION_TABLE Automation(const PCPROPERTY_ITEM (&properties)[N], bool events)
{
    return {sizeof(PCPROPERTY_ITEM), N, properties, 0, 0, nullptr, sizeof(PCEVENT_ITEM), events ? 1u : 0u,
            events ? kControlChangeEvents : nullptr, 0};
}

KSDATARANGE kBridgeRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_SUBTYPE_ANALOG,
                             KSDATAFORMAT_SPECIFIER_NONE}};

}  // namespace

const GUID kTopologyCategories[kTopologyCategoryCount] = {KSCATEGORY_AUDIO, KSCATEGORY_TOPOLOGY,
                                                          kEnumInterfaceCategory};

const PKSDATARANGE kTopologyBridgeRanges[1] = {&kBridgeRange};

const PCAUTOMATION_TABLE kTopologyVolumeAutomation = Automation(kVolumeProperties, true);
const PCAUTOMATION_TABLE kTopologyToneAutomation = Automation(kToneProperties, true);
const PCAUTOMATION_TABLE kTopologyMuteAutomation = Automation(kMuteProperties, true);
const PCAUTOMATION_TABLE kTopologyAgcAutomation = Automation(kAgcProperties, true);
const PCAUTOMATION_TABLE kTopologyLoudnessAutomation = Automation(kLoudnessProperties, true);
const PCAUTOMATION_TABLE kTopologyMuxAutomation = Automation(kMuxProperties, false);
const PCAUTOMATION_TABLE kTopologyPassThroughAutomation = Automation(kPassThroughProperties, false);
const PCAUTOMATION_TABLE kTopologyDevSpecificAutomation = Automation(kDevSpecificProperties, true);
const PCAUTOMATION_TABLE kTopologyOutputTypeAutomation = Automation(kOutputTypeProperties, true);
const PCAUTOMATION_TABLE kTopologyFilterAutomation = Automation(kFilterProperties, false);

//                         category               before Vista            name                      before Vista
const TopologyPinRow kTopologyPinRows[kTopologyPinRowCount] = {
    /* 0 Stream       */ {&KSCATEGORY_AUDIO, &KSCATEGORY_AUDIO, nullptr, nullptr, PinNameFixed},
    /* 1 SPK          */ {&KSNODETYPE_SPEAKER, &KSNODETYPE_SPEAKER, nullptr, nullptr, PinNameFixed},
    /* 2 HP           */ {&KSNODETYPE_HEADPHONES, &KSNODETYPE_HEADPHONES, nullptr, nullptr, PinNameFixed},
    /* 3 SPDIF        */ {&KSNODETYPE_SPDIF_INTERFACE, &KSNODETYPE_SPDIF_INTERFACE, nullptr, nullptr, PinNameSpdif},
    /* 4 HDMI         */ {&KSNODETYPE_HDMI_INTERFACE, &KSNODETYPE_HDMI_INTERFACE, &PINNAME_HDMI_OUT, &PINNAME_HDMI_OUT,
                          PinNameFixed},
    /* 5 DisplayPort  */ {&KSNODETYPE_DISPLAYPORT_INTERFACE, &KSNODETYPE_DISPLAYPORT_INTERFACE,
                          &PINNAME_DISPLAYPORT_OUT, &PINNAME_DISPLAYPORT_OUT, PinNameFixed},
    /* 6 Line         */ {&KSNODETYPE_LINE_CONNECTOR, &KSNODETYPE_LINE_CONNECTOR, nullptr, nullptr, PinNameLineIn},
    /* 7 Mic          */ {&KSNODETYPE_MICROPHONE, &KSNODETYPE_MICROPHONE, nullptr, nullptr, PinNameFixed},
    /* 8 Aux          */ {&KSNODETYPE_ANALOG_CONNECTOR, &KSNODETYPE_ANALOG_CONNECTOR, &PINNAME_TopologyAux, nullptr,
                          PinNameFixed},
    /* 9 CD           */ {&KSNODETYPE_CD_PLAYER, &KSNODETYPE_CD_PLAYER, nullptr, nullptr, PinNameFixed},
    /* 10 Video       */ {&KSNODETYPE_VIDEO_DISC_AUDIO, &KSNODETYPE_VIDEO_DISC_AUDIO, nullptr, nullptr, PinNameFixed},
    /* 11 FMic        */ {&KSNODETYPE_DESKTOP_MICROPHONE, &KSNODETYPE_DESKTOP_MICROPHONE, nullptr, nullptr,
                          PinNameFixed},
    /* 12 Telephone   */ {&KSNODETYPE_TELEPHONE, &KSNODETYPE_TELEPHONE, nullptr, nullptr, PinNameFixed},
    /* 13 HandSet     */ {&KSNODETYPE_HANDSET, &KSNODETYPE_HANDSET, nullptr, nullptr, PinNameFixed},
    /* 14 HeadSet     */ {&KSNODETYPE_HEADSET, &KSNODETYPE_HEADSET, nullptr, nullptr, PinNameFixed},
    /* 15 Speakerphone*/ {&KSNODETYPE_SPEAKERPHONE_NO_ECHO_REDUCTION, &KSNODETYPE_SPEAKERPHONE_NO_ECHO_REDUCTION,
                          nullptr, nullptr, PinNameFixed},
    /* 16 StereoMix   */ {&KSNODETYPE_ANALOG_CONNECTOR, &KSAUDFNAME_STEREO_MIX, &PINNAME_TopologyStereoMix, nullptr,
                          PinNameFixed},
    /* 17 FHP         */ {&KSNODETYPE_HEADPHONES, &KSNODETYPE_HEADPHONES, nullptr, nullptr, PinNameFixed},
};

const TopologyNodeRow kTopologyNodeRows[kTopologyNodeRowCount] = {
    {UacNodeMute, &KSNODETYPE_MUTE, nullptr, &kTopologyMuteAutomation},
    {UacNodeVolume, &KSNODETYPE_VOLUME, nullptr, &kTopologyVolumeAutomation},
    {UacNodeSelector, &KSNODETYPE_MUX, nullptr, &kTopologyMuxAutomation},
    {UacNodeMixer, &KSNODETYPE_SUM, nullptr, nullptr},
    {UacNodeAgc, &KSNODETYPE_AGC, nullptr, &kTopologyAgcAutomation},
    {UacNodeLoudness, &KSNODETYPE_LOUDNESS, nullptr, &kTopologyLoudnessAutomation},
    {UacNodeDeviceLevel, &KSNODETYPE_DEV_SPECIFIC, &NODEKIND_DeviceLevel, &kTopologyDevSpecificAutomation},
    {UacNodeBass, &KSNODETYPE_TONE, &KSAUDFNAME_BASS, &kTopologyToneAutomation},
    {UacNodeMid, &KSNODETYPE_TONE, &KSAUDFNAME_MIDRANGE, &kTopologyToneAutomation},
    {UacNodeTreble, &KSNODETYPE_TONE, &KSAUDFNAME_TREBLE, &kTopologyToneAutomation},
    {UacNodeOutputType, &KSNODETYPE_DEV_SPECIFIC, &NODEKIND_OutputType, &kTopologyOutputTypeAutomation},
    {TopologyNodeDeviceSwitch, &KSNODETYPE_DEV_SPECIFIC, &NODEKIND_DeviceSwitch, &kTopologyDevSpecificAutomation},
    {TopologyNodeMicBoost, &KSNODETYPE_VOLUME, &KSAUDFNAME_MICROPHONE_BOOST, &kTopologyVolumeAutomation},
    {TopologyNodeDeviceRange, &KSNODETYPE_DEV_SPECIFIC, &NODEKIND_DeviceRange, &kTopologyDevSpecificAutomation},
    {TopologyNodeDeviceSwitch2, &KSNODETYPE_DEV_SPECIFIC, &NODEKIND_DeviceSwitch2, &kTopologyDevSpecificAutomation},
};

const TopologyNodeRow kTopologyPassThroughSelector = {UacNodeSelector, &KSNODETYPE_DEV_SPECIFIC, nullptr,
                                                      &kTopologyPassThroughAutomation};

const TopologyNodeRow* FindTopologyNodeRow(ULONG kind, ULONG sourceCount)
{
    if (kind == UacNodeSelector && sourceCount < 2)
        return &kTopologyPassThroughSelector;
    for (const TopologyNodeRow& row : kTopologyNodeRows) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

const GUID* TopologyNodeKindGuid(ULONG kind)
{
    switch (kind) {
    case UacNodeDeviceLevel:
    case UacNodeOutputType:
    case TopologyNodeDeviceSwitch:
    case TopologyNodeDeviceRange:
    case TopologyNodeDeviceSwitch2:
        return FindTopologyNodeRow(kind, 0)->name;
    default:
        return nullptr;
    }
}

namespace {

constexpr ULONG kUlong = sizeof(ULONG);

const TopologyRequestRule kRequestRules[] = {
    // Channel-addressed controls: the channel is the instance's first ULONG.
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_AGC, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_LOUDNESS, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_BASS, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MID, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_TREBLE, kAnyNodeKind, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY, kAnyNodeKind, kUlong, kUlong,
     STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, UacNodeDeviceLevel, kUlong, kUlong, STATUS_INVALID_PARAMETER},
    // Whole-node values.
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, kAnyNodeKind, kUlong, 0, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, kAnyNodeKind, kUlong, 0, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, kAnyNodeKind, sizeof(GUID), 0, STATUS_INVALID_PARAMETER},
    // Filter properties; the pin id is the instance's first ULONG. Their
    // value sizes are size queries, answered by the handlers.
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_VERSION, kAnyNodeKind, kUlong, 0, STATUS_INVALID_PARAMETER},
    {&KSPROPSETID_TopologyPrivate, KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION, kAnyNodeKind, 0, kUlong,
     STATUS_INVALID_DEVICE_REQUEST},
    {&KSPROPSETID_TopologyPinInfo, KSPROPERTY_TOPOLOGY_PININFO, kAnyNodeKind, 0, kUlong,
     STATUS_INVALID_DEVICE_REQUEST},
};

}  // namespace

const TopologyRequestRule* FindTopologyRequestRule(const GUID& set, ULONG id, ULONG kind)
{
    for (const TopologyRequestRule& rule : kRequestRules) {
        if (*rule.set == set && rule.id == id && (rule.kind == kAnyNodeKind || rule.kind == kind))
            return &rule;
    }
    return nullptr;
}

NTSTATUS ValidateTopologyRequest(const PCPROPERTY_REQUEST* request, ULONG kind)
{
    if (request == nullptr || request->PropertyItem == nullptr || request->PropertyItem->Set == nullptr)
        return STATUS_INVALID_PARAMETER;
    if ((request->Verb & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET)) == 0)
        return STATUS_SUCCESS;
    const TopologyRequestRule* rule =
        FindTopologyRequestRule(*request->PropertyItem->Set, request->PropertyItem->Id, kind);
    if (rule == nullptr)
        return STATUS_SUCCESS;
    if (rule->valueBytes && (request->Value == nullptr || request->ValueSize < rule->valueBytes))
        return rule->failure;
    if (rule->instanceBytes && (request->Instance == nullptr || request->InstanceSize < rule->instanceBytes))
        return rule->failure;
    return STATUS_SUCCESS;
}
