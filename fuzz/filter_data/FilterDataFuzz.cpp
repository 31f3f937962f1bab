// The room filter data file on arbitrary bytes: the input is the plain
// record stream, scrambled and put behind the preamble into the system
// folder of a simulated PC. The loader must refuse it or load it without a
// fault; a loaded table then goes through the room convolver (every room at
// each rate, a few blocks of sound), whose output must stay finite; and
// every block allocated must go back to the pool.
#include "EngineParameters.h"
#include "FilterData.h"
#include "RoomConvolver.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "nt/zw.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr char kFileName[] = "Kestflt.dll";

const std::filesystem::path& Root()
{
    static const std::filesystem::path root = [] {
        std::filesystem::path r =
            std::filesystem::temp_directory_path() / ("kx-filter-data-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(r / "System32");
        std::atexit([] { std::filesystem::remove_all(Root()); });
        return r;
    }();
    return root;
}

void Install(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(kFilterDataOffset, 0);
    file.insert(file.end(), data, data + size);
    ApplyRunningKey(file.data() + kFilterDataOffset, size, 0);
    std::ofstream(Root() / "System32" / kFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void Convolve(const FILTER_DATA_TABLE* table)
{
    CEngineParameters* params = new CEngineParameters(nullptr);
    CRoomConvolver* convolver = params ? new CRoomConvolver(table, params) : nullptr;
    if (convolver && convolver->InitFft() && convolver->Reload()) {
        params->m_OutputType = kOutputHeadphones;
        params->m_HpRoomSwitch = 1;
        float buffers[8][128];
        float* channels[8];
        for (int c = 0; c < 8; ++c) {
            channels[c] = buffers[c];
            for (int k = 0; k < 128; ++k)
                buffers[c][k] = k == c ? 30000.0f : 0.0f;
        }
        // Every room the table may name, by rate, then a reload on the
        // render path and a whole block of sound through the room.
        for (ULONG room = 0; room < 5; ++room)
            for (ULONG rate : {48000u, 96000u})
                convolver->SelectRoom(room, rate);
        convolver->SetRoom(2, 44100);
        for (int block = 0; block < 4; ++block) {
            convolver->Process(channels, channels, 128);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 128; ++k)
                    if (!std::isfinite(buffers[c][k]))
                        abort();
        }
    }
    delete convolver;
    delete params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    NtSimReset();
    kx::nt::SetSystemRoot(Root().string());
    Install(data, size);
    const ULONG before = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    FILTER_DATA_TABLE table = {};
    if (LoadFilterData(&table, kFileName)) {
        Convolve(&table);
        FreeFilterData(&table);
    } else {
        for (const UCHAR* record : table.Records)
            if (record)
                abort();
    }
    const ULONG after = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    if (after != before) {
        std::fprintf(stderr, "pool blocks before %u, after %u\n", before, after);
        abort();
    }
    return 0;
}
