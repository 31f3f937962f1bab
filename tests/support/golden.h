// Golden-image comparison for drawing tests. Pictures are premultiplied
// 32-bit pixels, rows top-down. With KX_UPDATE_GOLDEN=1 in the environment
// the fixture is (re)written from the picture instead of compared.
#pragma once

#include "win32/gdiplus.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdint>
#include <functional>
#include <string>

namespace kx::drawtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Straight ARGB copy of a bitmap (via LockBits) and of a DIB.
Picture FromBitmap(Gdiplus::Bitmap& bitmap);
Picture FromBits(const void* bits, int width, int height, bool bottomUp);

// Compares against tests/fixtures/draw/<name>.png: every channel within
// tolerance, except at most `outliers` pixels (edges of anti-aliased text).
::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& name, int tolerance = 8, int outliers = 0);

// The window as presented (constant alpha applied; any window, layered or
// painted), premultiplied, for golden comparisons; empty when it never was.
Picture PresentedPicture(HWND hwnd);
// Writes a width x height PNG whose pixel (x, y) is colour(x, y) (straight
// ARGB) at a path of the simulated PC (folders made as needed).
bool WritePngPicture(const std::u16string& windowsPath, int width, int height,
                     const std::function<uint32_t(int x, int y)>& colour);
// Unpremultiplied channels of one pixel.
inline int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }
int Red(uint32_t p);
int Green(uint32_t p);
int Blue(uint32_t p);

}  // namespace kx::drawtest
