// The ten-band equaliser measured against its coefficients evaluated here in
// double precision: each band's response at each rate, where the peaks lie,
// the level display at silence and at full scale, and what passes untouched.
#include "EngineParameters.h"
#include "GraphicEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// The coefficient sets as the equaliser's design gives them, band 0 lowest.
struct RateSet {
    ULONG rate;
    double a1[10], a2[10], s[10];
};
const RateSet kSets[] = {
    {48000,
     {-1.99570501, -1.99139202, -1.98271191, -1.96513808, -1.92915213, -1.85395861, -1.69168699, -1.32711816,
      -0.494424701, 0.790367484},
     {0.995723248, 0.991464734, 0.983001769, 0.966287553, 0.933673978, 0.871464372, 0.757446468, 0.560805798,
      0.241332889, -0.0272993483},
     {0.00144297141, 0.00239983154, 0.0047793542, 0.00947883725, 0.0186487157, 0.0361400321, 0.0681981444, 0.1234871,
      0.191981211, 0.462148964}},
    {96000,
     {-1.99802923, -1.99605465, -1.99209404, -1.98346066, -1.96665943, -1.93228781, -1.8605839, -1.70621359,
      -1.36023879, -0.569064796},
     {0.998033106, 0.996070087, 0.992155552, 0.983726203, 0.967712998, 0.936435342, 0.876662016, 0.766762257,
      0.576402605, 0.26642555},
     {0.000553026155, 0.00110496662, 0.00220560795, 0.004575653, 0.00907804444, 0.0178723019, 0.0346786156,
      0.0655788481, 0.119101785, 0.206257224}},
    {192000,
     {-1.99901509, -1.99802923, -1.99605465, -1.99176335, -1.98346066, -1.96665943, -1.93228781, -1.8605839,
      -1.70621359, -1.36023879},
     {0.999016047, 0.998033106, 0.996070087, 0.991829991, 0.983726203, 0.967712998, 0.936435342, 0.876662016,
      0.766762257, 0.576402605},
     {0.000276649022, 0.000553026155, 0.00110496662, 0.00229713391, 0.004575653, 0.00907804444, 0.0178723019,
      0.0346786156, 0.0655788481, 0.119101785}},
};
const double kNominalCentres[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// |s (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2)| of one band at f.
double BandMagnitude(const RateSet& set, int b, double f)
{
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / set.rate);
    return std::abs(set.s[b] * (1.0 - z * z) / (1.0 + set.a1[b] * z + set.a2[b] * z * z));
}

struct Peak {
    double frequency, magnitude;
};

// A coarse log grid, then golden-section refinement.
Peak PeakOf(const RateSet& set, int b)
{
    double best = 10;
    for (double f = 10; f < set.rate / 2; f *= 1.01)
        if (BandMagnitude(set, b, f) > BandMagnitude(set, b, best))
            best = f;
    double lo = best / 1.01, hi = std::fmin(best * 1.01, set.rate / 2);
    for (int i = 0; i < 100; ++i) {
        const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
        if (BandMagnitude(set, b, m1) < BandMagnitude(set, b, m2))
            lo = m1;
        else
            hi = m2;
    }
    const double f = (lo + hi) / 2;
    return Peak{f, BandMagnitude(set, b, f)};
}

// The equaliser over eight work channels of `frames` samples each.
struct EqRig {
    CEngineParameters* params = new CEngineParameters(nullptr);
    CGraphicEq eq;
    std::vector<float> data[kChainChannels];
    float* work[kChainChannels];

    EqRig(ULONG rate, ULONG channels)
    {
        for (ULONG c = 0; c < kChainChannels; ++c) {
            data[c].assign(128, 0.0f);
            work[c] = data[c].data();
        }
        eq.Init(work, channels, params, rate);
    }
    ~EqRig() { delete params; }
    void SetGainDb(ULONG channel, ULONG band, double db)
    {
        params->m_EqNormalised[channel][band] = static_cast<LONG>(std::lround(db * 65536));
        params->m_EqChangedMask |= 1u << channel;
    }
};

