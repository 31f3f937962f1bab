// The SFX virtualiser: the engine against a direct convolution with the
// same filters, the arrival of an impulse at every processing rate, the
// bypass fold, the source mapping, the filter-set and crosstalk selection,
// and the designed tables' symmetry and lengths.
#include "SfxEngine.h"
#include "SfxFilterSetTable.h"
#include "SfxVirtualizer.h"
#include "support/NodeSignals.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nodetest;

namespace {

constexpr ULONG kNodeChannels = 8;
enum { FL, FR, C, LFE, BL, BR, SL, SR };

class SfxTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

struct Block8 {
    explicit Block8(size_t frames) : data(kNodeChannels, std::vector<float>(frames, 0.0f)) {}
    std::vector<std::vector<float>> data;
};

WAVEFORMATEXTENSIBLE EightChannels(ULONG rate)
{
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.nChannels = 8;
    format.Format.nSamplesPerSec = rate;
    format.Format.wBitsPerSample = 16;
    format.Format.nBlockAlign = 16;
    return format;
}

// Runs the eight channels through the virtualiser in calls of `call`
// frames; returns left and right.
std::vector<std::vector<float>> RunVirtualizer(CSfxVirtualizer& sfx, Block8 in, ULONG call = 96)
{
    const size_t n = in.data[0].size();
    for (size_t at = 0; at < n; at += call) {
        const ULONG frames = static_cast<ULONG>(std::min<size_t>(call, n - at));
        float* ch[kNodeChannels];
        for (ULONG c = 0; c < kNodeChannels; ++c)
            ch[c] = &in.data[c][at];
        sfx.Process(ch, frames);
    }
    return {in.data[0], in.data[1]};
}

std::vector<double> Taps(const SFX_TAPS& taps, ULONG count)
{
    std::vector<float> f(count);
    ExpandSfxTaps(taps, count, f.data());
    return std::vector<double>(f.begin(), f.end());
}

VOID AddConvolution(const std::vector<double>& x, const std::vector<double>& h, size_t shift, std::vector<double>* y)
{
    for (size_t t = 0; t < x.size(); ++t)
        if (x[t] != 0.0)
            for (size_t k = 0; k < h.size() && t + k + shift < y->size(); ++k)
                (*y)[t + k + shift] += x[t] * h[k];
}

// The engine's output for the sources of `in` in double precision: early
// filters per source and ear, the tail of the source sum from tap 1024 on,
// doubled, then the speaker branch's crosstalk filter (or its pass-through
// delay), all one node block late.
std::vector<std::vector<double>> Reference(const Block8& in, const SFX_FILTER_SET_ROW& row, LONG span)
{
    const size_t n = in.data[0].size();
    std::vector<std::vector<double>> sources(5, std::vector<double>(n));
    for (size_t t = 0; t < n; ++t) {
        const double bl = in.data[BL][t], br = in.data[BR][t];
        sources[0][t] = double(in.data[FL][t]) + in.data[LFE][t];
        sources[1][t] = double(in.data[FR][t]) + in.data[LFE][t];
        sources[2][t] = in.data[C][t];
        sources[3][t] = double(0.871f) * bl + double(0.49f) * br + in.data[SL][t];
        sources[4][t] = double(0.49f) * bl + double(0.871f) * br + in.data[SR][t];
    }
    std::vector<double> sum(n, 0.0);
    for (const auto& s : sources)
        for (size_t t = 0; t < n; ++t)
            sum[t] += s[t];
    std::vector<std::vector<double>> ears(2, std::vector<double>(n, 0.0));
    for (ULONG ear = 0; ear < 2; ++ear) {
        for (ULONG s = 0; s < 5; ++s)
            AddConvolution(sources[s], Taps(row.Early[2 * s + ear], kSfxEarlyTaps), kSfxBlock, &ears[ear]);
        AddConvolution(sum, Taps(row.Tail[ear], row.TailLength), kSfxBlock + kSfxEarlyTaps, &ears[ear]);
        for (double& v : ears[ear])
            v *= 2.0;
    }
    std::vector<std::vector<double>> out(2, std::vector<double>(n, 0.0));
    const SFX_CROSSTALK_ROW* crosstalk = FindSfxCrosstalk(span);
    if (!crosstalk) {
        for (ULONG ear = 0; ear < 2; ++ear)
            for (size_t t = kSfxCrosstalkHistory; t < n; ++t)
                out[ear][t] = ears[ear][t - kSfxCrosstalkHistory];
        return out;
    }
    const std::vector<double> direct(crosstalk->Direct, crosstalk->Direct + kSfxCrosstalkTaps);
    const std::vector<double> cross(crosstalk->Cross, crosstalk->Cross + kSfxCrosstalkTaps);
    AddConvolution(ears[0], direct, 0, &out[0]);
    AddConvolution(ears[1], cross, 0, &out[0]);
    AddConvolution(ears[0], cross, 0, &out[1]);
    AddConvolution(ears[1], direct, 0, &out[1]);
    return out;
}

double Snr(const std::vector<float>& got, const std::vector<double>& want)
{
    double s = 0, e = 0;
    for (size_t t = 0; t < got.size(); ++t) {
        s += want[t] * want[t];
        e += (got[t] - want[t]) * (got[t] - want[t]);
    }
    return 10 * std::log10(s / (e + 1e-300));
}

// Uniformly partitioned overlap-save equals the direct convolution: eight
// channels of noise through the headphone branch (pass-through stage) and
// the speaker branch (crosstalk filter), with a filter set of each family.
TEST_F(SfxTest, EngineOutputEqualsDirectConvolutionWithTheSameFilters)
{
    const struct {
        LONG mode, room, variant, spanIndex, angle;
    } cases[] = {
        {0, 1, 0, 0, 1},  // headphones, room 1 (class 2), set 29
        {1, 2, 1, 1, 2},  // speakers, room 2 (class 1), set 35, span 10
        {1, 1, 1, 4, 1},  // speakers, room 1: set 30 (5120-tap tail), span 30
    };
    for (const auto& c : cases) {
        CSfxVirtualizer sfx;
        ASSERT_NE(sfx.Engine(), nullptr);
        const WAVEFORMATEXTENSIBLE format = EightChannels(44100);
        ASSERT_EQ(sfx.SetFormat(&format), 1);
        sfx.SetEnabled(1);
        sfx.SetSpeakerMode(c.mode);
        sfx.SetSpeakerSpan(c.spanIndex);
        if (c.mode) {
            sfx.SetSpeakerAngle(c.angle);
            sfx.SetSpeakerVariant(c.variant);
            sfx.SetSpeakerRoom(c.room);
        } else {
            sfx.SetHeadphoneVariant(c.variant);
            sfx.SetHeadphoneRoom(c.room);
        }
        const LONG lengthClass = c.room == 0 ? 3 : c.room == 2 ? 1 : 2;
        const LONG set = CSfxVirtualizer::FilterSetId(c.variant, c.mode ? c.angle : 30);
        ASSERT_EQ(sfx.Engine()->LengthClass(), lengthClass);
        ASSERT_EQ(sfx.Engine()->FilterSetId(), set);
        Block8 in(12 * 512);
        // Noise bursts (a third of the time) keep the
        // double-precision reference quick.
        for (ULONG ch = 0; ch < kNodeChannels; ++ch) {
            in.data[ch] = BandLimitedNoise(in.data[ch].size(), 44100, 20000, 100 + ch);
            for (size_t t = 0; t < in.data[ch].size(); ++t)
                if (t % 768 >= 256)
                    in.data[ch][t] = 0.0f;
        }
        const auto got = RunVirtualizer(sfx, in);
        const auto want = Reference(in, *FindSfxFilterSet(lengthClass, set), c.mode ? sfx.GetSpeakerSpan() : 0);
        EXPECT_GT(Snr(got[0], want[0]), 90.0) << "mode " << c.mode << " set " << set;
        EXPECT_GT(Snr(got[1], want[1]), 90.0) << "mode " << c.mode << " set " << set;
    }
}

// An impulse on front left in the headphone branch reaches the output
// after the node's delay plus the pass-through's 255 samples at the
// engine's 44100 Hz, shaped by early filter 0 (left) and 1 (right). At 48
// kHz the node filters at ratio 1 (both 64-sample look-aheads); at 96 and
// 192 kHz it resamples by 2 and 4, and the 255 samples are internal ones.
TEST_F(SfxTest, FrontLeftImpulseArrivesAfterTheNodeBlockAndThePassThroughAtEveryRate)
{
    const struct {
        ULONG rate, ratio, arrival;
    } cases[] = {
        {44100, 1, 512 + 255},
        {48000, 1, 512 + 128 + 255},
        {96000, 2, 1024 + 128 + 2 * 255},
        {192000, 4, 2048 + 128 + 4 * 255},
    };
    const SFX_FILTER_SET_ROW& row = *FindSfxFilterSet(2, 29);
    const std::vector<double> h0 = Taps(row.Early[0], kSfxEarlyTaps);
    const size_t directPeak = std::max_element(h0.begin(), h0.end(), [](double a, double b) {
                                  return std::fabs(a) < std::fabs(b);
                              }) - h0.begin();
    for (const auto& c : cases) {
        CSfxVirtualizer sfx;
        const WAVEFORMATEXTENSIBLE format = EightChannels(c.rate);
        ASSERT_EQ(sfx.SetFormat(&format), 1);
        sfx.SetEnabled(1);
        sfx.SetSpeakerMode(0);
        sfx.SetHeadphoneRoom(1);
        Block8 in(c.arrival + 4096);
        in.data[FL][0] = 1.0f;
        const auto out = RunVirtualizer(sfx, in, 128);
        if (c.rate == 44100) {
            for (size_t t = 0; t < c.arrival; ++t)
                ASSERT_NEAR(out[0][t], 0.0f, 1e-6f) << t;
            // The first taps land exactly (the tail comes 1024 samples later).
            const std::vector<double> h1 = Taps(row.Early[1], kSfxEarlyTaps);
            for (size_t k = 0; k < 1024; ++k) {
                ASSERT_NEAR(out[0][c.arrival + k], 2 * h0[k], 2e-6) << k;
                ASSERT_NEAR(out[1][c.arrival + k], 2 * h1[k], 2e-6) << k;
            }
        }
        const size_t peak = std::max_element(out[0].begin(), out[0].end(), [](float a, float b) {
                                return std::fabs(a) < std::fabs(b);
                            }) - out[0].begin();
        EXPECT_NEAR(double(peak), double(c.arrival + directPeak * c.ratio), double(c.ratio)) << c.rate;
    }
}

TEST_F(SfxTest, DisabledIsThePlainFoldWithoutDelay)
{
    CSfxVirtualizer sfx;  // disabled by default
    Block8 in(300);
    for (ULONG ch = 0; ch < kNodeChannels; ++ch)
        in.data[ch] = BandLimitedNoise(300, 44100, 20000, 7 + ch);
    const Block8 copy = in;
    const auto out = RunVirtualizer(sfx, in, 300);
    for (size_t t = 0; t < 300; ++t) {
        const auto& x = copy.data;
        const double left = (double(x[FL][t]) + double(0.707f) * x[C][t] + x[LFE][t] + x[BL][t] + x[SL][t]) / 2;
        const double right = (double(x[FR][t]) + double(0.707f) * x[C][t] + x[LFE][t] + x[BR][t] + x[SR][t]) / 2;
        EXPECT_NEAR(out[0][t], left, 1e-7) << t;
        EXPECT_NEAR(out[1][t], right, 1e-7) << t;
    }
}

TEST_F(SfxTest, LowFrequencyImpulseRendersAsFrontLeftPlusFrontRight)
{
    auto render = [](int first, int second) {
        CSfxVirtualizer sfx;
        const WAVEFORMATEXTENSIBLE format = EightChannels(44100);
        sfx.SetFormat(&format);
        sfx.SetEnabled(1);
        Block8 in(4096);
        in.data[first][10] = 1.0f;
        if (second >= 0)
            in.data[second][10] = 1.0f;
        return RunVirtualizer(sfx, in);
    };
    const auto lfe = render(LFE, -1), pair = render(FL, FR);
    for (size_t t = 0; t < 4096; ++t) {
        ASSERT_NEAR(lfe[0][t], pair[0][t], 1e-6f) << t;
        ASSERT_NEAR(lfe[1][t], pair[1][t], 1e-6f) << t;
    }
}

TEST_F(SfxTest, FilterSetIdsRoomsAndSpans)
{
    const struct {
        LONG variant, angle, id;
    } ids[] = {{0, 0, 24}, {0, 25, 24}, {0, 1, 29}, {0, 30, 29}, {0, 2, 34}, {0, 35, 34}, {0, 3, 39}, {0, 40, 39},
               {1, 0, 25}, {1, 1, 30},  {1, 2, 35},  {1, 40, 40}, {0, 31, 31}, {1, 31, 31}, {0, 4, -1}, {1, 26, -1}};
    for (const auto& c : ids)
        EXPECT_EQ(CSfxVirtualizer::FilterSetId(c.variant, c.angle), c.id) << c.variant << "/" << c.angle;

    CSfxVirtualizer sfx;
    CSfxEngine* engine = sfx.Engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->LengthClass(), 1);  // the construction's load
    EXPECT_EQ(engine->FilterSetId(), 29);
    EXPECT_EQ(engine->CrosstalkTaps(), 1u);
    const struct {
        LONG room, id, lengthClass, set, tailPartitions;
    } rooms[] = {{0, 29, 3, 29, 14}, {1, 30, 2, 30, 10}, {2, 25, 1, 25, 6}, {3, 29, 2, 29, 6},
                 {1, 31, 2, 31, 12}, {0, 7, 3, 24, 14}};
    for (const auto& c : rooms) {
        engine->SelectRoom(c.room, c.id);
        EXPECT_EQ(engine->LengthClass(), c.lengthClass) << c.room;
        EXPECT_EQ(engine->FilterSetId(), c.set) << c.room;
        EXPECT_EQ(engine->TailPartitions(), c.tailPartitions) << c.room;
    }
    // Span indices map to spans; another value is kept and used as a span.
    const struct {
        LONG index, span;
        ULONG taps;
    } spans[] = {{0, 5, 256}, {3, 20, 256}, {4, 30, 256}, {15, 15, 256}, {7, 7, 1}, {-1, -1, 1}};
    sfx.SetSpeakerMode(1);
    for (const auto& c : spans) {
        sfx.SetSpeakerSpan(c.index);
        EXPECT_EQ(sfx.GetSpeakerSpan(), c.span);
        EXPECT_EQ(engine->CrosstalkTaps(), c.taps) << c.index;
    }
    // A mode switch changes only the crosstalk stage; the speaker angle in
    // headphone mode is only stored.
    sfx.SetSpeakerSpan(2);
    sfx.SetSpeakerMode(0);
    EXPECT_EQ(engine->CrosstalkTaps(), 1u);
    EXPECT_EQ(engine->FilterSetId(), 24);
    sfx.SetSpeakerAngle(3);
    EXPECT_EQ(sfx.GetSpeakerAngle(), 3);
    EXPECT_EQ(engine->FilterSetId(), 24);
    sfx.SetSpeakerMode(1);
    EXPECT_EQ(engine->CrosstalkSpan(), 15);
    sfx.SetSpeakerRoom(0);
    EXPECT_EQ(engine->FilterSetId(), 39);
}

