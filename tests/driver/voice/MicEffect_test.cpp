// The microphone echo: where its taps arrive, how its repeats decay and are
// damped, the dry-mix rule, the echo gain and the private reverb behind it.
#include "MicEffect.h"
#include "ReverbListener.h"
#include "support/VoiceTestSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using kx::test::Db;
using kx::test::ToneAmplitude;
using kx::test::VoicePoolTest;

constexpr double kRate = 44100.0;
constexpr size_t kDelay = 7056;  // 160 ms at 44.1 kHz


class MicEffectTest : public VoicePoolTest {
protected:
    // Runs `x` (both channels) through the effect, 128 frames at a time.
    std::vector<SHORT> Run(CMicEffect& effect, const std::vector<double>& x, BOOLEAN mixDry,
                           std::vector<SHORT>* right = nullptr)
    {
        std::vector<SHORT> l(x.size()), r(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            l[i] = r[i] = static_cast<SHORT>(x[i]);
        for (size_t i = 0; i + kMicEffectFrames <= x.size(); i += kMicEffectFrames)
            EXPECT_EQ(effect.ProcessInt16(l.data() + i, r.data() + i, mixDry), 1);
        if (right)
            *right = r;
        return l;
    }
};

// The float blocks of `x` through ProcessFloat.
std::vector<float> RunFloat(CMicEffect& effect, const std::vector<double>& x, BOOLEAN mixDry)
{
    std::vector<float> l(x.begin(), x.end()), r(x.begin(), x.end());
    for (size_t i = 0; i + kMicEffectFrames <= x.size(); i += kMicEffectFrames)
        EXPECT_EQ(effect.ProcessFloat(l.data() + i, r.data() + i, mixDry), 1);
    return l;
}

// An impulse: with the dry mix it comes out at 7/8 and its first echo the
// echo delay later at 7/8 x 0.45 x 0.4; without, only the second tap
// sounds, first 4196 samples after it (2860 ahead of the write position),
// then every echo delay. Nothing else sounds: the reverb is silent until
// it gets an environment.
TEST_F(MicEffectTest, TapsArriveAtTheEchoDelay)
{
    constexpr double kImpulse = 16000.0;
    constexpr size_t kAt = 300;
    const double tap = kImpulse * double(0.45f) * double(0.4f);
    const struct {
        BOOLEAN mixDry;
        bool floats;
        size_t first[2];     // arrivals after the impulse
        double level[2];
    } cases[] = {
        {TRUE, false, {0, kDelay}, {kImpulse * 7 / 8, tap * 7 / 8}},
        {FALSE, false, {4196, 4196 + kDelay}, {tap, 0}},
        {TRUE, true, {0, kDelay}, {kImpulse * 7 / 8, tap * 7 / 8}},
        {FALSE, true, {4196, 4196 + kDelay}, {tap, 0}},
    };
    for (const auto& c : cases) {
        CMicEffect effect;
        ASSERT_EQ(effect.Init(nullptr), S_OK);
        std::vector<double> x(kAt + 2 * kDelay + 1000, 0.0);
        x[kAt] = kImpulse;
        std::vector<double> y;
        if (c.floats) {
            const std::vector<float> f = RunFloat(effect, x, c.mixDry);
            y.assign(f.begin(), f.end());
        } else {
            const std::vector<SHORT> s = Run(effect, x, c.mixDry);
            y.assign(s.begin(), s.end());
        }
        size_t first = y.size();
        for (size_t i = 0; i < y.size() && first == y.size(); ++i)
            if (std::abs(y[i]) > 1.0)
                first = i;
        ASSERT_EQ(first, kAt + c.first[0]) << (c.mixDry ? "dry mix" : "no dry mix") << (c.floats ? ", float" : "");
        EXPECT_NEAR(y[first], c.level[0], 1.0);
        size_t next = first + 1;
        while (next < y.size() && std::abs(y[next]) <= 1.0)
            ++next;
        EXPECT_EQ(next, kAt + c.first[1]);
        if (c.level[1] > 0) {
            EXPECT_NEAR(y[next], c.level[1], 1.0);
        }
    }
}

// Tone bursts: each repeat of a burst is 0.45 x |H(f)| of the one before,
// H the damping low-pass (one-pole bilinear, -3 dB at 4 kHz), computed here
// in double precision.
TEST_F(MicEffectTest, RepeatsDecayByTheFeedbackAndAreDampedAboveTheCutOff)
{
    const double c = std::tan(M_PI * 4000.0 / kRate);
    const double k = (c - 1.0) / (c + 1.0), g = (k + 1.0) / 2.0;
    for (const double f : {250.0, 1000.0, 4000.0, 8000.0, 12000.0}) {
        const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / kRate);
        const double h = std::abs(g * (1.0 + z) / (1.0 + k * z));
        CMicEffect effect;
        ASSERT_EQ(effect.Init(nullptr), S_OK);
        constexpr size_t kBurst = 3000, kAt = 256;
        std::vector<double> x(kAt + 4 * kDelay, 0.0);
        for (size_t i = 0; i < kBurst; ++i)
            x[kAt + i] = 12000.0 * std::sin(2.0 * M_PI * f * double(i) / kRate);
        const std::vector<SHORT> y = Run(effect, x, TRUE);
        // Each repeat's level over the burst's settled middle.
        double repeat[4];
        for (size_t n = 1; n <= 3; ++n)
            repeat[n] = ToneAmplitude(y, f, kRate, kAt + n * kDelay + 500, 2000);
        EXPECT_NEAR(repeat[1], 12000.0 * 0.45 * 0.4 * 7 / 8, 12000.0 * 0.01) << f << " Hz";
        for (size_t n = 2; n <= 3; ++n)
            EXPECT_NEAR(repeat[n] / repeat[n - 1], 0.45 * h, 0.01) << f << " Hz, repeat " << n;
    }
}

