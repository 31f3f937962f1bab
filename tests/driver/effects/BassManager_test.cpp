// The bass manager's crossover measured with sines, and what it takes from
// the settings record: speaker delays, the LFE option, the main speakers.
#include "BassManager.h"
#include "EngineParameters.h"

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

// --- the record's settings: delays, option, main speakers -----------------------

namespace {

struct Bench {
    CEngineParameters* params = new CEngineParameters(nullptr);
    CBassManager bass;
    std::vector<float> ch[kChainChannels];
    float* work[kChainChannels];

    Bench(ULONG mainChannels, BOOLEAN lfe)
    {
        for (ULONG c = 0; c < kChainChannels; ++c) {
            ch[c].assign(128, 0.0f);
            work[c] = ch[c].data();
        }
        EXPECT_TRUE(bass.Init(params, mainChannels, lfe, 100, 48000.0f, 0, 1, 1));
    }
    ~Bench() { delete params; }
    void Compensate(LONG on, LONG centre, LONG side, LONG back)
    {
        params->m_SpeakerCompensation = on;
        params->m_CentreDelay = centre;
        params->m_SideDelay = side;
        params->m_BackDelay = back;
        params->MarkBassDirty(kSpeakerCompensationBit | kSpeakerDelaysBit);
        bass.Set();
    }
    // The frame at which an impulse fed to every channel at frame 0 comes out.
    std::vector<LONG> ImpulseArrivals()
    {
        std::vector<LONG> arrival(kChainChannels, -1);
        for (ULONG block = 0; block < 20; ++block) {
            for (ULONG c = 0; c < kChainChannels; ++c)
                for (ULONG i = 0; i < 128; ++i)
                    ch[c][i] = block == 0 && i == 0 ? 1000.0f : 0.0f;
            bass.Process(work, 128);
            for (ULONG c = 0; c < kChainChannels; ++c)
                for (ULONG i = 0; i < 128; ++i)
                    if (arrival[c] < 0 && std::fabs(ch[c][i]) > 500.0f)
                        arrival[c] = static_cast<LONG>(block * 128 + i);
        }
        return arrival;
    }
};

TEST(BassManager, CompensationDelaysTheCentreSidesAndBacksOfTheLayout)
{
    struct Case {
        ULONG main;
        LONG on;
        std::vector<LONG> arrivals;  // FL FR SL SR C LFE BL BR
    };
    const Case cases[] = {
        {7, 1, {0, 0, 960, 960, 480, 0, 240, 240}},
        {7, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {5, 1, {0, 0, 960, 960, 480, 0, 0, 0}},
        {2, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bench bench(c.main, TRUE);
        for (LONG& size : bench.params->m_SpeakerSizes)  // all large: no crossover
            size = 1;
        bench.Compensate(c.on, 10, 20, 5);
        EXPECT_EQ(bench.ImpulseArrivals(), c.arrivals) << c.main << " main, compensation " << c.on;
    }
    Bench bench(7, TRUE);
    bench.Compensate(1, 99, -3, 30);
    EXPECT_EQ(bench.bass.DelayOf(ChCentre), 1440u) << "held at 30 ms";
    EXPECT_EQ(bench.bass.DelayOf(ChSideLeft), 0u);
}

// The bass option: 0 low-passes the programme's LFE at the crossover, any
// other value passes it whole. Either way the bass gain scales it.
TEST(BassManager, TheOptionDecidesWhetherTheLfeIsLowPassed)
{
    for (LONG option : {0, 1}) {
        Bench bench(5, TRUE);
        bench.params->m_BassMode[0] = 1;
        bench.params->m_BassOption = option;
        bench.params->m_BassGain = -6.0f;
        bench.params->MarkBassDirty(kBassModeBit | kBassOptionBit | kBassGainBit);
        bench.bass.Set();
        double in = 0, out = 0;
        for (ULONG block = 0; block < 200; ++block) {
            for (ULONG i = 0; i < 128; ++i)
                bench.ch[ChLfe][i] = static_cast<float>(1000 * std::sin(2 * M_PI * 1000 * (block * 128 + i) / 48000.0));
            const std::vector<float> x = bench.ch[ChLfe];
            bench.bass.Process(bench.work, 128);
            if (block < 100)
                continue;
            for (ULONG i = 0; i < 128; ++i) {
                in += x[i] * x[i];
                out += bench.ch[ChLfe][i] * bench.ch[ChLfe][i];
            }
        }
        const double gainDb = 10 * std::log10(out / in);
        if (option) {
            EXPECT_NEAR(gainDb, -6.0, 0.01);
        } else {
            EXPECT_LT(gainDb, -50.0);
        }
    }
}

// Four main speakers are the front and side pairs (layout 19 folds the
// centre into the fronts): a small side right sends its bass to the LFE.
TEST(BassManager, FourMainSpeakersAreTheFrontAndSidePairs)
{
    Bench bench(4, TRUE);
    bench.params->m_BassMode[0] = 1;
    for (LONG& size : bench.params->m_SpeakerSizes)
        size = 1;
    bench.params->m_SpeakerSizes[ChSideRight] = 0;
    bench.params->m_BassCornerFrequency = 150;
    bench.params->MarkBassDirty(kBassModeBit | kSpeakerSizesBit | kBassCornerBit);
    bench.bass.Set();
    EXPECT_EQ(bench.bass.Corner(), 150.0);
    double lfe = 0, side = 0;
    for (ULONG block = 0; block < 400; ++block) {
        for (ULONG i = 0; i < 128; ++i)
            bench.ch[ChSideRight][i] = static_cast<float>(1000 * std::sin(2 * M_PI * 30 * (block * 128 + i) / 48000.0));
        std::fill(bench.ch[ChLfe].begin(), bench.ch[ChLfe].end(), 0.0f);
        bench.bass.Process(bench.work, 128);
        if (block < 200)
            continue;
        for (ULONG i = 0; i < 128; ++i) {
            lfe += bench.ch[ChLfe][i] * bench.ch[ChLfe][i];
            side += bench.ch[ChSideRight][i] * bench.ch[ChSideRight][i];
        }
    }
    EXPECT_GT(10 * std::log10(lfe / side), 30.0) << "30 Hz left the small side speaker for the LFE";
    bench.params->m_BassCornerFrequency = 20;
    bench.params->MarkBassDirty(kBassCornerBit);
    bench.bass.Set();
    EXPECT_EQ(bench.bass.Corner(), 40.0) << "held at the lowest crossover";
}

}  // namespace
