// Dialog templates of the program's windows that this layer creates.
#pragma once

#include "base/wintypes.h"

// The popup template of the skinned menus and small modal dialogs.
inline constexpr UINT kPopupDialogTemplate = 201;

// The main window's template and the message box's.
inline constexpr UINT kMainDialogTemplate = 102;
inline constexpr UINT kMessageBoxTemplate = 200;
