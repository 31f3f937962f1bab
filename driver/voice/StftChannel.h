// CStftChannel: the short-time spectrum of one signal of a voice stage,
// hop by hop, and (when asked) its resynthesis.
//
//   hop H --> [ last V | H ] x window --> ForwardSpectrum --> Re, Im (N), power (K)
//                                              | gains (bins < K)
//   out H <-- overlap-add <-- x window <-- InverseSpectrum <-- conjugate completion
//
// N = V + H points (V = H for every stage here), K = N/2 + 1 bins; the
// window is the stage's square-root Hann window over V and N, whose square
// overlap-adds to 1, so unity gains give the input back one hop late. The
// spectrum has the imaginary part negated (see Spectrum.h).
//
// Init allocates and prepares the N-point transform in the engine's cache;
// Analyse and Synthesise never allocate and answer FALSE (leaving the
// output as it was) when the transform is missing.
#pragma once

#include "FloatBlock.h"

class CFftCache;

class CStftChannel {
public:
    // window: N floats kept by the owner for the channel's life.
    BOOLEAN Init(CFftCache* fft, const float* window, ULONG points, ULONG hop, ULONG tag);
    BOOLEAN IsValid() const { return m_Block.Get() != nullptr; }

    // Frame = the last V input samples and this hop, windowed and
    // transformed; the hop's last V samples carry over.
    BOOLEAN Analyse(const float* hop);
    // |X|^2 of bins 0 .. K-1 into power (K floats).
    VOID Power(float* power) const;
    // Scales both parts of bins 0 .. K-1.
    VOID ApplyGains(const float* gains);
    // Completes the spectrum, transforms it back, windows it and
    // overlap-adds: out[0..V) = frame[0..V) + the kept tail, out[V..H) =
    // frame[V..H); frame[H..H+V) is kept as the next tail.
    BOOLEAN Synthesise(float* out);
    VOID Clear();

    float* Re() const { return m_Re; }
    float* Im() const { return m_Im; }
    ULONG Points() const { return m_Points; }
    ULONG Bins() const { return m_Points / 2 + 1; }
    ULONG Hop() const { return m_Hop; }

private:
    CFftCache* m_Fft = nullptr;
    const float* m_Window = nullptr;
    ULONG m_Points = 0;
    ULONG m_Hop = 0;
    ULONG m_Overlap = 0;
    CFloatBlock m_Block;  // history V, Re N, Im N, tail V
    float* m_History = nullptr;
    float* m_Re = nullptr;
    float* m_Im = nullptr;
    float* m_Tail = nullptr;
};
