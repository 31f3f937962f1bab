// A control's caption as the button and the static draw it: the control's
// font (family, size in points, style), a solid colour, and a string format
// with the control's horizontal and vertical alignments, through an
// offscreen bitmap (DrawStringViaBitmap).
#pragma once

#include "win32/gdiplus.h"

#include <string>

class CxSkinCtrl;

// The control's alignment (0 near, 1 centre, 2 far) as a string alignment.
Gdiplus::StringAlignment StringAlignmentOf(int align);

// Draws text into rect; layout, when given, is the size of the text's
// bitmap (text larger than rect is laid out in it and cut to rect).
void DrawControlCaption(Gdiplus::Graphics* graphics, const CxSkinCtrl& ctrl, const std::u16string& text,
                        const RECT& rect, Gdiplus::ARGB colour, INT formatFlags, const SIZE* layout);
