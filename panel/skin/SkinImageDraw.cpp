// Picture loading and the fitted, sliced and supersampled picture draws.
#include "skin/LayerWnd.h"
#include "skin/SkinDraw.h"

#include <algorithm>
#include <memory>

using namespace Gdiplus;

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Integer a * b / c with the product in 64 bits.
int MulDivDown(int a, int b, int c) { return static_cast<int>(static_cast<long long>(a) * b / c); }

// The alpha scale as image attributes; null when the draw needs none.
std::unique_ptr<ImageAttributes> AlphaAttributes(int transparency, BOOL disabled)
{
    // Null lets GDI+ take its plain path without a colour matrix. A negative transparency counts
    // as none.
    if (!disabled && transparency <= 0)
        return nullptr;
    ColorMatrix m{};
    for (int i = 0; i < 5; ++i)
        m.m[i][i] = 1.0f;
    // The matrix is the identity except here, so colours pass unchanged and only alpha is scaled.
    m.m[3][3] = ImageAlphaFactor(transparency, disabled);
    auto attributes = std::make_unique<ImageAttributes>();
    attributes->SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
    return attributes;
}

// Empty or negative rectangles are skipped, which the three-slice draw relies on when its middle
// vanishes. Null attributes mean an unaltered draw.
void DrawPart(Graphics* graphics, Bitmap* picture, const Rect& destination, const Rect& source,
              const ImageAttributes* attributes)
{
    if (destination.IsEmptyArea() || source.IsEmptyArea())
        return;
    graphics->DrawImage(picture, destination, source.X, source.Y, source.Width, source.Height, UnitPixel, attributes);
}

}  // namespace

// The caller owns the returned bitmap and must delete it. An empty path, an unreadable file or a
// picture without pixels gives null.
Bitmap* LoadBitmapFromFile(const std::u16string& path)
{
    if (path.empty())
        return nullptr;
    // The constructor reports failure only through its status, so the object must be checked
    // before use. GDI+ keeps the file locked for as long as the bitmap lives.
    auto* picture = new Bitmap(path.c_str());
    if (picture->GetLastStatus() != Ok || picture->GetWidth() == 0 || picture->GetHeight() == 0) {
        delete picture;
        return nullptr;
    }
    return picture;
}

ImageFit FitImage(int srcWidth, int srcHeight, const RECT& dst, int mode)
{
    const int dstWidth = Width(dst), dstHeight = Height(dst);
    // Returning here also keeps zero divisors out of the divisions below.
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return ImageFit{};
    ImageFit fit{Rect(0, 0, srcWidth, srcHeight), Rect(dst.left, dst.top, dstWidth, dstHeight)};
    // Cross products compare the two aspect ratios without rounding: tall > wide means the picture
    // is narrower in proportion than dst. They are 64-bit because two large sides could overflow
    // an int.
    const long long tall = static_cast<long long>(srcHeight) * dstWidth;
    const long long wide = static_cast<long long>(srcWidth) * dstHeight;
    switch (mode) {
    // Each axis is capped on its own while the source stays whole, so 200x50 in 100x100 is drawn
    // as 100x50 at dst's top left corner.
    case kStretchNone:
        fit.destination.Width = std::min(srcWidth, dstWidth);
        fit.destination.Height = std::min(srcHeight, dstHeight);
        break;
    case kStretchUniform:
        // Offsets count from dst's corner.
        if (tall > wide) {
            fit.destination.Width = MulDivDown(srcWidth, dstHeight, srcHeight);
            fit.destination.X = dst.left + (dstWidth - fit.destination.Width) / 2;
        } else {
            // The whole picture stays visible and is centred: 200x100 in 100x100 becomes 100x50,
            // placed 25 below dst's top.
            fit.destination.Height = MulDivDown(srcHeight, dstWidth, srcWidth);
            fit.destination.Y = dst.top + (dstHeight - fit.destination.Height) / 2;
        }
        break;
    case kStretchUniformToFill:
        // Here dst is filled and the source is cropped evenly on both sides instead. For 200x100
        // in 100x100 the source becomes the 100 columns starting at 50.
        if (tall > wide) {
            fit.source.Height = MulDivDown(srcWidth, dstHeight, dstWidth);
            fit.source.Y = (srcHeight - fit.source.Height) / 2;
        } else {
            fit.source.Width = MulDivDown(srcHeight, dstWidth, dstHeight);
            fit.source.X = (srcWidth - fit.source.Width) / 2;
        }
        break;
    // Any other mode stretches the whole picture over the whole of dst, without keeping its
    // proportions.
    default:
        break;
    }
    return fit;
}

// Transparency is a percentage, where 100 means invisible. The two effects multiply: a disabled
// picture at transparency 50 gets 0.4 * 0.5 = 0.2.
float ImageAlphaFactor(int transparency, BOOL disabled)
{
    float factor = disabled ? 0.4f : 1.0f;
    if (transparency > 0)
        factor = factor * static_cast<float>(100 - transparency) / 100.0f;
    return factor;
}

