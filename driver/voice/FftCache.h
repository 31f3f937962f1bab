// CFftCache: one FFT object per transform size 8, 16, ..., 32768, kept in
// most-recently-used order.
//
// Each voice engine owns its cache (stages reach it through the engine's
// workspace), so engines never share FFT work arrays and one engine's
// teardown cannot free what another is using.
//
// Prepare(size) creates and prepares the object of a size; it allocates,
// so stages call it at construction. Transform(a, b, c, d, size) looks the
// size up, moves an entry found beyond the first five to the front, and
// runs that object's transform; it never allocates: a size outside the
// table, or one not prepared, returns 0 and writes nothing.
#pragma once

#include "FftObject.h"

inline constexpr ULONG kFftCacheSizes = 13;
inline constexpr LONG kFftCacheMinOrder = 3;  // 8 points; the last entry is 2^15

class CFftCache {
public:
    CFftCache();
    ~CFftCache();
    CFftCache(const CFftCache&) = delete;
    CFftCache& operator=(const CFftCache&) = delete;

    BOOLEAN Prepare(LONG size);
    LONG Transform(const float* reIn, const float* imIn, float* reOut, float* imOut, LONG size);
    VOID Free();

    // Size held at a position of the recently-used order (for tests).
    LONG SizeAt(ULONG position) const { return m_Entries[position].Size; }

private:
    struct ENTRY {
        LONG Size;
        CFftObject* Fft;
    };
    // Position of the entry for size, or kFftCacheSizes.
    ULONG Find(LONG size) const;

    ENTRY m_Entries[kFftCacheSizes];
};
