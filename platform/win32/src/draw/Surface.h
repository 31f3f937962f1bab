// A 32-bit premultiplied ARGB pixel surface on cairo: the storage behind
// GDI bitmaps, DIB sections, GDI+ bitmaps, window surfaces and 3D surfaces.
// Rows may be stored bottom-up (a DIB with positive height); Row(y) always
// indexes from the top.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kx::draw {

class Surface {
public:
    // Largest width or height accepted; keeps every byte count in range.
    static constexpr int kMaxSide = 16384;

    // A zero-filled surface; null when the size is not positive or too large.
    static std::shared_ptr<Surface> Create(int width, int height, bool bottomUp = false);
    // A surface over memory the caller keeps alive; stride in bytes, positive
    // (top-down rows) and at least width * 4.
    static std::shared_ptr<Surface> Wrap(void* bits, int width, int height, int stride, bool bottomUp);

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    bool BottomUp() const { return m_bottomUp; }
    // Lowest address of the pixel memory (what a DIB section hands out).
    void* Bits() const { return m_bits; }
    cairo_surface_t* Cairo() const { return m_cairo; }

    // Direct pixel access; call Flush() before reading after cairo drew and
    // MarkDirty() after writing memory directly.
    uint32_t* Row(int y) const;
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t premultiplied);
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void Flush() const { cairo_surface_flush(m_cairo); }
    void MarkDirty() const { cairo_surface_mark_dirty(m_cairo); }
    void Clear(uint32_t premultiplied = 0);

    std::shared_ptr<Surface> Clone() const;
    // Copies a w x h block from src (sx, sy) to (dx, dy), clipped to both.
    void CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int w, int h);

private:
    Surface() = default;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    bool m_bottomUp = false;
    bool m_owned = false;
    uint8_t* m_bits = nullptr;
    cairo_surface_t* m_cairo = nullptr;
};

// Premultiplied <-> straight ARGB for one pixel (0xAARRGGBB).
uint32_t Premultiply(uint32_t argb);
uint32_t Unpremultiply(uint32_t pargb);

// PNG files of a surface (written unpremultiplied, as PNG stores them).
bool WritePng(const Surface& surface, const std::string& path);
std::shared_ptr<Surface> ReadImageFile(const std::string& path);
// An image of an icon file (PNG or 32-bit entries): width x height 0 x 0
// takes the first entry at its own size; otherwise the nearest entry,
// scaled to that size. Null for anything that is not such a file.
std::shared_ptr<Surface> ReadIconFile(const std::string& path, int width, int height);

}  // namespace kx::draw
