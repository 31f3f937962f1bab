// Writing a whole file so that a failure never costs the old one: the bytes
// go to a temporary file in the same folder, which replaces the old file
// only once it is written, flushed and closed.
#pragma once

#include "base/wintypes.h"

#include <cstddef>

// True when `path` now holds exactly the bytes. On any failure to create,
// write, flush, close or replace, the temporary file is removed, the old
// file is left as it was, and the answer is false.
bool ReplaceFileContents(const WCHAR* path, const void* bytes, size_t size);
