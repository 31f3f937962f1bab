/*
 * Turns drawn bitmaps, DIBs and presented windows into Picture values and compares them with
 * stored PNGs through cairo. FromBitmap, FromBits and PresentedPicture all deliver tightly packed
 * rows, top row first, which MatchesGolden copies into a cairo buffer to write a fixture or
 * compares pixel by pixel. Comparison and the colour accessors share Straight, so both judge
 * unpremultiplied colour. WritePngPicture goes the other way and premultiplies, because cairo's
 * ARGB32 surfaces hold premultiplied pixels.
 */
#include <gtest/gtest.h>

#include "support/golden.h"

#include "win32/screen.h"
#include "win32/sim.h"

#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <cstdlib>
#include <cstring>

namespace kx::drawtest {
namespace {

// Undoes premultiplication with rounding: at alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 =
// 128. A fully transparent pixel becomes 0 whatever colour it carried, and the clamp holds a
// channel larger than its alpha at 255.
uint32_t Straight(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 0 || a == 255)
        return a == 0 ? 0 : p;
    auto d = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (d((p >> 16) & 0xff) << 16) | (d((p >> 8) & 0xff) << 8) | d(p & 0xff);
}

std::string FixturePath(const std::string& name) { return std::string(KX_FIXTURES_DIR) + "/draw/" + name + ".png"; }

}  // namespace

// Takes a premultiplied pixel, as Picture stores it: 0x80808080, half-transparent white, reads
// 255. Fully transparent pixels read 0.
int Red(uint32_t p) { return static_cast<int>((Straight(p) >> 16) & 0xff); }
int Green(uint32_t p) { return static_cast<int>((Straight(p) >> 8) & 0xff); }
int Blue(uint32_t p) { return static_cast<int>(Straight(p) & 0xff); }

Picture FromBitmap(Gdiplus::Bitmap& bitmap)
{
    Picture pic;
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()));
    // Asks for premultiplied pixels, the form that Picture and MatchesGolden work with. When the
    // lock fails, the picture stays 0 x 0, which MatchesGolden reports as empty.
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return pic;
    pic.width = static_cast<int>(data.Width);
    pic.height = static_cast<int>(data.Height);
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
    // Rows are copied one at a time because the stride can be wider than the pixels, or negative
    // for a bottom-up bitmap; the signed cast keeps a negative offset correct.
    for (int y = 0; y < pic.height; ++y)
        std::memcpy(&pic.pixels[static_cast<size_t>(y) * pic.width], static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(data.Stride) * y,
                    static_cast<size_t>(pic.width) * 4);
    bitmap.UnlockBits(&data);
    return pic;
}

// The source must hold width * height 32-bit pixels without row padding. With bottomUp and height
// 3, the output rows come from source rows 2, 1 and 0.
Picture FromBits(const void* bits, int width, int height, bool bottomUp)
{
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.pixels.resize(static_cast<size_t>(width) * height);
    const auto* src = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pic.pixels[static_cast<size_t>(y) * width], src + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width,
                    static_cast<size_t>(width) * 4);
    return pic;
}

