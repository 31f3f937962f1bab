// CSpectralGain: decision-directed log-spectral-amplitude gains per bin.
//
// Built with (window ms, rate): frame = round(rate x ms / 1000), bins =
// frame/2 + 1. Per bin the a-posteriori SNR g (1 at reset), the a-priori SNR
// xi (0), the gain G (1) and the noise power l; alpha = 0.92, Gmin = 0.1.
//   UpdateSnr(P):  g' = P / max(l, 1e-5); xi = alpha G^2 g + (1 - alpha) max(g' - 1, 0); g = g'
//   ComputeGain(): v = max(xi / (1 + xi) g, 1e-5); G = xi / (1 + xi) exp(E(v) / 2) with E the
//                  piecewise approximation of the exponential integral E1
//   GetGain(out):  max(G, Gmin)
// Step(P, extra): the first frame only initialises the noise (l = P);
// later frames update the SNRs, the gain and the noise, in that order.
// Derived estimators replace the noise update and the final gain; extra
// is a second spectrum some of them take (null when unused).
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

inline constexpr float kSpectralPowerFloor = 1e-5f;

class CSpectralGain : public CPoolObject {
public:
    CSpectralGain(float windowMs, ULONG rate);
    virtual ~CSpectralGain() = default;

    BOOLEAN IsValid() const { return m_Valid; }
    ULONG Bins() const { return m_Bins; }
    ULONG FrameLength() const { return m_Frame; }

    virtual VOID InitNoise(const float* power, const float* extra);
    virtual VOID UpdateSnr(const float* power);
    virtual VOID ComputeGain();
    virtual VOID UpdateNoise(const float* power, const float* extra) {}
    virtual VOID GetGain(float* out);
    virtual VOID Reset();

    VOID Step(const float* power, const float* extra);

    const float* Noise() const { return m_Noise; }
    const float* RawGain() const { return m_Gain; }
    const float* PosterioriSnr() const { return m_Posteriori; }
    const float* PrioriSnr() const { return m_Priori; }

protected:
    VOID Invalidate() { m_Valid = FALSE; }

    ULONG m_Frame;
    ULONG m_Bins;
    float m_Alpha;
    float m_MinGain;
    ULONG m_InitialFrames;
    float* m_Posteriori = nullptr;
    float* m_Priori = nullptr;
    float* m_Gain = nullptr;
    float* m_Noise = nullptr;

private:
    CFloatBlock m_Block;
    BOOLEAN m_Valid = FALSE;
};
