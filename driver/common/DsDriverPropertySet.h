// The DirectSound driver property-set interface through which the wave
// filter's 3D, EAX, I3DL2 and ZoomFX properties reach an engine voice, and
// the property sets it carries.
#pragma once

#include "stdunk.h"

// {F6F2E8E0-D842-11D0-8F75-00C04FC28ACA}
KX_DEFINE_GUID(IID_IDsDriverPropertySet, 0xF6F2E8E0, 0xD842, 0x11D0, 0x8F, 0x75, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA);

// The property a call names: its set, id, flags and the instance.
struct DSPROPERTY {
    GUID Set;
    ULONG Id;
    ULONG Flags;
    ULONG InstanceId;
};
static_assert(sizeof(DSPROPERTY) == 28);
typedef DSPROPERTY* PDSPROPERTY;

// QuerySupport bits.
inline constexpr ULONG KSPROPERTY_SUPPORT_GET = 0x1;
inline constexpr ULONG KSPROPERTY_SUPPORT_SET = 0x2;

// DirectSound 3D buffer and listener sets as the voice receives them (the
// wave filter's KS 3D sets are forwarded under these).
// {6D047B41-7AF9-11D0-9294-444553540000}
KX_DEFINE_GUID(DSPROPSETID_DirectSound3DBuffer, 0x6D047B41, 0x7AF9, 0x11D0, 0x92, 0x94, 0x44, 0x45, 0x53, 0x54, 0x00,
               0x00);
// {6D047B40-7AF9-11D0-9294-444553540000}
KX_DEFINE_GUID(DSPROPSETID_DirectSound3DListener, 0x6D047B40, 0x7AF9, 0x11D0, 0x92, 0x94, 0x44, 0x45, 0x53, 0x54,
               0x00, 0x00);

// The environment sets: forwarded under their own GUIDs. Of the engine-info
// set a voice answers id 0 (get: the engine-info record); the wave filter
// answers the rest itself.
// {24A4A6C0-900D-11D1-B9D1-D9D09BDE7E20}
KX_DEFINE_GUID(DSPROPSETID_EngineInfo, 0x24A4A6C0, 0x900D, 0x11D1, 0xB9, 0xD1, 0xD9, 0xD0, 0x9B, 0xDE, 0x7E, 0x20);
// {62A69BAE-DF9D-11D1-99A6-00C04FC99D46}
KX_DEFINE_GUID(DSPROPSETID_VoiceManager, 0x62A69BAE, 0xDF9D, 0x11D1, 0x99, 0xA6, 0x00, 0xC0, 0x4F, 0xC9, 0x9D, 0x46);
// EAX 1.0 reverb (listener) properties, ids 0-4.
// {4A4E6FC1-C341-11D1-B73A-444553540000}
KX_DEFINE_GUID(DSPROPSETID_EAX1_ReverbProperties, 0x4A4E6FC1, 0xC341, 0x11D1, 0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54,
               0x00, 0x00);
// EAX 1.0 buffer reverb-mix properties, ids 0-1.
// {4A4E6FC0-C341-11D1-B73A-444553540000}
KX_DEFINE_GUID(DSPROPSETID_EAX1_BufferReverbProperties, 0x4A4E6FC0, 0xC341, 0x11D1, 0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54,
               0x00, 0x00);
// {0306A6A8-B224-11D2-99E5-0000E8D8C722}
KX_DEFINE_GUID(DSPROPSETID_EAX2_ListenerProperties, 0x0306A6A8, 0xB224, 0x11D2, 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8,
               0xC7, 0x22);
// {0306A6A7-B224-11D2-99E5-0000E8D8C722}
KX_DEFINE_GUID(DSPROPSETID_EAX2_BufferProperties, 0x0306A6A7, 0xB224, 0x11D2, 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8,
               0xC7, 0x22);
// {DA0F0520-300A-11D3-8A2B-0060970DB011}
KX_DEFINE_GUID(DSPROPSETID_I3DL2_ListenerProperties, 0xDA0F0520, 0x300A, 0x11D3, 0x8A, 0x2B, 0x00, 0x60, 0x97, 0x0D,
               0xB0, 0x11);
// {DA0F0521-300A-11D3-8A2B-0060970DB011}
KX_DEFINE_GUID(DSPROPSETID_I3DL2_BufferProperties, 0xDA0F0521, 0x300A, 0x11D3, 0x8A, 0x2B, 0x00, 0x60, 0x97, 0x0D,
               0xB0, 0x11);
// {CD5368E0-3450-11D3-8B6E-00105A9B7BBC}
KX_DEFINE_GUID(DSPROPSETID_ZoomFX_BufferProperties, 0xCD5368E0, 0x3450, 0x11D3, 0x8B, 0x6E, 0x00, 0x10, 0x5A, 0x9B,
               0x7B, 0xBC);

// Ids of the EAX 2.0 sets with this bit are deferred: stored, applied on
// the next commit.
inline constexpr ULONG kDsPropertyDeferred = 0x80000000u;

// The voice answers a property of a set it serves (3D voices only; a
// voice without 3D refuses the QueryInterface). A set of an EAX 1.0, EAX
// 2.0 or I3DL2 value switches the engine's reverb to that model unless the
// global environment is in force. Get writes at most
// dataBytes and the count it wrote to *returned; Set reads dataBytes.
// Each checks the size the property needs (E_INVALIDARG for a short
// or missing value, E_NOTIMPL for a set or id it does not serve).
struct IDsDriverPropertySet : IUnknown {
    STDMETHOD(Get)(PDSPROPERTY property, PVOID params, ULONG paramsBytes, PVOID data, ULONG dataBytes,
                   PULONG returned) PURE;
    STDMETHOD(Set)(PDSPROPERTY property, PVOID params, ULONG paramsBytes, PVOID data, ULONG dataBytes) PURE;
    STDMETHOD(QuerySupport)(REFGUID set, ULONG id, PULONG support) PURE;
};
