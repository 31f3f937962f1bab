#include "Surface.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace kx::draw {

std::shared_ptr<Surface> Surface::Create(int width, int height, bool bottomUp)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride) * static_cast<size_t>(height), 1));
    if (!bits)
        return nullptr;
    std::shared_ptr<Surface> s = Wrap(bits, width, height, stride, bottomUp);
    if (!s) {
        std::free(bits);
        return nullptr;
    }
    s->m_owned = true;
    return s;
}

std::shared_ptr<Surface> Surface::Wrap(void* bits, int width, int height, int stride, bool bottomUp)
{
    if (!bits || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    if (stride < width * 4 || stride % 4 != 0)
        return nullptr;
    std::shared_ptr<Surface> s(new Surface());
    s->m_width = width;
    s->m_height = height;
    s->m_stride = stride;
    s->m_bottomUp = bottomUp;
    s->m_bits = static_cast<uint8_t*>(bits);
    uint8_t* top = bottomUp ? s->m_bits + static_cast<size_t>(stride) * static_cast<size_t>(height - 1) : s->m_bits;
    s->m_cairo = cairo_image_surface_create_for_data(top, CAIRO_FORMAT_ARGB32, width, height, bottomUp ? -stride : stride);
    if (cairo_surface_status(s->m_cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s->m_cairo);
        s->m_cairo = nullptr;
        s->m_bits = nullptr;
        return nullptr;
    }
    return s;
}

Surface::~Surface()
{
    if (m_cairo) {
        cairo_surface_finish(m_cairo);
        cairo_surface_destroy(m_cairo);
    }
    if (m_owned)
        std::free(m_bits);
}

uint32_t* Surface::Row(int y) const
{
    const int memoryRow = m_bottomUp ? m_height - 1 - y : y;
    return reinterpret_cast<uint32_t*>(m_bits + static_cast<size_t>(memoryRow) * static_cast<size_t>(m_stride));
}

uint32_t Surface::Pixel(int x, int y) const
{
    if (!Contains(x, y))
        return 0;
    Flush();
    return Row(y)[x];
}

void Surface::SetPixel(int x, int y, uint32_t premultiplied)
{
    if (!Contains(x, y))
        return;
    Flush();
    Row(y)[x] = premultiplied;
    MarkDirty();
}

void Surface::Clear(uint32_t premultiplied)
{
    Flush();
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = Row(y);
        for (int x = 0; x < m_width; ++x)
            row[x] = premultiplied;
    }
    MarkDirty();
}

std::shared_ptr<Surface> Surface::Clone() const
{
    auto copy = Create(m_width, m_height, m_bottomUp);
    if (copy)
        copy->CopyFrom(*this, 0, 0, 0, 0, m_width, m_height);
    return copy;
}

void Surface::CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int w, int h)
{
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    if (sx + w > src.m_width) w = src.m_width - sx;
    if (sy + h > src.m_height) h = src.m_height - sy;
    if (dx + w > m_width) w = m_width - dx;
    if (dy + h > m_height) h = m_height - dy;
    if (w <= 0 || h <= 0)
        return;
    src.Flush();
    Flush();
    if (&src == this) {
        std::vector<uint32_t> tmp(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&tmp[static_cast<size_t>(y) * w], src.Row(sy + y) + sx, static_cast<size_t>(w) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(Row(dy + y) + dx, &tmp[static_cast<size_t>(y) * w], static_cast<size_t>(w) * 4);
    } else {
        for (int y = 0; y < h; ++y)
            std::memcpy(Row(dy + y) + dx, src.Row(sy + y) + sx, static_cast<size_t>(w) * 4);
    }
    MarkDirty();
}

uint32_t Premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 0xff) << 16) | (mul((argb >> 8) & 0xff) << 8) | mul(argb & 0xff);
}

uint32_t Unpremultiply(uint32_t pargb)
{
    const uint32_t a = pargb >> 24;
    if (a == 255 || a == 0)
        return a == 0 ? 0 : pargb;
    auto div = [a](uint32_t c) {
        const uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return (a << 24) | (div((pargb >> 16) & 0xff) << 16) | (div((pargb >> 8) & 0xff) << 8) | div(pargb & 0xff);
}

bool WritePng(const Surface& surface, const std::string& path)
{
    surface.Flush();
    // cairo writes premultiplied surfaces correctly (it unpremultiplies);
    // a bottom-up surface is copied to a plain one first.
    cairo_status_t status;
    if (surface.BottomUp()) {
        auto plain = Surface::Create(surface.Width(), surface.Height(), false);
        if (!plain)
            return false;
        plain->CopyFrom(surface, 0, 0, 0, 0, surface.Width(), surface.Height());
        plain->Flush();
        status = cairo_surface_write_to_png(plain->Cairo(), path.c_str());
    } else {
        status = cairo_surface_write_to_png(surface.Cairo(), path.c_str());
    }
    return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace kx::draw
