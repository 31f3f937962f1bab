// CVoiceIirFilter: a direct-form IIR filter of the voice classes (named
// apart from the effect-node library's CIirFilter, both in one driver),
//     y[n] = sum_j b[j] x[n-j] - sum_{j>=1} a[j] y[n-j]   (a[0] taken as 1),
// with its input and output histories kept across calls. A denominator of
// length 1 or less makes it a plain FIR.
//
// CreateIirFilterOfKind builds the fixed filters of the frame processor:
// kind 0, the third-order high-pass pre-filter (its coefficients for
// 16 kHz, another set for any other rate); kind 1, the ninth-order low-pass
// of the half-rate path (cut-off near a quarter of the rate); kind 2, the
// fifth-order 800 Hz low-pass of the beam formers' calibration and the
// echo delay estimator's decimators (a set for 8 kHz, another for 16 kHz
// and any other rate).
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

class CVoiceIirFilter : public CPoolObject {
public:
    CVoiceIirFilter(const float* numerator, LONG numeratorLength, const float* denominator, LONG denominatorLength);

    BOOLEAN IsValid() const { return m_Valid; }
    // output may be null: the input is filtered in place.
    VOID Filter(float* input, LONG n, float* output);
    VOID ResetState();

private:
    // Coefficients followed by their ring, for each side.
    CFloatBlock m_Numerator;
    CFloatBlock m_Denominator;
    LONG m_NumeratorLength = 0;
    LONG m_DenominatorLength = 0;
    LONG m_InputPosition = 0;
    LONG m_OutputPosition = 0;
    BOOLEAN m_Valid = FALSE;
};

enum IIR_FILTER_KIND : ULONG {
    IirPreFilter = 0,
    IirHalfRateLowPass = 1,
    IirVoiceBandLowPass = 2,
};

// Null when the pool is exhausted or the kind is unknown.
CVoiceIirFilter* CreateIirFilterOfKind(IIR_FILTER_KIND kind, ULONG rate);
