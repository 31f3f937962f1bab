#include "GalleryPictures.h"

#include "base/wstring.h"

#include <cairo.h>

#include <cmath>
#include <functional>

namespace {

struct Rgb {
    double r, g, b;
};

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A rounded face with a vertical gradient from top to bottom and a
// light edge.
void Face(cairo_t* cr, int w, int h, Rgb top, Rgb bottom, double radius)
{
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_destroy(fill);
}

bool Write(const std::string& folder, const char* stem, int w, int h, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    const std::string path = folder + "/" + stem + ".png";
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

void Tick(cairo_t* cr, double x, double y, double size, double width)
{
    cairo_move_to(cr, x, y + size * 0.55);
    cairo_line_to(cr, x + size * 0.38, y + size * 0.9);
    cairo_line_to(cr, x + size, y + size * 0.1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

}  // namespace

bool WriteGalleryPictures(const std::string& folder)
{
    const Rgb blueTop{0.30, 0.55, 0.90}, blueBottom{0.10, 0.28, 0.62};
    const Rgb lightTop{0.45, 0.72, 1.00}, lightBottom{0.18, 0.42, 0.82};
    const Rgb orangeTop{1.00, 0.70, 0.25}, orangeBottom{0.80, 0.45, 0.05};
    const Rgb darkTop{0.30, 0.32, 0.36}, darkBottom{0.16, 0.17, 0.20};
    bool ok = true;
    ok &= Write(folder, "button", 96, 28, [&](cairo_t* cr) { Face(cr, 96, 28, blueTop, blueBottom, 6); });
    ok &= Write(folder, "button-over", 96, 28, [&](cairo_t* cr) { Face(cr, 96, 28, lightTop, lightBottom, 6); });
    ok &= Write(folder, "pill", 60, 22, [&](cairo_t* cr) { Face(cr, 60, 22, darkTop, darkBottom, 11); });
    ok &= Write(folder, "pill-over", 60, 22, [&](cairo_t* cr) { Face(cr, 60, 22, blueTop, blueBottom, 11); });
    ok &= Write(folder, "pill-on", 60, 22, [&](cairo_t* cr) { Face(cr, 60, 22, orangeTop, orangeBottom, 11); });
    ok &= Write(folder, "box", 18, 18, [&](cairo_t* cr) { Face(cr, 18, 18, darkTop, darkBottom, 3); });
    ok &= Write(folder, "box-on", 18, 18, [&](cairo_t* cr) {
        Face(cr, 18, 18, orangeTop, orangeBottom, 3);
        cairo_set_source_rgb(cr, 1, 1, 1);
        Tick(cr, 4, 4, 10, 2.2);
    });
    for (const bool over : {false, true}) {
        ok &= Write(folder, over ? "plus-over" : "plus", 28, 28, [&](cairo_t* cr) {
            Face(cr, 28, 28, over ? lightTop : blueTop, over ? lightBottom : blueBottom, 14);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 2.5);
            cairo_move_to(cr, 8, 14);
            cairo_line_to(cr, 20, 14);
            cairo_move_to(cr, 14, 8);
            cairo_line_to(cr, 14, 20);
            cairo_stroke(cr);
        });
    }
    ok &= Write(folder, "menu-check", 12, 12, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.15, 0.55, 0.20);
        Tick(cr, 1, 1, 10, 2);
    });
    ok &= Write(folder, "menu-arrow", 8, 12, [&](cairo_t* cr) {
        cairo_move_to(cr, 1, 1);
        cairo_line_to(cr, 7, 6);
        cairo_line_to(cr, 1, 11);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.35);
        cairo_fill(cr);
    });
    ok &= Write(folder, "menu-line", 100, 3, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.80, 0.82, 0.86);
        cairo_rectangle(cr, 0, 1, 100, 1);
        cairo_fill(cr);
    });
    // The room: a speaker seen from above, its cone to the top edge; the
    // listener's head, nose to the front; the floor with three rings.
    ok &= Write(folder, "speaker", 22, 22, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.15, 0.2, 0.3);
        cairo_rectangle(cr, 3, 6, 16, 14);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.95, 0.8, 0.2);
        cairo_move_to(cr, 11, 1);
        cairo_line_to(cr, 18, 10);
        cairo_line_to(cr, 4, 10);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
    ok &= Write(folder, "head", 28, 28, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.92, 0.88, 0.8);
        cairo_arc(cr, 14, 14, 11, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_arc(cr, 14, 5, 3, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    ok &= Write(folder, "ring", 180, 180, [&](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0.1, 0.35, 0.45, 0.85);
        cairo_arc(cr, 90, 90, 88, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.6, 0.85, 0.95, 0.5);
        cairo_set_line_width(cr, 2);
        for (const double r : {30.0, 55.0, 78.0}) {
            cairo_arc(cr, 90, 90, r, 0, 2 * M_PI);
            cairo_stroke(cr);
        }
    });
    ok &= WriteInputPictures(folder);
    return ok;
}

bool WriteInputPictures(const std::string& folder)
{
    const Rgb darkTop{0.30, 0.32, 0.36}, darkBottom{0.16, 0.17, 0.20};
    const Rgb blueTop{0.30, 0.55, 0.90}, blueBottom{0.10, 0.28, 0.62};
    const Rgb paleTop{0.98, 0.98, 0.99}, paleBottom{0.86, 0.88, 0.92};
    bool ok = true;
    ok &= Write(folder, "slider-bar", 200, 6, [&](cairo_t* cr) { Face(cr, 200, 6, darkTop, darkBottom, 3); });
    ok &= Write(folder, "slider-fill", 200, 6, [&](cairo_t* cr) { Face(cr, 200, 6, blueTop, blueBottom, 3); });
    ok &= Write(folder, "slider-thumb", 12, 20, [&](cairo_t* cr) { Face(cr, 12, 20, paleTop, paleBottom, 4); });
    ok &= Write(folder, "combo-label", 160, 24, [&](cairo_t* cr) { Face(cr, 160, 24, paleTop, paleBottom, 5); });
    for (const bool open : {false, true}) {
        ok &= Write(folder, open ? "combo-up" : "combo-down", 14, 14, [&](cairo_t* cr) {
            cairo_move_to(cr, 2, open ? 10 : 4);
            cairo_line_to(cr, 12, open ? 10 : 4);
            cairo_line_to(cr, 7, open ? 4 : 10);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 0.20, 0.30, 0.50);
            cairo_fill(cr);
        });
    }
    ok &= Write(folder, "list-back", 160, 120, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.98);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.45, 0.50, 0.62);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, 159, 119);
        cairo_stroke(cr);
    });
    ok &= Write(folder, "list-hot", 8, 8, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.62, 0.78, 0.96);
        cairo_paint(cr);
    });
    ok &= Write(folder, "scroll-bar", 10, 80, [&](cairo_t* cr) { Face(cr, 10, 80, paleBottom, paleBottom, 4); });
    ok &= Write(folder, "scroll-thumb", 10, 16, [&](cairo_t* cr) { Face(cr, 10, 16, darkTop, darkBottom, 4); });
    ok &= Write(folder, "text-frame", 160, 24, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.45, 0.50, 0.62);
        cairo_set_line_width(cr, 2);
        cairo_rectangle(cr, 1, 1, 158, 22);
        cairo_stroke(cr);
    });
    return ok;
}

std::u16string GalleryPicture(const std::u16string& windowsFolder, const char* stem)
{
    return windowsFolder + u"\\" + kx::Utf8ToWide(stem) + u".png";
}
