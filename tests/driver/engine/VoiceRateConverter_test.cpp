// The voices' low-rate converter: which ratios it serves, and what a tone
// through it measures against a double-precision sine (SNR of everything
// else, gain, the level of the images at k Fi +- f).
#include "VoiceRateConverter.h"

#include "EngineAlloc.h"
#include "nt/sim.h"
#include "support/ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(VoiceRateConverter, ServesEveryRateThatIsAMultipleOfTheInternalRateOver441)
{
    struct Case {
        ULONG client, internal, step;
    };
    const Case cases[] = {
        {8000, 11025, 320},  {16000, 22050, 320}, {32000, 44100, 320}, {12000, 22050, 240}, {24000, 44100, 240},
        {6000, 11025, 240},  {4000, 11025, 160},  {100, 44100, 1},     {44000, 44100, 440}, {11025, 11025, 0},
        {48000, 44100, 0},   {11111, 22050, 0},   {46000, 48000, 0},   {0, 11025, 0},       {8000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVoiceRateConverter::StepFor(c.client, c.internal), c.step) << c.client << " -> " << c.internal;
}

// A float client stream (32-bit containers, 16-bit units inside the kernel)
// of a sine at `freq` cycles per client frame.
struct SineSource {
    double freq;
    double amplitude;
    ULONG next = 0;
    static ULONG Fetch(PVOID context, PVOID buffer, ULONG frames)
    {
        auto* self = static_cast<SineSource*>(context);
        auto* out = static_cast<float*>(buffer);
        for (ULONG i = 0; i < frames; ++i, ++self->next)
            out[2 * i] = out[2 * i + 1] =
                static_cast<float>(self->amplitude * std::sin(2 * kPi * self->freq * self->next));
        return frames;
    }
};

struct Fit {
    double amplitude;
    double snrDb;
};

// Least-squares sine at `freq` (cycles per sample) and what is left over.
Fit FitSine(const std::vector<double>& y, double freq)
{
    double ss = 0, sc = 0, cc = 0, sy = 0, cy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double s = std::sin(2 * kPi * freq * i), c = std::cos(2 * kPi * freq * i);
        ss += s * s, sc += s * c, cc += c * c, sy += s * y[i], cy += c * y[i];
    }
    const double d = ss * cc - sc * sc;
    const double a = (sy * cc - cy * sc) / d, b = (cy * ss - sy * sc) / d;
    double residual = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double e = y[i] - a * std::sin(2 * kPi * freq * i) - b * std::cos(2 * kPi * freq * i);
        residual += e * e;
    }
    const double amplitude = std::hypot(a, b);
    return {amplitude, 10 * std::log10(amplitude * amplitude / 2 / (residual / y.size()))};
}

class VoiceRateConverterSignal : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }

    // Both channels of a stereo float stream converted in reads of
    // `block`, `block` - 3 and `block` + 5 frames in turn (the cursor
    // carries across reads); the left outputs after the filter settled.
    std::vector<double> Convert(ULONG client, ULONG internal, double toneHz, ULONG outputs, ULONG block,
                                std::vector<double>* right)
    {
        SineSource source{toneHz / client, 16000.0};
        const ULONG capacity = 4 * block + 64;
        std::vector<float> history(static_cast<size_t>(capacity) * 2);
        MIX_KERNEL_STATE kernel{};
        kernel.History = history.data();
        kernel.Capacity = capacity;
        kernel.Step = kUnityStep;
        kernel.Channels = 2;
        kernel.Bits = 32;
        kernel.Float = TRUE;
        kernel.Fetch = &SineSource::Fetch;
        kernel.FetchContext = &source;
        // The sine is fetched as floats already in 16-bit units: undo the
        // kernel's 32768 scale of float samples.
        source.amplitude /= 32768.0;
        CVoiceRateConverter converter;
        EXPECT_EQ(converter.Init(2, block + 5), S_OK);
        EXPECT_TRUE(converter.SetRates(client, internal));
        std::vector<float> l(block + 5), r(block + 5);
        float* out[2] = {l.data(), r.data()};
        std::vector<double> left;
        const ULONG settle = 4 * converter.DelayOutputs();
        for (ULONG done = 0, turn = 0; done < outputs + settle; ++turn) {
            const ULONG n = turn % 3 == 0 ? block : turn % 3 == 1 ? block - 3 : block + 5;
            EXPECT_TRUE(converter.Read(&kernel, out, n));
            for (ULONG i = 0; i < n; ++i, ++done) {
                if (done < settle || done >= outputs + settle)
                    continue;
                left.push_back(l[i]);
                if (right)
                    right->push_back(r[i]);
            }
        }
        return left;
    }
};

