// Icons from files (LoadImageW): PNG and 32-bit entries give their pixels,
// the nearest entry serves a wanted size, and malformed directories,
// entries outside the file and other depths are refused.
#include "win32/sim.h"
#include "win32/windows.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// A 32-bit DIB image: colour rows bottom-up (pixel (x, y) = colour(x, y)),
// then the mask (bit set: transparent).
std::vector<uint8_t> Dib(int w, int h, uint32_t (*colour)(int, int), bool (*masked)(int, int))
{
    const size_t maskRow = ((w + 31) / 32) * 4;
    std::vector<uint8_t> b(40 + w * h * 4 + maskRow * h, 0);
    Put32(b, 0, 40);
    Put32(b, 4, w);
    Put32(b, 8, 2 * h);
    Put16(b, 12, 1);
    Put16(b, 14, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Put32(b, 40 + ((h - 1 - y) * w + x) * 4, colour(x, y));
            if (masked(x, y))
                b[40 + w * h * 4 + (h - 1 - y) * maskRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return b;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG stream of a w x h picture in one straight ARGB colour.
std::vector<uint8_t> Png(int w, int h, uint32_t argb)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(s, Append, &out);
    cairo_surface_destroy(s);
    return out;
}

struct Image {
    int w, h, bits;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> Ico(const std::vector<Image>& images)
{
    std::vector<uint8_t> b(6 + 16 * images.size(), 0);
    Put16(b, 2, 1);
    Put16(b, 4, static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const size_t e = 6 + 16 * i;
        b[e] = static_cast<uint8_t>(images[i].w & 255);
        b[e + 1] = static_cast<uint8_t>(images[i].h & 255);
        Put16(b, e + 4, 1);
        Put16(b, e + 6, images[i].bits);
        Put32(b, e + 8, static_cast<uint32_t>(images[i].data.size()));
        Put32(b, e + 12, static_cast<uint32_t>(b.size()));
        b.insert(b.end(), images[i].data.begin(), images[i].data.end());
    }
    return b;
}

class IconFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per process: CTest runs the cases of this file side by side.
        m_root = std::filesystem::path(::testing::TempDir()) / ("kx-icon-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "C");
        kx::win32::SetFileSystemRoot(m_root.string());
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    void Write(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_root / "C" / "t.ico", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    HICON Load(int cx = 0, int cy = 0, UINT flags = LR_LOADFROMFILE)
    {
        return static_cast<HICON>(LoadImageW(nullptr, u"C:\\t.ico", IMAGE_ICON, cx, cy, flags));
    }
    std::filesystem::path m_root;
};

uint32_t Gradient(int x, int y) { return 0x80000000u | (static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y); }
uint32_t OpaqueBlue(int, int) { return 0x000000FFu; }  // alpha 0 everywhere: the mask decides
bool NoMask(int, int) { return false; }
bool LeftHalf(int x, int) { return x < 8; }

TEST_F(IconFiles, EntriesGiveTheirPixels)
{
    Write(Ico({{32, 32, 32, Dib(32, 32, Gradient, NoMask)}}));
    HICON icon = Load();
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(kx::win32::IconPixels(icon, &w, &h, &px));
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    // Rows come top-down with their own alpha (premultiplying loses a little).
    for (int y : {0, 5, 31})
        for (int x : {0, 17, 31}) {
            const uint32_t p = px[y * 32 + x];
            EXPECT_EQ(p >> 24, 0x80u);
            EXPECT_NEAR(static_cast<int>((p >> 16) & 255), x, 1);
            EXPECT_NEAR(static_cast<int>(p & 255), y, 1);
        }
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(kx::win32::IconPixels(icon, &w, &h, &px));

    // Without any alpha the mask makes the transparent pixels.
    Write(Ico({{16, 16, 32, Dib(16, 16, OpaqueBlue, LeftHalf)}}));
    icon = Load();
    ASSERT_TRUE(kx::win32::IconPixels(icon, &w, &h, &px));
    EXPECT_EQ(px[3 * 16 + 2], 0u);
    EXPECT_EQ(px[3 * 16 + 12], 0xFF0000FFu);
    DestroyIcon(icon);

    Write(Ico({{24, 24, 32, Png(24, 24, 0xFF20C040)}}));
    icon = Load();
    ASSERT_TRUE(kx::win32::IconPixels(icon, &w, &h, &px));
    EXPECT_EQ(w, 24);
    EXPECT_EQ(px[100], 0xFF20C040u);
    DestroyIcon(icon);
}

TEST_F(IconFiles, AWantedSizeTakesTheNearestEntry)
{
    Write(Ico({{16, 16, 32, Png(16, 16, 0xFFFF0000)}, {48, 48, 32, Png(48, 48, 0xFF00FF00)}}));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    struct Case {
        int cx, cy;
        UINT flags;
        int wantSide;
        uint32_t wantColour;
    } cases[] = {
        {0, 0, LR_LOADFROMFILE, 16, 0xFFFF0000},                   // the first, at its size
        {48, 48, LR_LOADFROMFILE, 48, 0xFF00FF00},                 // exact
        {20, 20, LR_LOADFROMFILE, 20, 0xFF00FF00},                   // the next larger, scaled down
        {64, 64, LR_LOADFROMFILE, 64, 0xFF00FF00},                   // none larger: the largest
        {0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE, 32, 0xFF00FF00},  // the system's 32 x 32
    };
    for (const Case& c : cases) {
        HICON icon = Load(c.cx, c.cy, c.flags);
        ASSERT_TRUE(kx::win32::IconPixels(icon, &w, &h, &px)) << c.cx;
        EXPECT_EQ(w, c.wantSide) << c.cx;
        EXPECT_EQ(px[(h / 2) * w + w / 2], c.wantColour) << c.cx;
        DestroyIcon(icon);
    }
}

TEST_F(IconFiles, MalformedFilesAreRefused)
{
    std::vector<uint8_t> good = Ico({{16, 16, 32, Dib(16, 16, Gradient, NoMask)}});
    std::vector<uint8_t> manyEntries = good;
    Put16(manyEntries, 4, 200);
    std::vector<uint8_t> pastTheEnd = good;
    Put32(pastTheEnd, 6 + 8, 100000);
    std::vector<uint8_t> cursorFile = good;
    Put16(cursorFile, 2, 2);
    std::vector<uint8_t> depth24 = good;
    Put16(depth24, 22 + 14, 24);
    std::vector<uint8_t> oddHeight = good;
    Put32(oddHeight, 22 + 8, 31);
    std::vector<uint8_t> colourCut(good.begin(), good.begin() + 22 + 40 + 100);
    Put32(colourCut, 6 + 8, 140);
    const std::vector<uint8_t> cases[] = {manyEntries, pastTheEnd, cursorFile, depth24, oddHeight, colourCut, {0, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Write(cases[i]);
        EXPECT_EQ(Load(), nullptr) << "case " << i;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "case " << i;
    }
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\none.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\t.ico", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

}  // namespace
