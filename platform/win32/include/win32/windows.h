// Everything of the desktop stand-in in one include, drawing included when
// its headers are present.
#pragma once

#include "win32/windef.h"
#include "win32/winerror.h"
#include "win32/winbase.h"
#include "win32/winuser.h"
#include "win32/winreg.h"
#include "win32/mmsystem.h"
#include "win32/shellapi.h"
#include "win32/imm.h"
#include "win32/dbt.h"
#if __has_include("win32/gdi.h")
#include "win32/gdi.h"
#endif
