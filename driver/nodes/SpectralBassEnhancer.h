// CSpectralBassEnhancer: the signal processor of the block virtual bass
// node. Per hop it analyses the mono sum of its inputs (overlap-add STFT,
// the sine window), builds the power spectra of the 2nd, 4th and 6th
// harmonics of the bass below the cut-off by stretching the bass band's
// power spectrum along frequency, and reshapes the band from half the
// cut-off to twice the cut-off (above 150 Hz: to the cut-off plus 150 Hz)
// by that harmonic profile at twice the band's average magnitude; the rest
// of the spectrum is dropped. The hop comes out O = W - H samples late.
//
//   power P[k], k = fc/6 .. fc + 1 bins
//   harmonics  P stretched x2 (fc/4..fc), x4 (fc/6..fc/2), x6 (fc/6..fc/3),
//              linearly interpolated between the stretched bins
//   band       X[k] x sqrt(Ph[k]) x mean|X| x 2 / mean(|X| sqrt(Ph)), fc/2 .. last bin
//   peak       frames scaled so windowed overlap-add stays below the full scale
//
// Only the panel's cut-offs are taken (100, 150, 200, 300, 400 Hz): every
// stretched bin then lies inside the harmonic arrays (32 bins, 64 at 8000
// and 11025 Hz), which a larger cut-off would overrun.
#pragma once

#include "BassCutOffs.h"
#include "EngineAlloc.h"

class CSpectralBassEnhancer : public CEngineObject {
public:
    // N a power of two of at most 1024, W = H + O with O <= H.
    CSpectralBassEnhancer(ULONG rate, ULONG transformLength, ULONG windowLength, ULONG hop, float fullScale);
    ~CSpectralBassEnhancer();
    CSpectralBassEnhancer(const CSpectralBassEnhancer&) = delete;
    CSpectralBassEnhancer& operator=(const CSpectralBassEnhancer&) = delete;

    BOOLEAN IsValid() const { return m_Valid; }
    // One of the five cut-offs; any other value keeps the current one (FALSE).
    BOOLEAN SetCutOff(LONG hz);
    LONG CutOff() const { return m_CutOff; }
    VOID SetGain(float gain) { m_OutputGain = gain; }
    float Gain() const { return m_OutputGain; }
    // Histories and tails back to silence.
    VOID Clear();
    // H samples of each input in; H output samples (the enhancer's own buffer).
    const float* Process(const float* left, const float* right, ULONG n);
    const float* ProcessMono(const float* x, ULONG n) { return Process(x, x, n); }

    ULONG FirstBandBin() const { return m_FirstBandBin; }
    ULONG LastBandBin() const { return m_LastBandBin; }
    ULONG Latency() const { return m_Window - m_Hop; }

private:
    ULONG Bin(double hz) const;
    VOID Stretch(ULONG from, ULONG to, ULONG factor);
    VOID BuildWindow();

    BOOLEAN m_Valid;
    float m_FullScale;
    ULONG m_Rate;
    ULONG m_N;
    ULONG m_Window;
    ULONG m_Hop;
    ULONG m_Bins;       // K = N/2 + 1
    ULONG m_Harmonics;  // G
    float m_Boost;
    LONG m_CutOff;
    ULONG m_CutOffBin[5];  // fc, fc/2, fc/3, fc/4, fc/6
    ULONG m_FirstBandBin;
    ULONG m_LastBandBin;
    float m_PeakLimit;
    float m_OutputGain;
    float* m_Memory;
    float* m_OverlapSum;  // W: w[i] + w[i + O], repeated
    float* m_History;     // O
    float* m_Power;       // G
    float* m_HarmonicPower;  // G
    float* m_WindowShape;    // W
    float* m_Tail;           // O
    float* m_Re;             // N
    float* m_Im;             // N
    float* m_Mono;           // H
    float* m_Output;         // H
};
