// Drawing helpers every skinned control uses, on a GDI+ graphics the caller
// owns: pictures loaded from files and drawn fitted, sliced, dimmed or
// partly transparent, text through an offscreen bitmap, soft glows, and
// the comparisons the program uses to skip updates that change nothing.
// Status codes stay on the objects touched; nothing is reported.
#pragma once

#include "win32/gdiplus.h"

#include <string>

// ---- Pictures ------------------------------------------------------------------

// A new bitmap (the caller deletes it), or null for an empty path or a file
// that cannot be loaded.
Gdiplus::Bitmap* LoadBitmapFromFile(const std::u16string& path);

// Where a srcWidth x srcHeight picture lands in dst under a stretch mode
// (kStretchFill and the others, LayerWnd.h): the part of the picture drawn
// and the rectangle it is drawn into. Integer arithmetic, products first.
// An empty picture or destination gives empty rectangles (nothing drawn).
struct ImageFit {
    Gdiplus::Rect source;
    Gdiplus::Rect destination;
};
ImageFit FitImage(int srcWidth, int srcHeight, const RECT& dst, int mode);

// Alpha scale of an image draw: 0.4 when disabled, else 1, times
// (100 - transparency) / 100 when transparency is positive.
float ImageAlphaFactor(int transparency, BOOL disabled);

// The picture fitted into dst by mode, with the alpha above.
void DrawImageStretched(Gdiplus::Graphics* graphics, Gdiplus::Bitmap* picture, const RECT* dst, int mode,
                        int transparency, BOOL disabled);
// With sliced and a destination wider or narrower than the picture: the
// left and right columns at their own width, the middle stretched; each
// slice keeps the picture's height stretched to dst. Otherwise stretched.
void DrawImageThreeSlice(Gdiplus::Graphics* graphics, Gdiplus::Bitmap* picture, const RECT* dst, int transparency,
                         BOOL disabled, BOOL sliced, int leftWidth, int rightWidth);
// The picture stretched into dst, grey by luminance (weights 0.299, 0.587
// and 0.114 for red, green and blue) with its alpha times alphaScale: the
// look of a disabled picture that has no disabled image of its own.
void DrawImageGrey(Gdiplus::Graphics* graphics, Gdiplus::Bitmap* picture, const RECT* dst, float alphaScale);
// DrawImageStretched through a bitmap three times dst's size clipped to
// clip, drawn scaled down: the clip's edges come out anti-aliased.
void DrawImageSupersampled(Gdiplus::Graphics* graphics, Gdiplus::Bitmap* picture, const RECT* dst, int mode,
                           int transparency, BOOL disabled, const Gdiplus::GraphicsPath* clip);

// ---- Text -------------------------------------------------------------------------

// Draws text into a 32-bit bitmap of size (dst's size when null) and that
// bitmap's top-left dst-sized part at dst.
void DrawStringViaBitmap(Gdiplus::Graphics* graphics, const std::u16string& text, const RECT* dst,
                         const Gdiplus::Font* font, const Gdiplus::Brush* brush, const Gdiplus::StringFormat* format,
                         const SIZE* size);
// (int(extra + width), int(height)) of the text, unbounded, no format.
SIZE MeasureString(Gdiplus::Graphics* graphics, const std::u16string& text, const Gdiplus::Font* font, int extra);

// ---- Glow -----------------------------------------------------------------------------

// A soft glow of the text (bold, em size size + 3) or of the picture's
// shape over dst: the outline is stroked and filled into a bitmap of a
// fifth of dst's size, which is then drawn stretched over dst.
void DrawGlowText(Gdiplus::Graphics* graphics, const RECT* dst, const WCHAR* text, const WCHAR* faceName, int size,
                  Gdiplus::ARGB colour, int penWidth);
void DrawGlowImage(Gdiplus::Graphics* graphics, const RECT* dst, Gdiplus::Bitmap* picture, Gdiplus::ARGB colour,
                   int penWidth);
// The picture's shape: its whole rectangle when the top-left pixel is
// opaque (alpha 0xFB or more); else one-pixel-high rectangles of the runs
// of pixels that differ from the top-left one. Null for null. Caller deletes.
Gdiplus::GraphicsPath* PathFromImage(Gdiplus::Bitmap* picture);
