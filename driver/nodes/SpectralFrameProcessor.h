// CSpectralFrameProcessor: overlap-add short-time Fourier processing, one
// hop of output per hop of input.
//
//   in1 --[history | hop] x window -> zero-pad to N -> FFT -> |X|^2 --+
//   in2 (clarity) --- the same ----------------------------------> |X|^2 --+
//                                                 estimator: gain per bin <-+
//   X1 x gain -> conjugate-symmetric -> inverse FFT -> x window
//     -> overlap-add with the previous frame's tail -> out (O samples late)
//
// Kind 0 suppresses noise in one input (CNoiseEstimator); kind 1 marks the
// bins where centre-panned speech is present from a mid (in1) and a side
// (in2) input (CClarityEstimator) and resynthesises the mid only. With
// W = 2H the sine window pair is power complementary, so unity gains give
// the input back O = W - H samples late.
#pragma once

#include "ClarityEstimator.h"

inline constexpr ULONG kSpectralMaxTransform = 1024;

enum SPECTRAL_KIND : ULONG {
    SpectralSuppression = 0,
    SpectralClarity = 1,
};

class CSpectralFrameProcessor : public CEngineObject {
public:
    // N a power of two of at most kSpectralMaxTransform, H <= W <= N.
    CSpectralFrameProcessor(SPECTRAL_KIND kind, ULONG rate, ULONG transformLength, ULONG windowLength, ULONG hop,
                            float fullScale);
    // With an estimator of the caller's (taken over; null or invalid leaves
    // the processor invalid).
    CSpectralFrameProcessor(SPECTRAL_KIND kind, CNoiseEstimator* estimator, ULONG transformLength,
                            ULONG windowLength, ULONG hop);
    ~CSpectralFrameProcessor();
    CSpectralFrameProcessor(const CSpectralFrameProcessor&) = delete;
    CSpectralFrameProcessor& operator=(const CSpectralFrameProcessor&) = delete;

    // The clarity processor, its floor at 20 dB; null when memory runs out.
    static CSpectralFrameProcessor* CreateClarity(ULONG rate, ULONG transformLength, ULONG windowLength, ULONG hop,
                                                  float fullScale);

    BOOLEAN IsValid() const { return m_Valid; }
    SPECTRAL_KIND Kind() const { return m_Kind; }
    // Floor gain 10^(-max(L, 6) / 20), handed to the estimator.
    VOID SetSuppressionLevel(LONG level);
    float FloorGain() const { return m_FloorGain; }
    // Histories, tail and the estimator's state back to the start.
    VOID Clear();
    // H samples of in1 (and in2 for kind 1) in, H samples out; out may be in1.
    VOID ProcessHop(float* out, const float* in1, const float* in2);

    ULONG Hop() const { return m_Hop; }
    ULONG Latency() const { return m_Overlap; }
    const CNoiseEstimator* Estimator() const { return m_Estimator; }

private:
    VOID Build();
    // One input's frame into re/im and its power spectrum.
    VOID Analyse(const float* in, float* history, float* re, float* im, float* spectrum);

    SPECTRAL_KIND m_Kind;
    BOOLEAN m_Valid;
    CNoiseEstimator* m_Estimator;
    ULONG m_N;
    ULONG m_Window;
    ULONG m_Hop;
    ULONG m_Bins;     // K = N/2 + 1
    ULONG m_Overlap;  // O = W - H
    float m_FloorGain;
    float* m_Block;
    float* m_Spectrum1;
    float* m_Spectrum2;
    float* m_WindowShape;
    float* m_Re1;
    float* m_Im1;
    float* m_Re2;
    float* m_Im2;
    float* m_Tail;
    float* m_History1;
    float* m_History2;
};
