#include "SkinPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace mornvale::tools {
namespace {

struct Rgb {
    double r, g, b;
};

Rgb Shade(unsigned rgb, double factor)
{
    auto part = [factor](unsigned v) { return std::clamp(v / 255.0 * factor, 0.0, 1.0); };
    return {part(rgb >> 16 & 0xFF), part(rgb >> 8 & 0xFF), part(rgb & 0xFF)};
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// Glyphs are drawn in a unit box centred on the face, scaled to its
// shorter side, in a light stroke.
using GlyphFn = void (*)(cairo_t*);

void Cross(cairo_t* cr)
{
    cairo_move_to(cr, -0.3, -0.3), cairo_line_to(cr, 0.3, 0.3);
    cairo_move_to(cr, 0.3, -0.3), cairo_line_to(cr, -0.3, 0.3);
    cairo_stroke(cr);
}
void Minus(cairo_t* cr) { cairo_move_to(cr, -0.3, 0), cairo_line_to(cr, 0.3, 0), cairo_stroke(cr); }
void Plus(cairo_t* cr)
{
    Minus(cr);
    cairo_move_to(cr, 0, -0.3), cairo_line_to(cr, 0, 0.3), cairo_stroke(cr);
}
void Chevron(cairo_t* cr, double angle)
{
    cairo_save(cr);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -0.3, 0.15), cairo_line_to(cr, 0, -0.15), cairo_line_to(cr, 0.3, 0.15);
    cairo_stroke(cr);
    cairo_restore(cr);
}
void Up(cairo_t* cr) { Chevron(cr, 0); }
void Down(cairo_t* cr) { Chevron(cr, M_PI); }
void Left(cairo_t* cr) { Chevron(cr, -M_PI / 2); }
void Right(cairo_t* cr) { Chevron(cr, M_PI / 2); }
void Tick(cairo_t* cr)
{
    cairo_move_to(cr, -0.3, 0), cairo_line_to(cr, -0.08, 0.22), cairo_line_to(cr, 0.32, -0.22);
    cairo_stroke(cr);
}
void Dot(cairo_t* cr) { cairo_arc(cr, 0, 0, 0.16, 0, 2 * M_PI), cairo_fill(cr); }
void Ring(cairo_t* cr) { cairo_arc(cr, 0, 0, 0.3, 0, 2 * M_PI), cairo_stroke(cr); }
void Speaker(cairo_t* cr)
{
    cairo_move_to(cr, -0.35, -0.12), cairo_line_to(cr, -0.15, -0.12), cairo_line_to(cr, 0.1, -0.35);
    cairo_line_to(cr, 0.1, 0.35), cairo_line_to(cr, -0.15, 0.12), cairo_line_to(cr, -0.35, 0.12);
    cairo_close_path(cr), cairo_fill(cr);
    cairo_arc(cr, 0.1, 0, 0.22, -0.8, 0.8), cairo_stroke(cr);
}
void Mute(cairo_t* cr)
{
    Speaker(cr);
    cairo_move_to(cr, -0.4, 0.4), cairo_line_to(cr, 0.4, -0.4), cairo_stroke(cr);
}
void Headphone(cairo_t* cr)
{
    cairo_arc(cr, 0, 0.05, 0.3, M_PI, 2 * M_PI), cairo_stroke(cr);
    cairo_rectangle(cr, -0.36, 0.0, 0.14, 0.3), cairo_rectangle(cr, 0.22, 0.0, 0.14, 0.3), cairo_fill(cr);
}
void Microphone(cairo_t* cr)
{
    RoundedRect(cr, -0.1, -0.38, 0.2, 0.45, 0.1), cairo_fill(cr);
    cairo_arc(cr, 0, 0, 0.2, 0, M_PI), cairo_stroke(cr);
    cairo_move_to(cr, 0, 0.2), cairo_line_to(cr, 0, 0.38), cairo_stroke(cr);
}
void Plug(cairo_t* cr)
{
    cairo_rectangle(cr, -0.2, -0.1, 0.4, 0.3), cairo_fill(cr);
    cairo_move_to(cr, -0.1, -0.1), cairo_line_to(cr, -0.1, -0.35);
    cairo_move_to(cr, 0.1, -0.1), cairo_line_to(cr, 0.1, -0.35);
    cairo_move_to(cr, 0, 0.2), cairo_line_to(cr, 0, 0.4), cairo_stroke(cr);
}
void Wave(cairo_t* cr)
{
    cairo_move_to(cr, -0.38, 0);
    for (int i = 1; i <= 40; ++i)
        cairo_line_to(cr, -0.38 + 0.76 * i / 40, 0.25 * std::sin(i * M_PI / 10));
    cairo_stroke(cr);
}
void Gear(cairo_t* cr)
{
    Ring(cr);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        cairo_move_to(cr, 0.3 * std::cos(a), 0.3 * std::sin(a));
        cairo_line_to(cr, 0.42 * std::cos(a), 0.42 * std::sin(a));
    }
    cairo_stroke(cr);
}
void Info(cairo_t* cr)
{
    Ring(cr);
    cairo_move_to(cr, 0, -0.05), cairo_line_to(cr, 0, 0.18), cairo_stroke(cr);
    cairo_arc(cr, 0, -0.16, 0.04, 0, 2 * M_PI), cairo_fill(cr);
}
void Warning(cairo_t* cr)
{
    cairo_move_to(cr, 0, -0.38), cairo_line_to(cr, 0.38, 0.32), cairo_line_to(cr, -0.38, 0.32);
    cairo_close_path(cr), cairo_stroke(cr);
    cairo_move_to(cr, 0, -0.12), cairo_line_to(cr, 0, 0.1), cairo_stroke(cr);
}
void Question(cairo_t* cr)
{
    Ring(cr);
    cairo_arc(cr, 0, -0.08, 0.1, M_PI, 2.4 * M_PI), cairo_line_to(cr, 0, 0.08), cairo_stroke(cr);
    cairo_arc(cr, 0, 0.18, 0.035, 0, 2 * M_PI), cairo_fill(cr);
}
void Bars(cairo_t* cr)
{
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, -0.35 + i * 0.19, 0.3 - 0.15 * (i + 1), 0.12, 0.15 * (i + 1));
    cairo_fill(cr);
}
void Flip(cairo_t* cr)
{
    cairo_arc(cr, 0, 0, 0.28, -M_PI * 0.9, M_PI * 0.4), cairo_stroke(cr);
    cairo_move_to(cr, 0.28 * std::cos(M_PI * 0.4) + 0.12, 0.28 * std::sin(M_PI * 0.4) - 0.02);
    cairo_line_to(cr, 0.28 * std::cos(M_PI * 0.4), 0.28 * std::sin(M_PI * 0.4));
    cairo_line_to(cr, 0.28 * std::cos(M_PI * 0.4) - 0.02, 0.28 * std::sin(M_PI * 0.4) - 0.14);
    cairo_stroke(cr);
}
void Logo(cairo_t* cr)
{
    cairo_move_to(cr, -0.35, 0.3), cairo_line_to(cr, -0.35, -0.3), cairo_line_to(cr, 0, 0.1);
    cairo_line_to(cr, 0.35, -0.3), cairo_line_to(cr, 0.35, 0.3);
    cairo_stroke(cr);
}
void Star(cairo_t* cr)
{
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 0.16 : 0.4, a = -M_PI / 2 + i * M_PI / 5;
        (i ? cairo_line_to : cairo_move_to)(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr), cairo_fill(cr);
}

