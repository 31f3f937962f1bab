// The gallery's row of input controls, built the way markup builds them:
// a slider with its value tip whose gradient bar follows it, a combo box
// with its drop list, and a text box with a hint.
#pragma once

#include "skin/SkinDialog.h"

#include <string>
#include <vector>

class CGalleryHandler;

// At left, top; pictures from the folder WriteGalleryPictures filled.
void AddInputRow(CxSkinDialog* dialog, CGalleryHandler* handler, const std::u16string& pictures, int left, int top);

// The windows the row opens beside the dialog (the drop list, the value
// tip) while they are shown.
std::vector<CWnd*> InputPopups(const CGalleryHandler& handler);
