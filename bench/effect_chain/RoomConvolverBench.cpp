// The room convolver's cost per render period beside a uniformly
// partitioned convolution of the same taps on FFTW3f (the reference every
// effect benchmark compares with): the shipped Studio room at 48 kHz,
// 512-tap partitions, five inputs, two ears, blocks of the chain's 128
// frames. The reference carries each input's early part to each ear and
// the late part from the send mix (made in the time domain) two partitions
// late, exactly the convolver's filters.
//
// Counters: ours_ns and ref_ns per 128-frame block, ratio (ours / ref), and
// each side's share of a 2 ms period at 48 kHz (96 frames of the block).
#include "EngineParameters.h"
#include "FilterDataReader.h"
#include "PairedTiming.h"
#include "ReferenceConvolver.h"
#include "RoomConvolver.h"
#include "ShippedRooms.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace kx::filterdata;

constexpr int kFrames = 128;
constexpr double kPeriodNs = 2e6;
constexpr double kBlocksPerPeriod = 96.0 / kFrames;
// Engine channel of each convolver input.
constexpr int kInputChannel[kRoomInputs] = {0, 4, 1, 2, 3};

void BM_RoomConvolverVsFftw3fReference(benchmark::State& state)
{
    std::vector<Record> records;
    if (!BuildShippedRecords(&records)) {
        state.SkipWithError("rooms not built");
        return;
    }
    FILTER_DATA_TABLE table = {};
    for (size_t r = 0; r < kFilterRecordCount; ++r)
        table.Records[r] = records[r].data();
    RoomResponse room;
    DecodeRoomRecord(records[0], &room);  // Studio at 48 kHz

    std::unique_ptr<CEngineParameters> params(new CEngineParameters(nullptr));
    params->m_OutputType = kOutputHeadphones;
    params->m_HpRoomSwitch = 1;
    std::unique_ptr<CRoomConvolver> ours(new CRoomConvolver(&table, params.get()));
    if (!ours->InitFft() || !ours->Reload()) {
        state.SkipWithError("convolver not loaded");
        return;
    }
    kx::bench::CReferenceConvolver ref(kRoomPartitionTaps, kRoomInputs + 1, kRoomEars);
    std::vector<float> taps;
    for (size_t e = 0; e < kRoomEars; ++e) {
        for (size_t i = 0; i < kRoomInputs; ++i) {
            taps.assign(room.early[i][e].begin(), room.early[i][e].end());
            ref.AddFilter(static_cast<int>(i), static_cast<int>(e), taps.data(), taps.size());
        }
        taps.assign(room.late[e].begin(), room.late[e].end());
        ref.AddFilter(kRoomInputs, static_cast<int>(e), taps.data(), taps.size(), kRoomEarlyPartitions);
    }

    // Noise in 16-bit scale on the five inputs.
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 6000.0f);
    std::vector<float> in[8], work[8], refIn[kRoomInputs + 1], refOut[kRoomEars];
    float* workPointers[8];
    const float* refInPointers[kRoomInputs + 1];
    float* refOutPointers[kRoomEars];
    for (int c = 0; c < 8; ++c) {
        in[c].assign(kFrames, 0.0f);
        work[c].assign(kFrames, 0.0f);
        workPointers[c] = work[c].data();
    }
    for (size_t i = 0; i < kRoomInputs; ++i)
        for (float& v : in[kInputChannel[i]])
            v = noise(random);
    for (size_t i = 0; i <= kRoomInputs; ++i) {
        refIn[i].assign(kFrames, 0.0f);
        refInPointers[i] = refIn[i].data();
    }
    for (size_t e = 0; e < kRoomEars; ++e) {
        refOut[e].assign(kFrames, 0.0f);
        refOutPointers[e] = refOut[e].data();
    }
    auto runOurs = [&] {
        for (int c = 0; c < 8; ++c)
            std::copy(in[c].begin(), in[c].end(), work[c].begin());
        ours->Process(workPointers, workPointers, kFrames);
    };
    auto runRef = [&] {
        for (size_t i = 0; i < kRoomInputs; ++i)
            std::copy(in[kInputChannel[i]].begin(), in[kInputChannel[i]].end(), refIn[i].begin());
        for (int k = 0; k < kFrames; ++k) {
            float send = 0;
            for (size_t i = 0; i < kRoomInputs; ++i)
                send += static_cast<float>(room.send[i]) * refIn[i][k];
            refIn[kRoomInputs][k] = send;
        }
        ref.Process(refInPointers, refOutPointers, kFrames);
    };
    // Both give the same ears before they are timed.
    double error = 0, energy = 0;
    for (int block = 0; block < 64; ++block) {
        runOurs();
        runRef();
        for (size_t e = 0; e < kRoomEars; ++e)
            for (int k = 0; k < kFrames; ++k) {
                error += (work[e][k] - refOut[e][k]) * (work[e][k] - refOut[e][k]);
                energy += refOut[e][k] * refOut[e][k];
            }
    }
    if (!(std::sqrt(error / energy) < 1e-4)) {
        state.SkipWithError("the two convolutions differ");
        return;
    }
    kx::bench::RunPair(state, runOurs, runRef, kRoomBlockFrames / kFrames);
    state.counters["ours_period_fraction"] = state.counters["ours_ns"] * kBlocksPerPeriod / kPeriodNs;
    state.counters["ref_period_fraction"] = state.counters["ref_ns"] * kBlocksPerPeriod / kPeriodNs;
}

BENCHMARK(BM_RoomConvolverVsFftw3fReference);

}  // namespace
