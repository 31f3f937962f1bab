// The coefficient sets of the harmonic bass generator, one per cut-off
// (100, 150, 200, 300, 400 Hz) and rate family: 44100 Hz (serving 44.1 and
// 48 kHz nodes) and 32000 Hz (the node of 8 and 16 kHz streams). The
// generator works at one eighth of the family rate (fd).
//
//   fc < 200   low band 4th-order low-pass at fc; generator A: feedback
//              high-pass (2nd order) at 0.6 fc, main high-pass (4th order) at fc
//   fc >= 200  path 1: 33-tap FIR low-pass at fc, generator B: feedback at
//              0.6 fc, main at fc; path 2: low-pass at fc/2 and high-pass at
//              fc/8 (4th order each), generator C: feedback at 0.3 fc, main
//              at fc/2; 300 and 400 Hz: path 1's post filter, a 2nd-order
//              low-pass at 2 fc at the family rate
//
// Butterworth sections by the pre-warped bilinear transform; the FIR is a
// Hamming-windowed sinc with unit gain at DC. The given 100 Hz set of the
// 44.1 kHz family is the same rule at 100 Hz. Generated, with what each set
// meets, by tools/design_bass_generator.py (--check).
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kBassFamilies = 2;  // 0: 44.1 and 48 kHz, 1: 32 kHz
inline constexpr ULONG kBassCutOffCount = 5;
inline constexpr ULONG kBassFirTaps = 33;

// Numerator b and denominator a[1..] (a[0] = 1 is not stored).
struct BASS_SECTION2 {
    float B[3];
    float A[2];
};
struct BASS_SECTION4 {
    float B[5];
    float A[4];
};
// A harmonic generator's feedback and main sections.
struct BASS_GENERATOR_SECTIONS {
    BASS_SECTION2 Feedback;
    BASS_SECTION4 Main;
};

struct BASS_GENERATOR_SET {
    ULONG CutOff;      // Hz
    ULONG Delay;       // the generator's delay at the node's rate, samples
    ULONG Path2Delay;  // path 2 against path 1, samples at the node's rate
    BOOLEAN FirLowBand;        // path 1's low band: the FIR (fc >= 200) or LowBand
    float LowFir[kBassFirTaps];
    BASS_SECTION4 LowBand;
    BASS_GENERATOR_SECTIONS Path1;  // generator A or B
    BASS_GENERATOR_SECTIONS Path2;  // generator C (fc >= 200)
    BASS_SECTION4 Path2Band[2];     // path 2's low-pass and high-pass
    BOOLEAN HasPostFilter;          // 300, 400 Hz
    BASS_SECTION2 PostFilter;
};

extern const BASS_GENERATOR_SET g_BassGeneratorSets[kBassFamilies][kBassCutOffCount];