void DrawImageStretched(Graphics* graphics, Bitmap* picture, const RECT* dst, int mode, int transparency, BOOL disabled)
{
    if (graphics == nullptr || picture == nullptr || dst == nullptr)
        return;
    const ImageFit fit = FitImage(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()), *dst, mode);
    const auto attributes = AlphaAttributes(transparency, disabled);
    DrawPart(graphics, picture, fit.destination, fit.source, attributes.get());
}

// The end columns keep their source width and only the middle stretches sideways; all three
// stretch in height. Without slicing, or when dst is as wide as the picture, a single draw gives
// the result.
void DrawImageThreeSlice(Graphics* graphics, Bitmap* picture, const RECT* dst, int transparency, BOOL disabled,
                         BOOL sliced, int leftWidth, int rightWidth)
{
    if (graphics == nullptr || picture == nullptr || dst == nullptr)
        return;
    const int srcWidth = static_cast<int>(picture->GetWidth()), srcHeight = static_cast<int>(picture->GetHeight());
    const int dstWidth = Width(*dst), dstHeight = Height(*dst);
    const auto attributes = AlphaAttributes(transparency, disabled);
    if (!sliced || dstWidth == srcWidth) {
        DrawPart(graphics, picture, Rect(dst->left, dst->top, dstWidth, dstHeight), Rect(0, 0, srcWidth, srcHeight),
                 attributes.get());
        return;
    }
    const int middleSource = srcWidth - leftWidth - rightWidth;
    // With ends of 10 each, a picture 60 wide on a dst of 120 stretches 40 columns over 100. On a
    // dst of 15 the middle would be -5, so DrawPart skips it and the ends overlap.
    const int middleWidth = dstWidth - leftWidth - rightWidth;
    DrawPart(graphics, picture, Rect(dst->left, dst->top, leftWidth, dstHeight), Rect(0, 0, leftWidth, srcHeight),
             attributes.get());
    DrawPart(graphics, picture, Rect(dst->right - rightWidth, dst->top, rightWidth, dstHeight),
             Rect(srcWidth - rightWidth, 0, rightWidth, srcHeight), attributes.get());
    DrawPart(graphics, picture, Rect(dst->left + leftWidth, dst->top, middleWidth, dstHeight),
             Rect(leftWidth, 0, middleSource, srcHeight), attributes.get());
}

void DrawImageGrey(Graphics* graphics, Bitmap* picture, const RECT* dst, float alphaScale)
{
    if (graphics == nullptr || picture == nullptr || dst == nullptr)
        return;
    constexpr float kLuminance[3] = {0.299f, 0.587f, 0.114f};
    ColorMatrix m{};
    // Rows are the input channels and columns the outputs, so red, green and blue all receive the
    // same weighted sum. The weights add up to 1, so white stays white, while pure red 255 becomes
    // about 76.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = kLuminance[row];
    m.m[3][3] = alphaScale;
    m.m[4][4] = 1.0f;
    ImageAttributes attributes;
    attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
    DrawPart(graphics, picture, Rect(dst->left, dst->top, Width(*dst), Height(*dst)),
             Rect(0, 0, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight())), &attributes);
}

// Draws into a buffer three times as large each way and shrinks it onto dst. This softens the edge
// of clip, which GDI+ would otherwise cut hard, at the cost of nine times the pixels.
void DrawImageSupersampled(Graphics* graphics, Bitmap* picture, const RECT* dst, int mode, int transparency,
                           BOOL disabled, const GraphicsPath* clip)
{
    if (graphics == nullptr || picture == nullptr || dst == nullptr)
        return;
    constexpr int kFactor = 3;
    const int dstWidth = Width(*dst), dstHeight = Height(*dst);
    if (dstWidth <= 0 || dstHeight <= 0)
        return;
    Bitmap large(dstWidth * kFactor, dstHeight * kFactor, graphics);
    {
        Graphics g(&large);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        // Maps (x, y) to (3x - 3, 3y - 3), so point (1, 1) lands on the buffer's origin.
        const Matrix scale(3, 0, 0, 3, -3, -3);
        g.SetTransform(&scale);
        // Set after the transform, so the path is scaled along with the picture. Its coordinates
        // count from dst's corner, as those of inner do.
        if (clip != nullptr)
            g.SetClip(clip);
        const RECT inner{0, 0, dstWidth, dstHeight};
        DrawImageStretched(&g, picture, &inner, mode, transparency, disabled);
    }
    // Buffer pixels outside clip were never painted and are transparent, so what graphics already
    // shows there remains. Transparency was applied on the way into the buffer and must not be
    // applied again here.
    graphics->DrawImage(&large, Rect(dst->left, dst->top, dstWidth, dstHeight));
}
