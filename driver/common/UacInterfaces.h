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
    UacNodeDeviceSwitch = 19,
};

// Descriptor subtypes of the units (IUACNode::GetType of a unit).
enum UacUnitType : ULONG {
    UacUnitInputTerminal = 2,
    UacUnitOutputTerminal = 3,
    UacUnitMixer = 4,
    UacUnitSelector = 5,
    UacUnitFeature = 6,
    UacUnitExtension2 = 9,
    UacUnitClockSource = 10,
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
// {AE45E80C-D8A3-4E59-B8DF-C0EC0B62F3CC}
KX_DEFINE_GUID(IID_IUACFeatureUnit, 0xAE45E80C, 0xD8A3, 0x4E59, 0xB8, 0xDF, 0xC0, 0xEC, 0x0B, 0x62, 0xF3, 0xCC);
// {934E9EE1-3402-4AE4-B520-E1E4925FAC8E}
KX_DEFINE_GUID(IID_IUACFeatureLevel, 0x934E9EE1, 0x3402, 0x4AE4, 0xB5, 0x20, 0xE1, 0xE4, 0x92, 0x5F, 0xAC, 0x8E);
// {E1A6E8A0-3C43-4950-901B-9E84F6C3C2EC}
KX_DEFINE_GUID(IID_IUACClock, 0xE1A6E8A0, 0x3C43, 0x4950, 0x90, 0x1B, 0x9E, 0x84, 0xF6, 0xC3, 0xC2, 0xEC);
// {76EA6E4F-743C-42BF-8903-95A3F2454A20}
KX_DEFINE_GUID(IID_IUACUnit, 0x76EA6E4F, 0x743C, 0x42BF, 0x89, 0x03, 0x95, 0xA3, 0xF2, 0x45, 0x4A, 0x20);
// {DC7604D8-C1F4-4EA1-818C-F744191B5B18}
KX_DEFINE_GUID(IID_IUACOutputType, 0xDC7604D8, 0xC1F4, 0x4EA1, 0x81, 0x8C, 0xF7, 0x44, 0x19, 0x1B, 0x5B, 0x18);
// {17B04D58-B32C-481D-A760-D6F2FA1506D9}
KX_DEFINE_GUID(IID_IUSBAudioFunction, 0x17B04D58, 0xB32C, 0x481D, 0xA7, 0x60, 0xD6, 0xF2, 0xFA, 0x15, 0x06, 0xD9);

struct IAudioHal;
struct IUSBDeviceIo;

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

// What a unit asks of the function object that made it. The function owns
// its units: they keep a plain pointer to it, no reference.
struct IUSBAudioFunction : IUnknown {
    // Builds the unit graph from the AudioControl interface descriptor and
    // the `length` bytes that follow it up to the end of the configuration.
    STDMETHOD(BuildUnitGraph)(const UCHAR* descriptor, ULONG length) PURE;
    // The function's unit list (no reference added).
    STDMETHOD_(IAudioHal*, GetAudioHal)() PURE;
    // The device (a reference the caller releases).
    STDMETHOD(GetDeviceIo)(IUSBDeviceIo** deviceIo) PURE;
    // 0x0100 or 0x0200: the class version of the AudioControl interface.
    STDMETHOD_(USHORT, GetClassVersion)() PURE;
};

// Unit side of a unit object (descriptor-made, owner of its nodes).
struct IUACUnit : IUnknown {
    // Copies the descriptor (already validated for its subtype) and builds
    // and links the unit's nodes.
    STDMETHOD(Init)(const UCHAR* descriptor, IUSBAudioFunction* function) PURE;
    // The node that represents the unit's state after a status interrupt.
    STDMETHOD(GetNodeId)(ULONG a, ULONG b, ULONG* nodeId) PURE;
    // The last node of the unit's chain (its output towards the next unit).
    STDMETHOD(GetOutputNodeId)(ULONG* nodeId) PURE;
    // Sets the (translated) inputs of the unit's first node.
    STDMETHOD(SetInputSources)(ULONG count, const ULONG* ids) PURE;
};

// Class 1.0 and 2.0 feature units as their switch nodes reach them; the
// channel is the caller's channel index, mapped by the unit.
struct IUACFeatureUnit : IUnknown {
    STDMETHOD(GetSwitch)(ULONG controlSelector, ULONG channel, UCHAR* value) PURE;
    STDMETHOD(SetSwitch)(ULONG controlSelector, ULONG channel, UCHAR value) PURE;
    STDMETHOD(GetControlChannelCount)(ULONG controlSelector, ULONG* count) PURE;
    STDMETHOD(BuildNodes)(IUSBAudioFunction* function) PURE;
};

// Level side of a feature unit (1/65536 dB).
struct IUACFeatureLevel : IUnknown {
    STDMETHOD(GetLevel)(ULONG controlSelector, ULONG channel, LONG* level) PURE;
    STDMETHOD(SetLevel)(ULONG controlSelector, ULONG channel, LONG level) PURE;
    STDMETHOD(GetRange)(ULONG controlSelector, LONG* maximum, LONG* minimum, LONG* step) PURE;
    STDMETHOD(GetLevelChannelCount)(ULONG controlSelector, ULONG* count) PURE;
};

// The output-type node of an output terminal with several endpoint types.
struct IUACOutputType : IUnknown {
    STDMETHOD(GetOutputType)(ULONG* endpointType) PURE;
    STDMETHOD(SetOutputType)(ULONG endpointType) PURE;
    STDMETHOD(GetOutputTypeCount)(ULONG* count) PURE;
    STDMETHOD(GetOutputTypes)(ULONG capacity, ULONG* types, ULONG* count) PURE;
};

// A class 2.0 clock source and its clock node: discrete sampling rates.
struct IUACClock : IUnknown {
    // Rates the clock offers; at most `capacity` are copied, *count gets
    // the number copied.
    STDMETHOD(GetSupportedRates)(ULONG capacity, ULONG* rates, ULONG* count) PURE;
    STDMETHOD(GetRateCount)(ULONG* count) PURE;
    STDMETHOD(GetCurrentRate)(ULONG* rate) PURE;
    STDMETHOD(SetCurrentRate)(ULONG rate) PURE;
    STDMETHOD(IsClockValid)(BOOLEAN* valid) PURE;
};
