// Writes the panel's generated resources into the program folder being laid
// out:
//
//   mornvale-make-resources pictures LIST SKIN_FOLDER   every picture of the list
//   mornvale-make-resources icon OUT.ico                the tray icon
//   mornvale-make-resources sound SPEECH.wav SEED OUT.wav
//                                                       a speaker-test sound
#include "IconFile.h"
#include "SkinPicture.h"
#include "TestSound.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace mornvale::tools;

int Pictures(const char* listPath, const std::string& skinFolder)
{
    std::ifstream in(listPath);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<PictureRow> rows;
    std::string error;
    if (!in || !ParsePictureList(text.str(), &rows, &error)) {
        std::fprintf(stderr, "%s: %s\n", listPath, error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    for (const PictureRow& row : rows) {
        std::filesystem::create_directories(std::filesystem::path(skinFolder + "/" + row.path).parent_path());
        if (!WritePictures(row, skinFolder)) {
            std::fprintf(stderr, "cannot write %s\n", row.path.c_str());
            return 1;
        }
    }
    return 0;
}

int Icon(const char* out)
{
    PictureRow face{"", kIconSide, kIconSide, "plain", 0x2A7FD4, "headphone"};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSide, kIconSide);
    cairo_t* cr = cairo_create(surface);
    DrawFace(cr, face, 1.0, false);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::string bytes = MakeIconFile(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
                                           cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file ? 0 : 1;
}

int Sound(const char* speechPath, const char* seed, const char* out)
{
    MonoWave speech;
    if (!ReadMonoWave(speechPath, &speech)) {
        std::fprintf(stderr, "%s: not a 16-bit mono WAV\n", speechPath);
        return 1;
    }
    return WriteMonoWave(out, MakeTestSound(speech, static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)))) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "pictures" && argc == 4)
        return Pictures(argv[2], argv[3]);
    if (command == "icon" && argc == 3)
        return Icon(argv[2]);
    if (command == "sound" && argc == 5)
        return Sound(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: mornvale-make-resources pictures LIST SKIN_FOLDER | icon OUT.ico | "
                 "sound SPEECH.wav SEED OUT.wav\n");
    return 2;
}
