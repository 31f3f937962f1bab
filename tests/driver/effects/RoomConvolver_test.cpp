// The room convolver against a direct convolution of its decoded taps (in
// double precision), its latency, the matrix rooms, room selection by rate,
// the late part's bin coverage and the switches.
#include "RoomConvolver.h"
#include "ChainStages.h"
#include "EngineParameters.h"
#include "support/ChainTestDoubles.h"
#include "support/RoomRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

using kx::filterdata::BuildRoomRecord;
using kx::filterdata::Record;
using namespace kx::test;

namespace {

constexpr uint8_t kCode48k = 0;
constexpr uint8_t kCode44k = 1;
constexpr uint8_t kCode96k = 17;

// Engine channel of each convolver input (front left, centre, front right,
// side left, side right).
constexpr ULONG kInputChannel[kRoomInputs] = {ChFrontLeft, ChCentre, ChFrontRight, ChSideLeft, ChSideRight};

struct ConvolverFixture {
    explicit ConvolverFixture(std::vector<Record> records, LONG outputType = kOutputHeadphones)
        : table(std::move(records)), params(QuietParameters(0))
    {
        params->m_OutputType = outputType;
        params->m_HpRoomSwitch = 1;
        params->m_SpkRoomSwitch = 1;
        convolver.reset(new CRoomConvolver(&table.table, params.get()));
    }
    bool Start(ULONG room = 1, ULONG rate = 48000)
    {
        return convolver->InitFft() && convolver->Reload() && convolver->SelectRoom(room, rate);
    }
    // Runs x (16-bit scale, per convolver input; LFE silent) through in
    // blocks of `count`; the two ears.
    Ears Run(const Inputs& x, ULONG count = 128) { return RunOn(convolver.get(), x, count); }
    static Ears RunOn(CRoomConvolver* c, const Inputs& x, ULONG count = 128)
    {
        std::vector<float> buffers[kChainChannels];
        float* channels[kChainChannels];
        for (ULONG k = 0; k < kChainChannels; ++k) {
            buffers[k].assign(count, 0.0f);
            channels[k] = buffers[k].data();
        }
        Ears y;
        for (size_t t = 0; t + count <= x[0].size(); t += count) {
            for (ULONG i = 0; i < kRoomInputs; ++i)
                for (ULONG k = 0; k < count; ++k)
                    channels[kInputChannel[i]][k] = static_cast<float>(x[i][t + k]);
            c->Process(channels, channels, count);
            for (ULONG e = 0; e < 2; ++e)
                y[e].insert(y[e].end(), channels[e], channels[e] + count);
        }
        return y;
    }

    RecordTable table;
    std::unique_ptr<CEngineParameters> params;
    std::unique_ptr<CRoomConvolver> convolver;
};

Inputs Noise(size_t frames, uint32_t seed, double amplitude = 8000.0)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, amplitude);
    Inputs x;
    for (auto& input : x) {
        input.resize(frames);
        for (double& v : input)
            v = static_cast<float>(noise(random));  // what the chain holds
    }
    return x;
}

// ||y(t + lag) - ref(t)|| / ||ref|| over both ears.
double RelativeError(const Ears& y, const Ears& ref, size_t lag)
{
    double error = 0, energy = 0;
    for (size_t e = 0; e < 2; ++e)
        for (size_t t = 0; t + lag < y[e].size(); ++t) {
            const double d = y[e][t + lag] - ref[e][t];
            error += d * d;
            energy += ref[e][t] * ref[e][t];
        }
    return std::sqrt(error / energy);
}

size_t PeakIndex(const std::vector<double>& y)
{
    size_t best = 0;
    for (size_t t = 1; t < y.size(); ++t)
        if (std::fabs(y[t]) > std::fabs(y[best]))
            best = t;
    return best;
}

TEST(RoomConvolverTest, EqualsTheDirectConvolutionOfItsDecodedTapsAtEveryBlockSize)
{
    const Record room = BuildRoomRecord(NoiseRoom(1, kCode48k, 7));
    // Long enough for every late partition to take part.
    const Inputs x = Noise(16 * kRoomBlockFrames, 3);
    const Ears ref = DirectConvolution(Decode(room), x);
    for (ULONG count : {128u, 32u, 512u}) {
        ConvolverFixture f({room});
        ASSERT_TRUE(f.Start());
        EXPECT_LT(RelativeError(f.Run(x, count), ref, kRoomBlockFrames - count), 1e-4) << "block " << count;
    }
}

