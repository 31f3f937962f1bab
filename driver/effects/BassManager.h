// CBassManager: bass management of the effect chain.
//
//   small main speaker ──LR4 high──> speaker ──delay──> speaker
//                      └─LR4 low ──┐
//   LFE ──LR4 low (option 0)───────(+)── x bass gain ──> LFE
//
// Design: a Linkwitz-Riley crossover of 4th order (two cascaded 2nd-order
// Butterworth sections) at the record's corner frequency (40..250 Hz; the
// record's default is 100 Hz, kBassCrossoverHz without a record). Each main
// speaker marked small in the record's speaker sizes (size word 0) is
// high-passed; the low-passed parts of the small speakers are summed into a
// bass bus, which is added to the LFE channel together with the LFE's own
// content (low-passed at the same corner unless the bass option is
// nonzero: an option word other than 0 passes a programme's LFE whole) and
// scaled by the bass gain (dB, -12..+12). Low and high LR4 outputs sum to
// an all-pass, so a small speaker plus the LFE keeps a flat magnitude.
// Without an LFE channel, or with the first mode word 0, no bass moves.
//
// Speaker-distance compensation: while the record's compensation switch is
// on, the centre, side pair and back pair of the layout are delayed by the
// record's centre, side and back delays (whole milliseconds, 0..30, rounded
// to samples), after the crossover; the front pair and the LFE are the
// reference. The switch and delays work whether bass moves or not.
//
// Main speakers by count: 2 the front pair; 4 front and side pairs; 5 adds
// the centre; 7 adds the back pair. Init allocates (the delay lines), Set
// turns changed record values into coefficients and delays (only when its
// dirty bits say so), Process runs in place.
#pragma once

#include "ChainStages.h"
#include "OutputRateConverters.h"

class CEngineParameters;

inline constexpr float kBassCrossoverHz = 80.0f;
inline constexpr ULONG kBassMinimumCornerHz = 40;
inline constexpr ULONG kBassMaximumCornerHz = 250;
inline constexpr LONG kBassMaximumDelayMs = 30;

struct BIQUAD {
    float b0, b1, b2, a1, a2;
};

struct BIQUAD_STATE {
    float z1, z2;
    float Run(const BIQUAD& q, float x)
    {
        const float y = q.b0 * x + z1;
        z1 = q.b1 * x - q.a1 * y + z2;
        z2 = q.b2 * x - q.a2 * y;
        return y;
    }
};

// 2nd-order Butterworth low or high pass at `corner` for `rate`.
BIQUAD DesignButterworth(BOOLEAN highPass, double corner, double rate);

// Delays of the centre, side pair and back pair, in milliseconds.
struct SPEAKER_DELAYS {
    LONG Centre;
    LONG Side;
    LONG Back;
};

class CBassManager : public CEngineObject {
public:
    CBassManager();
    ~CBassManager();
    // FALSE for a rate or channel count it cannot serve, or without memory.
    // corner, modeB, modeC and option are the chain's; the record's values
    // take over when there is one.
    BOOLEAN Init(CEngineParameters* params, ULONG mainChannels, BOOLEAN hasLfe, ULONG corner, float rate,
                 LONG modeB, LONG modeC, ULONG option);
    // Picks up changed settings (the chain's dirty bit).
    VOID Set();
    // Direct forms of Set, used by Set and by tests.
    VOID Configure(BOOLEAN enabled, double corner, float gainDb, const LONG* speakerSizes);
    VOID ConfigureCompensation(BOOLEAN enabled, const SPEAKER_DELAYS& delays);
    VOID SetLfeLowPass(BOOLEAN lowPass) { m_LfeLowPass = lowPass; }
    VOID Process(float* const* work, ULONG frames);
    double Corner() const { return m_Corner; }
    // The delay of an engine channel in samples (0 when none applies).
    ULONG DelayOf(ULONG channel) const { return m_Delay[channel]; }

private:
    VOID ReadSettings();
    VOID RunCrossover(float* const* work, ULONG frames);
    VOID RunDelays(float* const* work, ULONG frames);

    CEngineParameters* m_Params;
    ULONG m_MainCount;
    ULONG m_Main[kChainChannels];   // engine channels of the main speakers
    BOOLEAN m_HasLfe;
    BOOLEAN m_Enabled;
    BOOLEAN m_LfeLowPass;
    double m_Rate;
    double m_Corner;
    float m_BassGain;
    ULONG m_SmallCount;
    ULONG m_Small[kChainChannels];  // engine channels high-passed
    BIQUAD m_Low;
    BIQUAD m_High;
    BIQUAD_STATE m_HighState[kChainChannels][2];
    BIQUAD_STATE m_LowState[kChainChannels][2];
    BIQUAD_STATE m_LfeState[2];
    // Compensation: one ring per engine channel that can be delayed.
    float* m_DelayMemory;
    float* m_DelayLine[kChainChannels];
    ULONG m_DelayCapacity;
    ULONG m_DelayPosition;
    ULONG m_Delay[kChainChannels];  // samples
    BOOLEAN m_Delaying;
};
