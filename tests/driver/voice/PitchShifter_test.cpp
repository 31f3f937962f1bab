// The pitch shifter: its step table, set-up, the level-0 delay and the
// frequency of a shifted sine, measured by an FFT in double precision.
#include "PitchShifter.h"
#include "support/VoiceTestSupport.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using kx::test::Db;
using kx::test::Sine;
using kx::test::ToneAmplitude;
using kx::test::VoicePoolTest;

class PitchShifterTest : public VoicePoolTest {};

// Runs a stereo signal (the same on both channels) through a shifter in
// calls of `call` frames; returns the left output.
template <typename T>
std::vector<T> Shift(CPitchShifter& shifter, const std::vector<double>& x, size_t call)
{
    std::vector<T> left(x.size()), right(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        left[i] = right[i] = static_cast<T>(x[i]);
    for (size_t done = 0; done < x.size(); done += call) {
        const ULONG n = static_cast<ULONG>(std::min(call, x.size() - done));
        T* channels[2] = {left.data() + done, right.data() + done};
        if constexpr (sizeof(T) == sizeof(SHORT))
            EXPECT_EQ(shifter.ProcessInt16(channels, n), n);
        else
            EXPECT_EQ(shifter.ProcessFloat(channels, n), n);
    }
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(left[i], right[i]) << "channels cut apart at " << i;
    return left;
}

// Frequency of the strongest component of x[first .. first + n): the FFT
// bin of a Hann-windowed copy, refined by a parabola through the log
// magnitudes of it and its neighbours.
template <typename T>
double PeakFrequency(const std::vector<T>& x, size_t first, size_t n, double rate)
{
    std::vector<double> in(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = double(x[first + i]) * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n)));
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in.data(), out, FFTW_ESTIMATE);
    fftw_execute(plan);
    std::vector<double> mag(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        mag[k] = std::hypot(out[k][0], out[k][1]);
    fftw_destroy_plan(plan);
    fftw_free(out);
    const size_t k = size_t(std::max_element(mag.begin() + 1, mag.end() - 1) - mag.begin());
    const double a = std::log(mag[k - 1]), b = std::log(mag[k]), c = std::log(mag[k + 1]);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (double(k) + offset) * rate / double(n);
}

TEST(SemitoneStepTable, HoldsTheRoundedTrueStepOfEveryLevel)
{
    for (LONG k = -kPitchShiftMaxLevel; k <= kPitchShiftMaxLevel; ++k)
        EXPECT_EQ(kSemitoneStepTable[k + kPitchShiftMaxLevel], ULONG(std::lround(65536.0 * std::exp2(k / 12.0))))
            << "level " << k;
    // The three entries that a table built by hand gets wrong.
    EXPECT_EQ(kSemitoneStepTable[kPitchShiftMaxLevel + 1], 69433u);
    EXPECT_EQ(kSemitoneStepTable[kPitchShiftMaxLevel + 11], 123715u);
    EXPECT_EQ(kSemitoneStepTable[kPitchShiftMaxLevel - 11], 34716u);
}

