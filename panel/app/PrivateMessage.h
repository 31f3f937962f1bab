// The main window's private window messages (WM_USER based numbers) that
// the handler framework posts to a page's owner dialog.
#pragma once

#include "base/wintypes.h"

enum PrivateMessage : UINT {
    // wParam: an endpoint type; reload that endpoint's "Setting" panel.
    RefreshSettingPanel = 1124,
    // wParam: a skin control to redraw on the user-interface thread.
    RedrawOwnControl = 1126,
    // wParam: the text box whose caret timer ticked.
    TextBoxCaretTick = 1133,
    // wParam: an endpoint type; refresh its virtual-speaker panels.
    RefreshVirtualPanels = 1141,
};
