/*
 * Makes the stereo test tones and measures recordings of the wire. A recording goes through Read,
 * which accepts it if it is 16-bit with at least one channel, and its samples then go to the
 * shared wire measures. The calls share no state: each measure opens its file anew, and a file
 * that Read refuses gives NaN, zero channels or no bursts.
 */
#include "WireFiles.h"

#include "support/WireAnalysis.h"
#include "ksclient/wav_file.h"

#include <cmath>
#include <limits>

namespace kx::pagetest {
namespace {

constexpr double kRate = 48000;

// The channel check also keeps WireLevelDb from dividing by zero when it turns samples into
// frames.
bool Read(const std::string& path, kx::ksclient::WavData* wav)
{
    return NT_SUCCESS(kx::ksclient::ReadWavFile(path, wav)) && wav->format.Format.wBitsPerSample == 16 &&
           wav->format.Format.nChannels > 0;
}

}  // namespace

bool WriteTwoTones(const std::string& path)
{
    std::vector<SHORT> frames(2 * static_cast<size_t>(2 * kRate));
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Each sine peaks at 0.1 of full scale, so the sum stays within 0.2, about 6553 of 32767,
        // and cannot clip.
        const double s = 0.1 * (std::sin(2 * M_PI * 250 * t) + std::sin(2 * M_PI * 4000 * t));
        frames[2 * i] = frames[2 * i + 1] = static_cast<SHORT>(std::lround(s * 32767));
    }
    return kx::test::WriteStereoWav(path, frames, static_cast<ULONG>(kRate));
}

double WireLevelDb(const std::string& path, size_t channel, double frequency)
{
    kx::ksclient::WavData wav;
    if (!Read(path, &wav))
        return std::numeric_limits<double>::quiet_NaN();
    const std::vector<SHORT> frames = kx::test::SamplesOf(wav);
    const size_t channels = wav.format.Format.nChannels;
    // Whole frames, not samples: 192000 samples of 8 channels are 24000 frames, so the level is
    // taken over 12000 frames from frame 12000.
    const size_t count = frames.size() / channels;
    return kx::test::BandLevelDb(frames, channels, channel, wav.format.Format.nSamplesPerSec, frequency, count / 2,
                                 count / 2);
}

size_t WireChannels(const std::string& path)
{
    kx::ksclient::WavData wav;
    return Read(path, &wav) ? wav.format.Format.nChannels : 0;
}

std::vector<WireBurst> WireBursts(const std::string& path)
{
    std::vector<WireBurst> bursts;
    kx::ksclient::WavData wav;
    if (!Read(path, &wav))
        return bursts;
    for (const kx::test::ToneBurst& b : kx::test::ToneBursts(kx::test::SamplesOf(wav), wav.format.Format.nChannels,
                                                            wav.format.Format.nSamplesPerSec, 0.01, 1500))
        bursts.push_back({b.channel, b.othersDb});
    return bursts;
}

}  // namespace kx::pagetest
