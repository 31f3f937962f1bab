// Writes the demo sound: a stereo 16-bit PCM WAV of a slow two-tone chord
// (440 Hz left, 660 Hz right, each fading in and out once per second) at
// the given rate and length.
//
//   kelvanex-make-demo-wav OUT.wav [SECONDS] [RATE]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvanex-make-demo-wav OUT.wav [SECONDS] [RATE]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const uint32_t rate = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 44100;
    if (seconds <= 0 || seconds > 3600 || rate < 8000 || rate > 192000) {
        std::fprintf(stderr, "kelvanex-make-demo-wav: seconds must be in (0, 3600], rate in [8000, 192000]\n");
        return 2;
    }
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = frames * 4;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 2);
    Put32(out, rate);
    Put32(out, rate * 4);
    Put16(out, 4);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    const double pi = 3.14159265358979323846;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = 0.5 - 0.5 * std::cos(2 * pi * t);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * envelope * std::sin(2 * pi * 440 * t)))));
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * envelope * std::sin(2 * pi * 660 * t)))));
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "kelvanex-make-demo-wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
