// Stand-in for the libFuzzer driver where the compiler has none: runs
// every file of the seed directories, then --runs mutations of them
// (byte changes, length-field changes, cuts and splices) from a fixed
// seed, so a run is the same every time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

Input Mutate(const std::vector<Input>& seeds, std::mt19937& rng)
{
    Input in = seeds[rng() % seeds.size()];
    int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !in.empty(); ++s) {
        size_t at = rng() % in.size();
        switch (rng() % 6) {
        case 0:  // a random byte
            in[at] = uint8_t(rng());
            break;
        case 1:  // a boundary value, as in a length or count field
        {
            const uint8_t values[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFE, 0xFF};
            in[at] = values[rng() % std::size(values)];
            break;
        }
        case 2:  // flip one bit
            in[at] ^= uint8_t(1u << (rng() % 8));
            break;
        case 3:  // cut the tail
            in.resize(at + 1);
            break;
        case 4:  // drop a run of bytes
            in.erase(in.begin() + long(at), in.begin() + long(std::min(in.size(), at + 1 + rng() % 16)));
            break;
        case 5:  // splice in a run of another seed
        {
            const Input& other = seeds[rng() % seeds.size()];
            size_t from = rng() % other.size();
            size_t n = std::min<size_t>(other.size() - from, 1 + rng() % 32);
            in.insert(in.begin() + long(at), other.begin() + long(from), other.begin() + long(from + n));
            break;
        }
        }
    }
    return in;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long runs = 1000;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::strtoul(argv[++i], nullptr, 10);
            continue;
        }
        std::filesystem::path path(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
        for (const auto& file : files) {
            std::ifstream stream(file, std::ios::binary);
            Input bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
            if (!bytes.empty())
                seeds.push_back(bytes);
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed inputs\n");
        return 2;
    }
    for (const Input& seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    std::mt19937 rng(1);
    for (unsigned long run = 0; run < runs; ++run) {
        Input in = Mutate(seeds, rng);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu seeds, %lu mutations: no fault\n", seeds.size(), runs);
    return 0;
}
