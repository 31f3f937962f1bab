// surround::CHrtfConvolver: the headphone surround engine proper. Five
// inputs (FL, FR, side L, side R, C; the LFE joins both fronts) are
// convolved with two ears' 1024-tap head-related filters (HrtfTables.h) by
// a two-partition overlap-add on the driver-wide 1024-point FFT, then a
// diffusion network adds a decaying, decorrelated ambience.
//
//   x_i (512) ──FFT──> X_i ──x H_i,e partition 1 ──┐
//   X_i of the block before ──x H_i,e partition 2 ─(+)── IFFT ── overlap-add ── ear e
//                                                                  └─> diffusion network
//
// The inputs are real, so two share a forward transform (one the real part,
// one the imaginary) and the two ears share the inverse: three forward and
// one inverse 1024-point transform per 512 samples.
//
// Diffusion network, per ear on a 2048-sample work buffer whose index is
// the age of a sample (the head holds the newest 128): for each 128-sample
// sub-block, each enabled stage (start s, delay D, gain g, feedback f) runs
//     v = x[j + D] g + x[j];  x[j] = v;  x[j + D] -= v f     (j = s .. s + 127);
// the read-out is the last stage's partner region x[s + D .. s + D + 127]
// (oldest first); each ear adds its own read-out and 0.707 times the other
// ear's; the buffer then ages by 128 and its head takes 0.2 times the ear's
// 128 newest output samples after the diffusion loop low-pass, newest
// first. The ear's output feeds the network back, so the ambience decays
// with a reverberation time of about 0.2 s.
//
// Every history (spectra, overlap, diffusion buffers, limiter) persists
// between blocks and is cleared only by Init or InitFallback.
#pragma once

#include "BlockIirFilter.h"
#include "HrtfTables.h"
#include "SurroundFft.h"
#include "SurroundPeakLimiter.h"

#include "dsp/Fft.h"

namespace surround {

inline constexpr ULONG kSurroundBlock = 512;
inline constexpr ULONG kDiffusionBuffer = 2048;
inline constexpr ULONG kDiffusionSubBlock = 128;
inline constexpr ULONG kDiffusionStages = 5;
inline constexpr ULONG kDiffusionStageOff = 0x7fffff80;

struct DIFFUSION_STAGE {
    ULONG Start;
    ULONG Delay;
    float Gain;
    float Feedback;
};
extern const DIFFUSION_STAGE g_DiffusionStages[2][kDiffusionStages];  // left ear, right ear

class CHrtfConvolver {
public:
    static constexpr ULONG kMagic = 0x10001000;

    // The words after the wrapper's Init (wide scale, diffusion on, limiter
    // off, five inputs) and clear histories; FALSE without the FFT setup.
    BOOLEAN Init();
    // The words of a convolver used before Init (wide scale off, diffusion
    // and limiter on); it takes the FFT setup only if it already exists.
    VOID InitFallback();
    BOOLEAN IsInitialised() const { return m_Magic == kMagic; }
    // Silent histories, the words kept (render path: nothing is made).
    VOID Restart();

    // One 512-sample block: `block` holds the wrapper's eight channels in
    // engine order (FL and FR are changed: the LFE is added to them); the
    // ears' blocks go to left and right.
    VOID Process(float* const* block, float* left, float* right);

    VOID SetDiffusion(BOOLEAN on) { m_Diffusion = on; }
    VOID SetLimiter(BOOLEAN on) { m_Limiter = on; }
    BOOLEAN Diffusion() const { return m_Diffusion; }
    BOOLEAN Limiter() const { return m_Limiter; }
    BOOLEAN WideScale() const { return m_WideScale; }

private:
    VOID Start(const kx::dsp::FftSetup* fft, BOOLEAN wideScale, BOOLEAN diffusion, BOOLEAN limiter);
    VOID Clear();
    VOID ForwardFftPair(const float* a, const float* b, float* spectrumA, float* spectrumB);
    VOID InverseFftOverlapAdd();
    VOID DiffusionNetwork(float* left, float* right);

    ULONG m_Magic;
    BOOLEAN m_WideScale;
    BOOLEAN m_Diffusion;
    BOOLEAN m_Limiter;
    ULONG m_Inputs;
    const kx::dsp::FftSetup* m_Fft;
    float m_Spectra[kHrtfInputs][kHrtfPartitionFloats];  // each input's spectrum of the block before
    float m_Accumulators[2][kHrtfPartitionFloats];
    float m_Overlap[2][2 * kSurroundBlock];
    kx::dsp::Complex m_Time[kSurroundFftLength];
    alignas(32) unsigned char m_FftWork[kSurroundFftWorkBytes];
    float m_DiffusionBuffer[2][kDiffusionBuffer];
    double m_LoopState[2][BlockIirStateValues(2)];
    float m_LoopInput[kDiffusionSubBlock];
    CPeakLimiter m_PeakLimiter;
};

}  // namespace surround
