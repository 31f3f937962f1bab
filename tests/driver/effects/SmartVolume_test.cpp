// The smart volume: the peak limiter holds its target from the block after
// a rise, the leveller moves by its steps, and its square-root law holds as
// a loudness meter (ITU-R BS.1770, libebur128) measures it.
#include "EngineParameters.h"
#include "SmartVolume.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr ULONG kBlock = 128;
constexpr double kRate = 48000;
constexpr double kTarget = 32768;

struct Rig {
    CEngineParameters* params = new CEngineParameters(nullptr);
    CSmartVolume* volume;
    std::vector<float> data[kChainChannels];
    float* channels[kChainChannels];
    ULONG64 frame = 0;

    Rig(ULONG count, LONG mode, ULONG rate = 48000)
    {
        volume = new CSmartVolume(count, kBlock, params, 1);
        for (ULONG c = 0; c < kChainChannels; ++c) {
            data[c].assign(kBlock, 0.0f);
            channels[c] = data[c].data();
        }
        EXPECT_EQ(volume->Init(rate), 1u);
        volume->SetMode(mode);
    }
    ~Rig()
    {
        delete volume;
        delete params;
    }
    // One block of `signal` (sample of channel c at frame n) through the
    // stage; returns the output's peak over the channels.
    double Block(const std::function<double(ULONG, ULONG64)>& signal, ULONG count, ULONG frames = kBlock)
    {
        for (ULONG c = 0; c < count; ++c)
            for (ULONG i = 0; i < frames; ++i)
                data[c][i] = static_cast<float>(signal(c, frame + i));
        volume->Process(channels, frames);
        frame += frames;
        double peak = 0;
        for (ULONG c = 0; c < count; ++c)
            for (ULONG i = 0; i < frames; ++i)
                peak = std::fmax(peak, std::fabs(data[c][i]));
        return peak;
    }
};

double Sine(double amplitude, double f, ULONG64 n)
{
    return amplitude * std::sin(2 * M_PI * f * static_cast<double>(n) / kRate);
}

// Peak limiter (mode 0): a signal rises at block 40 (a burst mid-block); the
// block of the rise may overshoot, every block after it stays at or below
// the target, and a signal below the target passes untouched.
TEST(SmartVolume, TheLimiterHoldsItsTargetFromTheBlockAfterARise)
{
    constexpr ULONG64 kRise = 40 * kBlock + 40;
    struct Case {
        const char* name;
        std::function<double(ULONG, ULONG64)> signal;
        bool limited;
    };
    auto square = [](double amplitude, ULONG64 n) { return (n / 64) % 2 ? amplitude : -amplitude; };
    const Case cases[] = {
        {"sine below the target", [](ULONG, ULONG64 n) { return Sine(30000, 1125, n); }, false},
        {"full-scale square", [&](ULONG, ULONG64 n) { return square(32768, n); }, false},
        {"sine rising 15 dB", [](ULONG c, ULONG64 n) { return Sine(n < kRise ? 10000 : 56000, 1125 + 375 * c, n); },
         true},
        {"tone burst", [](ULONG, ULONG64 n) { return n < kRise ? 0.0 : Sine(90000, 750, n); }, true},
        {"square doubling", [&](ULONG, ULONG64 n) { return square(n < kRise ? 32768 : 65536, n); }, true},
    };
    for (const Case& c : cases) {
        Rig rig(2, 0);
        double worst = 0;
        bool untouched = true;
        for (ULONG block = 0; block < 120; ++block) {
            const double peak = rig.Block(c.signal, 2);
            for (ULONG i = 0; i < kBlock; ++i)
                untouched = untouched && rig.data[0][i] == static_cast<float>(c.signal(0, rig.frame - kBlock + i));
            if (rig.frame - kBlock > kRise)
                worst = std::fmax(worst, peak);
        }
        // Single-precision gains: within a third of a 16-bit step.
        EXPECT_LE(worst, kTarget * (1 + 1e-5)) << c.name;
        EXPECT_EQ(untouched, !c.limited) << c.name;
        if (c.limited) {
            EXPECT_GT(worst, 0.99 * kTarget) << c.name << ": limited to the target, not below it";
        }
    }
}

