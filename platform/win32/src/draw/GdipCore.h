// Shared pieces of the GDI+ classes: cairo conversions of matrices, paths,
// regions and brushes, and the state behind a Graphics.
#pragma once

#include "GdiObjects.h"
#include "win32/gdiplus.h"

#include <cairo.h>

#include <functional>

namespace kx::draw {

cairo_matrix_t ToCairo(const Gdiplus::Matrix& m);
void AppendPath(cairo_t* cr, const Gdiplus::GraphicsPath& path);
// A source pattern for the brush in user space; null for an unusable brush.
cairo_pattern_t* MakePattern(const Gdiplus::Brush* brush);

// Where a region stands relative to a raster: everything, nothing, a
// simple intersection of paths (clipped directly) or a mask.
struct RegionRaster {
    bool all = false;
    bool none = false;
    std::vector<std::pair<const Gdiplus::GraphicsPath*, bool>> clipPaths;  // path, infinite
    cairo_surface_t* mask = nullptr;  // A8, owned
    ~RegionRaster()
    {
        if (mask)
            cairo_surface_destroy(mask);
    }
};
// Prepares region (in device space) for a w x h raster.
void RasterRegion(const Gdiplus::Region& region, int w, int h, RegionRaster& out);

struct GraphicsCore {
    std::shared_ptr<Surface> surface;  // null: a graphics that only measures
    double baseX = 0, baseY = 0;       // DC translation
    bool hasBaseClip = false;
    RectSet baseClip;                  // DC clip in surface pixels
    Gdiplus::Matrix world;
    bool hasClip = false;
    Gdiplus::Region clip;              // device space
    Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeNone;
    Gdiplus::InterpolationMode interpolation = Gdiplus::InterpolationModeBilinear;
    Gdiplus::TextRenderingHint textHint = Gdiplus::TextRenderingHintSystemDefault;
    Gdiplus::CompositingMode compositing = Gdiplus::CompositingModeSourceOver;
    Gdiplus::PixelOffsetMode pixelOffset = Gdiplus::PixelOffsetModeDefault;
    Gdiplus::Unit pageUnit = Gdiplus::UnitDisplay;
    struct Saved {
        Gdiplus::Matrix world;
        bool hasClip;
        Gdiplus::Region clip;
        Gdiplus::SmoothingMode smoothing;
        Gdiplus::InterpolationMode interpolation;
        Gdiplus::TextRenderingHint textHint;
        Gdiplus::CompositingMode compositing;
    };
    std::vector<Saved> saved;
    std::vector<HDC> lentDCs;

    // Device matrix: base translation then world.
    cairo_matrix_t DeviceMatrix() const;
    // Runs draw on a cairo context set up with clip and transform; draw
    // paints with the current source and its own path.
    Gdiplus::Status Paint(const std::function<void(cairo_t*)>& draw);
};

double Dpi();
FontFace FaceOf(const Gdiplus::Font& font);
TextBox BoxOf(const Gdiplus::RectF& rect, const Gdiplus::StringFormat* format, const FontFace& font);

}  // namespace kx::draw
