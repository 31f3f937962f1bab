// The skin's pictures, drawn with cairo from a picture list (no text: the
// panel's texts are language keys drawn by the controls).
//
// A list line: PATH WIDTH HEIGHT STYLE #RRGGBB [GLYPH]   ('#' lines and
// blank lines are skipped). PATH is relative to the skin folder, without
// ".png". STYLE:
//   plain   PATH.png: a rounded, lightly shaded face with the glyph;
//   flat    PATH.png: a filled rectangle (backgrounds, bars);
//   button  PATH_Normal, _Over, _Down, _Disable.png: four states;
//   check   PATH_Off, _OffOver, _On, _OnOver.png: a switch's four faces;
//   select  the same four files: a face that is framed when chosen;
//   tile    a select face whose glyph sits above a caption line kept clear
//           along its bottom (the control draws its text there);
//   thumb   PATH.png: a round slider thumb.
// GLYPH is one of the names in kGlyphs (SkinPicture.cpp), or absent.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace mornvale::tools {

// Height in pixels of a tile's caption line: one line of the skin's 9-point
// text.
constexpr int kTileCaptionHeight = 16;

struct PictureRow {
    std::string path;
    int width = 0;
    int height = 0;
    std::string style;
    unsigned rgb = 0;
    std::string glyph;
};

// False with a message for a malformed line.
bool ParsePictureList(const std::string& text, std::vector<PictureRow>* rows, std::string* error);
// Every file a row writes, relative to the skin folder.
std::vector<std::string> PictureFiles(const PictureRow& row);
// Writes the row's files below skinFolder (folders must exist).
bool WritePictures(const PictureRow& row, const std::string& skinFolder);
// Draws a face of `size` into cr: shade is the brightness factor, on the
// switch state of a check face (dot right and brighter).
void DrawFace(cairo_t* cr, const PictureRow& row, double shade, bool on);

}  // namespace mornvale::tools