// With the dry mix, input and echo add before the 7/8 scaling: sums past
// full scale saturate (in either direction) instead of wrapping.
TEST_F(MicEffectTest, DryMixSaturatesAtFullScale)
{
    constexpr size_t kAt = 300;
    const struct {
        double impulse, later;  // the input at kAt and one echo delay later
    } cases[] = {{30000, 32767}, {-30000, -32768}, {30000, -32768}, {20000, 20000}};
    for (const auto& c : cases) {
        CMicEffect effect;
        ASSERT_EQ(effect.Init(nullptr), S_OK);
        std::vector<double> x(kAt + kDelay + 1000, 0.0);
        x[kAt] = c.impulse;
        x[kAt + kDelay] = c.later;
        const std::vector<SHORT> y = Run(effect, x, TRUE);
        const double tap = std::trunc(double(float(c.impulse) * 0.45f * 0.4f));
        const double want = std::clamp(std::floor((c.later + tap) * 7.0 / 8.0), -32768.0, 32767.0);
        EXPECT_EQ(double(y[kAt + kDelay]), want) << c.impulse << " then " << c.later;
        EXPECT_EQ(double(y[kAt]), std::floor(c.impulse * 7.0 / 8.0));
    }
}

// The echo level sets the echo mix (level x 0.4 / 0x4000, kept when over
// 2) and the reverb source; 0 silences both, leaving the dry signal.
TEST_F(MicEffectTest, EchoGainSetsTheEchoMix)
{
    CMicEffect idle;
    EXPECT_EQ(idle.SetEchoGain(kMicEchoUnity), E_FAIL);
    const struct {
        ULONG level;
        float mix;
    } cases[] = {{kMicEchoUnity, 0.4f}, {0x7FFF, 0.79998f}, {0, 0.0f}, {0xFFFF, 1.59998f}, {0x30000, 0.4f}};
    for (const auto& c : cases) {
        CMicEffect effect;
        ASSERT_EQ(effect.Init(nullptr), S_OK);
        EXPECT_EQ(effect.SetEchoGain(c.level), S_OK);
        EXPECT_EQ(effect.EchoLevel(), c.level);
        EXPECT_NEAR(effect.Echo()->Mix(), c.mix, 1e-4) << "level " << c.level;
    }
    CMicEffect silent;
    ASSERT_EQ(silent.Init(nullptr), S_OK);
    silent.SetReverbParameters(&kKaraokeEchoRoom);
    EXPECT_EQ(silent.SetEchoGain(0), S_OK);
    std::vector<double> x(3 * kDelay, 0.0);
    x[300] = 16000;
    const std::vector<SHORT> y = Run(silent, x, TRUE);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(y[i], i == 300 ? 14000 : 0) << "sample " << i;
}

// Given the echo room, the private reverb adds a tail that decays at the
// room's rate: the Schroeder-integrated energy falls from -5 to -25 dB in
// a third of the 2 s decay time (1.92 s measured).
TEST_F(MicEffectTest, EchoRoomGivesAReverbTailOfItsDecayTime)
{
    CMicEffect effect;
    ASSERT_EQ(effect.Init(nullptr), S_OK);
    effect.SetReverbParameters(&kKaraokeEchoRoom);
    std::vector<double> x(size_t(3.0 * kRate), 0.0);
    x[256] = 16000;
    // Without the feedback repeats in the way: the tap offset of no dry mix
    // and the dry impulse left out.
    const std::vector<SHORT> y = Run(effect, x, FALSE);
    EXPECT_FLOAT_EQ(effect.Listener()->I3DL2Parameters().flDecayTime, 2.0f);
    std::vector<double> tail(y.size());
    double sum = 0;
    for (size_t i = y.size(); i-- > 0;) {
        sum += double(y[i]) * y[i];
        tail[i] = sum;
    }
    size_t at5 = 0, at25 = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        if (!at5 && Db(std::sqrt(tail[i] / tail[0])) < -5)
            at5 = i;
        if (!at25 && Db(std::sqrt(tail[i] / tail[0])) < -25)
            at25 = i;
    }
    ASSERT_GT(at25, at5);
    const double rt60 = 3.0 * double(at25 - at5) / kRate;
    EXPECT_NEAR(rt60, 2.0, 0.5);
}

}  // namespace
