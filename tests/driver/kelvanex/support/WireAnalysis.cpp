/*
 * Recordings arrive as raw bytes and are measured as interleaved 16-bit samples. The tone measures
 * pass those bytes to ToneLevel in place, while the onset search and the RMS take a vector such as
 * SamplesOf returns.
 */
#include "support/WireAnalysis.h"

#include <cstring>

namespace kx::test {

std::vector<SHORT> SamplesOf(const kx::ksclient::WavData& wav)
{
    // Rounds down, so an odd last byte is dropped and the copy stays inside the source.
    std::vector<SHORT> samples(wav.samples.size() / 2);
    std::memcpy(samples.data(), wav.samples.data(), samples.size() * sizeof(SHORT));
    return samples;
}

size_t FirstSound(const std::vector<SHORT>& stereo, size_t from)
{
    size_t i = from;
    // Either channel ends the silence: {0, 0, 0, 5} gives frame 1.
    while (2 * i + 1 < stereo.size() && stereo[2 * i] == 0 && stereo[2 * i + 1] == 0)
        ++i;
    return i;
}

double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency)
{
    return ToneLevel(reinterpret_cast<const SHORT*>(wav.samples.data()), 2, wav.samples.size() / 4,
                     wav.format.Format.nSamplesPerSec, frequency);
}

ULONG ToneMs(const kx::ksclient::WavData& wav, double frequency, double level)
{
    const auto* s = reinterpret_cast<const SHORT*>(wav.samples.data());
    const size_t channels = wav.format.Format.nChannels;
    const size_t frames = wav.samples.size() / (2 * channels);
    const double rate = wav.format.Format.nSamplesPerSec;
    const size_t block = static_cast<size_t>(rate / 50);
    ULONG blocks = 0;
    // At 48 kHz a block is 960 frames; a shorter remainder at the end is not counted.
    for (size_t start = 0; start + block <= frames; start += block)
        if (ToneLevel(s + channels * start, channels, block, rate, frequency) > level)
            ++blocks;
    return blocks * 20;
}

double ChannelRms(const std::vector<SHORT>& stereo, size_t channel, size_t from, size_t frames)
{
    double e = 0;
    for (size_t i = from; i < from + frames && 2 * i + channel < stereo.size(); ++i)
        e += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return std::sqrt(e / frames);
}

}  // namespace kx::test
