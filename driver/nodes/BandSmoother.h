// CBandSmoother: the reduction of a power spectrum to octave-widening bands
// for the noise estimator at 8 and 16 kHz, and the expansion of band gains
// back to bins.
//
//   bins    0..15 | 16..31  | 32..63  | 64..127 (16 kHz) | N/2
//   bands   0..15 | 8 of 2  | 8 of 4  | 8 of 8           | last
//   kernel  none  | 7 taps  | 15 taps | 31 taps          | widest
//
// Each band of level l is the spectrum, mirrored at both ends, filtered
// with the level's kernel centred on the band's first bin. N = 128 gives
// 33 bands (levels 0..2), N = 256 gives 41 (levels 0..3).
#pragma once

#include "EngineAlloc.h"

class CBandSmoother : public CEngineObject {
public:
    // transformLength: 128 or 256 (8 or 16 kHz); other lengths are unusable.
    explicit CBandSmoother(ULONG transformLength);
    ~CBandSmoother();
    CBandSmoother(const CBandSmoother&) = delete;
    CBandSmoother& operator=(const CBandSmoother&) = delete;

    BOOLEAN IsValid() const { return m_Padded != nullptr; }
    ULONG Bands() const { return m_Bands; }
    // K = N/2 + 1 bins into Bands() bands.
    VOID Smooth(const float* spectrum, float* bands);
    // Bands() gains onto the K bins.
    VOID Expand(const float* bandGains, float* gains) const;

    // The bin each band starts at, and how many bins it covers.
    ULONG BandBin(ULONG band) const;
    ULONG BandWidth(ULONG band) const;

private:
    ULONG m_TransformLength;  // N
    ULONG m_Levels;           // L
    ULONG m_HalfLength;       // of the widest kernel
    ULONG m_Bands;
    float* m_Padded;          // K + 2 x half length
};
