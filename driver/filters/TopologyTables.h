// The static parts of the topology filter: its private property sets, the
// pin category/name table by endpoint type, the node table by node kind,
// the automation tables the nodes and the filter carry, and the table of
// request sizes checked before a handler runs.
//
// The filter itself is generated from the unit graph. A typical headset
// (streaming terminals 1 and 4, speaker terminal 3, microphone terminal 6,
// one feature unit on each path) comes out as:
//
//                       Topo filter
//   +--------------------------------------------------------+
//   | pin 0 (stream in) --> mute 0 --> volume 1 --> pin 2 (SPK)
//   | pin 1 (stream out) <-- volume 3 <-- mute 2 <-- pin 3 (Mic)
//   +--------------------------------------------------------+
//
// Streaming pins come first (the wave filters' bridge pins connect to
// them physically), then the connector pins in discovery order. A node's
// pin 0 is its output; its inputs are numbered from 1 in source order.
#pragma once

#include "ks/ksmedia.h"
#include "portcls/portcls.h"

// ---------------------------------------------------------------------------
// Property sets of the topology filter

// {1B4400F0-9627-4EE7-A593-B37C034EF0DE}
KX_DEFINE_GUID(KSPROPSETID_TopologyPrivate, 0x1B4400F0, 0x9627, 0x4EE7, 0xA5, 0x93, 0xB3, 0x7C, 0x03, 0x4E, 0xF0, 0xDE);
inline constexpr ULONG KSPROPERTY_TOPOLOGY_VERSION = 2;
inline constexpr ULONG KSPROPERTY_TOPOLOGY_SET_LEVEL_NOTIFY = 3;
inline constexpr ULONG KSPROPERTY_TOPOLOGY_JACK_DESCRIPTION = 4;

// {A210D309-0822-456B-BD3C-2196567CADA7}: id 1, the terminal's 32-byte CapabilityRecord.
KX_DEFINE_GUID(KSPROPSETID_TopologyPinInfo, 0xA210D309, 0x0822, 0x456B, 0xBD, 0x3C, 0x21, 0x96, 0x56, 0x7C, 0xAD, 0xA7);
inline constexpr ULONG KSPROPERTY_TOPOLOGY_PININFO = 1;

// {00A34C4A-26E6-4095-98E9-77FAE2F11FB6}: id 1, the kind GUID of a device-specific node.
KX_DEFINE_GUID(KSPROPSETID_NodeKind, 0x00A34C4A, 0x26E6, 0x4095, 0x98, 0xE9, 0x77, 0xFA, 0xE2, 0xF1, 0x1F, 0xB6);
inline constexpr ULONG KSPROPERTY_NODEKIND = 1;

// {ED76304D-B322-4ECB-9B9E-8E13C1465F04}: the endpoint type of an output-type node.
KX_DEFINE_GUID(KSPROPSETID_EndpointTypeSelect, 0xED76304D, 0xB322, 0x4ECB, 0x9B, 0x9E, 0x8E, 0x13, 0xC1, 0x46, 0x5F, 0x04);
inline constexpr ULONG KSPROPERTY_ENDPOINTTYPE_ALLOWED = 1;
inline constexpr ULONG KSPROPERTY_ENDPOINTTYPE_CURRENT = 2;

// The answer of KSPROPERTY_TOPOLOGY_VERSION.
inline constexpr ULONG kTopologyVersion = 0x00030000;

// The filter's categories: audio, topology and the driver's enumeration
// interface class {2ED7E5AC-9763-455D-9595-D8B56F0AE44D}.
inline constexpr ULONG kTopologyCategoryCount = 3;
extern const GUID kTopologyCategories[kTopologyCategoryCount];

// ---------------------------------------------------------------------------
// Kind identifiers of the device-specific nodes (their node Name and the
// KSPROPSETID_NodeKind answer).

// {BAE3AD68-0CB6-4A9A-94B5-0BB628C41D7A}
KX_DEFINE_GUID(NODEKIND_DeviceLevel, 0xBAE3AD68, 0x0CB6, 0x4A9A, 0x94, 0xB5, 0x0B, 0xB6, 0x28, 0xC4, 0x1D, 0x7A);
// {0D18F5A4-5721-4A07-92E5-843099FA8FDB}
KX_DEFINE_GUID(NODEKIND_OutputType, 0x0D18F5A4, 0x5721, 0x4A07, 0x92, 0xE5, 0x84, 0x30, 0x99, 0xFA, 0x8F, 0xDB);
// {97491449-E534-4A7E-B14F-941B207D586D}
KX_DEFINE_GUID(NODEKIND_DeviceSwitch, 0x97491449, 0xE534, 0x4A7E, 0xB1, 0x4F, 0x94, 0x1B, 0x20, 0x7D, 0x58, 0x6D);
// {A63DF7EA-8A37-450D-832C-5B9064235851}
KX_DEFINE_GUID(NODEKIND_DeviceRange, 0xA63DF7EA, 0x8A37, 0x450D, 0x83, 0x2C, 0x5B, 0x90, 0x64, 0x23, 0x58, 0x51);
// {FDA49636-C86D-4E91-A707-A1252E3F19E6}
KX_DEFINE_GUID(NODEKIND_DeviceSwitch2, 0xFDA49636, 0xC86D, 0x4E91, 0xA7, 0x07, 0xA1, 0x25, 0x2E, 0x3F, 0x19, 0xE6);

// Node kinds the unit graph's enumeration does not name.
enum TopologyExtraNodeKind : ULONG {
    TopologyNodeDeviceSwitch = 16,
    TopologyNodeMicBoost = 17,
    TopologyNodeDeviceRange = 18,
    TopologyNodeDeviceSwitch2 = 19,
};

