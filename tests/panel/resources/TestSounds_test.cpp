// The speaker-test sounds as a listener meets them: a spoken name first,
// then pink noise whose power is the same in every octave.
#include "support/ProgramFolderCopy.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

namespace {

std::vector<double> ReadSamples(const std::string& path, uint32_t* rate)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> samples;
    if (b.size() < 44)
        return samples;
    *rate = static_cast<uint8_t>(b[24]) | static_cast<uint8_t>(b[25]) << 8 | static_cast<uint8_t>(b[26]) << 16;
    // The writer puts the data chunk right behind a 16-byte format chunk.
    for (size_t at = 44; at + 1 < b.size(); at += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8) /
                          32768.0);
    return samples;
}

double RmsDb(const double* s, size_t n)
{
    const double energy = std::inner_product(s, s + n, s, 0.0);
    return 10 * std::log10(energy / n + 1e-20);
}

// Power in octave bands [f, 2f) of a Hann-windowed spectrum of n samples.
std::vector<double> OctaveBandsDb(const double* s, size_t n, double rate, const std::vector<double>& lows)
{
    std::vector<double> in(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = s[i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> bands;
    for (double low : lows) {
        double power = 0;
        for (size_t k = static_cast<size_t>(std::ceil(low * n / rate)); k < 2 * low * n / rate; ++k)
            power += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        bands.push_back(10 * std::log10(power));
    }
    return bands;
}

class TestSound : public testing::TestWithParam<const char*> {};

TEST_P(TestSound, SpeaksThenPlaysPinkNoise)
{
    uint32_t rate = 0;
    const std::vector<double> s =
        ReadSamples(std::string(KX_PC_ROOT_DIR) + "/C/Program Files/Mornvale/sound/" + GetParam(), &rate);
    ASSERT_EQ(rate, 48000u);
    ASSERT_GT(s.size(), 2u * 48000);
    ASSERT_LT(s.size(), 3u * 48000);

    // The voice fills its first half second; nothing clips.
    EXPECT_GT(RmsDb(s.data(), 24000), -35.0);
    EXPECT_LT(*std::max_element(s.begin(), s.end()), 1.0);

    // The last 32768 samples are noise at -18 dBFS, equal power per octave
    // (pink) from 62.5 Hz to 16 kHz within 1.5 dB.
    const double* noise = s.data() + s.size() - 32768;
    EXPECT_NEAR(RmsDb(noise, 32768), 20 * std::log10(0.125), 0.5);
    const std::vector<double> bands =
        OctaveBandsDb(noise, 32768, rate, {62.5, 125, 250, 500, 1000, 2000, 4000, 8000});
    const double mean = std::accumulate(bands.begin(), bands.end(), 0.0) / bands.size();
    for (size_t i = 0; i < bands.size(); ++i)
        EXPECT_NEAR(bands[i], mean, 1.5) << "octave " << i;
}

INSTANTIATE_TEST_SUITE_P(Each, TestSound,
                         testing::Values("L-Front.wav", "R-Front.wav", "L-BackSurround.wav", "R-BackSurround.wav",
                                         "Center.wav", "Subwoofer.wav", "L-Surround.wav", "R-Surround.wav"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
