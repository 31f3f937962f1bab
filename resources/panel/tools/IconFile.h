// An icon file holding one 32 x 32, 32-bit image (BGRA rows bottom-up, its
// AND mask all clear: the alpha channel carries the shape).
#pragma once

#include <cstdint>
#include <string>

namespace mornvale::tools {

constexpr int kIconSide = 32;

// argb: kIconSide * kIconSide premultiplied pixels, top row first (cairo's
// ARGB32 layout), written un-premultiplied as the file format wants.
std::string MakeIconFile(const uint32_t* argb, int stride);

}  // namespace mornvale::tools