// The gain moves by the steps of its mode: over one block of 128 frames,
// g' = g + 128 (t - g) / divisor while it does not reach t.
TEST(SmartVolume, TheGainMovesByTheStepsOfItsMode)
{
    struct Case {
        const char* name;
        LONG mode;
        double before, after;  // programme amplitudes before and after the change
        ULONG settle;          // blocks before the change
        double divisor;        // + rise, - fall
    };
    const Case cases[] = {
        {"leveller rise", 1, 8000, 2000, 300, 204800},
        {"leveller fall", 1, 4000, 5600, 300, -1024},
        {"limiter rise", 0, 60000, 20000, 100, 10240},
    };
    for (const Case& c : cases) {
        Rig rig(1, c.mode);
        ULONG64 change = static_cast<ULONG64>(c.settle) * kBlock;
        auto signal = [&](ULONG, ULONG64 n) { return Sine(n < change ? c.before : c.after, 1125, n); };
        ULONG checked = 0;
        for (ULONG block = 0; block < c.settle + 500 && checked < 20; ++block) {
            const double g = rig.volume->CurrentGain(0);
            rig.Block(signal, 1);
            const double t = rig.volume->TargetGain(0);
            const double moved = rig.volume->CurrentGain(0) - g;
            if (block <= c.settle || (c.divisor > 0 ? t <= g : t >= g) || std::fabs(t - g) < 1e-3)
                continue;
            const double want = kBlock * (t - g) / std::fabs(c.divisor);
            EXPECT_NEAR(moved / want, 1.0, 2e-3) << c.name << " block " << block;
            ++checked;
        }
        EXPECT_EQ(checked, 20u) << c.name << ": the gain moved toward its target";
    }
}

// The leveller's slow rise: (t - g) / 204800 per sample is a time constant
// of 204800 / 48000 = 4.27 s.
TEST(SmartVolume, TheLevellerRisesWithAFourSecondTimeConstant)
{
    Rig rig(1, 1);
    const ULONG64 change = 400 * kBlock;
    auto signal = [&](ULONG, ULONG64 n) { return Sine(n < change ? 8000 : 2000, 1125, n); };
    double g0 = 0, t = 0, elapsed = -1;
    for (ULONG block = 0; block < 400 + 2000; ++block) {
        rig.Block(signal, 1);
        const double g = rig.volume->CurrentGain(0);
        if (g0 == 0 && rig.volume->TargetGain(0) > g * 1.5) {
            g0 = g;
            t = rig.volume->TargetGain(0);
            elapsed = 0;
        } else if (g0 != 0) {
            elapsed += kBlock / kRate;
            if ((t - g) / (t - g0) <= std::exp(-1.0))
                break;
        }
    }
    ASSERT_GT(g0, 0.0) << "the target rose";
    EXPECT_NEAR(elapsed, 204800 / kRate, 0.05);
}

// A muted channel's gain (T = 0) has no ratio to follow when it comes back:
// its gain recovers, finite.
TEST(SmartVolume, AMutedChannelComesBackWithAFiniteGain)
{
    Rig rig(2, 1);
    auto signal = [](ULONG c, ULONG64 n) { return Sine(3000, 1125 + 375 * c, n); };
    const float muted[2] = {1.0f, 0.0f};
    const float open[2] = {1.0f, 1.0f};
    for (int block = 0; block < 100; ++block)
        rig.Block(signal, 2);
    rig.volume->SetChannelGains(muted);
    for (int block = 0; block < 100; ++block)
        rig.Block(signal, 2);
    EXPECT_LT(rig.volume->CurrentGain(1), 1e-3f);
    rig.volume->SetChannelGains(open);
    for (int block = 0; block < 3000; ++block)
        rig.Block(signal, 2);
    for (ULONG c = 0; c < 2; ++c) {
        EXPECT_TRUE(std::isfinite(rig.volume->CurrentGain(c))) << c;
        EXPECT_TRUE(std::isfinite(rig.volume->TargetGain(c))) << c;
        for (float x : rig.data[c])
            ASSERT_TRUE(std::isfinite(x)) << c;
    }
    // 8 s of the slow rise from 0: 1 - e^(-8 / 4.27) of the way.
    EXPECT_NEAR(rig.volume->CurrentGain(1) / rig.volume->TargetGain(1), 1 - std::exp(-8.0 / 4.267), 0.02)
        << "recovering";
}

