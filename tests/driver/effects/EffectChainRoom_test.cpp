// The room convolver inside the effect chain: made from the filter data
// when the output's room is on, fed the five inputs unfolded (the back pair
// joined to the sides first), given the room of its own output at the mix
// rate, and left out (with the dry fold) while the room is off.
#include "EffectChain.h"
#include "RoomConvolver.h"
#include "support/ChainTestDoubles.h"
#include "support/RoomRecords.h"

#include <gtest/gtest.h>

#include <memory>

using kx::filterdata::BuildRoomRecord;
using namespace kx::test;

namespace {

constexpr ULONG kMap[kChainChannels] = {0, 1, 4, 5, 6, 7, 2, 3};
constexpr ULONG kLatency = kRoomBlockFrames - kChainBlockFrames;

struct RoomChain {
    RoomChain(ULONG config, ULONG engineChannels, LONG hpSwitch, LONG spkSwitch,
              const FILTER_DATA_TABLE* table, ULONG outputRate = 48000)
        : params(QuietParameters(0)), chain(new CEffectChain())
    {
        chain->AddRef();
        params->m_OutputType = config == 1 ? kOutputHeadphones : static_cast<LONG>(config);
        params->m_HpRoomSwitch = hpSwitch;
        params->m_SpkRoomSwitch = spkSwitch;
        chain->SetFilterData(table);
        result =
            chain->ConfigureWith(params.get(), nullptr, kMap, &mixer, config, 48000, outputRate, engineChannels);
    }
    ~RoomChain() { chain->Release(); }

    // `blocks` blocks through the chain: output channels 0 and 1.
    Ears Run(ULONG blocks)
    {
        Ears y;
        for (ULONG b = 0; b < blocks; ++b) {
            EXPECT_EQ(chain->Process(), S_OK);
            for (ULONG e = 0; e < 2; ++e)
                y[e].insert(y[e].end(), chain->Output()[e], chain->Output()[e] + chain->OutputFrames());
        }
        return y;
    }
    // What the mixer delivered on `channel` over frames [from, from + n).
    std::vector<double> Delivered(ULONG channel, ULONG64 from, size_t n) const
    {
        std::vector<double> x(n);
        for (size_t t = 0; t < n; ++t)
            x[t] = mixer.Sample(channel, from + t);
        return x;
    }
    // The convolver's inputs over those frames: the engine channel of each
    // input (kSilent for none).
    Inputs DeliveredInputs(ULONG64 from, size_t n, const std::array<ULONG, kRoomInputs>& channels) const
    {
        Inputs x;
        for (size_t i = 0; i < kRoomInputs; ++i)
            x[i] = channels[i] == kSilent ? std::vector<double>(n, 0.0) : Delivered(channels[i], from, n);
        return x;
    }
    static constexpr ULONG kSilent = kChainChannels;

