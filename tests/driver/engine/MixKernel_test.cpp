#include "MixKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A client stream of interleaved frames in the client's container; frame n,
// channel c is sample (n * 7919 + c * 104729) hashed into the full range,
// with frame 3 channel 0 at positive full scale.
struct Stream {
    ULONG bits;
    BOOLEAN isFloat;
    ULONG channels;
    ULONG next = 0;
    std::vector<BYTE> Frame(ULONG n) const
    {
        std::vector<BYTE> out;
        for (ULONG c = 0; c < channels; ++c) {
            const ULONG h = (n * 2654435761u) ^ (c * 40503u + 0x9E37u);
            BYTE b[4];
            if (bits == 8) {
                b[0] = n == 3 && c == 0 ? 0xFF : static_cast<BYTE>(h >> 8);
            } else if (bits == 16) {
                const SHORT v = n == 3 && c == 0 ? 0x7FFF : static_cast<SHORT>(h >> 4);
                memcpy(b, &v, 2);
            } else if (bits == 24) {
                const ULONG v = n == 3 && c == 0 ? 0x7FFFFF : (h & 0xFFFFFF);
                b[0] = static_cast<BYTE>(v), b[1] = static_cast<BYTE>(v >> 8), b[2] = static_cast<BYTE>(v >> 16);
            } else if (isFloat) {
                const float v = n == 3 && c == 0 ? 1.0f : static_cast<float>(static_cast<LONG>(h)) / 2147483648.0f;
                memcpy(b, &v, 4);
            } else {
                const LONG v = n == 3 && c == 0 ? 0x7FFFFFFF : static_cast<LONG>(h);
                memcpy(b, &v, 4);
            }
            out.insert(out.end(), b, b + bits / 8);
        }
        return out;
    }
    // The sample in 16-bit units, in double precision.
    double Value(ULONG n, ULONG c) const
    {
        const std::vector<BYTE> f = Frame(n);
        const BYTE* s = f.data() + c * (bits / 8);
        if (bits == 8)
            return (s[0] - 128) * 256.0;
        if (bits == 16) {
            SHORT v;
            memcpy(&v, s, 2);
            return v;
        }
        if (bits == 24) {
            LONG v = s[0] | (s[1] << 8) | (s[2] << 16);
            if (v & 0x800000)
                v -= 0x1000000;
            return v / 256.0;
        }
        if (isFloat) {
            float v;
            memcpy(&v, s, 4);
            return v * 32768.0;
        }
        LONG v;
        memcpy(&v, s, 4);
        return v / 65536.0;
    }
    static ULONG Fetch(PVOID context, PVOID buffer, ULONG frames)
    {
        auto* self = static_cast<Stream*>(context);
        BYTE* out = static_cast<BYTE*>(buffer);
        for (ULONG i = 0; i < frames; ++i) {
            const std::vector<BYTE> f = self->Frame(self->next++);
            memcpy(out, f.data(), f.size());
            out += f.size();
        }
        return frames;
    }
};

struct KernelCase {
    ULONG bits;
    BOOLEAN isFloat;
    ULONG channels;
    ULONG step;
};

class KernelTable : public ::testing::TestWithParam<KernelCase> {};

