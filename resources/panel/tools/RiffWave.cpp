#include "RiffWave.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace mornvale::tools {
namespace {

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

void Put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

bool ReadMonoWave(const std::string& path, MonoWave* wave)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    // The synthesiser streams its output, so the data chunk's size may be
    // a placeholder: it is held to what the file holds.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t size = std::min<size_t>(Read32(chunk + 4), bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            if (Read16(chunk + 8) != 1 || Read16(chunk + 10) != 1 || Read16(chunk + 22) != 16)
                return false;
            wave->rate = Read32(chunk + 12);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            wave->samples.resize(size / 2);
            for (size_t i = 0; i < wave->samples.size(); ++i)
                wave->samples[i] = static_cast<int16_t>(Read16(chunk + 8 + 2 * i));
            return wave->rate > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

bool WriteMonoWave(const std::string& path, const MonoWave& wave)
{
    const uint32_t dataBytes = static_cast<uint32_t>(wave.samples.size() * 2);
    std::string out = "RIFF";
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, wave.rate);
    Put32(out, wave.rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (int16_t s : wave.samples)
        Put16(out, static_cast<uint16_t>(s));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace mornvale::tools
