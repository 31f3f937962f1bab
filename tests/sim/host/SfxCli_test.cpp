// The SFX virtualiser as a new user meets it: a 5.1 file with one impulse
// on front left, played into the stereo headset's headphone filter at
// 44.1 kHz. Off, the wire carries the plain fold (the impulse as it is);
// switched on for headphones by name, the impulse comes 512 + 255 samples
// later shaped by the filter set's front-left filters (left: early filter 0
// then the tail, right: filter 1), at the engine's doubling and the 6 dB
// default output gain; off again, the wire is the plain fold once more.
#include "SfxFilterSetTable.h"
#include "support/WirePlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr ULONG kRate = 44100;
constexpr size_t kImpulseAt = kRate / 2;  // after the virtualiser's 12 warm-up blocks
constexpr double kImpulse = 16000;
constexpr size_t kSfxDelay = 512 + 255;

class SfxCli : public kx::test::WirePlayTest {
protected:
    void SetUp() override
    {
        WirePlayTest::SetUp();
        std::vector<SHORT> frames(6 * size_t(kRate), 0);  // FL FR C LFE BL BR, one second
        frames[6 * kImpulseAt] = static_cast<SHORT>(kImpulse);
        m_In = WriteInput("kx-sfx-impulse.wav", frames, 6, kRate);
        Run("set current-format 44100/2/16");
    }
    std::vector<std::vector<double>> Play(const std::string& name) { return WirePlayTest::Play(m_In, name, kRate); }
    std::string m_In;
};

size_t FirstNonZero(const std::vector<double>& x)
{
    size_t i = 0;
    while (i < x.size() && x[i] == 0)
        ++i;
    return i;
}

TEST_F(SfxCli, FrontLeftImpulseLandsWithTheVirtualizersDelayAndFiltersAndOffRestoresThePlainFold)
{
    const auto plain = Play("kx-sfx-off.wav");
    const size_t arrival = FirstNonZero(plain[0]);
    ASSERT_LT(arrival, plain[0].size());
    EXPECT_EQ(plain[0][arrival], kImpulse);
    EXPECT_EQ(FirstNonZero(plain[1]), plain[1].size()) << "nothing on the right";

    Run("set SfxEffect.1 1");  // the headphone branch; room 1, variant 0: filter set 29, length class 2
    Run("set SfxEffect.0 1");
    const auto wet = Play("kx-sfx-on.wav");
    const SFX_FILTER_SET_ROW& row = *FindSfxFilterSet(2, 29);
    const double scale = kImpulse * 2.0 * std::pow(10.0, 6.0 / 20.0);
    for (ULONG ear = 0; ear < 2; ++ear) {
        std::vector<float> early(kSfxEarlyTaps), tail(row.TailLength);
        ExpandSfxTaps(row.Early[ear], kSfxEarlyTaps, early.data());
        ExpandSfxTaps(row.Tail[ear], row.TailLength, tail.data());
        std::vector<double> expected(kSfxEarlyTaps + row.TailLength, 0.0);
        for (size_t k = 0; k < expected.size(); ++k)
            expected[k] = scale * (k < kSfxEarlyTaps ? early[k] : tail[k - kSfxEarlyTaps]);
        double signal = 0, error = 0, before = 0;
        for (size_t k = 0; k < expected.size(); ++k) {
            const double got = wet[ear][arrival + kSfxDelay + k];
            signal += expected[k] * expected[k];
            error += (got - expected[k]) * (got - expected[k]);
        }
        for (size_t t = 0; t < arrival + kSfxDelay; ++t)
            before += wet[ear][t] * wet[ear][t];
        EXPECT_EQ(before, 0.0) << "ear " << ear << ": nothing before the delay";
        // What is left is the wire's 16-bit rounding.
        const double snr = 10 * std::log10(signal / error);
        EXPECT_GT(snr, 50.0) << "ear " << ear;
        std::printf("[ SFX      ] ear %u: the impulse %zu samples after the plain fold's, %.1f dB from the filters\n",
                    ear, kSfxDelay, snr);
    }

    Run("set SfxEffect.0 0");
    const auto again = Play("kx-sfx-off-again.wav");
    EXPECT_EQ(again, plain);
}

}  // namespace
