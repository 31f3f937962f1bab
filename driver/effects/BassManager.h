// CBassManager: bass management of the effect chain.
//
// Design: a Linkwitz-Riley crossover of 4th order (two cascaded 2nd-order
// Butterworth sections) at 80 Hz unless the settings record gives another
// corner (40..250 Hz). Each main speaker marked small in the record's
// speaker sizes (size word 0) is high-passed; the low-passed parts of the
// small speakers are summed into a bass bus, which is added to the LFE
// channel together with the LFE's own content low-passed at the same corner
// and scaled by the bass gain (dB, -12..+12). Low and high LR4 outputs sum
// to an all-pass, so a small speaker plus the LFE keeps a flat magnitude.
// Without an LFE channel, or with the first mode word 0, the block passes
// unchanged. Init sets up, Set turns the record's values into
// coefficients (only when its dirty bits say so), Process runs in place.
#pragma once

#include "ChainStages.h"
#include "OutputRateConverters.h"

class CEngineParameters;

inline constexpr float kBassCrossoverHz = 80.0f;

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

class CBassManager : public CEngineObject {
public:
    CBassManager();
    // FALSE for a rate or channel count it cannot serve.
    BOOLEAN Init(CEngineParameters* params, ULONG mainChannels, BOOLEAN hasLfe, ULONG corner, float rate,
                 LONG modeB, LONG modeC, ULONG option);
    // Picks up changed settings (the chain's dirty bit).
    VOID Set();
    // Direct form of Set, used by Set and by tests.
    VOID Configure(BOOLEAN enabled, double corner, float gainDb, const LONG* speakerSizes);
    VOID Process(float* const* work, ULONG frames);
    double Corner() const { return m_Corner; }

private:
    // takeCorner: a corner set since the last read replaces the current one.
    VOID ReadSettings(BOOLEAN takeCorner);

    CEngineParameters* m_Params;
    ULONG m_MainChannels;
    BOOLEAN m_HasLfe;
    BOOLEAN m_Enabled;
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
};
