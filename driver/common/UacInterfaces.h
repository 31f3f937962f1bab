// Interfaces of the USB Audio Class unit graph: every unit, terminal and
// topology node offers IUACNode; terminals, controls and selectors add the
// interfaces of their kind.
#pragma once

#include "CapabilityRecord.h"
#include "stdunk.h"

// Node kinds (IUACNode::GetType of a node).
enum UacNodeKind : ULONG {
    UacNodeInputTerminal = 0,
    UacNodeOutputTerminal = 1,
    UacNodeMute = 2,
    UacNodeVolume = 3,
    UacNodeSelector = 4,
    UacNodeMixer = 5,
    UacNodeAgc = 6,
    UacNodeLoudness = 7,
    UacNodeDeviceLevel = 8,
    UacNodeBass = 9,
    UacNodeMid = 10,
    UacNodeTreble = 11,
    UacNodeClock = 12,
    UacNodeOutputType = 13,
};

// {200AFF7F-71A4-4FFC-BF4F-61F2B8A522B5}
KX_DEFINE_GUID(IID_IUACNode, 0x200AFF7F, 0x71A4, 0x4FFC, 0xBF, 0x4F, 0x61, 0xF2, 0xB8, 0xA5, 0x22, 0xB5);
// {540C5664-4620-4FDB-9B81-7E2145D95BE3}
KX_DEFINE_GUID(IID_IUACTerminal, 0x540C5664, 0x4620, 0x4FDB, 0x9B, 0x81, 0x7E, 0x21, 0x45, 0xD9, 0x5B, 0xE3);
// {8EDE1D42-90E4-4B08-96EF-7CBBC472F9ED}
KX_DEFINE_GUID(IID_IUACSwitchControl, 0x8EDE1D42, 0x90E4, 0x4B08, 0x96, 0xEF, 0x7C, 0xBB, 0xC4, 0x72, 0xF9, 0xED);
// {B0446B44-06EB-403F-8B78-E1E963DEA3CD}
KX_DEFINE_GUID(IID_IUACLevelControl, 0xB0446B44, 0x06EB, 0x403F, 0x8B, 0x78, 0xE1, 0xE9, 0x63, 0xDE, 0xA3, 0xCD);
// {03449A8C-92DC-45CA-859F-AC21AD70C59F}
KX_DEFINE_GUID(IID_IUACStreamBinding, 0x03449A8C, 0x92DC, 0x45CA, 0x85, 0x9F, 0xAC, 0x21, 0xAD, 0x70, 0xC5, 0x9F);
// {524FA5C2-9FBF-4FC8-B8D2-DC302DEDB0DF}
KX_DEFINE_GUID(IID_IUACSelector, 0x524FA5C2, 0x9FBF, 0x4FC8, 0xB8, 0xD2, 0xDC, 0x30, 0x2D, 0xED, 0xB0, 0xDF);
// {D31296ED-008B-4C8C-A239-4E6B322E9626}
KX_DEFINE_GUID(IID_IUACSelectorListener, 0xD31296ED, 0x008B, 0x4C8C, 0xA2, 0x39, 0x4E, 0x6B, 0x32, 0x2E, 0x96, 0x26);

struct IUACNode : IUnknown {
    STDMETHOD_(ULONG, GetId)() PURE;
    // Unit: descriptor subtype; node: UacNodeKind.
    STDMETHOD_(ULONG, GetType)() PURE;
    STDMETHOD_(ULONG, GetSourceCount)() PURE;
    // Copies min(*count, source count) ids; *count receives the number copied.
    STDMETHOD(GetSources)(ULONG* count, ULONG* ids) PURE;
    // Writes persisted control values to the device.
    STDMETHOD(ApplySettings)() PURE;
    // Re-reads device state the node mirrors.
    STDMETHOD(Refresh)() PURE;
    STDMETHOD(SetSources)(ULONG count, const ULONG* ids) PURE;
};
typedef IUACNode* PUACNODE;

// Jack records are 36 bytes each.
inline constexpr ULONG kUacJackRecordBytes = 36;

struct IUACTerminal : IUnknown {
    STDMETHOD(GetEndpointType)(ULONG* type) PURE;
    STDMETHOD(GetEndpointTypeCount)(ULONG* count) PURE;
    STDMETHOD(GetEndpointTypes)(ULONG* types) PURE;
    STDMETHOD(SetEndpointType)(ULONG type) PURE;
    STDMETHOD(GetJackCount)(ULONG* count) PURE;
    STDMETHOD(GetJacks)(ULONG bytes, PVOID buffer) PURE;
    STDMETHOD(GetPinInfo)(CapabilityRecord* record) PURE;
};

struct IUACSwitchControl : IUnknown {
    STDMETHOD(GetValue)(ULONG channel, BOOLEAN* value) PURE;
    STDMETHOD(SetValue)(ULONG channel, BOOLEAN value) PURE;
    STDMETHOD(GetChannelCount)(ULONG* count) PURE;
    STDMETHOD(InitChannels)(ULONG sourceId, ULONG channels) PURE;
};

// Levels are in 1/65536 dB.
struct IUACLevelControl : IUnknown {
    STDMETHOD(GetLevel)(ULONG channel, LONG* level) PURE;
    STDMETHOD(SetLevel)(ULONG channel, LONG level) PURE;
    STDMETHOD(GetRange)(LONG* maximum, LONG* minimum, LONG* step) PURE;
    STDMETHOD(GetChannelCount)(ULONG* count) PURE;
    STDMETHOD(InitChannels)(ULONG sourceId, ULONG channels, LONG maximum, LONG minimum, LONG step) PURE;
};

struct IUACStreamBinding : IUnknown {
    STDMETHOD(BindStream)(ULONG streamId) PURE;
};

// A unit on the chain above a selector input learns which input it feeds
// and which input is selected.
struct IUACSelectorListener : IUnknown {
    STDMETHOD(SetSelectorInput)(ULONG input) PURE;
    STDMETHOD(SelectionChanged)(ULONG selected) PURE;
};

struct IUACSelector : IUnknown {
    STDMETHOD_(ULONG, GetSelected)() PURE;
    STDMETHOD(Select)(ULONG input) PURE;
    STDMETHOD(GetInputCount)(ULONG* count) PURE;
    STDMETHOD(AddListener)(IUACSelectorListener* listener) PURE;
};
