/*
 * Builds 16-bit WAV inputs and measures recordings by channel, tone, band and burst. A WavData
 * recording holds raw bytes, which SamplesOf turns into the interleaved samples that most measures
 * take, while the two tone measures read the bytes in place. ChannelEnergy is the common base:
 * LeakageDb compares two of its results, and ToneBursts calls it for each channel of each block.
 * BandLevelDb evaluates just the bins that BandBinFrequencies picks. Nothing is kept between
 * calls, so the functions can be used in any order.
 */
#include "support/WireAnalysis.h"

#include "ksclient/wav_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kx::test {

bool WritePcm16Wav(const std::string& path, const std::vector<SHORT>& samples, WORD channels, ULONG rate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    // The byte rate below is derived from this, so it is set first: stereo gives 4 bytes a frame
    // and 192000 bytes a second at 48000 Hz.
    format.nBlockAlign = static_cast<WORD>(2 * channels);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return NT_SUCCESS(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(samples.data()),
                                                 samples.size() * sizeof(SHORT)));
}

bool WriteStereoWav(const std::string& path, const std::vector<SHORT>& frames, ULONG rate)
{
    return WritePcm16Wav(path, frames, 2, rate);
}

std::vector<SHORT> SamplesOf(const kx::ksclient::WavData& wav)
{
    std::vector<SHORT> samples(wav.samples.size() / 2);
    std::memcpy(samples.data(), wav.samples.data(), samples.size() * sizeof(SHORT));
    return samples;
}

// The result is a frame index, not a sample index: {0, 0, 0, 5} gives 1. Sound on either channel
// ends the search.
size_t FirstSound(const std::vector<SHORT>& stereo, size_t from)
{
    size_t i = from;
    while (2 * i + 1 < stereo.size() && stereo[2 * i] == 0 && stereo[2 * i + 1] == 0)
        ++i;
    return i;
}

double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency)
{
    // Dividing by 4 turns bytes into stereo frames of two 2-byte samples; a recording with another
    // channel count would be misread.
    return ToneLevel(reinterpret_cast<const SHORT*>(wav.samples.data()), 2, wav.samples.size() / 4,
                     wav.format.Format.nSamplesPerSec, frequency);
}

ULONG ToneMs(const kx::ksclient::WavData& wav, double frequency, double level)
{
    const auto* s = reinterpret_cast<const SHORT*>(wav.samples.data());
    const size_t channels = wav.format.Format.nChannels;
    const size_t frames = wav.samples.size() / (2 * channels);
    const double rate = wav.format.Format.nSamplesPerSec;
    // 20 ms of frames, 960 at 48000 Hz. A shorter remainder at the end is not measured, so the
    // result is a multiple of 20.
    const size_t block = static_cast<size_t>(rate / 50);
    ULONG blocks = 0;
    for (size_t start = 0; start + block <= frames; start += block)
        if (ToneLevel(s + channels * start, channels, block, rate, frequency) > level)
            ++blocks;
    return blocks * 20;
}

// Works in raw sample units, so a constant 16384 gives 16384, where ChannelEnergy would give 0.25.
double ChannelRms(const std::vector<SHORT>& stereo, size_t channel, size_t from, size_t frames)
{
    double e = 0;
    for (size_t i = from; i < from + frames && 2 * i + channel < stereo.size(); ++i)
        e += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return std::sqrt(e / frames);
}

double ChannelEnergy(const std::vector<SHORT>& frames, size_t channels, size_t channel, size_t from, size_t count)
{
    // Guards the division by count at the end.
    if (count == 0)
        return 0;
    double e = 0;
    for (size_t i = from; i < from + count && channels * i + channel < frames.size(); ++i) {
        const double s = frames[channels * i + channel] / 32768.0;
        e += s * s;
    }
    return e / count;
}

std::vector<double> BandBinFrequencies(double rate, double frequency, size_t blockSize, double octaves)
{
    const double width = rate / blockSize;
    const double low = frequency * std::pow(2.0, -octaves / 2), high = frequency * std::pow(2.0, octaves / 2);
    std::vector<double> bins;
    // Only bins whose centre lies inside the band count. At 48000 Hz with 4096-frame blocks a bin
    // is 11.71875 Hz wide, so a third of an octave around 1000 Hz takes bins 77 to 95.
    for (double k = std::ceil(low / width); k * width <= high; ++k)
        bins.push_back(k * width);
    // With octaves 0 the band is a single point and usually falls between bins: 1000 Hz is bin
    // 85.33, so bin 85 (996.09 Hz) is used. The result is thus never empty.
    if (bins.empty())
        bins.push_back(std::round(frequency / width) * width);
    return bins;
}

