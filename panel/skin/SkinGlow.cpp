// Soft glows of text and pictures, and a picture's shape as a path.
#include "skin/SkinDraw.h"

#include <memory>

using namespace Gdiplus;

namespace {

// The glow's blur: the outline is drawn at a fifth of the size and
// stretched back over the destination.
constexpr int kGlowReduction = 5;

// Strokes and fills path into a bitmap of a fifth of dst's size through
// transform, then draws that bitmap stretched over dst.
void DrawGlowPath(Graphics* graphics, const RECT* dst, const GraphicsPath& path, const Matrix& transform, ARGB colour,
                  int penWidth, bool bicubic)
{
    const int width = (dst->right - dst->left) / kGlowReduction, height = (dst->bottom - dst->top) / kGlowReduction;
    if (width <= 0 || height <= 0)
        return;
    Bitmap small(width, height, PixelFormat32bppARGB);
    {
        Graphics g(&small);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        if (bicubic)
            g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        g.SetTransform(&transform);
        Pen pen(Color(colour), static_cast<REAL>(penWidth));
        g.DrawPath(&pen, &path);
        SolidBrush brush{Color(colour)};
        g.FillPath(&brush, &path);
    }
    graphics->SetSmoothingMode(SmoothingModeAntiAlias);
    graphics->SetInterpolationMode(InterpolationModeHighQualityBicubic);
    graphics->DrawImage(&small, Rect(dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top));
}

}  // namespace

void DrawGlowText(Graphics* graphics, const RECT* dst, const WCHAR* text, const WCHAR* faceName, int size, ARGB colour,
                  int penWidth)
{
    if (graphics == nullptr || dst == nullptr || text == nullptr)
        return;
    FontFamily family(faceName != nullptr ? faceName : u"");
    const FontFamily* face = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
    GraphicsPath path;
    const REAL top = static_cast<REAL>((dst->bottom - dst->top) / kGlowReduction);
    path.AddString(text, -1, face, FontStyleBold, static_cast<REAL>(size + 3), PointF(0, top), nullptr);
    DrawGlowPath(graphics, dst, path, Matrix(0.202f, 0, 0, 0.202f, -0.2f, -0.2f), colour, penWidth, false);
}

void DrawGlowImage(Graphics* graphics, const RECT* dst, Bitmap* picture, ARGB colour, int penWidth)
{
    if (graphics == nullptr || dst == nullptr || picture == nullptr)
        return;
    std::unique_ptr<GraphicsPath> path(PathFromImage(picture));
    DrawGlowPath(graphics, dst, *path, Matrix(0.2f, 0, 0, 0.2f, -0.2f, -0.2f), colour, penWidth, true);
    graphics->ResetTransform();
}

GraphicsPath* PathFromImage(Bitmap* picture)
{
    if (picture == nullptr)
        return nullptr;
    auto* path = new GraphicsPath();
    const int width = static_cast<int>(picture->GetWidth()), height = static_cast<int>(picture->GetHeight());
    // A pixel that cannot be read counts as opaque black.
    auto pixel = [picture](int x, int y) {
        Color c;
        return picture->GetPixel(x, y, &c) == Ok ? c.GetValue() : Color::Black;
    };
    const ARGB background = pixel(0, 0);
    if ((background >> 24) >= 0xFB) {
        path->AddRectangle(Rect(0, 0, width, height));
        return path;
    }
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            if (pixel(x, y) == background) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && pixel(x, y) != background)
                ++x;
            path->AddRectangle(Rect(start, y, x - start, 1));
        }
    }
    return path;
}
