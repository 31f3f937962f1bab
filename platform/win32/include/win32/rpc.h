// The remote-call runtime's text form of a UUID, as far as programs use it.
#pragma once

#include "win32/windef.h"

#define RPC_S_OK 0
#define RPC_S_INVALID_STRING_UUID 1705
typedef LONG RPC_STATUS;
typedef WCHAR* RPC_WSTR;

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits of either case,
// no braces, nothing around it) into uuid. A null text gives the nil UUID.
// Any other text answers RPC_S_INVALID_STRING_UUID and leaves uuid alone.
RPC_STATUS UuidFromStringW(RPC_WSTR text, GUID* uuid);
