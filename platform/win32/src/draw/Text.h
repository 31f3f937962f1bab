// Text layout and drawing shared by GDI and GDI+: a font request, a layout
// request (box, alignment, wrapping, trimming) and two engines behind one
// interface.
#pragma once

#include "win32/draw_text.h"

#include <cairo.h>

#include <string>

namespace kx::draw {

struct FontFace {
    std::string family;     // UTF-8 face name as requested
    double pixelSize = 13;  // em size in device pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

enum class Trim { None, Character, Word, EllipsisCharacter, EllipsisWord, EllipsisPath };

struct TextBox {
    double x = 0, y = 0;
    double width = 0, height = 0;  // 0 means unbounded
    int hAlign = 0;                 // 0 near, 1 centre, 2 far
    int vAlign = 0;
    bool wrap = true;
    bool measureTrailingSpaces = false;
    bool lineLimit = false;
    bool clip = true;        // drawing is clipped to a bounded box
    Trim trim = Trim::None;
    double padding = 0;      // blank kept left and right of each line
};

struct TextExtent {
    double width = 0;   // padding included
    double height = 0;
    int charsFitted = 0;  // UTF-16 units laid out (all unless trimmed or line-limited)
    int lines = 0;
};

struct FontMetricsPx {
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0;  // ascent + descent + line gap
    double averageCharWidth = 0;
    double maxCharWidth = 0;
};

// True when fontconfig has the face (compared case-insensitively).
bool FontFaceInstalled(const std::string& family);
// The face that will be used for a request.
std::string ResolveFace(const std::string& family);

FontMetricsPx MeasureFont(const FontFace& font);
TextExtent MeasureText(const std::u16string& text, const FontFace& font, const TextBox& box);
// Draws with the current source of cr, in cr's user space.
void DrawText(cairo_t* cr, const std::u16string& text, const FontFace& font, const TextBox& box);
// Appends the outline of the laid-out text to cr's current path.
void AppendTextPath(cairo_t* cr, const std::u16string& text, const FontFace& font, const TextBox& box);

}  // namespace kx::draw
