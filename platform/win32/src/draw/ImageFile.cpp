// Picture files: PNG through cairo/libpng; uncompressed 24- and 32-bit BMP
// read here, every header field checked against the file size first.
#include "Surface.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace kx::draw {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::shared_ptr<Surface> ReadPng(const std::string& path)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    auto surface = Surface::Create(w, h);
    if (surface) {
        cairo_t* cr = cairo_create(surface->Cairo());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        surface->Flush();
    }
    cairo_surface_destroy(png);
    return surface;
}

std::shared_ptr<Surface> ReadBmp(const std::vector<uint8_t>& file)
{
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return nullptr;
    const uint32_t dataOffset = Le32(&file[10]);
    const uint32_t headerSize = Le32(&file[14]);
    if (headerSize < 40 || 14 + static_cast<uint64_t>(headerSize) > file.size())
        return nullptr;
    const int32_t width = static_cast<int32_t>(Le32(&file[18]));
    const int32_t rawHeight = static_cast<int32_t>(Le32(&file[22]));
    const uint16_t planes = Le16(&file[26]);
    const uint16_t bits = Le16(&file[28]);
    const uint32_t compression = Le32(&file[30]);
    if (planes != 1 || (bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        return nullptr;
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > Surface::kMaxSide)
        return nullptr;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    if (height > Surface::kMaxSide)
        return nullptr;
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    if (dataOffset > file.size() || rowBytes * static_cast<uint64_t>(height) > file.size() - dataOffset)
        return nullptr;
    auto surface = Surface::Create(width, height);
    if (!surface)
        return nullptr;
    bool anyAlpha = false;
    for (int y = 0; y < height && bits == 32; ++y) {
        const uint8_t* src = &file[dataOffset + rowBytes * static_cast<uint64_t>(y)];
        for (int x = 0; x < width; ++x)
            anyAlpha = anyAlpha || src[x * 4 + 3] != 0;
    }
    for (int y = 0; y < height; ++y) {
        const int row = topDown ? y : height - 1 - y;
        const uint8_t* src = &file[dataOffset + rowBytes * static_cast<uint64_t>(y)];
        uint32_t* dst = surface->Row(row);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + x * (bits / 8);
            const uint32_t a = (bits == 32 && anyAlpha) ? p[3] : 255;
            dst[x] = Premultiply((a << 24) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0]);
        }
    }
    surface->MarkDirty();
    return surface;
}

}  // namespace

std::shared_ptr<Surface> ReadImageFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    uint8_t magic[8] = {};
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    if (in.gcount() < 2)
        return nullptr;
    static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (in.gcount() == 8 && std::memcmp(magic, kPngMagic, 8) == 0)
        return ReadPng(path);
    if (magic[0] == 'B' && magic[1] == 'M') {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size <= 0 || size > (static_cast<std::streamoff>(1) << 30))
            return nullptr;
        std::vector<uint8_t> file(static_cast<size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(file.data()), size);
        if (in.gcount() != size)
            return nullptr;
        return ReadBmp(file);
    }
    return nullptr;
}

}  // namespace kx::draw
