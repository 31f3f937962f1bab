// printf-style formatting into a new wide string (the conversions of
// base/wformat.h; %s is wide).
#pragma once

#include "base/wintypes.h"

#include <string>

std::u16string FormatString(const WCHAR* format, ...);
