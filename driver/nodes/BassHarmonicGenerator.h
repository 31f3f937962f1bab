// CBassHarmonicGenerator: the signal processor of the filter-bank virtual
// bass node. It isolates the bass below the cut-off, works on it at one
// eighth of the node's rate, generates its harmonics with feedback-modulated
// resonant sections, interpolates them back and returns a clipped, scaled
// harmonic signal for the node to add to its front pair.
//
//   x / scale (conditioned) -> anti-alias low-pass -> every 8th sample: d
//   path 1   d -> low band (IIR below 200 Hz, FIR from 200 Hz) -> generator A / B
//   path 2   d -> two band sections -> generator C                 (from 200 Hz)
//   each     zero-stuffed x 8 -> 16-tap FIR -> 33-tap FIR
//            (300, 400 Hz: path 1's post filter and the fixed low-pass, path 2
//            the fixed low-pass)
//   out      clip((0.9 p1 + delayed p2) e) or clip(2 p1), x 1.6 x scale x gain
//
// A generator per sample x: u = x (1 + k v' g'), v = feedback(u),
// s = main(u), out = s x gain (A: a fixed 3; B, C: a level-dependent
// rational law of s^2, smoothed). Two families of coefficient sets
// (BassGeneratorTables.h): 32000 Hz and every other rate.
//
// All memory comes at construction; a cut-off change selects other taps of
// the same lengths and resets the state without allocating.
#pragma once

#include "BassGeneratorTables.h"
#include "DelayLine.h"
#include "IirFilter.h"

inline constexpr ULONG kBassGeneratorMaxBlock = 1024;

class CBassHarmonicGenerator : public CEngineObject {
public:
    // scale: the node's full-scale value (0 is taken as 1).
    CBassHarmonicGenerator(ULONG rate, float scale);
    ~CBassHarmonicGenerator();
    CBassHarmonicGenerator(const CBassHarmonicGenerator&) = delete;
    CBassHarmonicGenerator& operator=(const CBassHarmonicGenerator&) = delete;

    BOOLEAN IsValid() const { return m_Valid; }
    // One of the five cut-offs selects its set (other values keep the
    // current one), then Reset. Returns FALSE for another value.
    BOOLEAN SetCutOff(LONG hz);
    LONG CutOff() const { return m_Set ? static_cast<LONG>(m_Set->CutOff) : 0; }
    // Every history and generator state back to zero (gains to 1).
    VOID Reset();
    // Output gain = level x 0.1.
    VOID SetLevel(float level) { m_Gain = level * 0.1f; }
    float Gain() const { return m_Gain; }
    // The delay of the harmonics at the node's rate (the dry path's delay).
    ULONG Delay() const { return m_Set ? m_Set->Delay : 0; }
    // The same for a rate and cut-off (0 for another cut-off), and the
    // longest of a rate's sets.
    static ULONG DelayOf(ULONG rate, LONG hz);
    static ULONG LongestDelay(ULONG rate);

    // n (a multiple of 8, at most 1024) samples in; n output samples (the
    // generator's own buffer), or null for another n.
    const float* ProcessMono(const float* in, ULONG n);
    const float* ProcessStereo(const float* left, const float* right, ULONG n);

private:
    struct GENERATOR {
        CIirFilter Feedback;
        CIirFilter Main;
        float FeedbackOut;  // v of the previous sample
        float PreviousGain;
        BOOLEAN Started;
    };
    enum GENERATOR_KIND { FixedGain, FirstLaw, SecondLaw };
    // The decimated band in place through a generator.
    VOID Generate(GENERATOR* g, GENERATOR_KIND kind, float* x, ULONG m);
    VOID Interpolate(CIirFilter* first, CIirFilter* second, const float* x, float* out, ULONG m);
    VOID LoadSet();
    const float* Core(ULONG n, float conditioning);

    BOOLEAN m_Valid;
    ULONG m_Rate;
    ULONG m_Family;
    float m_Scale;
    float m_Gain;
    const BASS_GENERATOR_SET* m_Set;
    CIirFilter m_AntiAlias;
    CIirFilter m_LowFir;
    CIirFilter m_LowIir;
    GENERATOR m_Generator[2];  // path 1 (A or B), path 2 (C)
    CIirFilter m_Path2Band[2];
    CIirFilter m_Interpolator16[2];
    CIirFilter m_Interpolator33[2];
    CIirFilter m_PostFilter;
    CIirFilter m_FixedLowPass[2];
    CDelayLine* m_Path2Delay;
    float* m_Memory;
    float* m_Work;       // n at the node's rate
    float* m_Decimated;  // n / 8
    float* m_Path1;      // n / 8
    float* m_Path2;      // n / 8
    float* m_Up1;        // n
    float* m_Up2;        // n
    float* m_Output;     // n
};
