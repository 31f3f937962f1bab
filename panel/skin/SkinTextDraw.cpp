// Text drawn through an offscreen bitmap, and text measures.
#include "skin/SkinDraw.h"

using namespace Gdiplus;

void DrawStringViaBitmap(Graphics* graphics, const std::u16string& text, const RECT* dst, const Font* font,
                         const Brush* brush, const StringFormat* format, const SIZE* size)
{
    if (graphics == nullptr || dst == nullptr)
        return;
    const int dstWidth = dst->right - dst->left, dstHeight = dst->bottom - dst->top;
    const int width = size != nullptr ? size->cx : dstWidth;
    const int height = size != nullptr ? size->cy : dstHeight;
    if (width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Graphics g(&bitmap);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), font,
                     RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height)), format, brush);
    }
    graphics->DrawImage(&bitmap, Rect(dst->left, dst->top, dstWidth, dstHeight), 0, 0, dstWidth, dstHeight, UnitPixel);
}

SIZE MeasureString(Graphics* graphics, const std::u16string& text, const Font* font, int extra)
{
    if (graphics == nullptr || font == nullptr)
        return SIZE{0, 0};
    RectF box;
    graphics->MeasureString(text.c_str(), static_cast<INT>(text.size()), font, RectF(0, 0, 0, 0), nullptr, &box);
    return SIZE{static_cast<LONG>(static_cast<REAL>(extra) + box.Width), static_cast<LONG>(box.Height)};
}