struct Glyph {
    const char* name;
    GlyphFn draw;
};

const Glyph kGlyphs[] = {
    {"cross", Cross},     {"minus", Minus},         {"plus", Plus},       {"up", Up},
    {"down", Down},       {"left", Left},           {"right", Right},     {"tick", Tick},
    {"dot", Dot},         {"ring", Ring},           {"speaker", Speaker}, {"mute", Mute},
    {"headphone", Headphone}, {"microphone", Microphone}, {"plug", Plug},  {"wave", Wave},
    {"gear", Gear},       {"info", Info},           {"warning", Warning}, {"question", Question},
    {"bars", Bars},       {"flip", Flip},           {"logo", Logo},       {"star", Star},
};

const Glyph* FindGlyph(const std::string& name)
{
    for (const Glyph& g : kGlyphs) {
        if (name == g.name)
            return &g;
    }
    return nullptr;
}

const char* const kStyles[] = {"plain", "flat", "button", "check", "select", "tile", "thumb"};

struct Suffixed {
    const char* suffix;
    double shade;
    bool on;
};
const Suffixed kButtonFaces[] = {{"_Normal", 1.0, false}, {"_Over", 1.25, false}, {"_Down", 0.75, false},
                                 {"_Disable", 0.5, false}};
constexpr unsigned kSwitchOffTrack = 0x5C6672;
const Suffixed kCheckFaces[] = {{"_Off", 0.8, false}, {"_OffOver", 1.0, false}, {"_On", 1.1, true},
                                {"_OnOver", 1.3, true}};