// Integrated loudness (LUFS) of the last `seconds` of stereo output.
class Loudness {
public:
    Loudness() : m_State(ebur128_init(2, static_cast<unsigned>(kRate), EBUR128_MODE_I)) {}
    ~Loudness() { ebur128_destroy(&m_State); }
    void Add(const float* left, const float* right, size_t frames)
    {
        std::vector<float> interleaved(2 * frames);
        for (size_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i] / 32768.0f;
            interleaved[2 * i + 1] = right[i] / 32768.0f;
        }
        ebur128_add_frames_float(m_State, interleaved.data(), frames);
    }
    double Lufs() const
    {
        double lufs = 0;
        ebur128_loudness_global(m_State, &lufs);
        return lufs;
    }

private:
    ebur128_state* m_State;
};

// A programme of seven tones (crest factor bounded, no randomness).
double Programme(double amplitude, ULONG channel, ULONG64 n)
{
    static const double kFrequencies[7] = {211, 487, 977, 1511, 2383, 3571, 5119};
    double x = 0;
    for (int k = 0; k < 7; ++k)
        x += amplitude * std::sin(2 * M_PI * kFrequencies[k] * n / kRate + 0.7 * k + channel);
    return x;
}

// Output loudness of the leveller for a programme 20 dB louder after 4 s.
struct LoudnessStep {
    double quietLufs, loudLufs, quietTarget, loudTarget;
};

LoudnessStep MeasureStep(double quietAmplitude)
{
    Rig rig(2, 1);
    const ULONG64 step = static_cast<ULONG64>(4 * kRate);
    auto signal = [&](ULONG c, ULONG64 n) { return Programme(n < step ? quietAmplitude : 10 * quietAmplitude, c, n); };
    Loudness quiet, loud;
    LoudnessStep result = {};
    const ULONG blocks = static_cast<ULONG>(8 * kRate / kBlock);
    for (ULONG block = 0; block < blocks; ++block) {
        rig.Block(signal, 2);
        const double at = static_cast<double>(rig.frame) / kRate;
        if (at > 2 && at <= 4) {
            quiet.Add(rig.channels[0], rig.channels[1], kBlock);
            result.quietTarget = rig.volume->TargetGain(0);
        } else if (at > 6) {
            loud.Add(rig.channels[0], rig.channels[1], kBlock);
            result.loudTarget = rig.volume->TargetGain(0);
        }
    }
    result.quietLufs = quiet.Lufs();
    result.loudLufs = loud.Lufs();
    return result;
}

TEST(SmartVolume, TheLevellerHalvesAStepOfProgrammeLevelInDecibels)
{
    // 20 dB in: 10 dB out while the square root steers; both gains at the
    // 8.0 cap (a very quiet programme): the whole 20 dB passes.
    const struct {
        const char* name;
        double quietAmplitude;
        double stepDb;
        bool capped;
    } cases[] = {
        {"tones of 150, then 1500", 150, 10.0, false},
        {"tones of 80, then 800", 80, 10.0, false},
        {"tones of 1.5, then 15: both at the cap", 1.5, 20.0, true},
    };
    for (const auto& c : cases) {
        const LoudnessStep step = MeasureStep(c.quietAmplitude);
        EXPECT_NEAR(step.loudLufs - step.quietLufs, c.stepDb, 0.3) << c.name;
        for (double target : {step.quietTarget, step.loudTarget})
            EXPECT_EQ(target == kSmartVolumeGainCap, c.capped) << c.name << ": target " << target;
    }
}

// Near silence (weighted peak at most 1.0) targets T^2; the first two blocks
// after SetMode reach their target within the block; a block of 21 frames
// (8 kHz output) is measured and ramped over exactly its frames.
TEST(SmartVolume, SettlingSilenceAndShortBlocks)
{
    Rig rig(1, 1, 8000);
    const float trim[1] = {0.5f};
    rig.volume->SetChannelGains(trim);
    rig.Block([](ULONG, ULONG64) { return 0.0; }, 1, 21);
    EXPECT_FLOAT_EQ(rig.volume->TargetGain(0), 0.25f);
    EXPECT_FLOAT_EQ(rig.volume->CurrentGain(0), 0.25f) << "reached within the settling block";
    rig.volume->SetMode(2);
    rig.Block([](ULONG, ULONG64 n) { return Sine(3000, 1000, n); }, 1, 22);
    rig.Block([](ULONG, ULONG64 n) { return Sine(3000, 1000, n); }, 1, 22);
    EXPECT_FLOAT_EQ(rig.volume->CurrentGain(0), rig.volume->TargetGain(0)) << "second settling block";
    EXPECT_EQ(rig.params->m_SmartVolumeGain[0], rig.volume->CurrentGain(0));
}

}  // namespace
