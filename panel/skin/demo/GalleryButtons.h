// The gallery's column of buttons, labels and the popup menu, built the
// way markup builds them (setters, SetParent, then Create).
#pragma once

#include "skin/SkinMenu.h"

#include <memory>
#include <string>

class CGalleryHandler;

// Buttons, a check box, a radio group, a repeat button with its level
// label, a disabled button and a framed label in the column at left, top;
// pictures from the folder WriteGalleryPictures filled.
void AddButtonColumn(CxSkinDialog* dialog, CGalleryHandler* handler, const std::u16string& pictures, int left,
                     int top);

// The "Output" menu (with a submenu) as a window owned by dialog, made
// from a hidden popup template; it reports to handler.
std::unique_ptr<CxSkinMenu> MakeOutputMenu(CxSkinDialog* dialog, UINT templateId, CGalleryHandler* handler,
                                           const std::u16string& pictures);
