// Measures of what reached the headset's wire, shared by the driver's,
// the simulated PC's and the whole-system tests: where the sound starts,
// how strong a tone or a band is, how much of one channel reaches the
// other, and where tone bursts start. All computed in double precision.
// Also the writer of the 16-bit inputs they play.
#pragma once

#include "ToneLevel.h"
#include "ksclient/audio_client.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace kx::test {

// Writes interleaved 16-bit samples of `channels` channels as a PCM WAV
// file; false when it cannot.
bool WritePcm16Wav(const std::string& path, const std::vector<SHORT>& samples, WORD channels, ULONG rate);
// The same for stereo frames.
bool WriteStereoWav(const std::string& path, const std::vector<SHORT>& frames, ULONG rate);

// The 16-bit samples of a 16-bit recording, interleaved as recorded.
std::vector<SHORT> SamplesOf(const kx::ksclient::WavData& wav);

// The first frame at or after `from` of interleaved stereo with a non-zero
// sample; the frame count when there is none.
size_t FirstSound(const std::vector<SHORT>& stereo, size_t from = 0);

// RMS of `channel` of interleaved stereo over frames [from, from + frames)
// (frames past the end count as silence).
double ChannelRms(const std::vector<SHORT>& stereo, size_t channel, size_t from, size_t frames);

// The amplitude of a tone on the left channel of a 16-bit stereo recording.
double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency);

// Milliseconds of the first channel of a 16-bit recording that carry
// `frequency` above `level`, counted in 20 ms blocks.
ULONG ToneMs(const kx::ksclient::WavData& wav, double frequency, double level);

// Mean square of `channel` of interleaved frames (`channels` per frame) over
// frames [from, from + frames), full scale 1.0 (frames past the end count
// as silence).
double ChannelEnergy(const std::vector<SHORT>& frames, size_t channels, size_t channel, size_t from, size_t count);

// The centre frequencies of the FFT bins (blocks of `blockSize` frames)
// within `octaves` around `frequency` (half below, half above); the bin
// that holds the frequency when the band is narrower than a bin.
std::vector<double> BandBinFrequencies(double rate, double frequency, size_t blockSize, double octaves);

// The level of one channel at a frequency, in dB relative to full scale:
// the averaged power (Hann-windowed blocks of `blockSize` frames, half
// overlapping) of the FFT bins of BandBinFrequencies, each computed as that
// one bin. Two recordings of the same noise compare band by band through
// it; a band of a few bins steadies the estimate of a time-varying effect.
double BandLevelDb(const std::vector<SHORT>& frames, size_t channels, size_t channel, double rate, double frequency,
                   size_t from, size_t count, size_t blockSize = 4096, double octaves = 0);

// How much of channel `source` reaches channel `target`: their energy
// ratio in dB over the frames (-inf when the target is silent).
double LeakageDb(const std::vector<SHORT>& frames, size_t channels, size_t source, size_t target, size_t from,
                 size_t count);

// A run of 20 ms blocks in which one channel is louder than `threshold`
// (RMS, full scale 1.0): where it starts and ends (frames), which channel
// is loudest, and how loud the loudest other channel is against it (dB).
struct ToneBurst {
    size_t start = 0;
    size_t end = 0;
    size_t channel = 0;
    double othersDb = 0;
};
// The bursts in order; a burst ends where another channel becomes the
// loudest, or at quiet blocks lasting longer than `maxGapMs` (a spoken
// word's pauses stay inside its burst).
std::vector<ToneBurst> ToneBursts(const std::vector<SHORT>& frames, size_t channels, double rate,
                                  double threshold = 0.01, double maxGapMs = 0);

}  // namespace kx::test
