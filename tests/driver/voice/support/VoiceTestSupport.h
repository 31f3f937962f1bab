// Shared pieces of the voice tests: a pool-checking fixture, signal
// generators and double-precision measures.
#pragma once

#include "DspMemory.h"
#include "ToneMeasure.h"
#include "nt/verifier.h"
#include "scene/SceneSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kx::test {

// Every voice object's memory comes from the pool (the signal-processing
// primitives through the driver's hooks); each test must give all of it back.
class VoicePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDspMemoryHooks();
        m_Blocks = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
        m_Violations = NtVerifierViolationCount();
    }
    void TearDown() override
    {
        NtVerifierClearFaultInjection();
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), m_Blocks) << "pool blocks leaked";
        EXPECT_EQ(NtVerifierViolationCount(), m_Violations);
        RemoveDspMemoryHooks();
    }
    ULONG m_Blocks = 0;
    ULONG m_Violations = 0;
};

// Deterministic uniform noise in [-1, 1) and the voiced-speech stand-in
// of the scene sources.
using Noise = kx::scene::UniformNoise;
using kx::scene::VoiceLike;

inline std::vector<double> Sine(double frequency, double rate, double amplitude, size_t n, double phase = 0.0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate + phase);
    return x;
}

// Interleaved 16-bit pairs: microphone 1 from a, microphone 2 from b,
// rounded and saturated.
inline std::vector<SHORT> Pairs(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<SHORT> pairs(2 * a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        pairs[2 * i] = SHORT(std::lround(std::max(-32768.0, std::min(32767.0, a[i]))));
        pairs[2 * i + 1] = SHORT(std::lround(std::max(-32768.0, std::min(32767.0, b[i]))));
    }
    return pairs;
}

inline std::vector<double> Channel(const std::vector<SHORT>& pairs, size_t c)
{
    std::vector<double> x(pairs.size() / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = pairs[2 * i + c];
    return x;
}

template <typename T>
std::vector<float> ToFloat(const std::vector<T>& x)
{
    return std::vector<float>(x.begin(), x.end());
}

template <typename T>
double Rms(const std::vector<T>& x, size_t first, size_t n)
{
    double e = 0.0;
    for (size_t i = 0; i < n; ++i)
        e += double(x[first + i]) * double(x[first + i]);
    return std::sqrt(e / double(n));
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// SNR (dB) of got against want delayed by `delay` samples, over
// got[first .. first + n).
template <typename A, typename B>
double SnrDb(const std::vector<A>& got, const std::vector<B>& want, size_t delay, size_t first, size_t n)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = first; i < first + n; ++i) {
        const double w = double(want[i - delay]);
        const double e = double(got[i]) - w;
        signal += w * w;
        error += e * e;
    }
    return 10.0 * std::log10(signal / (error + 1e-300));
}

}  // namespace kx::test
