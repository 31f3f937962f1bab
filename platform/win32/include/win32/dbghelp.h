// Folder-path creation service of the debugging helper library.
#pragma once

#include "win32/windef.h"

// Creates every missing folder of an ANSI (UTF-8) path up to its last
// backslash; the part after it is treated as a file name and not created.
BOOL MakeSureDirectoryPathExists(LPCSTR path);