// Algorithmic delay: none. An impulse comes out 512 - count frames after it
// went in (the framing) plus its tap's own delay; the late part's first tap
// lies 1024 frames after the direct sound.
TEST(RoomConvolverTest, LatencyIsTheFramingAloneAndTheLatePartStartsAfter1024Frames)
{
    struct Case {
        const char* name;
        uint8_t flags;
        size_t tap;
        ULONG count;
        size_t delay;
    } cases[] = {
        {"early tap 0", kRoomHasFrontPair, 0, 128, 384},
        {"early tap 700", kRoomHasFrontPair, 700, 128, 384 + 700},
        {"early tap 0, blocks of 64", kRoomHasFrontPair, 0, 64, 448},
        {"late tap 0", kRoomHasLate, 0, 128, 384 + 1024},
        {"late tap 3000", kRoomHasLate, 3000, 128, 384 + 1024 + 3000},
    };
    for (const Case& c : cases) {
        RoomResponse r = NoiseRoom(1, kCode48k, 1, c.flags);
        for (auto& input : r.early)
            for (auto& ear : input)
                std::fill(ear.begin(), ear.end(), 0.0);
        for (auto& ear : r.late)
            std::fill(ear.begin(), ear.end(), 0.0);
        r.early[0][0][c.tap] = 1.0;
        r.late[0][c.tap] = 1.0;
        r.send = {1, 0, 0, 0, 0};
        ConvolverFixture f({BuildRoomRecord(r)});
        ASSERT_TRUE(f.Start());
        Inputs x;
        for (auto& input : x)
            input.assign(20 * kRoomBlockFrames, 0.0);
        const size_t at = 1000;
        x[0][at] = 10000.0;
        const Ears y = f.Run(x, c.count);
        EXPECT_EQ(PeakIndex(y[0]) - at, c.delay) << c.name;
        EXPECT_NEAR(y[0][at + c.delay], 10000.0, 0.01) << c.name;
    }
}

TEST(RoomConvolverTest, Rooms0And4MixThePlainMatrixWithOnlyTheFramingAsLatency)
{
    const std::array<std::array<double, 2>, 5> gains = {{{1, 0}, {0.70795, 0.70795}, {0, 1}, {0.87, 0.49}, {-0.5, 1.5}}};
    for (uint8_t room : {kRoomMatrixPlain, kRoomMatrixSpeakers}) {
        const Record matrix = BuildRoomRecord(MatrixRoom(room, kRoomRateEvery, gains));
        ConvolverFixture f({BuildRoomRecord(NoiseRoom(1, kCode48k, 2)), matrix});
        ASSERT_TRUE(f.Start(room));
        EXPECT_TRUE(f.convolver->IsMatrix());
        const Inputs x = Noise(8 * kRoomBlockFrames, 5);
        EXPECT_LT(RelativeError(f.Run(x), MatrixMix(Decode(matrix), x), 384), 1e-6) << "room " << int(room);
    }
}

TEST(RoomConvolverTest, SelectsTheRoomOfTheRateAndKeepsTheSpectraWhenNoneMatches)
{
    const Record at48 = BuildRoomRecord(NoiseRoom(1, kCode48k, 11));
    const Record at44 = BuildRoomRecord(NoiseRoom(1, kCode44k, 12));
    const Record every = BuildRoomRecord(NoiseRoom(2, kRoomRateEvery, 13));
    struct Case {
        ULONG room, rate;
        BOOLEAN found;
        const Record* expected;  // the spectra in use afterwards
    } cases[] = {
        {1, 48000, TRUE, &at48},  {1, 44100, TRUE, &at44}, {2, 96000, TRUE, &every}, {2, 44100, TRUE, &every},
        {1, 96000, FALSE, &at48}, {3, 48000, FALSE, &at48},
    };
    const Inputs x = Noise(4 * kRoomBlockFrames, 4);
    std::map<const Record*, Ears> references;
    for (const Record* r : {&at48, &at44, &every})
        references[r] = DirectConvolution(Decode(*r), x);
    for (const Case& c : cases) {
        ConvolverFixture f({at48, at44, every});
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(f.convolver->SelectRoom(c.room, c.rate), c.found ? 1u : 0u) << c.room << " at " << c.rate;
        EXPECT_LT(RelativeError(f.Run(x), references[c.expected], 384), 1e-4) << c.room << " at " << c.rate;
    }
}