// The band's impulse response measured through the equaliser at +20 dB
// (weight 9 s): (output - impulse) / 9, evaluated as a DTFT at f.
class BandResponse {
public:
    BandResponse(ULONG rate, int band, size_t length) : m_Rate(rate), m_Response(length)
    {
        EqRig rig(rate, 1);
        rig.params->m_EqEnable = 1;
        rig.SetGainDb(0, band, 20.0);
        for (size_t n = 0; n < length; n += 128) {
            for (size_t i = 0; i < 128; ++i)
                rig.data[0][i] = n + i == 0 ? 1.0f : 0.0f;
            rig.eq.Process(128);
            for (size_t i = 0; i < 128 && n + i < length; ++i)
                m_Response[n + i] = (rig.data[0][i] - (n + i == 0 ? 1.0 : 0.0)) / 9.0;
        }
    }
    double MagnitudeAt(double f) const
    {
        // Goertzel recurrence of the DTFT at f.
        const double w = 2 * M_PI * f / m_Rate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (double x : m_Response) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return std::abs(std::complex<double>(s1 - s2 * std::cos(w), s2 * std::sin(w)));
    }

private:
    double m_Rate;
    std::vector<double> m_Response;
};

TEST(GraphicEq, EveryBandAtEveryRateFollowsItsCoefficients)
{
    for (const RateSet& set : kSets)
        for (int b = 0; b < 10; ++b) {
            const BandResponse measured(set.rate, b, set.rate == 192000 ? 65536 : 32768);
            const Peak peak = PeakOf(set, b);
            double worst = 0;
            for (double f = 20; f < set.rate / 2.1; f *= 1.25) {
                const double want = 20 * std::log10(BandMagnitude(set, b, f));
                worst = std::fmax(worst, std::fabs(20 * std::log10(measured.MagnitudeAt(f)) - want));
            }
            // The single-precision coefficients move the lowest bands' poles
            // by about 1e-7, a few hundredths of a dB at their peaks.
            EXPECT_LT(worst, 0.03) << set.rate << " Hz band " << b << ": worst deviation in dB";
            EXPECT_NEAR(measured.MagnitudeAt(peak.frequency) / peak.magnitude, 1.0, 1e-3) << set.rate << " band " << b;
        }
}

TEST(GraphicEq, PeaksLieOnTheOctaveSeriesOnlyAtTheHighRates)
{
    for (const RateSet& set : kSets) {
        if (set.rate == 48000)
            continue;
        for (int b = 0; b < 10; ++b) {
            const Peak peak = PeakOf(set, b);
            EXPECT_NEAR(peak.frequency / kNominalCentres[b], 1.0, 0.06) << set.rate << " band " << b;
            EXPECT_NEAR(peak.magnitude, 0.5623, 0.0005) << set.rate << " band " << b;
        }
    }
    const RateSet& low = kSets[0];
    const struct {
        int band;
        double frequency, magnitude;
    } expected[] = {{0, 32.7, 0.675}, {5, 1045.7, 0.56233}, {8, 8869.6, 0.5061}, {9, 19248.6, 0.8997}};
    for (const auto& e : expected) {
        const Peak peak = PeakOf(low, e.band);
        EXPECT_NEAR(peak.frequency, e.frequency, 0.002 * e.frequency) << "band " << e.band;
        EXPECT_NEAR(peak.magnitude, e.magnitude, 0.0005) << "band " << e.band;
    }
    EXPECT_GT(low.a1[9] * low.a1[9] - 4 * low.a2[9], 0.0) << "band 9 at 48 kHz has real poles";
    // Every other rate uses the 48 kHz set.
    for (ULONG rate : {8000u, 44100u, 88200u, 176400u})
        EXPECT_EQ(GraphicEqTableFor(rate).Rate, 48000u) << rate;
}

// Full-scale sine at each band's peak with the equaliser off and the
// display on: the level reads 0 dB where s x peak x 32768 / 18360 reaches
// 1 (every band but 8 at 48 kHz, which reads its own value), and silence
// reads -96 dB.
TEST(GraphicEq, TheLevelDisplayFloorsAtMinus96AndReadsFullScale)
{
    const RateSet& set = kSets[0];
    for (int b = 0; b < 10; ++b) {
        EqRig rig(48000, 2);
        rig.params->m_LevelMeterEnable = 1;
        const Peak peak = PeakOf(set, b);
        rig.eq.Process(128);
        for (ULONG k = 0; k < kGraphicEqBands; ++k)
            ASSERT_EQ(rig.eq.BandLevels()[k], kLevelFloorDb) << "silence";
        for (size_t n = 0; n < 200 * 128; n += 128) {
            for (size_t i = 0; i < 128; ++i)
                rig.data[1][i] = static_cast<float>(32767.0 * std::sin(2 * M_PI * peak.frequency * (n + i) / 48000));
            std::vector<float> before = rig.data[1];
            rig.eq.Process(128);
            ASSERT_EQ(rig.data[1], before) << "the equaliser is off";
        }
        double display = 32767.0 * peak.magnitude / 18360.0;
        if (b == 9)
            display /= 1.6;
        const double want = display >= 1.0 ? 0.0 : 20 * std::log10(display);
        EXPECT_NEAR(rig.eq.BandLevels()[b] / 65536.0, want, 0.02) << "band " << b;
        EXPECT_EQ(rig.params->m_LevelMeters[b], rig.eq.BandLevels()[b]);
        if (b == 8) {
            EXPECT_NEAR(want, -0.9, 0.05);
        }
    }
}

