#include "SurroundFft.h"

#include "dsp/Fft.h"
#include "nt/ntddk.h"

namespace {

PVOID volatile g_SurroundFft = nullptr;

}  // namespace

const kx::dsp::FftSetup* SurroundFftSpec()
{
    if (PVOID existing = ReadPointerAcquire(&g_SurroundFft))
        return static_cast<const kx::dsp::FftSetup*>(existing);
    kx::dsp::FftSetup* made = nullptr;
    if (!kx::dsp::Succeeded(kx::dsp::CreateFft(kSurroundFftOrder, kx::dsp::FftScale::None, &made)))
        return nullptr;
    if (kx::dsp::FftWorkBytes(made) > kSurroundFftWorkBytes) {
        kx::dsp::DestroyFft(made);
        return nullptr;
    }
    PVOID previous = InterlockedCompareExchangePointer(&g_SurroundFft, made, nullptr);
    if (previous) {
        kx::dsp::DestroyFft(made);
        return static_cast<const kx::dsp::FftSetup*>(previous);
    }
    return made;
}

VOID ReleaseSurroundFftSpec()
{
    PVOID setup = InterlockedExchangePointer(&g_SurroundFft, nullptr);
    kx::dsp::DestroyFft(static_cast<kx::dsp::FftSetup*>(setup));
}

const kx::dsp::FftSetup* ExistingSurroundFftSpec()
{
    return static_cast<const kx::dsp::FftSetup*>(ReadPointerAcquire(&g_SurroundFft));
}
