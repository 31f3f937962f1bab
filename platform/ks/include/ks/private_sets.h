// The driver's private property sets, as both sides of them (the driver's
// filters and the configuration library) name them.
#pragma once

#include "base/wintypes.h"

// The class of the driver's enumeration device interface, by which the
// configuration library finds the device:
// {2ED7E5AC-9763-455D-9595-D8B56F0AE44D}.
KX_DEFINE_GUID(GUID_TDEnumPrivateInterface, 0x2ED7E5AC, 0x9763, 0x455D, 0x95, 0x95, 0xD8, 0xB5, 0x6F, 0x0A, 0xE4, 0x4D);

// The effect-control set of the wave filters: {54E1B8FD-AEC0-49AB-8923-816C2E7478C5}.
KX_DEFINE_GUID(KSPROPSETID_EffectControl, 0x54E1B8FD, 0xAEC0, 0x49AB, 0x89, 0x23, 0x81, 0x6C, 0x2E, 0x74, 0x78, 0xC5);

// Its identifiers that the wave miniport serves itself; the others reach
// the effect property objects.
enum : ULONG {
    KSPROPERTY_EFFECT_ENDPOINT_INFO = 1,   // GET: the 32-byte capability record
    KSPROPERTY_EFFECT_CURRENT_FORMAT = 2,  // GET, SET: 40-byte extensible format, persisted
    KSPROPERTY_EFFECT_APPLY_FORMAT = 3,    // SET: probes a 40-byte format against the stream's list
    KSPROPERTY_EFFECT_GLOBAL_REVERB = 4,   // GET, SET: {flags, room size}
    KSPROPERTY_EFFECT_ENVIRONMENT = 11,    // GET, SET: 3 bytes
};

// Private sets of the topology filter.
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
