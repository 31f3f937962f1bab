// The fuzz target's entry point run without libFuzzer: replays the files
// named on the command line, or sends --runs N pseudo-random inputs from a
// fixed seed (--seed S), then takes the miniport down.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int WaveFuzzFinish();

int main(int argc, char** argv)
{
    unsigned long runs = 10000;
    unsigned long seed = 1;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoul(argv[++i], nullptr, 10);
        else
            files.push_back(argv[i]);
    }
    if (!files.empty()) {
        for (const char* path : files) {
            std::ifstream file(path, std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(data.data(), data.size());
        }
        return WaveFuzzFinish();
    }
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::vector<uint8_t> data;
    for (unsigned long run = 0; run < runs; ++run) {
        data.resize(random() % 160);
        for (uint8_t& b : data) {
            // Mostly small bytes, so sizes, ids and nodes land near the
            // edges the handlers check.
            unsigned r = random();
            b = static_cast<uint8_t>((r & 3) == 0 ? (r >> 8) : (r >> 8) % 8);
        }
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("wave fuzz: %lu runs\n", runs);
    return WaveFuzzFinish();
}
