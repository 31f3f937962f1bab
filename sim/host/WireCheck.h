// Whether the wire carries the input: the headset's recording of what it
// received, aligned with the played file.
//
// Same rate, channels and integer samples: the path neither converts nor
// dithers, so the wire must hold the input bit for bit, from the frame
// where the input's first non-silent frame arrives. Otherwise (another
// rate, width or float samples) the input is resampled in double precision
// (windowed sinc) to the wire's rate at the delay cross-correlation finds,
// and the signal-to-noise ratio of the wire against it is measured over
// the stretch both hold. Both files are read in pieces.
#pragma once

#include "base/wintypes.h"

#include <string>

namespace kx::sim {

struct WireVerdict {
    enum class Kind { BitExact, Differs, Converted, NotCompared };
    Kind kind = Kind::NotCompared;
    ULONGLONG offset = 0;            // the wire frame holding the input's first frame
    ULONGLONG comparedFrames = 0;    // input frames (BitExact, Differs) or wire frames (Converted) compared
    ULONGLONG firstDifferent = 0;    // input frame (Differs)
    ULONGLONG differentSamples = 0;  // including the frames the wire lacks
    double snrDb = 0;                // Converted
    double delayFrames = 0;          // Converted: the input's delay on the wire, in wire frames
    std::string why;                 // NotCompared
};

// Compares the first `inputFrames` frames of `inputPath` with `wirePath`.
// False (with a one-line reason) when a file cannot be read.
bool CheckWire(const std::string& inputPath, ULONGLONG inputFrames, const std::string& wirePath, WireVerdict* verdict,
               std::string* error);

// "bit-exact (the input's 132300 frames from wire frame 441)",
// "differs from input frame 44100 on (88200 samples differ)",
// "converted, SNR 92.3 dB against the input resampled (12.40 frames late)",
// or why it was not compared.
std::string WireVerdictText(const WireVerdict& verdict);

}  // namespace kx::sim