TEST(RoomConvolverTest, SetRoomTakesEffectAtTheNextBlockAndAMissingRoomLeavesTheRoomInUse)
{
    const Record room1 = BuildRoomRecord(NoiseRoom(1, kCode48k, 21));
    const Record room2 = BuildRoomRecord(NoiseRoom(2, kCode96k, 22));
    const Inputs x = Noise(4 * kRoomBlockFrames, 6);
    struct Case {
        ULONG room, rate;
        const Record* expected;
    } cases[] = {{2, 96000, &room2}, {2, 48000, &room1}, {1, 48000, &room1}};
    for (const Case& c : cases) {
        ConvolverFixture f({room1, room2});
        ASSERT_TRUE(f.Start());
        f.Run(Noise(3 * 128, 9));  // mid-block
        EXPECT_EQ(f.convolver->SetRoom(c.room, c.rate), 1u);
        // The next block reads the table again: histories start silent.
        EXPECT_LT(RelativeError(f.Run(x), DirectConvolution(Decode(*c.expected), x), 384), 1e-4)
            << c.room << " at " << c.rate;
    }
}

TEST(RoomConvolverTest, LatePartitionsServeOnlyTheirCoveredBins)
{
    RoomResponse r = NoiseRoom(1, kCode48k, 31, kRoomHasLate);
    r.send = {1, 0, 0, 0, 0};
    const Inputs x = Noise(16 * kRoomBlockFrames, 8);
    // Coverage 0 everywhere: no late energy at all.
    r.coverage.fill(0);
    {
        ConvolverFixture f({BuildRoomRecord(r)});
        ASSERT_TRUE(f.Start());
        const Ears y = f.Run(x);
        double energy = 0;
        for (const auto& ear : y)
            for (double v : ear)
                energy += v * v;
        EXPECT_EQ(energy, 0.0);
    }
    // Coverage of the lower half of the bins: the late part keeps below a
    // quarter of the rate and loses what is above.
    r.coverage.fill(kRoomCoverageMax / 2);
    ConvolverFixture f({BuildRoomRecord(r)});
    ASSERT_TRUE(f.Start());
    const Ears y = f.Run(x);
    const size_t n = 4096, from = y[0].size() - n;
    double low = 0, high = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (size_t t = 0; t < n; ++t) {
            re += y[0][from + t] * std::cos(2 * M_PI * k * t / n);
            im -= y[0][from + t] * std::sin(2 * M_PI * k * t / n);
        }
        if (k < n / 4 - n / 32)
            low += re * re + im * im;
        else if (k > n / 4 + n / 32)
            high += re * re + im * im;
    }
    EXPECT_LT(high / low, 1e-3);
}

TEST(RoomConvolverTest, OutputScaleFollowsTheGainFlag)
{
    const Record room = BuildRoomRecord(NoiseRoom(1, kCode48k, 41));
    const Inputs x = Noise(6 * kRoomBlockFrames, 2);
    Ears ref = DirectConvolution(Decode(room), x);
    for (auto& ear : ref)
        for (double& v : ear)
            v *= 2;
    ConvolverFixture f({room});
    f.params->m_LevelCompensation = 1;
    ASSERT_TRUE(f.Start());
    EXPECT_LT(RelativeError(f.Run(x), ref, 384), 1e-4);
}

// Headphones take the LFE into both front inputs; speakers do not.
TEST(RoomConvolverTest, HeadphonesAddTheLfeToTheFrontPair)
{
    std::array<std::array<double, 2>, 5> gains = {{{1, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}}};
    const Record matrix = BuildRoomRecord(MatrixRoom(kRoomMatrixPlain, kRoomRateEvery, gains));
    for (LONG type : {kOutputHeadphones, kOutputSpeakers}) {
        ConvolverFixture f({BuildRoomRecord(NoiseRoom(1, kCode48k, 2)), matrix}, type);
        ASSERT_TRUE(f.Start(kRoomMatrixPlain));
        float lfe[128], silent[128] = {}, out[2][128];
        for (float& v : lfe)
            v = 1000.0f;
        float* channels[kChainChannels] = {silent, silent, silent, silent, silent, lfe, silent, silent};
        float* outs[kChainChannels] = {out[0], out[1], silent, silent, silent, lfe, silent, silent};
        for (int block = 0; block < 8; ++block)
            f.convolver->Process(channels, outs, 128);
        EXPECT_FLOAT_EQ(out[0][0], type == kOutputHeadphones ? 1000.0f : 0.0f);
        EXPECT_FLOAT_EQ(out[1][0], type == kOutputHeadphones ? 1000.0f : 0.0f);
    }
}

