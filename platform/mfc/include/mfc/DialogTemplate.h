// Dialog templates by resource id. The program has no resource section
// here: whoever owns a dialog id registers its template at start-up (the
// panel's empty templates only carry a style; the markup sizes the window
// later). CDialog looks its template up when it creates its window.
//
// Coordinates and sizes are pixels, relative to the screen for top-level
// dialogs and to the parent's client area for child dialogs. The style's
// WS_VISIBLE shows the dialog after OnInitDialog; DS_CENTER centres it
// before OnInitDialog (CenterWindow).
#pragma once

#include "mfc/Resource.h"
#include "win32/windef.h"

#include <string>

struct DialogTemplate {
    DWORD style = WS_POPUP | WS_VISIBLE;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::u16string caption;
};

// Registers or replaces the template of nID. Id 0 is refused.
BOOL AfxRegisterDialogTemplate(UINT nID, const DialogTemplate& dialogTemplate);
BOOL AfxUnregisterDialogTemplate(UINT nID);
// Copies the template of nID into *pTemplate; FALSE when there is none.
BOOL AfxFindDialogTemplate(UINT nID, DialogTemplate* pTemplate);
