// Stand-in for the libFuzzer driver where the build has none: runs every
// file of the seed folders, then -runs=N mutations of them (byte changes,
// length-field changes, cuts and splices, or the target's own mutator when
// it has one) from a fixed seed, so a run is the same every time. It takes
// libFuzzer's -runs=, -seed= and -max_len= and ignores its other flags, so
// CTest gives both kinds of binary the same arguments. A target that keeps
// state across inputs may define KxFuzzFinish(): it runs at the end and its
// result is the exit status.
#include "support/FuzzHooks.h"

#include <algorithm>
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

namespace {

using Input = std::vector<uint8_t>;

std::mt19937 g_rng(1);
const std::vector<Input>* g_seeds = nullptr;

void MutateBytes(Input& in, const std::vector<Input>& seeds, std::mt19937& rng)
{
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
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

void AddSeeds(const std::filesystem::path& path, std::vector<Input>* seeds)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::directory_iterator(path))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());  // the same order every run
    } else {
        files.push_back(path);
    }
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        Input bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (!bytes.empty())
            seeds->push_back(bytes);
    }
}

}  // namespace

// libFuzzer's byte mutator, for targets whose own mutator falls back on it.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize)
{
    Input in(data, data + size);
    MutateBytes(in, *g_seeds, g_rng);
    if (in.size() > maxSize)
        in.resize(maxSize);
    std::copy(in.begin(), in.end(), data);
    return in.size();
}

int main(int argc, char** argv)
{
    unsigned long runs = 1000;
    size_t maxLen = 4096;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        if (StartsWith(argv[i], "-runs="))
            runs = std::strtoul(argv[i] + 6, nullptr, 10);
        else if (StartsWith(argv[i], "-seed="))
            g_rng.seed(static_cast<std::mt19937::result_type>(std::strtoul(argv[i] + 6, nullptr, 10)));
        else if (StartsWith(argv[i], "-max_len="))
            maxLen = std::strtoul(argv[i] + 9, nullptr, 10);
        else if (argv[i][0] != '-')
            AddSeeds(argv[i], &seeds);
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed inputs\n");
        return 2;
    }
    g_seeds = &seeds;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const Input& seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    Input in;
    for (unsigned long run = 0; run < runs; ++run) {
        in = seeds[g_rng() % seeds.size()];
        if (LLVMFuzzerCustomMutator) {
            size_t size = in.size();
            in.resize(std::max(maxLen, size));
            size = LLVMFuzzerCustomMutator(in.data(), size, in.size(), unsigned(g_rng()));
            in.resize(size);
        } else {
            MutateBytes(in, seeds, g_rng);
        }
        if (in.size() > maxLen)
            in.resize(maxLen);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu seeds, %lu mutations: no fault\n", seeds.size(), runs);
    return KxFuzzFinish ? KxFuzzFinish() : 0;
}