const Suffixed kSingleFace[] = {{"", 1.0, false}};

std::vector<Suffixed> FacesOf(const PictureRow& row)
{
    if (row.style == "button")
        return {std::begin(kButtonFaces), std::end(kButtonFaces)};
    if (row.style == "check" || row.style == "select" || row.style == "tile")
        return {std::begin(kCheckFaces), std::end(kCheckFaces)};
    return {std::begin(kSingleFace), std::end(kSingleFace)};
}

}  // namespace

bool ParsePictureList(const std::string& text, std::vector<PictureRow>* rows, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        PictureRow row;
        std::string colour;
        if (!(words >> row.path) || row.path[0] == '#')
            continue;
        words >> row.width >> row.height >> row.style >> colour;
        words >> row.glyph;
        const bool knownStyle = std::find(std::begin(kStyles), std::end(kStyles), row.style) != std::end(kStyles);
        if (row.width <= 0 || row.height <= 0 || row.width > 2048 || row.height > 2048 || !knownStyle ||
            colour.size() != 7 || colour[0] != '#' || (!row.glyph.empty() && !FindGlyph(row.glyph))) {
            *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        row.rgb = static_cast<unsigned>(std::stoul(colour.substr(1), nullptr, 16));
        rows->push_back(row);
    }
    return true;
}

std::vector<std::string> PictureFiles(const PictureRow& row)
{
    std::vector<std::string> files;
    for (const Suffixed& face : FacesOf(row))
        files.push_back(row.path + face.suffix + ".png");
    return files;
}

void DrawFace(cairo_t* cr, const PictureRow& row, double shade, bool on)
{
    const double w = row.width, h = row.height;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    // A switch that is off shows a grey track, so only one that is on carries its colour.
    const unsigned base = row.style == "check" && !on ? kSwitchOffTrack : row.rgb;
    const Rgb top = Shade(base, shade * 1.2), bottom = Shade(base, shade * 0.8);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
    if (row.style == "flat") {
        cairo_rectangle(cr, 0, 0, w, h);
    } else if (row.style == "thumb") {
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.5, 0, 2 * M_PI);
    } else {
        RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(w, h) * (row.style == "check" ? 0.5 : 0.2));
    }
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    if (row.style != "flat") {
        const Rgb edge = Shade(base, shade * 0.55);
        cairo_set_source_rgb(cr, edge.r, edge.g, edge.b);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else {
        cairo_new_path(cr);
    }

    if ((row.style == "select" || row.style == "tile") && on) {
        // A chosen item: a light frame inside the edge.
        RoundedRect(cr, 2, 2, w - 4, h - 4, std::min(w, h) * 0.15);
        cairo_set_source_rgb(cr, 0.85, 0.95, 1.0);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    if (row.style == "check") {
        // The switch's knob: left when off, right when on.
        const double r = h / 2 - 2;
        const double x = on ? w - h / 2 : h / 2;
        cairo_arc(cr, x, h / 2, r, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, on ? 0.95 : 0.7, on ? 0.95 : 0.7, on ? 0.95 : 0.7);
        cairo_fill(cr);
    }

    if (const Glyph* glyph = row.glyph.empty() ? nullptr : FindGlyph(row.glyph)) {
        // A tile keeps its bottom caption line free: the glyph fills what is above.
        const double above = row.style == "tile" ? h - kTileCaptionHeight : h;
        const double unit = std::min(w, above) * (row.style == "check" ? 0.6 : 0.8);
        cairo_save(cr);
        // A wide face carries its glyph at the left, clear of the control's text.
        const double x = row.style == "check" ? (on ? h / 2 : w - h / 2) : w > 2.5 * h ? h * 0.6 : w / 2;
        cairo_translate(cr, x, above / 2);
        cairo_scale(cr, unit, unit);
        cairo_set_line_width(cr, std::max(1.5 / unit, 0.08));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const double ink = shade < 0.6 ? 0.6 : 0.97;
        cairo_set_source_rgb(cr, ink, ink, ink);
        glyph->draw(cr);
        cairo_restore(cr);
    }
}

bool WritePictures(const PictureRow& row, const std::string& skinFolder)
{
    for (const Suffixed& face : FacesOf(row)) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, row.width, row.height);
        cairo_t* cr = cairo_create(surface);
        DrawFace(cr, row, face.shade, face.on);
        cairo_destroy(cr);
        const std::string file = skinFolder + "/" + row.path + face.suffix + ".png";
        const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace mornvale::tools
