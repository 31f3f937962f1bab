// Result codes of the engine beyond the common HRESULTs.
#pragma once

#include "base/wintypes.h"

inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
