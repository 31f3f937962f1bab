// What the profile panel and its two dialogs share: the skinned message
// box with language texts, and the dialog that owns a handler's window.
#pragma once

#include "base/wintypes.h"

class CLayerWnd;
class CUIDialog;

// The language texts of the keys in the message box over window's dialog; the answer (6 yes, 7 no).
int ShowProfileMessage(CLayerWnd* window, const char16_t* textKey, const char16_t* titleKey, UINT type);
// The application dialog the window belongs to; null when none.
CUIDialog* OwnerUIDialog(CLayerWnd* window);