::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& name, int tolerance, int outliers)
{
    if (picture.width <= 0 || picture.height <= 0)
        return ::testing::AssertionFailure() << "empty picture";
    // cairo decides the row length for its surfaces, so the packed rows are copied into a buffer
    // with that stride.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.width);
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&buffer[static_cast<size_t>(y) * stride], &picture.pixels[static_cast<size_t>(y) * picture.width],
                    static_cast<size_t>(picture.width) * 4);
    const char* update = std::getenv("KX_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the fixture; any other value still compares.
    if (update && std::strcmp(update, "1") == 0) {
        // The surface borrows buffer rather than copying it, so buffer has to outlive it.
        cairo_surface_t* s = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, picture.width, picture.height, stride);
        const cairo_status_t st = cairo_surface_write_to_png(s, FixturePath(name).c_str());
        cairo_surface_destroy(s);
        return st == CAIRO_STATUS_SUCCESS ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << name;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(FixturePath(name).c_str());
    // On failure cairo returns an error surface, not null, and that has to be destroyed too.
    if (cairo_surface_status(golden) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(golden);
        return ::testing::AssertionFailure() << "missing fixture " << FixturePath(name);
    }
    // Golden PNGs come back premultiplied ARGB32 (or RGB24 for opaque ones).
    const int gw = cairo_image_surface_get_width(golden), gh = cairo_image_surface_get_height(golden);
    if (gw != picture.width || gh != picture.height) {
        cairo_surface_destroy(golden);
        return ::testing::AssertionFailure() << "size " << picture.width << "x" << picture.height << " vs golden " << gw << "x" << gh;
    }
    const bool opaque = cairo_image_surface_get_format(golden) == CAIRO_FORMAT_RGB24;
    const uint8_t* g = cairo_image_surface_get_data(golden);
    const int gs = cairo_image_surface_get_stride(golden);
    int bad = 0, worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            uint32_t gp;
            std::memcpy(&gp, g + static_cast<size_t>(y) * gs + x * 4, 4);
            // In RGB24 the top byte is undefined, so it is set to opaque before Straight uses it
            // as alpha.
            if (opaque)
                gp |= 0xFF000000u;
            // Unpremultiplying magnifies small differences at low alpha: at alpha 10, stored
            // colours 4 and 5 become 102 and 128. That is why only alpha is compared below when
            // both pixels have alpha under 16.
            const uint32_t a = Straight(picture.At(x, y)), b = Straight(gp);
            int diff = 0;
            for (int shift = 0; shift < 32; shift += 8)
                diff = std::max(diff, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
            // Colour of nearly transparent pixels carries little weight.
            if (((a >> 24) < 16 && (b >> 24) < 16))
                diff = std::abs(static_cast<int>(a >> 24) - static_cast<int>(b >> 24));
            // A difference equal to the tolerance still passes. Each pixel counts once however
            // many of its channels differ, and the position kept is the first with the worst
            // difference.
            if (diff > tolerance) {
                ++bad;
                if (diff > worst) {
                    worst = diff;
                    wx = x;
                    wy = y;
                }
            }
        }
    cairo_surface_destroy(golden);
    if (bad > outliers)
        return ::testing::AssertionFailure() << bad << " pixels differ from " << name << " (worst " << worst << " at " << wx << "," << wy << ")";
    return ::testing::AssertionSuccess();
}

kx::drawtest::Picture PresentedPicture(HWND hwnd)
{
    // Through the screen's own PNG of the window, read back premultiplied.
    kx::drawtest::Picture picture;
    // The process id keeps test processes that run at the same time from overwriting each other's
    // picture.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kx-window-" + std::to_string(::getpid()) + ".png")).string();
    if (!kx::screen::WriteWindowPng(hwnd, file.c_str()))
        return picture;
    // cairo decodes the whole PNG here, so the file can be removed before the pixels are read,
    // even when decoding failed.
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    std::filesystem::remove(file);
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(png);
        picture.height = cairo_image_surface_get_height(png);
        const bool opaque = cairo_image_surface_get_format(png) == CAIRO_FORMAT_RGB24;
        const auto* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
                picture.pixels.push_back(opaque ? (p | 0xFF000000u) : p);
            }
    }
    cairo_surface_destroy(png);
    return picture;
}


bool WritePngPicture(const std::u16string& windowsPath, int width, int height,
                     const std::function<uint32_t(int x, int y)>& colour)
{
    std::string host;
    if (!kx::win32::HostPathFor(windowsPath.c_str(), &host))
        return false;
    std::error_code error;
    // The error is not checked here; if the folder could not be made, writing the PNG fails and
    // the function returns false.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), error);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = colour(x, y), a = p >> 24;
            // Adding 127 rounds to the nearest value: 200 at alpha 128 is stored as 100. Reading
            // it back through Straight gives 199, so translucent colours may come back slightly
            // changed.
            auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] =
                (a << 24) | (premultiply((p >> 16) & 0xff) << 16) | (premultiply((p >> 8) & 0xff) << 8) |
                premultiply(p & 0xff);
        }
    // The pixels were written behind cairo's back, so it must be told before it uses the surface
    // again.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, host.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace kx::drawtest
