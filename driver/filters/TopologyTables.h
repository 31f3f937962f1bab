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
#include "ks/private_sets.h"
#include "portcls/portcls.h"

// ---------------------------------------------------------------------------
// Property sets of the topology filter

// The private sets (TopologyPrivate, TopologyPinInfo, NodeKind,
// EndpointTypeSelect) and the device-specific node kinds: ks/private_sets.h.

// The answer of KSPROPERTY_TOPOLOGY_VERSION.
inline constexpr ULONG kTopologyVersion = 0x00030000;

// The filter's categories: audio, topology and the driver's enumeration
// interface class {2ED7E5AC-9763-455D-9595-D8B56F0AE44D}.
inline constexpr ULONG kTopologyCategoryCount = 3;
extern const GUID kTopologyCategories[kTopologyCategoryCount];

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
