// CMicCrossSpectrum: the smoothed auto- and cross-spectra of the two
// microphones, their coherence, and the delay between them by the phase
// transform (GCC-PHAT).
//
// Frames of M = round(fs x 32 ms) samples advance by M/2 (square-root
// Hann over M/2 and M). For bins k500 <= k < k3000 (500 Hz .. 3 kHz):
//   P1 = |X1|^2, P2 = |X2|^2, C = X1 conj(X2)   (as a standard DFT)
//   each smoothed S = 0.45 S + 0.55 P;
//   normalised cross-spectrum = S_C / max(sqrt(S1 S2), L^2 1e-5), 0 outside
//   the band; its real part is the coherence the broadside geometry reads.
// EstimateDelay transforms the normalised spectrum back, takes the first
// maximum over all M lags (b >= M/2 means b - M) and refines it by a
// parabola through its wrapped neighbours (a flat top keeps the integer
// lag). A positive delay means microphone 2 hears the sound later.
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"
#include "StftChannel.h"

class CVoiceWorkspace;

class CMicCrossSpectrum : public CPoolObject {
public:
    CMicCrossSpectrum(CVoiceWorkspace* workspace, ULONG rate, float scale);

    BOOLEAN IsValid() const { return m_Valid; }
    // One hop (M/2 samples) of each microphone; returns the delay estimate
    // of the new frame in samples.
    float Process(const float* first, const float* second);
    float Delay() const { return m_Delay; }

    ULONG FrameLength() const { return m_Frame; }
    ULONG Bins() const { return m_Frame / 2 + 1; }
    ULONG BandStart() const { return m_Band500; }
    ULONG BandEnd() const { return m_Band3000; }
    // Normalised real part per bin (Bins() values, 0 outside the band).
    const float* Coherence() const { return m_Coherence; }
    // The frame's spectra, as ForwardSpectrum leaves them.
    const CStftChannel& First() const { return m_First; }
    const CStftChannel& Second() const { return m_Second; }
    VOID SetSmoothing(BOOLEAN on, float factor);

private:
    VOID Accumulate();
    float EstimateDelay();

    CVoiceWorkspace* m_Workspace;
    ULONG m_Frame;
    ULONG m_Band500;
    ULONG m_Band3000;
    BOOLEAN m_SmoothingOn;
    float m_Smoothing;
    float m_Floor;
    float m_Delay;
    CStftChannel m_First;
    CStftChannel m_Second;
    CFloatBlock m_Block;
    float* m_Window = nullptr;        // M
    float* m_Auto[2] = {};            // smoothed |X1|^2, |X2|^2 (bins)
    float* m_CrossRe = nullptr;       // smoothed cross-spectrum (bins)
    float* m_CrossIm = nullptr;
    float* m_NormRe = nullptr;        // normalised, M each (inverse-transform input)
    float* m_NormIm = nullptr;
    float* m_Coherence = nullptr;     // bins
    BOOLEAN m_Valid;
};