    CSineMixer mixer;
    std::unique_ptr<CEngineParameters> params;
    CEffectChain* chain;
    HRESULT result;
};

double RelativeError(const Ears& y, const Ears& ref, size_t lag)
{
    double error = 0, energy = 0;
    for (size_t e = 0; e < 2; ++e)
        for (size_t t = 0; t + lag < y[e].size(); ++t) {
            error += (y[e][t + lag] - ref[e][t]) * (y[e][t + lag] - ref[e][t]);
            energy += ref[e][t] * ref[e][t];
        }
    return std::sqrt(error / energy);
}

Inputs Silent(size_t n)
{
    Inputs x;
    for (auto& input : x)
        input.assign(n, 0.0);
    return x;
}

struct Rooms {
    Rooms()
        : room1(BuildRoomRecord(NoiseRoom(1, 0, 71))), room2(BuildRoomRecord(NoiseRoom(2, 0, 72))),
          matrix(BuildRoomRecord(MatrixRoom(kRoomMatrixSpeakers, kRoomRateEvery,
                                            {{{1, 0}, {0.7, 0.7}, {0, 1}, {0.87, 0.49}, {0.49, 0.87}}}))),
          table({room1, room2, matrix})
    {
    }
    kx::filterdata::Record room1, room2, matrix;
    RecordTable table;
};

TEST(EffectChainRoom, HeadphonesConvolveTheFiveInputsOfRoom1)
{
    Rooms rooms;
    RoomChain f(1, 6, 1, 0, &rooms.table.table);
    ASSERT_EQ(f.result, S_OK);
    ASSERT_NE(f.chain->RoomConvolver(), nullptr);
    const ULONG channels[] = {ChFrontLeft, ChFrontRight, ChCentre, ChSideLeft, ChSideRight};
    for (ULONG k = 0; k < 5; ++k) {
        f.mixer.m_Amplitude[channels[k]] = 300 + 50 * k;  // well below the limiter
        f.mixer.m_Frequency[channels[k]] = 200 + 730 * k;
    }
    const ULONG blocks = 40;
    const Ears y = f.Run(blocks);
    const Inputs x = f.DeliveredInputs(0, blocks * kChainBlockFrames,
                                       {ChFrontLeft, ChCentre, ChFrontRight, ChSideLeft, ChSideRight});
    EXPECT_LT(RelativeError(y, DirectConvolution(Decode(rooms.room1), x), kLatency), 1e-4);
}

TEST(EffectChainRoom, EightEngineChannelsJoinTheBackPairToTheSidesFirst)
{
    Rooms rooms;
    RoomChain f(1, 8, 1, 0, &rooms.table.table);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Amplitude[ChBackLeft] = 5000;
    f.mixer.m_Frequency[ChBackLeft] = 700;
    const ULONG blocks = 24;
    const Ears y = f.Run(blocks);
    const size_t n = blocks * kChainBlockFrames;
    Inputs x = Silent(n);
    const std::vector<double> back = f.Delivered(ChBackLeft, 0, n);
    for (size_t t = 0; t < n; ++t) {
        x[3][t] = static_cast<float>(0.871f * static_cast<float>(back[t]));
        x[4][t] = static_cast<float>(0.49f * static_cast<float>(back[t]));
    }
    EXPECT_LT(RelativeError(y, DirectConvolution(Decode(rooms.room1), x), kLatency), 1e-4);
}

// The speaker room's index defaults to 4: the speaker matrix.
TEST(EffectChainRoom, SpeakersTakeTheMatrixOfRoom4)
{
    Rooms rooms;
    RoomChain f(4, 6, 0, 1, &rooms.table.table);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Amplitude[ChSideLeft] = 6000;
    f.mixer.m_Frequency[ChSideLeft] = 440;
    f.mixer.m_Amplitude[ChFrontRight] = 4000;
    f.mixer.m_Frequency[ChFrontRight] = 1100;
    const ULONG blocks = 12;
    const Ears y = f.Run(blocks);
    const ULONG none = RoomChain::kSilent;
    const Inputs x = f.DeliveredInputs(0, blocks * kChainBlockFrames, {none, none, ChFrontRight, ChSideLeft, none});
    EXPECT_TRUE(f.chain->RoomConvolver()->IsMatrix());
    EXPECT_LT(RelativeError(y, MatrixMix(Decode(rooms.matrix), x), kLatency), 1e-6);
}

// A room change of the other output is not this chain's; its own changes
// the room from the next block.
TEST(EffectChainRoom, OnlyTheRoomOfTheChainsOutputReachesTheConvolver)
{
    Rooms rooms;
    RoomChain f(1, 6, 1, 0, &rooms.table.table);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Amplitude[ChFrontLeft] = 5000;
    f.mixer.m_Frequency[ChFrontLeft] = 300;
    f.Run(5);
    EXPECT_EQ(f.chain->SetConvolverRoom(kOutputSpeakers, 2), S_OK);
    f.Run(1);
    EXPECT_EQ(f.chain->RoomConvolver()->Room(), 1u);
    EXPECT_EQ(f.chain->SetConvolverRoom(kOutputHeadphones, 2), S_OK);
    const ULONG blocks = 24;
    const Ears y = f.Run(blocks);
    EXPECT_EQ(f.chain->RoomConvolver()->Room(), 2u);
    const ULONG none = RoomChain::kSilent;
    const Inputs x =
        f.DeliveredInputs(6 * kChainBlockFrames, blocks * kChainBlockFrames, {ChFrontLeft, none, none, none, none});
    EXPECT_LT(RelativeError(y, DirectConvolution(Decode(rooms.room2), x), kLatency), 1e-4);
}

// Off: the dry fold (front left plus side left plus -3 dB of the centre).
// On again: the convolver starts from silent histories.
TEST(EffectChainRoom, SwitchingOffFoldsDryAndSwitchingOnStartsAfresh)
{
    Rooms rooms;
    RoomChain f(1, 6, 1, 0, &rooms.table.table);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Amplitude[ChFrontLeft] = 5000;
    f.mixer.m_Frequency[ChFrontLeft] = 500;
    f.mixer.m_Amplitude[ChCentre] = 2000;
    f.mixer.m_Frequency[ChCentre] = 900;
    f.Run(10);
    f.params->m_HpRoomSwitch = 0;
    const Ears dry = f.Run(4);
    for (size_t t = 0; t < dry[0].size(); ++t) {
        const ULONG64 n = 10 * kChainBlockFrames + t;
        const float c = static_cast<float>(f.mixer.Sample(ChCentre, n)) * kMinus3dB;
        ASSERT_FLOAT_EQ(static_cast<float>(dry[0][t]), static_cast<float>(f.mixer.Sample(ChFrontLeft, n)) + c) << t;
        ASSERT_FLOAT_EQ(static_cast<float>(dry[1][t]), c) << t;
    }
    f.params->m_HpRoomSwitch = 1;
    EXPECT_EQ(f.chain->EnableRoomConvolver(kOutputHeadphones, TRUE), S_OK);
    const ULONG blocks = 24;
    const Ears y = f.Run(blocks);
    const ULONG none = RoomChain::kSilent;
    const Inputs x = f.DeliveredInputs(14 * kChainBlockFrames, blocks * kChainBlockFrames,
                                       {ChFrontLeft, ChCentre, none, none, none});
    EXPECT_LT(RelativeError(y, DirectConvolution(Decode(rooms.room1), x), kLatency), 1e-4);
}

// The convolver runs on the chain's block at the mix rate, so it takes the
// room at that rate, whatever the device's.
TEST(EffectChainRoom, TheRoomIsTakenAtTheMixRate)
{
    const kx::filterdata::Record at48 = BuildRoomRecord(NoiseRoom(2, 0, 81)),
                                 at96 = BuildRoomRecord(NoiseRoom(2, 17, 82));
    RecordTable table({BuildRoomRecord(NoiseRoom(1, 0, 83)), at96, at48});
    RoomChain f(1, 6, 1, 0, &table.table, 96000);
    ASSERT_EQ(f.result, S_OK);
    f.params->m_HpRoomIndex = 2;
    ASSERT_EQ(f.chain->SetConvolverRoom(kOutputHeadphones, 2), S_OK);
    f.Run(1);
    EXPECT_EQ(f.chain->RoomConvolver()->Room(), 2u);
    EXPECT_EQ(f.chain->RoomConvolver()->Rate(), 48000u);
}

TEST(EffectChainRoom, WithoutFilterDataTheRoomCannotBeSwitchedOn)
{
    RoomChain f(1, 6, 1, 0, nullptr);
    ASSERT_EQ(f.result, S_OK);
    EXPECT_EQ(f.chain->RoomConvolver(), nullptr);
    EXPECT_TRUE(FAILED(f.chain->EnableRoomConvolver(kOutputHeadphones, TRUE)));
    f.mixer.m_Amplitude[ChFrontLeft] = 5000;
    f.mixer.m_Frequency[ChFrontLeft] = 500;
    const Ears y = f.Run(2);
    for (size_t t = 0; t < y[0].size(); ++t)
        ASSERT_FLOAT_EQ(static_cast<float>(y[0][t]), static_cast<float>(f.mixer.Sample(ChFrontLeft, t)));
}

}  // namespace
