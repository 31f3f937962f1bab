// Wide text to a narrow code page, for the few calls that want bytes.
#pragma once

#include "base/wintypes.h"

// A new array (delete[] by the caller) of the text converted to codePage,
// terminator included; null for a null or empty text or when nothing
// converts.
char* WideToMultiByte(const WCHAR* text, UINT codePage);
// The same in the ANSI code page.
char* WideToAnsi(const WCHAR* text);