TEST(RoomConvolverTest, AnOutputWhoseRoomIsOffPassesTheChannelsUntouched)
{
    struct Case {
        LONG type;
        LONG hp, spk;
    } cases[] = {{kOutputHeadphones, 0, 1}, {kOutputSpeakers, 1, 0}, {kOutputSpeakersWide, 1, 0}};
    for (const Case& c : cases) {
        ConvolverFixture f({BuildRoomRecord(NoiseRoom(1, kCode48k, 2))}, c.type);
        ASSERT_TRUE(f.Start());
        f.params->m_HpRoomSwitch = c.hp;
        f.params->m_SpkRoomSwitch = c.spk;
        const Inputs x = Noise(4 * kRoomBlockFrames, 1);
        const Ears y = f.Run(x);
        EXPECT_EQ(y[0], std::vector<double>(x[0].begin(), x[0].end())) << "output type " << c.type;
        std::vector<double> right(x[2].begin(), x[2].end());
        EXPECT_EQ(y[1], right) << "output type " << c.type;
    }
}

// Each convolver keeps its filters and histories: two running side by side
// (two render streams) each give their own room.
TEST(RoomConvolverTest, TwoConvolversRunSideBySideWithTheirOwnRooms)
{
    const Record room1 = BuildRoomRecord(NoiseRoom(1, kCode48k, 51));
    const Record room2 = BuildRoomRecord(NoiseRoom(2, kCode48k, 52));
    ConvolverFixture a({room1, room2});
    ConvolverFixture b({room1, room2});
    ASSERT_TRUE(a.Start(1) && b.Start(2));
    const Inputs xa = Noise(8 * kRoomBlockFrames, 61), xb = Noise(8 * kRoomBlockFrames, 62);
    Ears ya, yb;
    for (size_t t = 0; t < xa[0].size(); t += 128) {
        Inputs blockA, blockB;
        for (size_t i = 0; i < kRoomInputs; ++i) {
            blockA[i].assign(xa[i].begin() + t, xa[i].begin() + t + 128);
            blockB[i].assign(xb[i].begin() + t, xb[i].begin() + t + 128);
        }
        const Ears outA = a.Run(blockA), outB = b.Run(blockB);
        for (size_t e = 0; e < 2; ++e) {
            ya[e].insert(ya[e].end(), outA[e].begin(), outA[e].end());
            yb[e].insert(yb[e].end(), outB[e].begin(), outB[e].end());
        }
    }
    EXPECT_LT(RelativeError(ya, DirectConvolution(Decode(room1), xa), 384), 1e-4);
    EXPECT_LT(RelativeError(yb, DirectConvolution(Decode(room2), xb), 384), 1e-4);
}

TEST(RoomConvolverTest, ReloadRefusesAnEmptyTableAShortRecordAndATableWithoutRoom1At48k)
{
    Record shortRoom = BuildRoomRecord(NoiseRoom(1, kCode48k, 1));
    shortRoom.resize(kRoomOffsetLabel + shortRoom[kRoomOffsetLabelLength]);  // one label byte short
    shortRoom[1] = static_cast<uint8_t>(shortRoom.size());
    shortRoom[2] = static_cast<uint8_t>(shortRoom.size() >> 8);
    shortRoom[3] = shortRoom[4] = 0;
    Record unknownRate = BuildRoomRecord(NoiseRoom(1, kCode48k, 2));
    unknownRate[kRoomOffsetRate] = 5;
    Record otherType = BuildRoomRecord(NoiseRoom(1, kCode48k, 3));
    otherType[0] = 7;
    const Record good = BuildRoomRecord(NoiseRoom(1, kCode48k, 4));
    struct Case {
        const char* name;
        std::vector<Record> records;
        ULONG result;
    } cases[] = {
        {"a record shorter than its label", {good, shortRoom}, 0},
        {"only room 1 at 44.1 kHz", {BuildRoomRecord(NoiseRoom(1, kCode44k, 5))}, 0},
        {"room 1 at 48 kHz after records skipped for their rate and type", {unknownRate, otherType, good}, 1},
    };
    for (const Case& c : cases) {
        ConvolverFixture f(c.records);
        ASSERT_EQ(f.convolver->InitFft(), 1u);
        EXPECT_EQ(f.convolver->Reload(), c.result) << c.name;
    }
    FILTER_DATA_TABLE empty = {};
    std::unique_ptr<CEngineParameters> params(QuietParameters(0));
    std::unique_ptr<CRoomConvolver> convolver(new CRoomConvolver(&empty, params.get()));
    ASSERT_EQ(convolver->InitFft(), 1u);
    EXPECT_EQ(convolver->Reload(), 0u);
}

}  // namespace
