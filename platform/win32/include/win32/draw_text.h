// Choice of the text engine behind GDI and GDI+ text. Pango draws real
// glyphs through fontconfig (unknown faces fall back to DejaVu Sans); the
// fixed-advance engine gives every character the same advance (half the em
// size), lines one em high, and draws glyphs as boxes, so tests of text
// layout do not depend on fonts.
#pragma once

namespace kx::draw {

enum class TextEngineKind { Pango, FixedAdvance };

void SetTextEngine(TextEngineKind kind);
TextEngineKind GetTextEngine();

// Face used when a requested face is not installed.
inline constexpr const char* kFallbackFace = "DejaVu Sans";

}  // namespace kx::draw
