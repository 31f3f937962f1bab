// CIirFilter: a direct-form-I filter
//   y[t] = sum b[j] x[t - j] - sum(j >= 1) a[j] y[t - j]
// with its own circular input and output histories (a[0] is taken as 1 and
// never read). A numerator or denominator of fewer than 2 taps is absent:
// an absent numerator passes the input through, an absent denominator
// leaves no feedback. Taps and histories are one block from EngineAlloc;
// a filter whose allocation failed is unusable and passes its input on.
#pragma once

#include "EngineAlloc.h"

class CIirFilter : public CEngineObject {
public:
    CIirFilter() = default;
    CIirFilter(const float* b, ULONG nb, const float* a, ULONG na) { Design(b, nb, a, na); }
    ~CIirFilter() { Free(); }
    CIirFilter(const CIirFilter&) = delete;
    CIirFilter& operator=(const CIirFilter&) = delete;

    // Copies the taps over fresh zeroed histories; FALSE (unusable) when
    // memory runs out.
    BOOLEAN Design(const float* b, ULONG nb, const float* a, ULONG na);
    BOOLEAN IsUsable() const { return m_Usable; }

    // n samples from src into dst; a null dst filters src in place.
    VOID Filter(float* dst, const float* src, ULONG n);
    // Zeroes both histories and positions.
    VOID Clear();
    // New taps over the old ones, histories kept; only when nb and na equal
    // the current lengths (otherwise nothing changes).
    VOID ReplaceCoefficients(const float* b, ULONG nb, const float* a, ULONG na);

private:
    VOID Free();

    float* m_Memory = nullptr;
    float* m_B = nullptr;
    float* m_A = nullptr;
    float* m_X = nullptr;  // input history, m_Nb entries
    float* m_Y = nullptr;  // output history, m_Na entries
    ULONG m_Nb = 0;
    ULONG m_Na = 0;
    ULONG m_XPosition = 0;  // slot of the newest input
    ULONG m_YPosition = 0;  // slot of the newest output
    BOOLEAN m_Usable = FALSE;
};
