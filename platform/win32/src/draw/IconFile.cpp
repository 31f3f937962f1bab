// Icon files (.ico): the directory of images, each a PNG stream or a
// 32-bit DIB (colour rows bottom-up with their alpha, then the 1-bit mask,
// which gives the transparency when no alpha is set). Every directory entry
// and DIB header is checked against the file before anything is read.
#include "Surface.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace kx::draw {
namespace {

constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kDibHeaderBytes = 40;
constexpr std::streamoff kMaxIconFile = 16 << 20;
const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct IconEntry {
    int width;
    int height;
    int bits;
    uint32_t bytes;
    uint32_t offset;
};

struct ByteStream {
    const uint8_t* data;
    size_t size;
    size_t at;
};

cairo_status_t ReadStream(void* closure, unsigned char* out, unsigned int length)
{
    auto* s = static_cast<ByteStream*>(closure);
    if (length > s->size - s->at)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, s->data + s->at, length);
    s->at += length;
    return CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<Surface> DecodePng(const uint8_t* data, size_t size)
{
    ByteStream stream{data, size, 0};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(ReadStream, &stream);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    auto surface = Surface::Create(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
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

// A 32-bit DIB image of an icon: the header's height covers colour rows and
// mask rows together.
std::shared_ptr<Surface> DecodeDib(const uint8_t* data, size_t size)
{
    if (size < kDibHeaderBytes || Le32(data) < kDibHeaderBytes || Le32(data) > size)
        return nullptr;
    const int32_t width = static_cast<int32_t>(Le32(data + 4));
    const int32_t doubled = static_cast<int32_t>(Le32(data + 8));
    const uint16_t bits = Le16(data + 14);
    const uint32_t compression = Le32(data + 16);
    if (width <= 0 || width > Surface::kMaxSide || doubled <= 0 || doubled % 2 != 0 || bits != 32 ||
        compression != 0)
        return nullptr;
    const int height = doubled / 2;
    if (height > Surface::kMaxSide)
        return nullptr;
    const uint64_t colourRow = static_cast<uint64_t>(width) * 4;
    const uint64_t maskRow = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
    const uint64_t colourAt = Le32(data);
    const uint64_t maskAt = colourAt + colourRow * static_cast<uint64_t>(height);
    if (maskAt > size)
        return nullptr;
    // Icons written without their mask still show their colour rows.
    const bool hasMask = maskAt + maskRow * static_cast<uint64_t>(height) <= size;
    bool anyAlpha = false;
    for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height && !anyAlpha; ++i)
        anyAlpha = data[colourAt + i * 4 + 3] != 0;
    auto surface = Surface::Create(width, height);
    if (!surface)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = data + colourAt + colourRow * static_cast<uint64_t>(height - 1 - y);
        const uint8_t* mask = hasMask ? data + maskAt + maskRow * static_cast<uint64_t>(height - 1 - y) : nullptr;
        uint32_t* dst = surface->Row(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + x * 4;
            uint32_t a = p[3];
            if (!anyAlpha)
                a = (mask != nullptr && (mask[x / 8] & (0x80 >> (x % 8))) != 0) ? 0 : 255;
            dst[x] = Premultiply((a << 24) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) |
                                 p[0]);
        }
    }
    surface->MarkDirty();
    return surface;
}

// The entry for a wanted size: 0 x 0 takes the first; otherwise an exact
// match, else the smallest one larger than the size (it scales down), else
// the largest; ties go to the deeper image.
const IconEntry* ChooseEntry(const std::vector<IconEntry>& entries, int width, int height)
{
    if (entries.empty())
        return nullptr;
    if (width <= 0 && height <= 0)
        return &entries.front();
    auto area = [](const IconEntry& e) { return static_cast<int64_t>(e.width) * e.height; };
    // Whether e beats best: by area (smaller or larger first), then depth.
    auto beats = [&](const IconEntry& e, const IconEntry* best, bool smallerFirst) {
        if (best == nullptr)
            return true;
        if (area(e) != area(*best))
            return smallerFirst ? area(e) < area(*best) : area(e) > area(*best);
        return e.bits > best->bits;
    };
    const IconEntry* exact = nullptr;
    const IconEntry* larger = nullptr;
    const IconEntry* largest = nullptr;
    for (const IconEntry& e : entries) {
        if (e.width == width && e.height == height && beats(e, exact, true))
            exact = &e;
        if (e.width >= width && e.height >= height && beats(e, larger, true))
            larger = &e;
        if (beats(e, largest, false))
            largest = &e;
    }
    return exact != nullptr ? exact : larger != nullptr ? larger : largest;
}

std::shared_ptr<Surface> Scaled(const std::shared_ptr<Surface>& picture, int width, int height)
{
    if (!picture || width <= 0 || height <= 0 || (picture->Width() == width && picture->Height() == height))
        return picture;
    auto scaled = Surface::Create(width, height);
    if (!scaled)
        return nullptr;
    cairo_t* cr = cairo_create(scaled->Cairo());
    cairo_scale(cr, static_cast<double>(width) / picture->Width(), static_cast<double>(height) / picture->Height());
    cairo_set_source_surface(cr, picture->Cairo(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    scaled->Flush();
    return scaled;
}

}  // namespace

std::shared_ptr<Surface> ReadIconFile(const std::string& path, int width, int height)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(kDirectoryBytes) || size > kMaxIconFile)
        return nullptr;
    std::vector<uint8_t> file(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(file.data()), size);
    if (in.gcount() != size)
        return nullptr;
    if (Le16(&file[0]) != 0 || Le16(&file[2]) != 1)
        return nullptr;
    const size_t count = Le16(&file[4]);
    if (count == 0 || kDirectoryBytes + count * kEntryBytes > file.size())
        return nullptr;
    std::vector<IconEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = &file[kDirectoryBytes + i * kEntryBytes];
        IconEntry entry{e[0] == 0 ? 256 : e[0], e[1] == 0 ? 256 : e[1], Le16(e + 6), Le32(e + 8), Le32(e + 12)};
        if (entry.bytes == 0 || entry.offset > file.size() || entry.bytes > file.size() - entry.offset)
            return nullptr;
        entries.push_back(entry);
    }
    const IconEntry* chosen = ChooseEntry(entries, width, height);
    const uint8_t* data = &file[chosen->offset];
    const bool png = chosen->bytes >= sizeof kPngMagic && std::memcmp(data, kPngMagic, sizeof kPngMagic) == 0;
    std::shared_ptr<Surface> picture = png ? DecodePng(data, chosen->bytes) : DecodeDib(data, chosen->bytes);
    return Scaled(picture, width, height);
}

}  // namespace kx::draw
