/*
 * Gathers a control's font, alignments and colour into GDI+ objects that live for one call and
 * hands them to DrawStringViaBitmap; a null graphics or an empty text draws nothing.
 */
#include "skin/ControlCaption.h"

#include "skin/SkinCtrl.h"
#include "skin/SkinDraw.h"

using namespace Gdiplus;

StringAlignment StringAlignmentOf(int align)
{
    switch (align) {
    case 0:
        return StringAlignmentNear;
    case 2:
        return StringAlignmentFar;
    // Takes 1 and also every value outside 0 to 2, so an unknown alignment ends up centred.
    default:
        return StringAlignmentCenter;
    }
}

void DrawControlCaption(Graphics* graphics, const CxSkinCtrl& ctrl, const std::u16string& text, const RECT& rect,
                        ARGB colour, INT formatFlags, const SIZE* layout)
{
    if (graphics == nullptr || text.empty())
        return;
    const Font font(ctrl.GetFontFamily().c_str(), static_cast<REAL>(ctrl.GetFontSize()), ctrl.GetFontStyle(), UnitPoint);
    const SolidBrush brush{Color(colour)};
    StringFormat format(formatFlags);
    format.SetAlignment(StringAlignmentOf(ctrl.GetTextHAlign()));
    format.SetLineAlignment(StringAlignmentOf(ctrl.GetTextVAlign()));
    DrawStringViaBitmap(graphics, text, &rect, &font, &brush, &format, layout);
}