// Several reads of 100 frames against linear interpolation of the client
// samples in double precision; integer widths interpolate in integers, so
// they may sit up to one unit below the exact value.
TEST_P(KernelTable, MatchesDoublePrecisionReference)
{
    const KernelCase& k = GetParam();
    Stream stream{k.bits, k.isFloat, k.channels};
    const ULONG frames = 100, reads = 5;
    const ULONG capacity = frames * 10 + 16;
    std::vector<BYTE> history(MixHistoryBytes(capacity, k.channels, k.bits));
    MIX_KERNEL_STATE state{history.data(), capacity, 0, k.step, 0, k.channels, k.bits, k.isFloat, &Stream::Fetch,
                           &stream};
    std::vector<std::vector<float>> out(k.channels, std::vector<float>(frames));
    std::vector<float*> outputs(k.channels);
    std::vector<LONG> map(k.channels);
    for (ULONG c = 0; c < k.channels; ++c)
        outputs[c] = out[c].data(), map[c] = static_cast<LONG>(k.channels - 1 - c);  // reversed order
    const bool integer = k.bits <= 16;
    double worst = 0;
    ULONG64 position = 0;  // 16.16 input position of the next output frame
    for (ULONG r = 0; r < reads; ++r) {
        ASSERT_TRUE(MixKernelRead(&state, outputs.data(), map.data(), k.channels, frames, FALSE));
        for (ULONG i = 0; i < frames; ++i, position += k.step) {
            const ULONG n = static_cast<ULONG>(position >> 16);
            const double f = static_cast<double>(position & 0xFFFF);
            for (ULONG c = 0; c < k.channels; ++c) {
                const ULONG ch = k.channels - 1 - c;
                const double ref = (f * stream.Value(n + 1, ch) + (65536 - f) * stream.Value(n, ch)) / 65536;
                const double err = out[c][i] - ref;
                worst = std::fmax(worst, std::fabs(err));
                if (integer)
                    ASSERT_LT(std::fabs(err), 1.0) << r << " " << i << " " << c;
                else
                    ASSERT_NEAR(out[c][i], ref, 2e-3 + std::fabs(ref) * 2e-7) << r << " " << i << " " << c;
            }
        }
    }
    EXPECT_EQ(state.Phase, static_cast<ULONG>(position & 0xFFFF));
    RecordProperty("worst_error", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    WidthsLayoutsSteps, KernelTable,
    ::testing::Values(KernelCase{8, FALSE, 1, kUnityStep}, KernelCase{8, FALSE, 1, 0x18000},
                      KernelCase{16, FALSE, 1, 0x0E666}, KernelCase{16, FALSE, 2, kUnityStep},
                      KernelCase{16, FALSE, 2, 0x1147A}, KernelCase{16, FALSE, 4, 0x8000},
                      KernelCase{16, FALSE, 6, 0x12345}, KernelCase{16, FALSE, 8, kMaximumStep},
                      KernelCase{24, FALSE, 1, kUnityStep}, KernelCase{24, FALSE, 2, 0x0EB33},
                      KernelCase{24, FALSE, 6, kMaximumStep}, KernelCase{32, FALSE, 1, 0x3FFFF},
                      KernelCase{32, FALSE, 8, 0x1147A}, KernelCase{32, TRUE, 2, kUnityStep},
                      KernelCase{32, TRUE, 7, 0x0C000}));

TEST(MixKernel, UnityStepAtZeroPhaseCopiesSamplesUnchanged)
{
    Stream stream{16, FALSE, 2};
    std::vector<BYTE> history(MixHistoryBytes(300, 2, 16));
    MIX_KERNEL_STATE state{history.data(), 300, 0, kUnityStep, 0, 2, 16, FALSE, &Stream::Fetch, &stream};
    std::vector<float> mid(128), left(128), right(128);
    ASSERT_TRUE(MixKernelReadPair(&state, mid.data(), left.data(), right.data(), 128));
    for (ULONG i = 0; i < 128; ++i) {
        ASSERT_EQ(left[i], stream.Value(i, 0));
        ASSERT_EQ(right[i], stream.Value(i, 1));
        ASSERT_EQ(mid[i], (left[i] + right[i]) * 0.5f);
    }
    EXPECT_EQ(state.Held, kKernelLookahead);
}

TEST(MixKernel, FullScale24BitSampleReadsJustBelow32768)
{
    const BYTE sample[3] = {0xFF, 0xFF, 0x7F};
    EXPECT_NEAR(MixSampleToFloat(sample, 24, FALSE), 32767.996, 1e-3);
}

TEST(MixKernel, ReadThatCannotFitTheHistoryIsRefused)
{
    Stream stream{16, FALSE, 1};
    std::vector<BYTE> history(MixHistoryBytes(64, 1, 16));
    MIX_KERNEL_STATE state{history.data(), 64, 0, kMaximumStep, 0, 1, 16, FALSE, &Stream::Fetch, &stream};
    float out[128];
    float* outputs[1] = {out};
    const LONG map[1] = {0};
    EXPECT_FALSE(MixKernelRead(&state, outputs, map, 1, 128, FALSE));
    EXPECT_EQ(stream.next, 0u);
}

struct StepCase {
    ULONG pitch, clientRate, internalRate, maximumRate, step;
};

class StepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTable, StepFollowsRatesWithCaps)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(ComputeVoiceStep(c.pitch, c.clientRate, c.internalRate, c.maximumRate), c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, StepTable,
    ::testing::Values(StepCase{0x10000, 48000, 48000, 192000, 0x10000},
                      StepCase{0x10000, 44100, 48000, 192000, (0x1000u * 44100 / 48000) * 16},
                      // 192 kHz products exceed 32 bits.
                      StepCase{0x10000, 192000, 96000, 192000, 0x20000},
                      StepCase{0x40000, 192000, 192000, 0, 0x40000},
                      // Input never faster than the maximum rate.
                      StepCase{0x40000, 96000, 48000, 192000, 0x40000},
                      StepCase{0x40000, 96000, 48000, 96000, 0x20000},
                      // Ten input frames per output frame at most.
                      StepCase{0x100000, 48000, 48000, 0, kMaximumStep},
                      StepCase{0xFFFFFFFF, 192000, 11025, 0, kMaximumStep}));

struct SelectCase {
    ULONG channels;
    BOOLEAN supported;
    ULONG bits;
    MIX_KERNEL kernel;
};

class SelectTable : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTable, KernelByChannelsLayoutAndWidth)
{
    const SelectCase& c = GetParam();
    EXPECT_EQ(SelectMixKernel(c.channels, c.supported, c.bits), c.kernel);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SelectTable,
    ::testing::Values(SelectCase{1, FALSE, 8, MixKernelMono8}, SelectCase{1, TRUE, 16, MixKernelMono16},
                      SelectCase{1, TRUE, 24, MixKernelMonoFloat}, SelectCase{1, FALSE, 32, MixKernelMonoFloat},
                      SelectCase{4, TRUE, 16, MixKernelFour16}, SelectCase{6, TRUE, 16, MixKernelSix16},
                      SelectCase{7, TRUE, 16, MixKernelEight16}, SelectCase{8, TRUE, 16, MixKernelEight16},
                      SelectCase{2, TRUE, 24, MixKernelMultiFloat}, SelectCase{8, TRUE, 32, MixKernelMultiFloat},
                      SelectCase{5, FALSE, 16, MixKernelRemap16}, SelectCase{3, FALSE, 24, MixKernelRemapFloat},
                      SelectCase{9, TRUE, 16, MixKernelNone}, SelectCase{2, TRUE, 12, MixKernelNone}));

}  // namespace
