// Input method: the composition results the text box reads.
#pragma once

#include "win32/windef.h"

#define GCS_COMPREADSTR 0x0001
#define GCS_COMPSTR 0x0008
#define GCS_CURSORPOS 0x0080
#define GCS_RESULTREADSTR 0x0200
#define GCS_RESULTSTR 0x0800

#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020
struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};
typedef COMPOSITIONFORM* LPCOMPOSITIONFORM;

// The input context of the window's thread; null for a window that does
// not exist.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// Copies the string (GCS_COMPSTR or GCS_RESULTSTR) into buffer, at most
// bufferBytes bytes, no terminator; answers the byte count. A zero
// bufferBytes asks for the size only. Negative on a bad context or index.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes);
BOOL ImmSetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form);
#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)
