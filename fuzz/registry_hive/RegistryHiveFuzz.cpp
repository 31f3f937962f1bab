// Fuzz target: the registry hive file reader on arbitrary files. Whatever
// the bytes, the load accepts a hive or leaves the tree as it was; a hive
// it accepts saves (the hive's own writer) to bytes that load back and
// save to the same bytes again. Mutations change the payload and then
// mostly mend the header's length and CRC, so that the reader's checks
// past the CRC are reached.
#include "support/FuzzHooks.h"
#include "support/ScratchFile.h"

#include "nt/hive.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const kx::fuzz::ScratchFile file("hive");
    file.Write(data, size);
    kx::nt::Hive hive;
    std::lock_guard guard(hive.Lock());
    const std::vector<UCHAR> empty = hive.Serialize();
    if (hive.Load(file.Path()) != kx::nt::Hive::LoadResult::Ok) {
        if (hive.Serialize() != empty) {
            std::fprintf(stderr, "hive: a refused file changed the tree\n");
            std::abort();
        }
        return 0;
    }
    const std::vector<UCHAR> saved = hive.Serialize();
    kx::nt::Hive reloaded;
    std::lock_guard reloadedGuard(reloaded.Lock());
    if (!reloaded.Deserialize(saved.data(), saved.size()) || reloaded.Serialize() != saved) {
        std::fprintf(stderr, "hive: a loaded hive does not save and load back the same\n");
        std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    constexpr size_t kHeader = 16;
    if (size < kHeader || maxSize <= kHeader || seed % 8 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const size_t payload = LLVMFuzzerMutate(data + kHeader, size - kHeader, maxSize - kHeader);
    const uint32_t length = uint32_t(payload);
    const uint32_t crc = kx::nt::Hive::Checksum(data + kHeader, payload);
    for (int i = 0; i < 4; ++i) {
        data[8 + i] = uint8_t(length >> (8 * i));
        data[12 + i] = uint8_t(crc >> (8 * i));
    }
    return kHeader + payload;
}
