#include "dsp/Polyphase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kx::dsp {
namespace {

struct PolyphaseCase {
    int taps, phases, step, channels;
};

class PolyphaseTest : public testing::TestWithParam<PolyphaseCase> {};

// One output's step of the cursor, as the table's ratio defines it.
void Step(const PolyphaseTable& t, PolyphaseCursor* c) {
    c->phase += t.step;
    while (c->phase >= t.phases) {
        c->phase -= t.phases;
        ++c->position;
    }
}

// A stream cut into passes of varying length (history carried in front of
// each pass, as the engine's buses keep it) against the double-precision
// walk of the same cursor over the whole signal.
TEST_P(PolyphaseTest, PassesMatchTheDirectSumOverTheWholeStream) {
    const PolyphaseCase c = GetParam();
    std::mt19937 gen(c.taps * 131 + c.phases);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> rows(size_t(c.phases) * c.taps);
    for (float& v : rows) v = d(gen);
    const PolyphaseTable table{rows.data(), c.taps, c.phases, c.step};
    const int total = 3000, history = c.taps;
    std::vector<std::vector<float>> signal(2, std::vector<float>(history + total, 0.0f));
    for (auto& s : signal)
        for (int i = history; i < history + total; ++i) s[i] = d(gen);

    std::vector<std::vector<double>> want(2);
    PolyphaseCursor walk{0, 0};
    while (walk.position < total) {
        for (int ch = 0; ch < c.channels; ++ch) {
            double sum = 0;
            for (int t = 0; t < c.taps; ++t)
                sum += double(rows[size_t(walk.phase) * c.taps + t]) *
                       signal[ch][history + walk.position - (c.taps - 1) + t];
            want[ch].push_back(sum);
        }
        Step(table, &walk);
    }

    std::vector<std::vector<float>> got(2, std::vector<float>(want[0].size() + 8, 0.0f));
    PolyphaseCursor cursor{0, 0};
    int start = 0, written = 0;
    const int passes[] = {128, 139, 1, 0, 64, 257, 5};
    for (int k = 0; start < total; ++k) {
        const int frames = std::min(passes[k % 7], total - start);
        const float* src[2] = {signal[0].data() + history + start, signal[1].data() + history + start};
        float* dst[2] = {got[0].data() + written, got[1].data() + written};
        int produced = -1;
        ASSERT_EQ(PolyphaseResample(table, src, c.channels, frames, &cursor, dst, 1 << 20, &produced), Status::Ok);
        written += produced;
        cursor.position -= frames;
        start += frames;
    }
    ASSERT_EQ(size_t(written), want[0].size());
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < written; ++i) ASSERT_NEAR(got[ch][i], want[ch][i], 2e-5 * c.taps) << ch << " " << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PolyphaseTest,
                         testing::Values(PolyphaseCase{20, 160, 147, 2}, PolyphaseCase{24, 147, 160, 2},
                                         PolyphaseCase{20, 160, 147, 1}, PolyphaseCase{32, 3, 5, 2},
                                         PolyphaseCase{7, 5, 3, 2}, PolyphaseCase{1, 2, 3, 1}));

TEST(Polyphase, CapacityStopsTheWalkWhereTheOutputsEnd) {
    std::vector<float> rows(160 * 20, 0.05f), x(20 + 128, 1.0f), out(200, -1.0f);
    const PolyphaseTable table{rows.data(), 20, 160, 147};
    const float* src[1] = {x.data() + 20};
    float* dst[1] = {out.data()};
    PolyphaseCursor cursor{0, 0}, skipped{0, 0};
    int produced = 0;
    ASSERT_EQ(PolyphaseResample(table, src, 1, 128, &cursor, dst, 6, &produced), Status::Ok);
    EXPECT_EQ(produced, 6);
    EXPECT_EQ(out[6], -1.0f);
    EXPECT_NEAR(out[5], 1.0f, 1e-6);
    PolyphaseCursor again{0, 0};
    for (int k = 0; k < 6; ++k) Step(table, &again);
    EXPECT_EQ(cursor.position, again.position);
    EXPECT_EQ(cursor.phase, again.phase);
    // A skip over the whole pass counts what a pass without a capacity makes.
    int all = 0;
    PolyphaseCursor full{0, 0};
    float* wide[1] = {out.data()};
    std::vector<float> room(200);
    wide[0] = room.data();
    ASSERT_EQ(PolyphaseResample(table, src, 1, 128, &full, wide, 200, &all), Status::Ok);
    EXPECT_EQ(PolyphaseSkip(table, 128, &skipped), all);
    EXPECT_EQ(skipped.position, full.position);
    EXPECT_EQ(skipped.phase, full.phase);
}

// The skip lands where output-by-output steps land, for both directions'
// steps, cursors behind, inside and beyond the pass, and passes of any length.
TEST(Polyphase, SkipMatchesTheStepWalk) {
    std::vector<float> rows(160 * 24, 0.0f);
    for (const PolyphaseTable table : {PolyphaseTable{rows.data(), 20, 160, 147}, PolyphaseTable{rows.data(), 24, 147, 160}}) {
        for (int position : {-40, -1, 0, 3, 64, 127, 128, 300}) {
            for (int phase : {0, 1, 146}) {
                for (int frames : {0, 1, 64, 128, 129}) {
                    PolyphaseCursor skipped{position, phase}, walked{position, phase};
                    int steps = 0;
                    while (walked.position < frames) {
                        Step(table, &walked);
                        ++steps;
                    }
                    EXPECT_EQ(PolyphaseSkip(table, frames, &skipped), steps) << position << " " << phase << " " << frames;
                    EXPECT_EQ(skipped.position, walked.position);
                    EXPECT_EQ(skipped.phase, walked.phase);
                }
            }
        }
    }
}

TEST(Polyphase, RefusesBadTablesAndArguments) {
    std::vector<float> rows(8, 0.0f), x(8), y(8);
    const float* src[2] = {x.data(), x.data()};
    float* dst[2] = {y.data(), y.data()};
    PolyphaseCursor cursor{0, 0};
    EXPECT_EQ(PolyphaseResample({rows.data(), 4, 2, 4}, src, 1, 4, &cursor, dst, 8, nullptr), Status::BadArgument);
    EXPECT_EQ(PolyphaseResample({nullptr, 4, 2, 1}, src, 1, 4, &cursor, dst, 8, nullptr), Status::BadArgument);
    EXPECT_EQ(PolyphaseResample({rows.data(), 4, 2, 1}, src, 3, 4, &cursor, dst, 8, nullptr), Status::BadArgument);
    cursor.phase = 2;
    EXPECT_EQ(PolyphaseResample({rows.data(), 4, 2, 1}, src, 1, 4, &cursor, dst, 8, nullptr), Status::BadArgument);
    cursor.phase = 0;
    EXPECT_EQ(PolyphaseResample({rows.data(), 4, 2, 1}, src, 1, -1, &cursor, dst, 8, nullptr), Status::BadLength);
    EXPECT_EQ(PolyphaseResample({rows.data(), 4, 2, 1}, src, 1, 4, nullptr, dst, 8, nullptr), Status::NullPointer);
}

}  // namespace
}  // namespace kx::dsp