double BandLevelDb(const std::vector<SHORT>& frames, size_t channels, size_t channel, double rate, double frequency,
                   size_t from, size_t count, size_t blockSize, double octaves)
{
    const size_t available = frames.size() / channels;
    const size_t last = std::min(available, from + count);
    const std::vector<double> bins = BandBinFrequencies(rate, frequency, blockSize, octaves);
    std::vector<double> window(blockSize);
    double windowPower = 0;
    for (size_t n = 0; n < blockSize; ++n) {
        window[n] = 0.5 - 0.5 * std::cos(2 * M_PI * n / blockSize);
        // Dividing by this sum makes white noise read the same for any block size. A steady tone
        // reads higher with longer blocks, so compare levels taken with the same blockSize.
        windowPower += window[n] * window[n];
    }
    double power = 0;
    size_t blocks = 0;
    // Only whole blocks count, with no padding by silence: 8192 frames in blocks of 4096 give
    // starts 0, 2048 and 4096. A range shorter than one block yields -inf.
    for (size_t start = from; start + blockSize <= last; start += blockSize / 2, ++blocks) {
        for (double f : bins) {
            double re = 0, im = 0;
            for (size_t n = 0; n < blockSize; ++n) {
                const double s = window[n] * frames[channels * (start + n) + channel] / 32768.0;
                const double phase = 2 * M_PI * f * n / rate;
                re += s * std::cos(phase);
                im -= s * std::sin(phase);
            }
            power += (re * re + im * im) / windowPower;
        }
    }
    if (blocks == 0 || power <= 0)
        return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(power / (blocks * bins.size()));
}

double LeakageDb(const std::vector<SHORT>& frames, size_t channels, size_t source, size_t target, size_t from,
                 size_t count)
{
    const double in = ChannelEnergy(frames, channels, source, from, count);
    const double out = ChannelEnergy(frames, channels, target, from, count);
    if (out <= 0)
        return -std::numeric_limits<double>::infinity();
    // The floor avoids dividing by zero when the source is silent but the target is not, which
    // gives a very large positive result. Energies 0.01 and 0.0001 give -20 dB.
    return 10 * std::log10(out / std::max(in, std::numeric_limits<double>::min()));
}

std::vector<ToneBurst> ToneBursts(const std::vector<SHORT>& frames, size_t channels, double rate, double threshold,
                                  double maxGapMs)
{
    std::vector<ToneBurst> bursts;
    const size_t block = static_cast<size_t>(rate / 50);
    const size_t total = frames.size() / channels;
    const size_t maxGap = static_cast<size_t>(maxGapMs * rate / 1000);
    bool open = false;
    double loudest = 0, others = 0;  // summed over the burst's loud blocks
    auto close = [&] {
        // The floor keeps the logarithm finite when the other channels are silent. loudest is
        // above zero here, because a burst opens only on a loud block.
        bursts.back().othersDb = 10 * std::log10(std::max(others, 1e-300) / loudest);
        open = false;
    };
    for (size_t start = 0; start + block <= total; start += block) {
        size_t top = 0;
        // Starting at -1 lets channel 0 take the lead even when silent. On equal energies the
        // lower channel stays on top.
        double topEnergy = -1, restEnergy = 0;  // the loudest channel's and the next one's
        for (size_t c = 0; c < channels; ++c) {
            const double e = ChannelEnergy(frames, channels, c, start, block);
            if (e > topEnergy) {
                restEnergy = std::max(restEnergy, topEnergy);
                topEnergy = e;
                top = c;
            } else {
                restEnergy = std::max(restEnergy, e);
            }
        }
        // Energy is a mean square, so the RMS threshold is squared to match.
        const bool loud = topEnergy > threshold * threshold;
        // The gap runs from the last loud block to the end of this one. With maxGapMs 40 at 48000
        // Hz (1920 frames), two quiet blocks keep the burst open and the third closes it. When the
        // loudest channel changes, the old burst closes here and the new one opens in the same
        // block.
        if (open && ((loud && top != bursts.back().channel) || (!loud && start + block - bursts.back().end > maxGap)))
            close();
        if (!loud)
            continue;
        if (!open) {
            bursts.push_back({start, start, top, 0});
            open = true;
            loudest = others = 0;
        }
        // Only loud blocks move the end, so the quiet blocks that close a burst are not part of
        // it.
        bursts.back().end = start + block;
        loudest += topEnergy;
        others += restEnergy;
    }
    if (open)
        close();
    return bursts;
}

}  // namespace kx::test
