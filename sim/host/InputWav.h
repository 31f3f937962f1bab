// A WAV file the command line reads (play's input, record's microphone
// source): opened for streaming with one check of its format for both, and
// every refusal as one line that names the file and the reason.
#pragma once

#include "ksclient/wav_file.h"

#include <string>

namespace kx::sim {

// "no such file: X", "cannot read X: permission denied", "X is not a
// regular file", "cannot read X as a WAV file: <why>", "unsupported format:
// X holds samples in A-law, not PCM or IEEE float".
bool OpenInputWav(const std::string& path, kx::ksclient::WavFileReader* reader, std::string* error);

// One sample of a PCM (8 to 32 bits) or float frame as a fraction of full scale.
double SampleValue(const BYTE* sample, const WAVEFORMATEXTENSIBLE& format);

// "PCM 44100 Hz, 2 channels, 16 bits"
std::string WaveFormatText(const WAVEFORMATEXTENSIBLE& format);

}  // namespace kx::sim