// ---------------------------------------------------------------------------
// Pin names

// Default names of S/PDIF pins when no name is stored in the settings.
// {12C15946-BA58-42C1-9F11-8341E2198622}
KX_DEFINE_GUID(PINNAME_TopologySpdifOut, 0x12C15946, 0xBA58, 0x42C1, 0x9F, 0x11, 0x83, 0x41, 0xE2, 0x19, 0x86, 0x22);
// {017D895C-7AE7-4F4D-B78C-CD1FFC0CE776}
KX_DEFINE_GUID(PINNAME_TopologySpdifIn, 0x017D895C, 0x7AE7, 0x4F4D, 0xB7, 0x8C, 0xCD, 0x1F, 0xFC, 0x0C, 0xE7, 0x76);
// Aux connector (Vista and later). {5F4BB488-A646-408A-9265-8647F9C374D4}
KX_DEFINE_GUID(PINNAME_TopologyAux, 0x5F4BB488, 0xA646, 0x408A, 0x92, 0x65, 0x86, 0x47, 0xF9, 0xC3, 0x74, 0xD4);
// Stereo mix (Vista and later). {8C5716E6-C984-492E-A2FB-1385F2D0F3C9}
KX_DEFINE_GUID(PINNAME_TopologyStereoMix, 0x8C5716E6, 0xC984, 0x492E, 0xA2, 0xFB, 0x13, 0x85, 0xF2, 0xD0, 0xF3, 0xC9);

// Where a pin's Name comes from.
enum TopologyPinNameSource : ULONG {
    PinNameFixed = 0,     // the row's name (Vista and later) or nameBeforeVista
    PinNameSpdif = 1,     // output: "SpdifOutName", input: "SpdifInName_%02d"; else the defaults
    PinNameLineIn = 2,    // input: "LineInName_%02d", else none; output: none
};

struct TopologyPinRow {
    const GUID* category;
    const GUID* categoryBeforeVista;
    const GUID* name;
    const GUID* nameBeforeVista;
    TopologyPinNameSource nameSource;
};

// Indexed by endpoint type 0..17; a type at or past the count is refused.
inline constexpr ULONG kTopologyPinRowCount = 18;
extern const TopologyPinRow kTopologyPinRows[kTopologyPinRowCount];

// Setting names of the configurable pin names.
inline constexpr const WCHAR* kSpdifOutNameSetting = u"SpdifOutName";
inline constexpr const WCHAR* kSpdifInNameSetting = u"SpdifInName";
inline constexpr const WCHAR* kLineInNameSetting = u"LineInName";

// ---------------------------------------------------------------------------
// Nodes

struct TopologyNodeRow {
    ULONG kind;
    const GUID* type;
    const GUID* name;
    const PCAUTOMATION_TABLE* automation;
};

// Kinds 2 to 19 that become nodes; kind 4 is the selector with two or more
// sources (kTopologyPassThroughSelector is the one with fewer).
inline constexpr ULONG kTopologyNodeRowCount = 15;
extern const TopologyNodeRow kTopologyNodeRows[kTopologyNodeRowCount];
extern const TopologyNodeRow kTopologyPassThroughSelector;

// The row of a node kind, null for a kind the filter refuses.
const TopologyNodeRow* FindTopologyNodeRow(ULONG kind, ULONG sourceCount);

// The kind GUID a device-specific node answers KSPROPSETID_NodeKind with;
// null for other kinds.
const GUID* TopologyNodeKindGuid(ULONG kind);

// ---------------------------------------------------------------------------
// Automation tables

extern const PCAUTOMATION_TABLE kTopologyVolumeAutomation;
extern const PCAUTOMATION_TABLE kTopologyToneAutomation;
extern const PCAUTOMATION_TABLE kTopologyMuteAutomation;
extern const PCAUTOMATION_TABLE kTopologyAgcAutomation;
extern const PCAUTOMATION_TABLE kTopologyLoudnessAutomation;
extern const PCAUTOMATION_TABLE kTopologyMuxAutomation;
extern const PCAUTOMATION_TABLE kTopologyPassThroughAutomation;
extern const PCAUTOMATION_TABLE kTopologyDevSpecificAutomation;
extern const PCAUTOMATION_TABLE kTopologyOutputTypeAutomation;
extern const PCAUTOMATION_TABLE kTopologyFilterAutomation;

// ---------------------------------------------------------------------------
// Request sizes: what a GET or SET must bring before its handler reads or
// writes anything. Basic-support requests follow their own size rules.

inline constexpr ULONG kAnyNodeKind = 0xFFFFFFFF;

struct TopologyRequestRule {
    const GUID* set;
    ULONG id;
    ULONG kind;           // node kind the row is for, or kAnyNodeKind
    ULONG valueBytes;     // minimum ValueSize (and a value buffer when non-zero)
    ULONG instanceBytes;  // minimum InstanceSize (and an instance buffer when non-zero)
    NTSTATUS failure;     // the answer when either is short
};

// The first rule for (set, id, kind); null when the request has none.
const TopologyRequestRule* FindTopologyRequestRule(const GUID& set, ULONG id, ULONG kind);

// Checks a GET or SET against its rule; requests without a rule pass.
NTSTATUS ValidateTopologyRequest(const PCPROPERTY_REQUEST* request, ULONG kind);

// The shared analog bridge range of every topology pin.
extern const PKSDATARANGE kTopologyBridgeRanges[1];
