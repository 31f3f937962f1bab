// The bass manager's crossover measured with sines.
#include "BassManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Gains {
    double main;   // small front left after the high pass, dB
    double lfe;    // what reached the LFE, dB
    double sum;    // acoustic sum of both, dB
};

// Feeds a sine of f into front left (small speaker) and measures the gains.
Gains Measure(double f, float gainDb = 0.0f)
{
    CBassManager bass;
    EXPECT_TRUE(bass.Init(nullptr, 5, TRUE, 100, 48000.0f, 0, 0, 1));
    LONG sizes[kChainChannels] = {0, 1, 1, 1, 1, 1, 1, 1};  // front left small
    bass.Configure(TRUE, kBassCrossoverHz, gainDb, sizes);
    std::vector<float> ch[kChainChannels];
    float* work[kChainChannels];
    for (ULONG c = 0; c < kChainChannels; ++c) {
        ch[c].assign(128, 0.0f);
        work[c] = ch[c].data();
    }
    double em = 0, el = 0, es = 0, ein = 0;
    ULONG n = 0;
    for (int block = 0; block < 1500; ++block) {
        for (ULONG c = 0; c < kChainChannels; ++c)
            std::fill(ch[c].begin(), ch[c].end(), 0.0f);
        for (ULONG i = 0; i < 128; ++i, ++n)
            ch[ChFrontLeft][i] = static_cast<float>(1000.0 * std::sin(2 * M_PI * f * n / 48000.0));
        std::vector<float> in = ch[ChFrontLeft];
        bass.Process(work, 128);
        if (block < 750)
            continue;
        for (ULONG i = 0; i < 128; ++i) {
            em += ch[ChFrontLeft][i] * ch[ChFrontLeft][i];
            el += ch[ChLfe][i] * ch[ChLfe][i];
            const double s = ch[ChFrontLeft][i] + ch[ChLfe][i];
            es += s * s;
            ein += in[i] * in[i];
        }
    }
    return Gains{10 * std::log10(em / ein), 10 * std::log10(el / ein), 10 * std::log10(es / ein)};
}

TEST(BassManager, CrossoverAtEightyHertzIsFlatInSum)
{
    const Gains at = Measure(kBassCrossoverHz);
    EXPECT_NEAR(at.main, -6.02, 0.1);
    EXPECT_NEAR(at.lfe, -6.02, 0.1);
    for (double f : {30.0, 80.0, 200.0, 1000.0})
        EXPECT_NEAR(Measure(f).sum, 0.0, 0.05) << f;
    EXPECT_LT(Measure(20.0).main, -40.0) << "a small speaker is spared the deep bass";
    EXPECT_LT(Measure(1000.0).lfe, -50.0) << "the LFE gets no voice band";
}

TEST(BassManager, WithoutLfeOrSwitchedOffTheBlockPasses)
{
    for (BOOLEAN lfe : {FALSE, TRUE}) {
        CBassManager bass;
        ASSERT_TRUE(bass.Init(nullptr, 2, lfe, 100, 48000.0f, 0, 0, 1));
        const LONG sizes[kChainChannels] = {};
        bass.Configure(lfe ? FALSE : TRUE, kBassCrossoverHz, 0.0f, sizes);
        float data[kChainChannels][4];
        float* work[kChainChannels];
        for (ULONG c = 0; c < kChainChannels; ++c) {
            for (int i = 0; i < 4; ++i)
                data[c][i] = static_cast<float>(c * 10 + i);
            work[c] = data[c];
        }
        bass.Process(work, 4);
        for (ULONG c = 0; c < kChainChannels; ++c)
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(data[c][i], static_cast<float>(c * 10 + i));
    }
}

TEST(BassManager, RefusesWhatItCannotServe)
{
    CBassManager bass;
    EXPECT_FALSE(bass.Init(nullptr, 0, TRUE, 100, 48000.0f, 0, 0, 1));
    EXPECT_FALSE(bass.Init(nullptr, 5, TRUE, 100, NAN, 0, 0, 1));
    EXPECT_FALSE(bass.Init(nullptr, 5, TRUE, 100, 1000.0f, 0, 0, 1));
}

}  // namespace