// 8 -> 11.025 kHz and 12 -> 22.05 kHz (the table's two common steps), tones
// across the pass band: the converted tone within 0.01 dB, everything else
// at least 95 dB down, each image at k Fi +- f that falls below the
// internal rate's Nyquist frequency at least 95 dB down.
TEST_F(VoiceRateConverterSignal, TonesKeepTheirLevelAndLeaveNoImage)
{
    struct Case {
        ULONG client, internal;
        double toneHz;
    };
    const Case cases[] = {
        {8000, 11025, 300},  {8000, 11025, 1000},  {8000, 11025, 3000},  {8000, 11025, 3400},
        {12000, 22050, 500}, {12000, 22050, 4000}, {12000, 22050, 5100}, {32000, 44100, 13000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.client) + " -> " + std::to_string(c.internal) + ", " +
                     std::to_string(c.toneHz) + " Hz");
        std::vector<double> right;
        const std::vector<double> y = Convert(c.client, c.internal, c.toneHz, 16384, 32, &right);
        const double freq = c.toneHz / c.internal;
        const Fit fit = FitSine(y, freq);
        EXPECT_NEAR(20 * std::log10(fit.amplitude / 16000.0), 0.0, 0.01);
        EXPECT_GE(fit.snrDb, 95.0);
        RecordProperty("snr_" + std::to_string(c.client) + "_" + std::to_string(int(c.toneHz)), std::to_string(fit.snrDb));
        double worst = -300;
        EXPECT_EQ(y, right);  // both channels of the pair take the same rows
        for (int k = 1; k <= 3; ++k)
            for (double image : {k * double(c.client) - c.toneHz, k * double(c.client) + c.toneHz}) {
                const double folded = std::fmod(image, double(c.internal));
                const double at = folded > c.internal / 2.0 ? c.internal - folded : folded;
                SCOPED_TRACE(at);
                const double level = 20 * std::log10(kx::test::WindowedAmplitude(y, 0, at / c.internal) / fit.amplitude);
                EXPECT_LE(level, -95.0);
                worst = std::max(worst, level);
            }
        RecordProperty("image_" + std::to_string(c.client) + "_" + std::to_string(int(c.toneHz)), std::to_string(worst));
    }
}

// The converter takes exactly the client frames its outputs need, so a
// voice's client position and the converted stream stay locked: 11025
// outputs of an 8 kHz stream take 8000 inputs (give or take the phase).
TEST_F(VoiceRateConverterSignal, ReadsTakeTheirInputsAtTheRatio)
{
    std::vector<float> history(2 * 256);
    ULONG fetched = 0;
    MIX_KERNEL_STATE kernel{};
    kernel.History = history.data();
    kernel.Capacity = 256;
    kernel.Step = kUnityStep;
    kernel.Channels = 1;
    kernel.Bits = 16;
    kernel.FetchContext = &fetched;
    kernel.Fetch = [](PVOID context, PVOID buffer, ULONG frames) -> ULONG {
        *static_cast<ULONG*>(context) += frames;
        memset(buffer, 0, frames * 2);
        return frames;
    };
    CVoiceRateConverter converter;
    float out[64];
    float* outputs[1] = {out};
    EXPECT_FALSE(converter.Read(&kernel, outputs, 32));  // not initialised
    ASSERT_EQ(converter.Init(1, 64), S_OK);
    EXPECT_FALSE(converter.Read(&kernel, outputs, 32));  // no ratio yet
    EXPECT_FALSE(converter.SetRates(11025, 11025));
    ASSERT_TRUE(converter.SetRates(8000, 11025));
    EXPECT_FALSE(converter.Read(&kernel, outputs, 65));  // beyond what Init sized
    ULONG consumed = 0;
    for (int i = 0; i < 11025 / 25; ++i) {
        const ULONG need = converter.InputsFor(25);
        ASSERT_TRUE(converter.Read(&kernel, outputs, 25));
        consumed += need;
    }
    EXPECT_EQ(consumed, 8000u);
    EXPECT_EQ(fetched, consumed + kKernelLookahead);
    kernel.Step = 0x12000;  // a pitched voice reads through the linear kernel
    EXPECT_FALSE(converter.Read(&kernel, outputs, 25));
}

}  // namespace
