/*
 * Keeps one FFT object per power-of-two size, created on the first Prepare for that size.
 * Transform allocates nothing and returns 0 for a size that is unknown or not prepared, so Prepare
 * has to come first. Transform may also reorder the entries, so a position from Find does not stay
 * valid across calls.
 */
#include "FftCache.h"

#include "VoicePoolTags.h"

namespace {

// Entries found at this position or nearer the front stay where they are.
constexpr ULONG kFrontPositions = 5;

}  // namespace

CFftCache::CFftCache()
{
    for (ULONG i = 0; i < kFftCacheSizes; ++i)
        m_Entries[i] = ENTRY{LONG(1) << (kFftCacheMinOrder + LONG(i)), nullptr};
}

CFftCache::~CFftCache()
{
    Free();
}

ULONG CFftCache::Find(LONG size) const
{
    for (ULONG i = 0; i < kFftCacheSizes; ++i)
        if (m_Entries[i].Size == size)
            return i;
    return kFftCacheSizes;
}

BOOLEAN CFftCache::Prepare(LONG size)
{
    const ULONG at = Find(size);
    if (at == kFftCacheSizes)
        return FALSE;
    ENTRY& e = m_Entries[at];
    if (e.Fft == nullptr) {
        e.Fft = new (NonPagedPool, kVoiceEngineTag) CFftObject();
        if (e.Fft == nullptr)
            return FALSE;
        e.Fft->SetSize(size);
    }
    e.Fft->Prepare();
    return e.Fft->IsPrepared();
}

LONG CFftCache::Transform(const float* reIn, const float* imIn, float* reOut, float* imOut, LONG size)
{
    ULONG at = Find(size);
    if (at == kFftCacheSizes || m_Entries[at].Fft == nullptr || !m_Entries[at].Fft->IsPrepared())
        return 0;
    // A hit at position 6 moves entries 0 to 5 back by one and goes to the front; the loop leaves
    // at at 0, where the return below finds it.
    if (at >= kFrontPositions) {
        const ENTRY found = m_Entries[at];
        for (; at > 0; --at)
            m_Entries[at] = m_Entries[at - 1];
        m_Entries[0] = found;
    }
    return m_Entries[at].Fft->Transform(reIn, imIn, reOut, imOut, size);
}

VOID CFftCache::Free()
{
    // Sizes stay in the table, so Prepare can build the objects again.
    for (ENTRY& e : m_Entries) {
        delete e.Fft;
        e.Fft = nullptr;
    }
}
