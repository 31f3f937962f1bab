// Pictures from files: PNG and uncompressed BMP load; truncated, oversized
// or inconsistent files are refused without reading outside the data.
#include "win32/gdiplus.h"
#include "win32/sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

using namespace Gdiplus;

namespace {

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per process: CTest runs the cases of this file side by side.
        m_root = std::filesystem::path(::testing::TempDir()) / ("kx-picture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "C");
        kx::win32::SetFileSystemRoot(m_root.string());
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_root / "C" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path m_root;
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A bottom-up 24-bit BMP, w x h, first stored row red, the others blue.
std::vector<uint8_t> Bmp24(int w, int h)
{
    const int row = (w * 3 + 3) & ~3;
    std::vector<uint8_t> b(54 + static_cast<size_t>(row) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(w));
    Put32(b, 22, static_cast<uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b[54 + static_cast<size_t>(y) * row + x * 3];
            p[0] = y == 0 ? 0 : 255;  // blue
            p[2] = y == 0 ? 255 : 0;  // red
        }
    return b;
}

TEST_F(PictureFiles, UncompressedBmpLoadsBottomUp)
{
    Write("ok.bmp", Bmp24(3, 2));
    Bitmap b(u"C:\\ok.bmp");
    ASSERT_EQ(b.GetLastStatus(), Ok);
    ASSERT_EQ(b.GetWidth(), 3u);
    Color c;
    b.GetPixel(0, 1, &c);  // the first stored row is the bottom one
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    b.GetPixel(2, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
}

TEST_F(PictureFiles, DamagedFilesAreRefused)
{
    std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
    auto bmp = Bmp24(4, 4);
    auto truncated = bmp;
    truncated.resize(60);
    files.emplace_back("truncated.bmp", truncated);
    auto huge = bmp;
    Put32(huge, 18, 100000);  // wider than any picture we accept
    files.emplace_back("huge.bmp", huge);
    auto offset = bmp;
    Put32(offset, 10, 0xFFFFFF00u);  // pixel data beyond the end
    files.emplace_back("offset.bmp", offset);
    auto tall = bmp;
    Put32(tall, 22, 0x7FFFFFFF);
    files.emplace_back("tall.bmp", tall);
    auto planes = bmp;
    Put16(planes, 26, 3);
    files.emplace_back("planes.bmp", planes);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0};
    files.emplace_back("cut.png", png);
    files.emplace_back("empty.png", std::vector<uint8_t>{});
    files.emplace_back("text.png", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    for (const auto& [name, bytes] : files) {
        Write(name, bytes);
        const std::u16string path = u"C:\\" + std::u16string(name, name + std::strlen(name));
        Bitmap b(path.c_str());
        EXPECT_EQ(b.GetLastStatus(), UnknownImageFormat) << name;
        EXPECT_EQ(b.GetWidth(), 0u) << name;
        Bitmap copy(4, 4, PixelFormat32bppARGB);
        Graphics g(&copy);
        EXPECT_EQ(g.DrawImage(&b, 0, 0), InvalidParameter) << name;
    }
}

}  // namespace