TEST_F(PitchShifterTest, InitChecksChannelsAndKeepsItsFirstConfiguration)
{
    const struct {
        ULONG channels, block, mode;
        ULONG result, minLag, maxLag;
    } cases[] = {
        {2, 256, kPitchSearchVoice, 1, 300, 450}, {8, 140, kPitchSearchMusic, 1, 500, 750},
        {4, 128, 7, 1, 300, 450},                 {3, 256, 0, 0, 0, 0},
        {0, 256, 0, 0, 0, 0},                     {2, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CPitchShifter shifter;
        EXPECT_EQ(shifter.Init(c.channels, c.block, c.mode), c.result) << c.channels << " channels";
        EXPECT_EQ(shifter.MinLag(), c.minLag);
        EXPECT_EQ(shifter.MaxLag(), c.maxLag);
        if (c.result) {
            EXPECT_EQ(shifter.Latency(), 2 * c.block + 2 * c.maxLag);
        }
    }
    CPitchShifter shifter;
    ASSERT_EQ(shifter.Init(2, 256, kPitchSearchVoice), 1u);
    EXPECT_EQ(shifter.Init(8, 140, kPitchSearchMusic), 1u);
    EXPECT_EQ(shifter.MaxLag(), 450u);
    EXPECT_EQ(shifter.Latency(), 2 * 256u + 2 * 450u);
}

TEST_F(PitchShifterTest, LevelsAreClampedAndTakeTheirStepAtTheNextBlock)
{
    CPitchShifter shifter;
    ASSERT_EQ(shifter.Init(2, 256, kPitchSearchVoice), 1u);
    const struct {
        LONG set, stored;
        ULONG step;
    } cases[] = {{20, 12, 131072}, {-20, -12, 32768}, {13, 12, 131072}, {-13, -12, 32768}, {1, 1, 69433}, {0, 0, 65536}};
    std::vector<SHORT> left(128), right(128);
    SHORT* channels[2] = {left.data(), right.data()};
    for (const auto& c : cases) {
        shifter.SetLevel(c.set);
        EXPECT_EQ(shifter.RequestedLevel(), c.stored);
        shifter.ProcessInt16(channels, 128);
        EXPECT_EQ(shifter.ActiveLevel(), c.stored);
        EXPECT_EQ(shifter.Step(), c.step);
    }
}

// Level 0: the input comes back bit for bit, exactly the latency later,
// however the calls are cut (calls longer than the block go in pieces).
TEST_F(PitchShifterTest, LevelZeroDelaysByItsLatencyExactly)
{
    const struct {
        ULONG block, mode;
        size_t call;
    } cases[] = {{256, kPitchSearchVoice, 128}, {256, kPitchSearchVoice, 1000}, {140, kPitchSearchMusic, 128},
                 {140, kPitchSearchMusic, 77},  {256, kPitchSearchVoice, 1}};
    kx::test::Noise noise(7);
    std::vector<double> x(12000);
    for (double& v : x)
        v = std::round(20000.0 * noise.Next());
    for (const auto& c : cases) {
        CPitchShifter a, b;
        ASSERT_EQ(a.Init(2, c.block, c.mode), 1u);
        ASSERT_EQ(b.Init(2, c.block, c.mode), 1u);
        const size_t latency = a.Latency();
        const std::vector<SHORT> y = Shift<SHORT>(a, x, c.call);
        const std::vector<float> f = Shift<float>(b, x, c.call);
        for (size_t i = 0; i < x.size(); ++i) {
            const double want = i < latency ? 0.0 : x[i - latency];
            ASSERT_EQ(double(y[i]), want) << "block " << c.block << ", calls of " << c.call << ", sample " << i;
            ASSERT_NEAR(double(f[i]), want, 1e-6) << "float, sample " << i;
        }
    }
}

// A 1 kHz sine shifted by k semitones peaks at 1 kHz x 2^(k / 12) at its
// own level, on the microphone objects' set-up and on the render chain's.
TEST_F(PitchShifterTest, ShiftedSinePeaksAtTheSemitoneRatio)
{
    constexpr double kRate = 48000.0;
    const std::vector<double> x = Sine(1000.0, kRate, 8000.0, 96000);
    const size_t first = 24000, n = 65536;
    for (LONG k = -kPitchShiftMaxLevel; k <= kPitchShiftMaxLevel; ++k) {
        CPitchShifter voice, music;
        ASSERT_EQ(voice.Init(2, 256, kPitchSearchVoice), 1u);
        ASSERT_EQ(music.Init(2, 140, kPitchSearchMusic), 1u);
        voice.SetLevel(k);
        music.SetLevel(k);
        const double want = 1000.0 * std::exp2(k / 12.0);
        const std::vector<SHORT> y = Shift<SHORT>(voice, x, 128);
        const std::vector<float> z = Shift<float>(music, x, 128);
        const double gotVoice = PeakFrequency(y, first, n, kRate);
        const double gotMusic = PeakFrequency(z, first, n, kRate);
        // The period search steps by two samples, so a splice may slip the
        // phase by one: a few cents at most (3 measured). An octave splices
        // whole periods of the resampled tone and lands exactly.
        const double tolerance = k == kPitchShiftMaxLevel || k == -kPitchShiftMaxLevel ? 1e-4 : 3e-3;
        EXPECT_NEAR(gotVoice / want, 1.0, tolerance) << "level " << k << ": " << gotVoice << " Hz";
        EXPECT_NEAR(gotMusic / want, 1.0, tolerance) << "level " << k << ": " << gotMusic << " Hz (music)";
        // The cross-fades keep the tone's level (0.5 dB measured at most).
        EXPECT_NEAR(Db(ToneAmplitude(y, gotVoice, kRate, first, n) / 8000.0), 0.0, 1.0) << "level " << k;
        EXPECT_NEAR(Db(ToneAmplitude(z, gotMusic, kRate, first, n) / 8000.0), 0.0, 1.0) << "level " << k;
    }
}

}  // namespace