// The designed tables: set 29 (and its family) is an exact left-right
// mirror, set 30 is not; each row's tail has the length of its class and
// set; the crosstalk rows carry the five spans.
TEST_F(SfxTest, DesignedTablesAreMirroredWhereTheyShouldBeAndHaveTheirLengths)
{
    const std::pair<int, int> mirror[] = {{0, 3}, {1, 2}, {4, 5}, {6, 9}, {7, 8}};
    for (LONG set : {24, 29, 34, 39, 31, 30}) {
        const SFX_FILTER_SET_ROW& row = *FindSfxFilterSet(2, set);
        bool mirrored = true;
        for (auto [a, b] : mirror)
            mirrored = mirrored && Taps(row.Early[a], kSfxEarlyTaps) == Taps(row.Early[b], kSfxEarlyTaps);
        EXPECT_EQ(mirrored, set != 30) << set;
    }
    const struct {
        LONG lengthClass;
        ULONG family0, family1, set31;
    } lengths[] = {{3, 7168, 7168, 6144}, {2, 3072, 5120, 6144}, {1, 3072, 3072, 6144}};
    for (const auto& c : lengths) {
        for (LONG set : {24, 29, 34, 39})
            EXPECT_EQ(FindSfxFilterSet(c.lengthClass, set)->TailLength, c.family0);
        for (LONG set : {25, 30, 35, 40})
            EXPECT_EQ(FindSfxFilterSet(c.lengthClass, set)->TailLength, c.family1);
        EXPECT_EQ(FindSfxFilterSet(c.lengthClass, 31)->TailLength, c.set31);
    }
    for (LONG span : {5, 10, 15, 20, 30})
        EXPECT_NE(FindSfxCrosstalk(span), nullptr) << span;
    EXPECT_EQ(FindSfxCrosstalk(25), nullptr);
}

}  // namespace
