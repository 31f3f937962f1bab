// The engine-info property set of the wave filter: id 0 the 84-byte info
// record (get), id 1 the master value (get/set), id 9 the speaker
// configuration (get/set). Answered to any caller, without an unlock
// step; the record carries no kernel address.
#pragma once

#include "StreamManager.h"

// {24A4A6C0-900D-11D1-B9D1-D9D09BDE7E20}
KX_DEFINE_GUID(KSPROPSETID_EngineInfo, 0x24A4A6C0, 0x900D, 0x11D1, 0xB9, 0xD1, 0xD9, 0xD0, 0x9B, 0xDE, 0x7E, 0x20);

inline constexpr ULONG kEngineInfoRecord = 0;
inline constexpr ULONG kEngineInfoMaster = 1;
inline constexpr ULONG kEngineInfoSpeakerConfig = 9;

// value holds *size bytes; on success *size is the bytes written (get) or
// taken (set). E_INVALIDARG for a short buffer, E_NOTIMPL for other ids.
HRESULT EngineInfoProperty(CStreamManager* manager, ULONG id, BOOLEAN set, PVOID value, ULONG* size);