TEST(GraphicEq, WhatPassesUntouched)
{
    struct Case {
        const char* name;
        LONG enable, display;
        double gainDb;
        bool lfeOnly;
    };
    const Case cases[] = {
        {"off, display off", 0, 0, 12.0, false},
        {"on, all gains 0 dB", 1, 0, 0.0, false},
        {"the LFE at +12 dB", 1, 1, 12.0, true},
    };
    for (const Case& c : cases) {
        EqRig rig(48000, 8);
        rig.params->m_EqEnable = c.enable;
        rig.params->m_LevelMeterEnable = c.display;
        for (ULONG ch = 0; ch < 8; ++ch)
            for (ULONG b = 0; b < 10; ++b)
                rig.SetGainDb(ch, b, c.lfeOnly && ch != ChLfe ? 0.0 : c.gainDb);
        for (ULONG ch = 0; ch < 8; ++ch)
            for (size_t i = 0; i < 128; ++i)
                rig.data[ch][i] = ch == ChLfe || !c.lfeOnly ? 20000.0f * std::sin(0.05f * i * (ch + 1)) : 0.0f;
        const std::vector<float> lfe = rig.data[ChLfe];
        std::vector<float> before[8];
        for (ULONG ch = 0; ch < 8; ++ch)
            before[ch] = rig.data[ch];
        rig.eq.Process(128);
        for (ULONG ch = 0; ch < 8; ++ch)
            EXPECT_EQ(rig.data[ch], before[ch]) << c.name << " channel " << ch;
        if (c.lfeOnly) {
            for (ULONG k = 0; k < kGraphicEqBands; ++k)
                EXPECT_EQ(rig.eq.BandLevels()[k], kLevelFloorDb) << "the LFE sets no band's peak";
        } else if (!c.display && !c.enable) {
            EXPECT_EQ(rig.params->m_EqChangedMask, 0xFFu) << "nothing read while off";
        }
    }
}

// A gain change on one channel recomputes only that channel's weights, on
// the next block, without clearing the filter state.
TEST(GraphicEq, AChangedChannelTakesItsNewGainOnTheNextBlock)
{
    EqRig rig(48000, 2);
    rig.params->m_EqEnable = 1;
    rig.eq.Process(128);
    EXPECT_EQ(rig.params->m_EqChangedMask, 0u);
    rig.SetGainDb(1, 5, 6.0);
    auto run = [&](ULONG channel) {
        double energyIn = 0, energyOut = 0;
        for (int block = 0; block < 40; ++block) {
            for (ULONG ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < 128; ++i)
                    rig.data[ch][i] = static_cast<float>(1000 * std::sin(2 * M_PI * 1045.7 * (block * 128 + i) / 48000));
            const std::vector<float> in = rig.data[channel];
            rig.eq.Process(128);
            if (block < 20)
                continue;
            for (size_t i = 0; i < 128; ++i) {
                energyIn += in[i] * in[i];
                energyOut += rig.data[channel][i] * rig.data[channel][i];
            }
        }
        return 10 * std::log10(energyOut / energyIn);
    };
    EXPECT_NEAR(run(0), 0.0, 1e-4) << "channel 0 keeps 0 dB";
    EXPECT_EQ(rig.params->m_EqChangedMask, 0u);
    const double w = (std::pow(10.0, 6.0 / 20) - 1) * 0.56233;
    EXPECT_NEAR(run(1), 20 * std::log10(1 + w), 0.02) << "band 5's peak at +6 dB";
}

}  // namespace
